#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/model/ModelArchive.h"
#include "foundation/errors/ArchiveException.h"

namespace {

template <class T> T* Need(T* fn)
{
    if (!fn) AfxThrowNotSupportedException();
    return fn;
}

bool IsSkippableCause(const CArchiveException& e)
{
    return e.m_cause == CZuArchiveException::obsoleteFormat || e.m_cause == 258;
}

// A skipped element must have used up bytes; otherwise a damaged count would go on for ever.
void SkippedSomething(CArchive& ar, ULONGLONG before)
{
    if (ar.GetRemaining() >= before) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

// A count, then legacy PDU types; those naming types that no longer exist are skipped.
void ReadLegacyPDUTypes(CArchive& ar, CZuGnrlzdPDUTypes& types)
{
    auto fn = Need(ZuGetCompiledArchiveHooks().legacyPDUType);
    types.RemoveAll();
    const ULONGLONG n = ar.ReadCount();
    for (ULONGLONG i = 0; i < n; ++i) {
        CZuGnrlzdPDUType t;
        const ULONGLONG before = ar.GetRemaining();
        try {
            fn(ar, t);
        } catch (const CArchiveException& e) {
            if (!IsSkippableCause(e)) throw;
            SkippedSomething(ar, before);
            continue;
        }
        types.Add(t);
    }
}

void ReadLegacyPCOs(CArchive& ar)
{
    auto fn = Need(ZuGetCompiledArchiveHooks().pco);
    const ULONGLONG n = ar.ReadCount();
    for (ULONGLONG i = 0; i < n; ++i) {
        CZuPCO* p = nullptr;
        const ULONGLONG before = ar.GetRemaining();
        try {
            fn(ar, p);
        } catch (const CArchiveException& e) {
            if (!IsSkippableCause(e)) throw;
            SkippedSomething(ar, before);
        }
    }
}

void ReadLegacyRecord(CArchive& ar, CZuGnrlzdPDUTypes& types)
{
    const auto& h = ZuGetCompiledArchiveHooks();
    BYTE inner;
    ar >> inner;
    if (inner > 3) ZuThrowNewerVersion(ar);
    CZuEngineRecords::CUDVarAsses asses;
    CString text;
    int32_t value;
    if (inner <= 2) {
        ReadLegacyPDUTypes(ar, types);
        ReadLegacyPCOs(ar);
        Need(h.asses)(ar, asses);
        Need(h.asses)(ar, asses);
        ar >> text;
        if (inner == 2) ar >> value;
        return;
    }
    BYTE n;
    ar >> n;
    if (n > 3) ZuThrowNewerVersion(ar);
    ReadLegacyPCOs(ar);
    ReadLegacyPCOs(ar);
    Need(h.asses)(ar, asses);
    if (n >= 2) ReadLegacyPCOs(ar);
    if (n == 3) {
        CArrayEx<int> ints;
        ZuSerializeCountedBounded(ar, ints, 4, [](CArchive& a, int& v) {
            int32_t x;
            a >> x;
            v = x;
        });
    }
    ReadLegacyPDUTypes(ar, types);
    Need(h.asses)(ar, asses);
    ar >> text >> value;
}

void SerializeContainer(CArchive& ar, CZuSDLForcedlyUncachedContainer& c)
{
    BYTE v = 1;
    if (ar.IsStoring()) {
        ar << v;
    } else {
        ar >> v;
        if (v > 1) ZuThrowNewerVersion(ar);
    }
    ZuSerializeCountedBounded(ar, c.ints, 4, [](CArchive& a, int& x) {
        if (a.IsStoring())
            a << static_cast<int32_t>(x);
        else {
            int32_t y;
            a >> y;
            x = y;
        }
    });
    ZuSerializeCountedBounded(ar, c.path, 1, [](CArchive& a, CString& s) {
        if (a.IsStoring())
            a << s;
        else
            a >> s;
    });
}

void SerializeMessage(CArchive& ar, CZuSDLCompiledMessage& m, DWORD& flags,
                      CArrayEx<CZuSDLForcedlyUncachedContainer>& containers)
{
    const auto& h = ZuGetCompiledArchiveHooks();
    BYTE v = 5;
    if (ar.IsStoring()) {
        ar << v;
    } else {
        ar >> v;
        if (v > 5) ZuThrowNewerVersion(ar);
    }
    Need(h.pduTree)(ar, m.tree);
    Need(h.asses)(ar, m.asses);
    if (ar.IsStoring()) {
        ar << flags;
        ZuSerializeCountedBounded(ar, containers, 1, SerializeContainer);
        return;
    }
    if (v <= 3) {
        CString dropped;
        ar >> dropped;
    }
    flags = 0;
    if (v >= 5) {
        ar >> flags;
        ZuSerializeCountedBounded(ar, containers, 1, SerializeContainer);
        return;
    }
    containers.RemoveAll();
    if (v >= 2) {
        int32_t skipped;
        ar >> skipped;
        if (v >= 3) {
            int32_t second;
            ar >> second;
            if (second) flags |= 2;
        }
    }
}

void SerializeOnMessage(CArchive& ar, CZuSDLCompiledOnMessage& m)
{
    const auto& h = ZuGetCompiledArchiveHooks();
    BYTE v = 4;
    if (ar.IsStoring()) {
        ar << v;
    } else {
        ar >> v;
        if (v > 4) ZuThrowNewerVersion(ar);
    }
    if (ar.IsStoring() || v >= 3) {
        ZuSerializeDecodeParms(ar, m.parms);
        Need(h.pduTypes)(ar, m.filter);
        Need(h.asses)(ar, m.asses);
        if (!ar.IsStoring() && v == 3) {
            CString dropped;
            ar >> dropped;
        }
        if (ar.IsStoring())
            ar << m.nIndex;
        else
            ar >> m.nIndex;
        return;
    }
    Need(h.pduTypes)(ar, m.filter);
    ZuSerializeCountedBounded(ar, m.parms.secondPCOs, 1, [&h](CArchive& a, CZuPCO*& p) { Need(h.pco)(a, p); });
    Need(h.asses)(ar, m.asses);
    Need(h.asses)(ar, m.parms.keyAsses);
    CString dropped;
    ar >> dropped;
    m.nIndex = -1;
    if (v >= 2) ar >> m.nIndex;
}

} // namespace

void CZuSDLCompiled::Serialize(CArchive& ar)
{
    const auto& h = ZuGetCompiledArchiveHooks();
    BYTE v = ZU_COMPILED_BLOCK_VERSION;
    if (ar.IsStoring()) {
        ar << v << strText1 << strText2 << static_cast<BYTE>(bCompiledPresent ? 1 : 0);
        if (!bCompiledPresent) return;
        ar << static_cast<int16_t>(nInitialState);
    } else {
        ar >> v;
        if (v >= 10) {
            ar >> strText1 >> strText2;
        } else {
            strText1.Empty();
            strText2.Empty();
        }
        if (v > ZU_COMPILED_BLOCK_VERSION) ZuThrowNewerVersion(ar);
        BYTE present;
        ar >> present;
        bCompiledPresent = present;
        if (!present) return;
        int16_t def;
        ar >> def;
        nInitialState = static_cast<uint16_t>(def);
    }
    if (ar.IsStoring() || v >= 9)
        Need(h.pduTypes)(ar, receiveList);
    else if (v == 8)
        ReadLegacyPDUTypes(ar, receiveList);
    else
        ReadLegacyRecord(ar, receiveList);
    ZuSerializeCountedBounded(ar, states, 1, ZuSerializeCompiledState);
    ZuSerializeCountedBounded(ar, cells, 1, ZuSerializeCompiledCell);
    ZuSerializeCountedBounded(ar, timers, 1, ZuSerializeCompiledTimer);
    ZuSerializeCountedBounded(ar, decisions, 1, [&h](CArchive& a, CZuSDLCompiledDecision& d) {
        BYTE dv = 1;
        if (a.IsStoring()) {
            a << dv;
        } else {
            a >> dv;
            if (dv > 1) ZuThrowNewerVersion(a);
        }
        Need(h.opsVersioned)(a, d.ops);
    });
    // Compiled Send packets: a count, then each (with its flags and containers alongside).
    if (ar.IsStoring()) {
        messageFlags.SetSize(static_cast<int64_t>(messages.size()));
        messageContainers.SetSize(static_cast<int64_t>(messages.size()));
        ar.WriteCount(messages.size());
        for (size_t i = 0; i < messages.size(); ++i)
            SerializeMessage(ar, messages[i], messageFlags[static_cast<int64_t>(i)],
                             messageContainers[static_cast<int64_t>(i)]);
    } else {
        const ULONGLONG n = ar.ReadCount();
        messages.clear();
        messageFlags.RemoveAll();
        messageContainers.RemoveAll();
        for (ULONGLONG i = 0; i < n; ++i) {
            CZuSDLCompiledMessage m;
            DWORD flags = 0;
            CArrayEx<CZuSDLForcedlyUncachedContainer> containers;
            SerializeMessage(ar, m, flags, containers);
            messages.push_back(std::move(m));
            messageFlags.Add(flags);
            messageContainers.Add(containers);
        }
    }
    ZuSerializeCountedBounded(ar, onMessages, 1, SerializeOnMessage);
    ZuSerializeCountedBounded(ar, onProcesses, 1, ZuSerializeCompiledOnProcess);
    Need(h.vars)(ar, vars);
    ZuSerializeCountedBounded(ar, operations, 1,
                              [&h](CArchive& a, CZuEngineRecords::CUDVarOps& ops) { Need(h.opsVersioned)(a, ops); });
    if (ar.IsStoring() || v >= 2)
        ZuSerializeCountedBounded(ar, decodeParms1, 1, ZuSerializeDecodeParms);
    else
        decodeParms1.RemoveAll();
    if (ar.IsStoring() || v >= 5)
        Need(h.textIncludeGroups)(ar, textIncludes);
    else if (v >= 3)
        Need(h.legacyTextIncludes)(ar);
    if (!ar.IsStoring() && v < 5) textIncludes.RemoveAll();
    if (ar.IsStoring() || v >= 4)
        ZuSerializeCountedBounded(ar, includeNames, 1, [](CArchive& a, CString& s) {
            if (a.IsStoring())
                a << s;
            else
                a >> s;
        });
    else
        includeNames.RemoveAll();
    if (ar.IsStoring())
        ar << nIndex2;
    else if (v >= 6)
        ar >> nIndex2;
    else
        nIndex2 = -1;
    if (ar.IsStoring() || v >= 7) {
        ZuSerializeCountedBounded(ar, decodeParms2, 1, ZuSerializeDecodeParms);
        Need(h.pduTypes)(ar, types2);
    } else {
        decodeParms2.RemoveAll();
        types2.RemoveAll();
    }
}
