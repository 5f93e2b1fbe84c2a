#include "flowchart/compile/CompileDriver.h"

#include "flowchart/compile/CompileStep.h"
#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/links/Connections.h"
#include "foundation/system/FileHelpers.h"
#include "platform/File.h"
#include "stack/persist/ValueRecords.h"

#include <optional>
#include <vector>

namespace {

// The model's own compile step and connection computation; the cell import comes with the file
// layer's cell copy.
ZuCompileHooks DefaultHooks()
{
    ZuCompileHooks h;
    h.compile = &ZuCompileSDL;
    h.buildLinks = [](CZuSDLNodes& nodes, CArrayEx<CZuSDLSheet>& sheets) { ZuBuildLinks(nodes, sheets); };
    return h;
}

ZuCompileHooks g_hooks = DefaultHooks();

// The stored form of the compiled part, or nothing when it could not be stored.
std::optional<std::vector<BYTE>> Picture(CZuSDLCompiled& compiled)
{
    // Compact type tags while the picture is taken; the earlier word comes back also on failure.
    const CZuSerializeFlagsScope flags(ZU_SER_GENERIC_FORM);
    try {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store, 4096);
            compiled.Serialize(ar);
            ar.Close();
        }
        return file.Detach();
    } catch (const CException&) {
        return std::nullopt;
    }
}

} // namespace

ZuCompileHooks ZuSetCompileHooks(const ZuCompileHooks& hooks)
{
    ZuCompileHooks old = g_hooks;
    g_hooks = hooks;
    return old;
}

const ZuCompileHooks& ZuGetCompileHooks()
{
    return g_hooks;
}

int32_t ZuMergeIncludedSheets(CZuSDLNodes& nodes, CArrayEx<CZuSDLSheet>& sheets, const CZuSDLVars& includeDefs,
                              const CZuArrayIndirect<CZuSDL>& includedModels)
{
    const int32_t n = includedModels.GetSize();
    for (int32_t i = 0; i < n; ++i) {
        const CString path = i < includeDefs.m_IncPaths.GetSize() ? includeDefs.m_IncPaths[i] : CString();
        CString normalized = path;
        normalized.Replace("\\", "/");
        CString text = ZuGetFileTitle(normalized);
        for (int64_t j = 0; j < includeDefs.m_IncPaths.GetSize(); ++j) {
            if (j == i) continue;
            CString other = includeDefs.m_IncPaths[j];
            other.Replace("\\", "/");
            if (ZuGetFileTitle(other) == text) {
                text = path;
                break;
            }
        }
        CString label;
        label.Format("[%s]", text.GetString());
        const CString suffix = " " + label;
        const CZuSDL& inc = includedModels[i];
        for (int64_t k = 0; k < inc.m_Sheets.GetSize(); ++k) {
            const CZuSDLSheet& src = inc.m_Sheets[k];
            sheets.Add(CZuSDLSheet());
            CZuSDLSheet& dst = sheets[sheets.GetSize() - 1];
            dst.m_DefSrc = CZuSDLDefSrc(i);
            dst.m_SrcSheetIndex = static_cast<int32_t>(k);
            dst.m_Name.Format("S%d:%s:%s", static_cast<int>(sheets.GetSize() + 1), label.GetString(),
                              src.m_Name.GetString());
            dst.m_LinkMap = src.m_LinkMap;
            dst.m_Intersections = src.m_Intersections;
            for (int32_t p = 0; p < src.m_CellsOnSheet.GetSize(); ++p) {
                const CZuSDLCellOnSheet& place = *src.m_CellsOnSheet[p];
                const CZuSDLCell* cell = inc.m_Nodes.m_Cells.GetByTID(place.m_TID);
                if (!cell) continue;
                if (!g_hooks.importCell) AfxThrowNotSupportedException();
                g_hooks.importCell(nodes, dst, *cell, place.m_X, place.m_Y, inc.m_Nodes, suffix);
            }
        }
    }
    return 1;
}

int32_t CompileFlowchart(CZuSDL& model, const ZuIncludeContext& ctx, const CString& documentPath,
                         bool passPathToCompile, int32_t* outChanged)
{
    std::optional<std::vector<BYTE>> before;
    if (outChanged) before = Picture(model.m_Compiled);
    model.m_Compiled.bCompiledPresent = 0;

    if (ctx.poll) {
        if (!ZuPreprocessIncludes(model, documentPath, ctx)) {
            // The definitions of the last successful compile stand in.
            model.m_IncludeDefs.RemoveAll();
            ZuCopyUDVars(model.m_IncludeDefs.m_AllVars, model.m_Compiled.vars);
            model.m_IncludeDefs.m_IncPaths = model.m_Compiled.includeNames;
            model.m_IncludeDefs.m_TextIncludeGroups = model.m_Compiled.textIncludes;
        }
    }

    std::unique_ptr<CZuSDLNodes> nodesCopy;
    std::unique_ptr<CArrayEx<CZuSDLSheet>> sheetsCopy;
    CZuSDLNodes* nodes = &model.m_Nodes;
    CArrayEx<CZuSDLSheet>* sheets = &model.m_Sheets;
    if (model.m_IncludedSDLs.GetSize() > 0) {
        nodesCopy = std::make_unique<CZuSDLNodes>(model.m_Nodes);
        sheetsCopy = std::make_unique<CArrayEx<CZuSDLSheet>>(model.m_Sheets);
        nodes = nodesCopy.get();
        sheets = sheetsCopy.get();
        ZuMergeIncludedSheets(*nodes, *sheets, model.m_IncludeDefs, model.m_IncludedSDLs);
    }
    if (g_hooks.buildLinks) g_hooks.buildLinks(*nodes, *sheets);

    if (!g_hooks.compile) return 0;
    const CString second = passPathToCompile ? documentPath : CString();
    if (!g_hooks.compile(*nodes, model.m_IncludeDefs, model.m_IncludeDefs.m_IncPaths, *sheets, ctx, model, documentPath,
                         second))
        return 0;
    model.m_Compiled.textIncludes = model.m_IncludeDefs.m_TextIncludeGroups;

    if (outChanged) {
        const auto after = Picture(model.m_Compiled);
        if (before && after) {
            if (before->size() != after->size() || before->empty())
                *outChanged = 1;
            else
                *outChanged = (*before == *after) ? 0 : 1;
        }
    }
    return 1;
}
