// The compile driver: resolves the includes, merges the sheets of included flowcharts into
// working copies, links the blocks, runs the compile step and reports whether the compiled part
// changed.
#pragma once

#include "flowchart/compile/Includes.h"

// The compile step proper, the connection computation and the cell import of the file-format
// layer. The first two default to the model's own (flowchart/compile/CompileStep.h and
// flowchart/links); the cell import is installed by the layer that copies cells.
struct ZuCompileHooks
{
    // Fills model.m_Compiled from the working node store and sheets; on success the compiled
    // part is complete and marked present. Answers 1 or 0.
    int32_t (*compile)(CZuSDLNodes& nodes, CZuSDLVars& defs, const CArrayEx<CString>& incPaths,
                       CArrayEx<CZuSDLSheet>& sheets, const ZuIncludeContext& ctx, CZuSDL& model,
                       const CString& documentPath, const CString& secondPath) = nullptr;
    // Works out every cell's m_Outs from the connectors drawn on the sheets.
    void (*buildLinks)(CZuSDLNodes& nodes, CArrayEx<CZuSDLSheet>& sheets) = nullptr;
    // Copies a cell (and its node) of a source node store into nodes under a new identifier,
    // places it on the sheet at (x, y) and appends the suffix to the names it treats so.
    void (*importCell)(CZuSDLNodes& nodes, CZuSDLSheet& sheet, const CZuSDLCell& cell, int32_t x, int32_t y,
                       const CZuSDLNodes& source, const CString& suffix) = nullptr;
};
// Installs the hooks; returns the previous set.
ZuCompileHooks ZuSetCompileHooks(const ZuCompileHooks& hooks);
const ZuCompileHooks& ZuGetCompileHooks();

// Labels of included sheets: "[title]", or "[whole path]" when another include has the same title
// (titles compare case-sensitively, as file names do).

// Appends the sheets of every included flowchart to the working sheets; answers 1.
int32_t ZuMergeIncludedSheets(CZuSDLNodes& nodes, CArrayEx<CZuSDLSheet>& sheets, const CZuSDLVars& includeDefs,
                              const CZuArrayIndirect<CZuSDL>& includedModels);

// Compiles the model. With a poll callback in ctx the includes are resolved again. outChanged,
// when given, receives whether the stored compiled part differs from the one before.
int32_t CompileFlowchart(CZuSDL& model, const ZuIncludeContext& ctx, const CString& documentPath,
                         bool passPathToCompile, int32_t* outChanged);
