#include "../support/ArchiveBytes.h"
#include "flowchart/compiled/CompiledArchive.h"
#include "foundation/errors/ArchiveException.h"

#include <gtest/gtest.h>

namespace {

using zutest::LoadFromBytes;
using zutest::StoreToBytes;

// Stand-ins for the nested forms: lists as their counts (elements kept empty), a packet tree as
// one byte, a PCO as a 32-bit number (99 names one the stack no longer knows).
template <class L> void CountOnly(CArchive& ar, L& list)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(list.GetSize()));
    } else {
        const ULONGLONG n = ar.ReadCount();
        if (n > 100) AfxThrowArchiveException(CArchiveException::badIndex);
        list.SetSize(static_cast<int64_t>(n));
    }
}
void FakeTypes(CArchive& ar, CZuGnrlzdPDUTypes& t)
{
    CountOnly(ar, t);
}
void FakeLegacyType(CArchive& ar, CZuGnrlzdPDUType&)
{
    int32_t x;
    ar >> x;
    if (x == 99) throw CZuArchiveException(CZuArchiveException::obsoleteFormat);
}
CZuPCO* const kPCO = reinterpret_cast<CZuPCO*>(0x1000);
void FakePCO(CArchive& ar, CZuPCO*& p)
{
    int32_t x = 7;
    if (ar.IsStoring()) {
        ar << x;
        return;
    }
    ar >> x;
    if (x == 99) throw CZuArchiveException(CZuArchiveException::obsoleteFormat);
    p = kPCO;
}
void FakeAsses(CArchive& ar, CZuEngineRecords::CUDVarAsses& a)
{
    CountOnly(ar, a);
}
void FakeOps(CArchive& ar, CZuEngineRecords::CUDVarOps& o)
{
    CountOnly(ar, o);
}
void FakeVars(CArchive& ar, CZuEngineRecords::CUDVars& v)
{
    int32_t n = v.GetCount();
    if (ar.IsStoring()) {
        ar << n;
    } else {
        ar >> n;
        v.RemoveAll();
    }
}
void FakeGroups(CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& g)
{
    ZuSerializeCounted(ar, g, [](CArchive& a, CZuEngineRecords::CTextIncludesGroupCompiled& x) {
        if (a.IsStoring())
            a << x.m_nValue << x.m_nValue2;
        else
            a >> x.m_nValue >> x.m_nValue2;
    });
}
void FakeLegacyTextIncludes(CArchive& ar)
{
    int32_t x;
    ar >> x;
}
void FakeTree(CArchive& ar, CZuObjectPDUTree&)
{
    BYTE b = 0x5A;
    if (ar.IsStoring())
        ar << b;
    else
        ar >> b;
}
int g_splits = 0;
void FakeSplit(CZuEngineRecords::CUDVarOps&)
{
    ++g_splits;
}

class DefinitionsBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuCompiledArchiveHooks h;
        h.pduTypes = FakeTypes;
        h.legacyPDUType = FakeLegacyType;
        h.pco = FakePCO;
        h.asses = FakeAsses;
        h.opsVersioned = FakeOps;
        h.opsPlain = FakeOps;
        h.splitChecks = FakeSplit;
        h.vars = FakeVars;
        h.textIncludeGroups = FakeGroups;
        h.legacyTextIncludes = FakeLegacyTextIncludes;
        h.pduTree = FakeTree;
        m_old = ZuSetCompiledArchiveHooks(h);
    }
    void TearDown() override { ZuSetCompiledArchiveHooks(m_old); }
    ZuCompiledArchiveHooks m_old;
};

