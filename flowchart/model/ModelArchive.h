// Archive forms of the model's arrays (sheets, included models, segment intersections, a cell's
// outgoing identifiers, compiled text-include groups) and the flowchart fragment. The element
// serializers of the file format are installed by the file-format layer as hooks.
#pragma once

#include "flowchart/model/SDL.h"
#include "platform/Object.h"

// The file format's element serializers and model services. The defaults are the model's own
// archive forms (flowchart/file/); tests install stand-ins. buildLinks has no default.
struct ZuSDLFileHooks
{
    void (*serializeModel)(CArchive& ar, CZuSDL& model) = nullptr;
    void (*serializeSheet)(CArchive& ar, CZuSDLSheet& sheet) = nullptr;
    void (*serializeIntersection)(CArchive& ar, CZuSDLSegmentsIntersection& is) = nullptr;
    void (*serializeTextIncludesGroup)(CArchive& ar, CZuEngineRecords::CTextIncludesGroupCompiled& g) = nullptr;
    // Works out every cell's m_Outs from the connectors drawn on the sheets.
    void (*buildLinks)(CZuSDL& model) = nullptr;
    // The references to a procedure in a node store: Start Procedure cells naming its node plus
    // "Execute <Procedure>" operations naming it.
    int32_t (*countRefs)(const CZuSDLNodes& nodes, const CZuSDLNodeProcStart& proc) = nullptr;
    // Loads a flowchart file into a model; raises the framework's exceptions on failure.
    void (*loadFlowchartFile)(const CString& path, CZuSDL& model) = nullptr;
};
// Installs the hooks (members left null take their defaults); returns the previous set.
ZuSDLFileHooks ZuSetSDLFileHooks(const ZuSDLFileHooks& hooks);
const ZuSDLFileHooks& ZuGetSDLFileHooks();

// Nesting limit of included models inside one archive.
constexpr int ZU_MAX_INCLUDED_SDL_DEPTH = 64;

// The counted-array form, with the count read checked against the bytes that remain (each element
// takes at least minBytes) before anything is sized: a damaged count ends with end of file.
template <class T, class F>
void ZuSerializeCountedBounded(CArchive& ar, CArrayEx<T>& arr, ULONGLONG minBytes, F element)
{
    if (ar.IsStoring()) {
        ZuSerializeCounted(ar, arr, element);
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    if (minBytes == 0) minBytes = 1;
    if (count > ar.GetRemaining() / minBytes) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    if (count < 1000) {
        arr.SetSize(static_cast<int64_t>(count));
        for (int64_t i = 0; i < arr.GetSize(); ++i)
            element(ar, arr[i]);
        return;
    }
    arr.RemoveAll();
    for (ULONGLONG i = 0; i < count; ++i) {
        T item{};
        element(ar, item);
        arr.Add(item);
    }
}

void ZuSerializeSheets(CArchive& ar, CArrayEx<CZuSDLSheet>& sheets);
void ZuSerializeIncludedSDLs(CArchive& ar, CZuArrayIndirect<CZuSDL>& models);
void ZuSerializeIntersections(CArchive& ar, CArrayEx<CZuSDLSegmentsIntersection>& arr);
void ZuSerializeTIDs(CArchive& ar, CArrayEx<CTID>& tids);
void ZuSerializeTextIncludeGroups(CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups);

// A flowchart model and the picked cells: what Copy, Paste and drag and drop carry.
class CZuSDLFragment : public CObject
{
public:
    DECLARE_DYNCREATE(CZuSDLFragment)
    CZuSDLFragment() = default;
    void Serialize(CArchive& ar) override;

    CZuSDL m_SDL;
    CArrayEx<CTID> m_Picked;
};
