// The definitions block of flowchart files and the model's node records, loaded from arbitrary
// bytes. Octet 0 picks the reader. The nested forms of other subsystems are stood in by readers
// of a count or a number. A bad block must end in an archive or file error, never in a crash or
// an allocation that the bytes do not back.
#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/model/ModelArchive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class L> void CountOnly(CArchive& ar, L& list)
{
    const ULONGLONG n = ar.ReadCount();
    ar.EnsureRemaining(n);
    list.SetSize(static_cast<int64_t>(n));
}
void Number(CArchive& ar)
{
    int32_t x;
    ar >> x;
    if (x == 99) AfxThrowArchiveException(256);
}

void InstallHooks()
{
    ZuCompiledArchiveHooks h;
    h.pduTypes = [](CArchive& ar, CZuGnrlzdPDUTypes& t) { CountOnly(ar, t); };
    h.legacyPDUType = [](CArchive& ar, CZuGnrlzdPDUType&) { Number(ar); };
    h.pco = [](CArchive& ar, CZuPCO*& p) {
        Number(ar);
        p = nullptr;
    };
    h.asses = [](CArchive& ar, CZuEngineRecords::CUDVarAsses& a) { CountOnly(ar, a); };
    h.opsVersioned = [](CArchive& ar, CZuEngineRecords::CUDVarOps& o) { CountOnly(ar, o); };
    h.opsPlain = [](CArchive& ar, CZuEngineRecords::CUDVarOps& o) { CountOnly(ar, o); };
    h.vars = [](CArchive& ar, CZuEngineRecords::CUDVars&) { Number(ar); };
    h.textIncludeGroups = [](CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& g) {
        CountOnly(ar, g);
    };
    h.legacyTextIncludes = [](CArchive& ar) { Number(ar); };
    h.pduTree = [](CArchive& ar, CZuObjectPDUTree&) {
        BYTE b;
        ar >> b;
    };
    ZuSetCompiledArchiveHooks(h);
    ZuSDLFileHooks f;
    f.serializeIntersection = [](CArchive& ar, CZuSDLSegmentsIntersection& is) {
        ar >> is.m_nCol >> is.m_nRow >> is.m_bSelected >> is.m_bPorts;
    };
    f.serializeSheet = [](CArchive& ar, CZuSDLSheet& s) { ar >> s.m_Name; };
    f.serializeModel = [](CArchive& ar, CZuSDL& m) {
        ZuSerializeSheets(ar, m.m_Sheets);
        ZuSerializeIncludedSDLs(ar, m.m_IncludedSDLs);
    };
    ZuSetSDLFileHooks(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallHooks(), true);
    (void)installed;
    if (size < 1) return 0;
    CMemFile file(data + 1, size - 1);
    try {
        CArchive ar(&file, CArchive::load);
        switch (data[0] % 5) {
        case 0: {
            CZuSDLCompiled c;
            c.Serialize(ar);
            break;
        }
        case 1: {
            CZuSDLNodeInt n;
            ZuSerializeNodeInt(ar, n);
            break;
        }
        case 2: {
            CZuSDLCompiledCell c;
            ZuSerializeCompiledCell(ar, c);
            break;
        }
        case 3: {
            CZuSDLFragment f;
            f.Serialize(ar);
            break;
        }
        default: {
            CArrayEx<CZuSDLSegmentsIntersection> arr;
            ZuSerializeIntersections(ar, arr);
            break;
        }
        }
    } catch (const CException&) {
    }
    return 0;
}