CZuSDLCompiled RichRecord()
{
    CZuSDLCompiled c;
    c.bCompiledPresent = 1;
    c.nInitialState = 2;
    c.strText1 = "Marlowin";
    c.strText2 = "1.0";
    c.receiveList.SetSize(2);
    CZuSDLCompiledState st;
    st.strName = "Idle";
    st.nValue = 1;
    st.cells1.Add(3);
    st.cells2.Add(4);
    c.states.Add(st);
    CZuSDLCompiledCell cell;
    cell.nKind = 34;
    cell.nValue = 300;
    cell.indices.Add(1);
    cell.indices.Add(2);
    cell.n1 = 1;
    cell.strText = "x > 1";
    cell.coords = CZuSDLCellCoords(0, 3, 4);
    cell.defSrc = CZuSDLDefSrc(2);
    cell.n2 = 3;
    cell.nMark = 1;
    cell.ints.Add(-5);
    c.cells.Add(cell);
    c.timers.Add(CZuSDLCompiledTimer{1, 2500});
    c.decisions.SetSize(1);
    c.decisions[0].ops.SetSize(2);
    c.messages.resize(1);
    c.messageFlags.Add(6);
    c.messageContainers.SetSize(1);
    c.messageContainers[0].SetSize(1);
    c.messageContainers[0][0].ints.Add(9);
    c.messageContainers[0][0].path.Add("ip");
    CZuSDLCompiledOnMessage om;
    om.parms.waitPCOs.Add(kPCO);
    om.parms.ints2.Add(8);
    om.nIndex = 4;
    c.onMessages.Add(om);
    CZuSDLCompiledOnProcess op;
    op.m_strText1 = "0";
    op.m_strText2 = "271828";
    op.m_strText3 = "1";
    c.onProcesses.Add(op);
    c.operations.SetSize(1);
    c.decodeParms1.SetSize(1);
    CZuEngineRecords::CTextIncludesGroupCompiled g;
    g.m_nValue2 = 2;
    c.textIncludes.Add(g);
    c.includeNames.Add("lib.qdl");
    c.nIndex2 = 7;
    c.decodeParms2.SetSize(2);
    c.types2.SetSize(1);
    return c;
}

TEST_F(DefinitionsBlockTest, CurrentVersionRoundTripsByteForByte)
{
    CZuSDLCompiled src = RichRecord();
    const auto bytes = StoreToBytes([&](CArchive& ar) { src.Serialize(ar); });
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(StoreToBytes([&](CArchive& ar) { src.Serialize(ar); }), bytes);
    CZuSDLCompiled back;
    LoadFromBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.strText1, CString("Marlowin"));
    EXPECT_EQ(back.nInitialState, 2);
    EXPECT_EQ(back.nIndex2, 7);
    ASSERT_EQ(back.cells.GetSize(), 1);
    EXPECT_EQ(back.cells[0].nValue, 300);
    EXPECT_EQ(back.cells[0].n2, 3);
    EXPECT_EQ(back.cells[0].nMark, 1);
    EXPECT_EQ(back.cells[0].defSrc.m_nValue, 2);
    EXPECT_TRUE(back.cells[0].coords == CZuSDLCellCoords(0, 3, 4));
    EXPECT_EQ(back.timers[0].n2, 2500);
    EXPECT_EQ(back.states[0].cells2[0], 4);
    EXPECT_EQ(back.messageFlags[0], 6u);
    EXPECT_EQ(back.messageContainers[0][0].path[0], CString("ip"));
    EXPECT_EQ(back.onMessages[0].parms.waitPCOs[0], kPCO);
    EXPECT_EQ(back.onMessages[0].nIndex, 4);
    EXPECT_EQ(back.onProcesses[0].m_strText2, CString("271828"));
    EXPECT_EQ(back.textIncludes[0].m_nValue2, 2);
    EXPECT_EQ(back.decodeParms2.GetSize(), 2);
    EXPECT_EQ(StoreToBytes([&](CArchive& ar) { back.Serialize(ar); }), bytes);
}

TEST_F(DefinitionsBlockTest, NewRecordWithoutCompiledPartEndsAfterFlag)
{
    CZuSDLCompiled c;
    EXPECT_EQ(c.nIndex2, -1);
    const auto bytes = StoreToBytes([&](CArchive& ar) { c.Serialize(ar); });
    EXPECT_EQ(zutest::HexOf(bytes), "0A000000");
}

// A block of an older version: everything from the default state on.
std::vector<BYTE> OldBlock(BYTE version, const std::function<void(CArchive&)>& typesField)
{
    return StoreToBytes([&](CArchive& ar) {
        ar << version << BYTE(1) << int16_t(-1);
        typesField(ar);
        ar.WriteCount(0); // states
        ar.WriteCount(0); // cells
        ar.WriteCount(0); // timers
        ar.WriteCount(0); // decisions
        ar.WriteCount(0); // messages
        ar.WriteCount(0); // receive blocks
        ar.WriteCount(0); // process blocks
        ar << int32_t(0); // variables
        ar.WriteCount(0); // operation blocks
        if (version >= 2) ar.WriteCount(0);
        if (version >= 5)
            ar.WriteCount(0);
        else if (version >= 3)
            ar << int32_t(0);
        if (version >= 4) {
            ar.WriteCount(1);
            ar << CString("inc.qdl");
        }
        if (version >= 6) ar << int16_t(5);
        if (version >= 7) {
            ar.WriteCount(0);
            ar.WriteCount(0);
        }
    });
}

