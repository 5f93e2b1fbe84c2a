#include "flowchart/model/ModelArchive.h"

#include "flowchart/file/ModelFile.h"
#include "operations/records/VariableRecords.h"

namespace {

int32_t CountProcRefs(const CZuSDLNodes& nodes, const CZuSDLNodeProcStart& proc)
{
    return nodes.CountRefs(kZuCellStartProc, proc.m_TID, proc.m_Name);
}

// The model's own archive forms and services; an installed member replaces one of them.
ZuSDLFileHooks Defaults()
{
    ZuSDLFileHooks h;
    h.serializeModel = [](CArchive& ar, CZuSDL& model) { model.Serialize(ar); };
    h.serializeSheet = ZuSerializeSDLSheet;
    h.serializeIntersection = ZuSerializeSDLIntersection;
    h.serializeTextIncludesGroup = ZuSerializeTextIncludesGroup;
    h.countRefs = CountProcRefs;
    h.loadFlowchartFile = ZuLoadSDLFile;
    return h;
}

ZuSDLFileHooks g_hooks = Defaults();

void NotSupported()
{
    AfxThrowNotSupportedException();
}

template <class T> T* Need(T* fn)
{
    if (!fn) NotSupported();
    return fn;
}

thread_local int t_sdlDepth = 0;

struct DepthGuard
{
    DepthGuard()
    {
        if (++t_sdlDepth > ZU_MAX_INCLUDED_SDL_DEPTH) {
            --t_sdlDepth;
            AfxThrowArchiveException(CArchiveException::badIndex);
        }
    }
    ~DepthGuard() { --t_sdlDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

} // namespace

ZuSDLFileHooks ZuSetSDLFileHooks(const ZuSDLFileHooks& hooks)
{
    ZuSDLFileHooks old = g_hooks;
    const ZuSDLFileHooks d = Defaults();
    g_hooks = hooks;
    if (!g_hooks.serializeModel) g_hooks.serializeModel = d.serializeModel;
    if (!g_hooks.serializeSheet) g_hooks.serializeSheet = d.serializeSheet;
    if (!g_hooks.serializeIntersection) g_hooks.serializeIntersection = d.serializeIntersection;
    if (!g_hooks.serializeTextIncludesGroup) g_hooks.serializeTextIncludesGroup = d.serializeTextIncludesGroup;
    if (!g_hooks.countRefs) g_hooks.countRefs = d.countRefs;
    if (!g_hooks.loadFlowchartFile) g_hooks.loadFlowchartFile = d.loadFlowchartFile;
    return old;
}

const ZuSDLFileHooks& ZuGetSDLFileHooks()
{
    return g_hooks;
}

void ZuSerializeSheets(CArchive& ar, CArrayEx<CZuSDLSheet>& sheets)
{
    auto fn = Need(g_hooks.serializeSheet);
    // A sheet record holds at least its version, name, end of placements and grid count.
    const ULONGLONG least = fn == ZuSerializeSDLSheet ? 21 : 1;
    ZuSerializeCountedBounded(ar, sheets, least, [fn](CArchive& a, CZuSDLSheet& s) { fn(a, s); });
}

void ZuSerializeIntersections(CArchive& ar, CArrayEx<CZuSDLSegmentsIntersection>& arr)
{
    auto fn = Need(g_hooks.serializeIntersection);
    const ULONGLONG least = fn == ZuSerializeSDLIntersection ? 11 : 1;
    ZuSerializeCountedBounded(ar, arr, least, [fn](CArchive& a, CZuSDLSegmentsIntersection& s) { fn(a, s); });
}

void ZuSerializeTIDs(CArchive& ar, CArrayEx<CTID>& tids)
{
    ZuSerializeCountedBounded(ar, tids, 17, [](CArchive& a, CTID& t) { t.Serialize(a); });
}

void ZuSerializeTextIncludeGroups(CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups)
{
    auto fn = Need(g_hooks.serializeTextIncludesGroup);
    ZuSerializeCountedBounded(ar, groups, 1,
                              [fn](CArchive& a, CZuEngineRecords::CTextIncludesGroupCompiled& g) { fn(a, g); });
}

void ZuSerializeIncludedSDLs(CArchive& ar, CZuArrayIndirect<CZuSDL>& models)
{
    auto fn = Need(g_hooks.serializeModel);
    DepthGuard guard;
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(models.GetSize()));
        for (int32_t i = 0; i < models.GetSize(); ++i)
            fn(ar, models[i]);
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    // A model's stream holds at least the definitions block's four bytes and the model version.
    if (count > ar.GetRemaining() / 5) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    if (count < 1000) {
        models.SetSize(static_cast<int32_t>(count));
        for (int32_t i = 0; i < models.GetSize(); ++i)
            fn(ar, models[i]);
    } else {
        models.RemoveAll();
        for (ULONGLONG i = 0; i < count; ++i) {
            auto m = std::make_unique<CZuSDL>();
            fn(ar, *m);
            models.Add(std::move(m));
        }
    }
}

IMPLEMENT_DYNCREATE(CZuSDLFragment, CObject)

void CZuSDLFragment::Serialize(CArchive& ar)
{
    Need(g_hooks.serializeModel)(ar, m_SDL);
    ZuSerializeTIDs(ar, m_Picked);
}
