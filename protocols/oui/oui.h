// The hardware vendor table: the rows of the IEEE OUI listing and the builder of the vendor map.
#pragma once

#include "protocols/oui/VendorTable.h"