TEST_F(DefinitionsBlockTest, OlderVersionsReadWithDefaults)
{
    CZuSDLCompiled c = RichRecord();
    LoadFromBytes(OldBlock(9, [](CArchive& ar) { ar.WriteCount(1); }), [&](CArchive& ar) { c.Serialize(ar); });
    EXPECT_TRUE(c.strText1.IsEmpty());
    EXPECT_TRUE(c.strText2.IsEmpty());
    EXPECT_EQ(c.nIndex2, 5);
    EXPECT_EQ(c.receiveList.GetSize(), 1);
    EXPECT_EQ(static_cast<int16_t>(c.nInitialState), -1);

    // Version 8: the legacy type list drops types that no longer exist.
    LoadFromBytes(OldBlock(8,
                           [](CArchive& ar) {
                               ar.WriteCount(3);
                               ar << int32_t(1) << int32_t(99) << int32_t(2);
                           }),
                  [&](CArchive& ar) { c.Serialize(ar); });
    EXPECT_EQ(c.receiveList.GetSize(), 2);

    // Version 1 with an inner legacy record of version 3 (nested 3).
    c = RichRecord();
    LoadFromBytes(OldBlock(1,
                           [](CArchive& ar) {
                               ar << BYTE(3) << BYTE(3);
                               ar.WriteCount(1);
                               ar << int32_t(99); // a PCO that is gone
                               ar.WriteCount(0);
                               ar.WriteCount(0); // assignments
                               ar.WriteCount(0); // third PCO list
                               ar.WriteCount(1);
                               ar << int32_t(4); // integers
                               ar.WriteCount(1);
                               ar << int32_t(5); // PDU types
                               ar.WriteCount(0);
                               ar << CString("t") << int32_t(0);
                           }),
                  [&](CArchive& ar) { c.Serialize(ar); });
    EXPECT_EQ(c.receiveList.GetSize(), 1);
    EXPECT_EQ(c.nIndex2, -1);
    EXPECT_EQ(c.decodeParms1.GetSize(), 0);
    EXPECT_EQ(c.includeNames.GetSize(), 0);
    EXPECT_EQ(c.textIncludes.GetSize(), 0);
    EXPECT_EQ(c.types2.GetSize(), 0);
}

TEST_F(DefinitionsBlockTest, NewerVersionsFailWithCause257)
{
    const std::vector<std::vector<BYTE>> cases = {
        StoreToBytes([](CArchive& ar) { ar << BYTE(11) << CString("X") << CString("Y") << BYTE(0); }),
        OldBlock(7, [](CArchive& ar) { ar << BYTE(4); }),
        OldBlock(7, [](CArchive& ar) { ar << BYTE(3) << BYTE(4); }),
    };
    for (const auto& bytes : cases) {
        CZuSDLCompiled c;
        try {
            LoadFromBytes(bytes, [&](CArchive& ar) { c.Serialize(ar); });
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, 257);
        }
    }
    // A short block ends with end of file.
    auto bytes = StoreToBytes([](CArchive& ar) {
        CZuSDLCompiled c = RichRecord();
        c.Serialize(ar);
    });
    bytes.resize(bytes.size() - 3);
    CZuSDLCompiled c;
    EXPECT_THROW(LoadFromBytes(bytes, [&](CArchive& ar) { c.Serialize(ar); }), CArchiveException);
}

