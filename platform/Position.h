// POSITION: the opaque iteration position of the class library's collections.
#pragma once

struct ZuPositionTag;
using POSITION = ZuPositionTag*;
