// Start-up and exit steps of the foundation, and the atomic counter helpers.
//
// Exit steps run after the application has ended, in the reverse order of their registration:
// the timer-resolution step is registered during static initialisation and so runs last; the
// auto-delete list and the clock's synchronizer register theirs at their first use.
#pragma once

#include "platform/Types.h"

// Adds n to a 64-bit counter atomically (full barrier); answers the value before the addition.
int64_t ZuAtomicAdd(int64_t& counter, int64_t n);
int64_t ZuAtomicAdd(int64_t* counter, int64_t n);
// Adds 1 to a 64-bit counter atomically (full barrier); answers the new value.
int64_t ZuAtomicIncrement(int64_t& counter);
int64_t ZuAtomicIncrement(int64_t* counter);

// Registers a step that runs when the process ends (after main returns or exit is called).
// Steps run newest first; a step registered while the steps run is run too.
using ZuExitStep = void (*)();
void ZuRegisterExitStep(ZuExitStep step);

// Runs the registered steps now, newest first, and forgets them. The process end calls it; a
// test may call it to see the steps happen.
void ZuRunExitSteps();
