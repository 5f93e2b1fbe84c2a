#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/model/ModelArchive.h"

#include "foundation/errors/ArchiveException.h"
#include "operations/records/AssignmentRecords.h"
#include "operations/records/OperationArchive.h"
#include "operations/records/OperationText.h"
#include "operations/records/VariableRecords.h"
#include "stack/persist/ValueRecords.h"

namespace {

void SerializePDUTypes(CArchive& ar, CZuGnrlzdPDUTypes& types)
{
    ZuSerializeCountedBounded(ar, types, 1, [](CArchive& a, CZuGnrlzdPDUType& t) { ZuSerializeGnrlzdPDUType(a, t); });
}

void SerializePCO(CArchive& ar, CZuPCO*& pco)
{
    if (ar.IsStoring())
        ZuWritePCOAsType(ar, pco);
    else
        pco = ZuReadPCOAsType(ar);
}

// Compiled packets are stored with option 8192.
void SerializePacket(CArchive& ar, CZuObjectPDUTree& tree)
{
    ZuSerializePDUTree(tree, ar, FALSE, 8192);
}

// The records of the operations library and the stack model stand behind their hooks from the
// start.
ZuCompiledArchiveHooks DefaultHooks()
{
    ZuCompiledArchiveHooks h;
    h.pduTypes = &SerializePDUTypes;
    h.legacyPDUType = [](CArchive& ar, CZuGnrlzdPDUType& t) { ZuSerializeGnrlzdPDUType(ar, t); };
    h.pco = &SerializePCO;
    h.pduTree = &SerializePacket;
    h.asses = &ZuSerializeUDVarAsses;
    h.opsVersioned = &ZuSerializeUDVarOpsVersioned;
    h.opsPlain = &ZuSerializeUDVarOps;
    h.splitChecks = &ZuAddReceiveSideCheckConstraints;
    h.vars = &ZuSerializeUDVars;
    h.textIncludeGroups = &ZuSerializeTextIncludes;
    h.legacyTextIncludes = [](CArchive& ar) {
        CArrayEx<CZuTextInclude> dropped;
        ZuSerialize(ar, dropped);
    };
    return h;
}

ZuCompiledArchiveHooks g_hooks = DefaultHooks();

template <class T> T* Need(T* fn)
{
    if (!fn) AfxThrowNotSupportedException();
    return fn;
}

BYTE Version(CArchive& ar, BYTE current, BYTE stored)
{
    if (ar.IsStoring()) {
        ar << current;
        return current;
    }
    ar >> stored;
    if (stored > current) ZuThrowNewerVersion(ar);
    return stored;
}

void SerializeInts(CArchive& ar, CArrayEx<int>& arr)
{
    ZuSerializeCountedBounded(ar, arr, 4, [](CArchive& a, int& v) {
        if (a.IsStoring())
            a << static_cast<int32_t>(v);
        else {
            int32_t x;
            a >> x;
            v = x;
        }
    });
}

void SerializePCOs(CArchive& ar, CArrayEx<CZuPCO*>& arr)
{
    auto fn = Need(g_hooks.pco);
    ZuSerializeCountedBounded(ar, arr, 1, [fn](CArchive& a, CZuPCO*& p) { fn(a, p); });
}

} // namespace

ZuCompiledArchiveHooks ZuSetCompiledArchiveHooks(const ZuCompiledArchiveHooks& hooks)
{
    ZuCompiledArchiveHooks old = g_hooks;
    // Members left null keep the operations library's forms.
    const ZuCompiledArchiveHooks d = DefaultHooks();
    g_hooks = hooks;
    if (!g_hooks.asses) g_hooks.asses = d.asses;
    if (!g_hooks.opsVersioned) g_hooks.opsVersioned = d.opsVersioned;
    if (!g_hooks.opsPlain) g_hooks.opsPlain = d.opsPlain;
    if (!g_hooks.splitChecks) g_hooks.splitChecks = d.splitChecks;
    if (!g_hooks.vars) g_hooks.vars = d.vars;
    if (!g_hooks.textIncludeGroups) g_hooks.textIncludeGroups = d.textIncludeGroups;
    if (!g_hooks.pduTypes) g_hooks.pduTypes = d.pduTypes;
    if (!g_hooks.legacyPDUType) g_hooks.legacyPDUType = d.legacyPDUType;
    if (!g_hooks.pco) g_hooks.pco = d.pco;
    if (!g_hooks.pduTree) g_hooks.pduTree = d.pduTree;
    if (!g_hooks.legacyTextIncludes) g_hooks.legacyTextIncludes = d.legacyTextIncludes;
    return old;
}

const ZuCompiledArchiveHooks& ZuGetCompiledArchiveHooks()
{
    return g_hooks;
}

void ZuThrowNewerVersion(CArchive& ar)
{
    CString name;
    if (ar.GetFile()) name = ar.GetFile()->GetFilePath();
    throw CZuArchiveException(CZuArchiveException::newerVersion, name);
}

void ZuSerializeCellCoords(CArchive& ar, CZuSDLCellCoords& c)
{
    Version(ar, 1, 0);
    if (ar.IsStoring())
        ar << c.nSheet << c.nCol << c.nRow;
    else
        ar >> c.nSheet >> c.nCol >> c.nRow;
}

