// The sleep of scripts: waits while the user interface stays alive, advances virtual time when
// the engine runs on it, and logs "Sleeping for %d ms..." and "woke".
#pragma once

#include "engine/core/Engine.h"

// Sleeps ms milliseconds. A negative time raises DISP_E_TYPEMISMATCH, a stop during the wait
// E_FAIL. With virtual time the engine clock advances by ms and the real wait is at most 10 ms.
void ZuScriptSleep(CZuEngine* engine, int32_t ms);
