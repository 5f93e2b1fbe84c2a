// The script loader of nested runs ("Execute <Script>(<Args>)"): the script path is resolved
// over the calling script's folder and the include directories, the flowchart file is loaded,
// compiled when its compiled part is missing or stale, and its state machines run on the nested
// engine. A failure ends the nested run with an error event of the nested engine (the caller's
// result is then -2).
#pragma once

#include "flowchart/compile/Includes.h"
#include "flowchart/model/SDL.h"

// Whether the compiled part of a model loaded from path must be made again: it is not present,
// or a file it was built from (an included flowchart named in its include list, found as the
// include resolution finds it) cannot be found any more or was modified after the script file.
bool ZuIsCompiledPartStale(const CZuSDL& model, const CString& path, const CArrayEx<CString>& includeDirs);

// Resolves path (as the operation names it) against the referring script and ctx.includeDirs,
// loads the file into model and compiles it when its compiled part is stale (the compile's own
// messages go through ctx.log). Answers 1 with path resolved, or 0 with the reason in error.
int32_t ZuLoadNestedFlowchart(CString& path, const CString& referrer, const ZuIncludeContext& ctx, CZuSDL& model,
                              CString& error);

// The nested engine's routine: loads the script named by the engine's document path (the
// referring file and the instance base come from the nested run, ZuCurrentNestedRun) and starts
// its state machines on the engine. Failures are exceptions with the loader's text or the
// start's errors.
void ZuRunNestedFlowchart(CZuEngine* engine);

// Installs ZuRunNestedFlowchart as the loader of every nested run (ZuSetNestedScriptLoader).
void ZuInstallNestedScriptLoader();
