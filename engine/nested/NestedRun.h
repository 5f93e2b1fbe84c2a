// The nested script run of "Execute <Script>(<Args>)": a fresh engine for the duration of the
// call, with flags derived from the parent's, the parent's callbacks, clock and transceivers; the
// nested run's result, virtual time and stop requests go back to the parent.
#pragma once

#include "engine/core/Engine.h"

#include <vector>

// Options of a nested run.
constexpr DWORD ZU_NESTED_SKIP = 0x1;
constexpr DWORD ZU_NESTED_OWN_TRANSCEIVERS = 0x4;
constexpr DWORD ZU_NESTED_NOT_APPLICATION = 0x8;
constexpr DWORD ZU_NESTED_APPLICATION = 0x10;
constexpr DWORD ZU_NESTED_HAND_ON_ACCEPTED = 0x20;
constexpr DWORD ZU_NESTED_KEEP_MODE_BIT = 0x40;

// The nested engine's flags word from the parent's flags and the options.
DWORD ZuNestedRunFlags(DWORD parentFlags, DWORD options);

// Loads the script file (the nested engine's document path, resolved over the parent's folders)
// and runs it on the nested engine; failures are exceptions (the run then counts as failed).
// The flowchart layer installs it; without it every nested script fails with
// "cannot run the script '%s': no script loader".
void ZuSetNestedScriptLoader(CZuEngine::CNativeRoutine loader);

// What a nested run started on this thread gives its script loader: the document path of the
// calling script (the file a relative script path is resolved against) and the instance-number
// base of the nested run. Null outside a nested run; the innermost run on the thread otherwise.
struct ZuNestedRunContext
{
    CString referrer;
    int32_t baseInstance = 0;
};
const ZuNestedRunContext* ZuCurrentNestedRun();

// Runs the script on a nested engine (a run-time kernel, so that the loader can start the
// flowchart's state machines on it). native: a routine to run instead of the script (null: the
// loader). result (may be null) receives a copy of the nested run's result, or the integer -2
// when the nested run failed. A stop that the nested run asks its parent for stops the parent
// too (the stop exception is raised); a plain stop of the nested run sets the parent's stop flag.
void ZuRunNestedScript(CZuEngine* parent, const CString& scriptPath, CZuEngine::CNativeRoutine native, DWORD options,
                       const std::vector<VARIANT>& arguments, IDispatch* variables, int32_t callerInstance,
                       VARIANT* result);
