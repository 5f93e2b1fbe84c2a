// The process-wide high-resolution clock: calibrated wall-clock time with sub-millisecond
// resolution, readable from any thread without a lock.
#pragma once

#include "foundation/time/HresTime.h"

namespace hrt {

// The current time. The first call creates the synchronizer (and registers its exit step);
// until its first calibration the answer is the system time.
hres_time now();

} // namespace hrt