void ZuSerializeCompiledState(CArchive& ar, CZuSDLCompiledState& s)
{
    const BYTE v = Version(ar, 2, 0);
    if (ar.IsStoring()) {
        ar << s.strName << static_cast<BYTE>(s.nValue != 0 ? 1 : 0);
    } else {
        BYTE any;
        ar >> s.strName >> any;
        s.nValue = any;
    }
    ZuSerialize(ar, s.cells1);
    if (v >= 2)
        ZuSerialize(ar, s.cells2);
    else
        s.cells2.RemoveAll();
}

void ZuSerializeCompiledCell(CArchive& ar, CZuSDLCompiledCell& c)
{
    const BYTE v = Version(ar, 6, 0);
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(c.nKind) << c.nValue;
        ZuSerialize(ar, c.indices);
        ar << static_cast<int32_t>(c.n1) << c.strText;
        ZuSerializeCellCoords(ar, c.coords);
        ZuSerializeDefSrc(ar, c.defSrc);
        const BYTE bits = static_cast<BYTE>((c.n2 & 3) | (c.nMark != 0 ? 4 : 0));
        ar << bits;
        SerializeInts(ar, c.ints);
        return;
    }
    BYTE kind;
    ar >> kind;
    c.nKind = kind;
    if (v <= 3) {
        BYTE idx;
        ar >> idx;
        c.nValue = idx;
    } else {
        ar >> c.nValue;
    }
    ZuSerialize(ar, c.indices);
    int32_t split;
    ar >> split >> c.strText;
    c.n1 = split;
    if (v <= 2) {
        CString dropped;
        ar >> dropped;
        c.coords = CZuSDLCellCoords();
    } else {
        ZuSerializeCellCoords(ar, c.coords);
    }
    if (v >= 5)
        ZuSerializeDefSrc(ar, c.defSrc);
    else
        c.defSrc = CZuSDLDefSrc();
    c.n2 = 0;
    c.nMark = 0;
    if (v >= 6) {
        BYTE bits;
        ar >> bits;
        c.n2 = bits & 3;
        c.nMark = (bits & 4) ? 1 : 0;
    } else if (v >= 2) {
        int32_t a, b;
        ar >> a >> b;
        c.n2 = (a ? 1 : 0) | (b ? 2 : 0);
    }
    if (v >= 2)
        SerializeInts(ar, c.ints);
    else
        c.ints.RemoveAll();
}

void ZuSerializeCompiledTimer(CArchive& ar, CZuSDLCompiledTimer& t)
{
    const BYTE v = Version(ar, 2, 0);
    if (ar.IsStoring()) {
        ar << t.n1 << t.n2;
        return;
    }
    t.n1 = 0;
    if (v >= 2) ar >> t.n1;
    ar >> t.n2;
}

void ZuSerializeDecodeParms(CArchive& ar, CZuSDLMsgDecodeParmsAndFilters& p)
{
    const BYTE v = Version(ar, 4, 0);
    SerializePCOs(ar, p.waitPCOs);
    SerializePCOs(ar, p.secondPCOs);
    Need(g_hooks.asses)(ar, p.keyAsses);
    if (v >= 2)
        SerializePCOs(ar, p.thirdPCOs);
    else
        p.thirdPCOs.RemoveAll();
    if (v >= 3)
        SerializeInts(ar, p.ints1);
    else
        p.ints1.RemoveAll();
    if (v >= 4)
        SerializeInts(ar, p.ints2);
    else
        p.ints2.RemoveAll();
}

void ZuSerializeCompiledOnProcess(CArchive& ar, CZuSDLCompiledOnProcess& p)
{
    const BYTE v = Version(ar, 4, 0);
    Need(g_hooks.opsPlain)(ar, p);
    if (ar.IsStoring()) {
        ar << p.m_strText1 << p.m_strText2 << p.m_strText3;
        return;
    }
    if (v >= 2) {
        ar >> p.m_strText1 >> p.m_strText2 >> p.m_strText3;
    } else {
        int32_t a, b, c;
        ar >> a >> b >> c;
        p.m_strText1.Format("%d", a);
        p.m_strText2.Format("%d", b);
        p.m_strText3.Format("%d", c);
    }
    if (v <= 2) {
        CString dropped;
        ar >> dropped;
    }
    if (v <= 3 && g_hooks.splitChecks) g_hooks.splitChecks(p);
}

void ZuSerializeNode(CArchive& ar, CZuSDLNode& node, CString* oldName)
{
    const BYTE v = Version(ar, 4, 0);
    if (ar.IsStoring()) {
        ar << node.m_Flags << node.m_Text;
        ZuSerializeDefSrc(ar, node.m_DefSrc);
        return;
    }
    node.m_Flags = 0;
    if (v >= 2) ar >> node.m_Flags;
    if (v <= 3) {
        CString name;
        ar >> name;
        if (oldName) *oldName = name;
    }
    ar >> node.m_Text;
    node.m_DefSrc = CZuSDLDefSrc();
    if (v >= 3) ZuSerializeDefSrc(ar, node.m_DefSrc);
}

void ZuSerializeNodeInt(CArchive& ar, CZuSDLNodeInt& node)
{
    const BYTE v = Version(ar, 2, 0);
    ZuSerializeNode(ar, node, (!ar.IsStoring() && v <= 1) ? &node.m_Name : nullptr);
    if (ar.IsStoring()) {
        ar << node.m_Name << node.m_Value;
        return;
    }
    if (v >= 2) ar >> node.m_Name;
    ar >> node.m_Value;
}