TEST_F(DefinitionsBlockTest, LegacyRecords)
{
    // A compiled cell of version 3.
    CZuSDLCompiledCell cell;
    cell.nMark = 1;
    LoadFromBytes(StoreToBytes([](CArchive& ar) {
                      ar << BYTE(3) << BYTE(21) << BYTE(200);
                      ar.WriteCount(1);
                      ar << uint16_t(4) << int32_t(0) << CString("t");
                      ar << BYTE(1) << int32_t(0) << int32_t(2) << int32_t(3); // coordinates
                      ar << int32_t(1) << int32_t(0);                          // the two flags
                      ar.WriteCount(0);
                  }),
                  [&](CArchive& ar) { ZuSerializeCompiledCell(ar, cell); });
    EXPECT_EQ(cell.nKind, 21);
    EXPECT_EQ(cell.nValue, 200);
    EXPECT_EQ(cell.n2, 1);
    EXPECT_EQ(cell.nMark, 0);
    EXPECT_EQ(cell.defSrc.m_nValue, -1);
    EXPECT_TRUE(cell.coords == CZuSDLCellCoords(0, 2, 3));

    // A timer of version 1.
    CZuSDLCompiledTimer t{1, 0};
    LoadFromBytes(StoreToBytes([](CArchive& ar) { ar << BYTE(1) << int32_t(700); }),
                  [&](CArchive& ar) { ZuSerializeCompiledTimer(ar, t); });
    EXPECT_EQ(t.n1, 0);
    EXPECT_EQ(t.n2, 700);

    // A process block of version 1: numbers become texts, and the checks are split.
    CZuSDLCompiledOnProcess p;
    g_splits = 0;
    LoadFromBytes(StoreToBytes([](CArchive& ar) {
                      ar << BYTE(1);
                      ar.WriteCount(0);
                      ar << int32_t(1000) << int32_t(0) << int32_t(-1) << CString("dropped");
                  }),
                  [&](CArchive& ar) { ZuSerializeCompiledOnProcess(ar, p); });
    EXPECT_EQ(p.m_strText1, CString("1000"));
    EXPECT_EQ(p.m_strText2, CString("0"));
    EXPECT_EQ(p.m_strText3, CString("-1"));
    EXPECT_EQ(g_splits, 1);

    // A state of version 1.
    CZuSDLCompiledState st;
    st.cells2.Add(1);
    LoadFromBytes(StoreToBytes([](CArchive& ar) {
                      ar << BYTE(1) << CString("S") << BYTE(1);
                      ar.WriteCount(0);
                  }),
                  [&](CArchive& ar) { ZuSerializeCompiledState(ar, st); });
    EXPECT_EQ(st.strName, CString("S"));
    EXPECT_EQ(st.nValue, 1);
    EXPECT_EQ(st.cells2.GetSize(), 0);

    // A named node of version 1 keeps its name in the base record.
    CZuSDLNodeInt n;
    LoadFromBytes(StoreToBytes([](CArchive& ar) {
                      ar << BYTE(1) << BYTE(1) << CString("T1") << CString("text") << int32_t(250);
                  }),
                  [&](CArchive& ar) { ZuSerializeNodeInt(ar, n); });
    EXPECT_EQ(n.m_Name, CString("T1"));
    EXPECT_EQ(n.m_Text, CString("text"));
    EXPECT_EQ(n.m_Flags, 0u);
    EXPECT_EQ(n.m_Value, 250);
    EXPECT_EQ(n.m_DefSrc.m_nValue, -1);
    const auto cur = StoreToBytes([&](CArchive& ar) { ZuSerializeNodeInt(ar, n); });
    CZuSDLNodeInt n2;
    LoadFromBytes(cur, [&](CArchive& ar) { ZuSerializeNodeInt(ar, n2); });
    EXPECT_EQ(n2.m_Name, CString("T1"));
    EXPECT_EQ(n2.m_Value, 250);

    // Receive blocks of versions 2 and 1 in the older order; a message of version 4.
    CZuSDLCompiled c;
    auto block = [](BYTE recvVersion, BYTE msgVersion) {
        return StoreToBytes([=](CArchive& ar) {
            ar << BYTE(10) << CString() << CString() << BYTE(1) << int16_t(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar.WriteCount(1); // one message
            ar << msgVersion << BYTE(0x5A);
            ar.WriteCount(0);
            ar << int32_t(77) << int32_t(1);
            ar.WriteCount(1); // one receive block
            ar << recvVersion;
            ar.WriteCount(0);
            ar.WriteCount(1);
            ar << int32_t(3);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar << CString("dropped");
            if (recvVersion >= 2) ar << int32_t(12);
            ar.WriteCount(0);
            ar << int32_t(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar << int16_t(-1);
            ar.WriteCount(0);
            ar.WriteCount(0);
        });
    };
    LoadFromBytes(block(2, 4), [&](CArchive& ar) { c.Serialize(ar); });
    ASSERT_EQ(c.onMessages.GetSize(), 1);
    EXPECT_EQ(c.onMessages[0].nIndex, 12);
    EXPECT_EQ(c.onMessages[0].parms.secondPCOs.GetSize(), 1);
    EXPECT_EQ(c.messageFlags[0], 2u);
    EXPECT_EQ(c.messageContainers[0].GetSize(), 0);
    LoadFromBytes(block(1, 4), [&](CArchive& ar) { c.Serialize(ar); });
    EXPECT_EQ(c.onMessages[0].nIndex, -1);
}

} // namespace
