// The foundation library: containers, strings, errors, locks, bit strings, the late-binding
// base, socket addresses, clock, trace, command line and files.
#pragma once

#include "platform/platform.h"
