// What the script face of objects needs from the script engine: the running script's
// last-error text. The engine installs it at start-up; tests install fakes. Until then no
// error text is kept.
#pragma once

#include "platform/String.h"

// The error text of the script run in progress, or null while no run is active.
using ZuRunErrorTextFn = CString* (*)();
void ZuSetRunErrorTextFn(ZuRunErrorTextFn fn);
CString* ZuGetRunErrorText();
