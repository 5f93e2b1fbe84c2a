// The flowchart stream: exact bytes of the empty model, round trips of random models, every
// version branch of the model block read from hand-built vectors, the upgrades of old models,
// the undo-snapshot parts, golden files, and damaged files.
#include "../support/ArchiveBytes.h"
#include "datatypes/model/DTDKinds.h"
#include "flowchart/file/ActionRecords.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "foundation/errors/ArchiveException.h"
#include "operations/records/VariableRecords.h"
#include "support/ModelFileSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

using zutest::BytesOfHex;
using zutest::HexOf;
using zutest::LoadFromBytes;
using zutest::LoadModel;
using zutest::MakeTid;
using zutest::StoreModel;
using zutest::StoreToBytes;

const std::string kZeroGuid = "02" + std::string(32, '0');

class ModelFileTest : public ::testing::Test
{
protected:
    zutest::FlowchartFileForms m_forms;

    // Loads and answers the archive exception's cause, or -1 when nothing was thrown.
    static int LoadCause(const std::vector<BYTE>& bytes, std::function<void(CArchive&)> read)
    {
        try {
            LoadFromBytes(bytes, read);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }
};

// A stream from the model version byte on, behind an empty definitions block.
std::vector<BYTE> Stream(const std::function<void(CArchive&)>& body)
{
    return StoreToBytes([&](CArchive& ar) {
        ar << BYTE(10) << CString() << CString() << BYTE(0);
        body(ar);
    });
}

CZuEngineRecords::CUDVar Var(const char* name, int32_t defSrc = -1)
{
    CZuEngineRecords::CUDVar v;
    v.m_pDTD = CZuDTDInteger::Default();
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_defSrc = CZuSDLDefSrc(defSrc);
    return v;
}

void ZeroGuid(CArchive& ar)
{
    CTID zero;
    zero.Serialize(ar);
}
void Guid(CArchive& ar, const CTID& t)
{
    CTID c = t;
    c.Serialize(ar);
}
void NoVars(CArchive& ar)
{
    ar.WriteCount(0);
}

TEST_F(ModelFileTest, EmptyModelWritesTheExactBytes)
{
    CZuSDL m;
    const std::string vars = HexOf(StoreToBytes([](CArchive& ar) {
        CZuEngineRecords::CUDVars v;
        ZuSerializeUDVars(ar, v);
    }));
    std::string expected = "0A000000"; // definitions: version 10, two empty strings, not compiled
    expected += "03";                  // model version
    expected += "07" + kZeroGuid;      // node store version, the store's identifier
    for (int i = 0; i < 10; ++i)
        expected += kZeroGuid; // cells, state attributes, states, receives, ... processes
    expected += vars + kZeroGuid + "0000" + "0000";
    // One sheet "Main": version 4, name, definition source, own index, no cells, empty grid, no
    // intersections.
    expected += "0100" + std::string("04") + "044D61696E" + "01FFFFFFFF" + "FFFFFFFF" + kZeroGuid + "0000" + "0000";
    EXPECT_EQ(HexOf(StoreModel(m)), expected);

    CZuSDL back;
    back.m_Sheets.SetSize(3);
    LoadModel(StoreModel(m), back);
    ASSERT_EQ(back.m_Sheets.GetSize(), 1);
    EXPECT_EQ(back.m_Sheets[0].m_Name, CString("Main"));
}

TEST_F(ModelFileTest, PrepareSaveNamesProductAndVersion)
{
    auto old = ZuSetSDLProgramVersionHook([](int32_t& a, int32_t& b, int32_t& c) {
        a = 1;
        b = 2;
        c = 7;
    });
    CZuSDL m;
    m.PrepareSave();
    ZuSetSDLProgramVersionHook(old);
    EXPECT_EQ(m.m_Compiled.strText2, CString("1.02.7"));
    const auto bytes = StoreModel(m);
    EXPECT_EQ(HexOf(std::vector<BYTE>(bytes.begin(), bytes.begin() + 18)), "0A084D61726C6F77696E06312E30322E3700");
}

TEST_F(ModelFileTest, RandomModelsRoundTripByteForByte)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        CZuSDL m = zutest::RandomModel(seed, 1200, 6);
        const auto bytes = StoreModel(m);
        CZuSDL back;
        LoadModel(bytes, back);
        ASSERT_EQ(back.m_Nodes.m_Cells.GetSize(), 1200) << seed;
        EXPECT_EQ(StoreModel(back), bytes) << seed;
        // Spot checks on what the bytes hold.
        for (int32_t i = 0; i < m.m_Nodes.m_Cells.GetSize(); ++i) {
            const CZuSDLCell* a = m.m_Nodes.m_Cells[i];
            const CZuSDLCell* b = back.m_Nodes.m_Cells.Find(a->m_TID);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->m_Type, a->m_Type);
            EXPECT_TRUE(b->m_Outs == a->m_Outs);
            EXPECT_EQ(b->m_FillColor, a->m_FillColor);
            if (a->m_Type == 48) {
                EXPECT_TRUE(b->m_Font == a->m_Font);
                EXPECT_EQ(b->m_Columns, a->m_Columns);
                EXPECT_EQ(b->m_Text, a->m_Text);
            }
        }
        for (int64_t s = 0; s < m.m_Sheets.GetSize(); ++s) {
            EXPECT_TRUE(back.m_Sheets[s].m_LinkMap == m.m_Sheets[s].m_LinkMap);
            EXPECT_TRUE(back.m_Sheets[s].m_Intersections == m.m_Sheets[s].m_Intersections);
            EXPECT_EQ(back.m_Sheets[s].m_SrcSheetIndex, m.m_Sheets[s].m_SrcSheetIndex);
        }
        EXPECT_EQ(back.m_Nodes.m_Processes.GetSize(), m.m_Nodes.m_Processes.GetSize());
        EXPECT_EQ(back.m_Nodes.m_StateInfos[0]->m_Except.GetSize(), 3);
        EXPECT_EQ(back.m_Nodes.m_UDVars.GetCount(), 2);
    }
}

TEST_F(ModelFileTest, CountsFromOneThousandOnAreReadOneByOne)
{
    CZuSDL m;
    m.m_Sheets.SetSize(1001);
    for (int i = 0; i < 1500; ++i)
        m.m_Sheets[5].m_Intersections.Add(CZuSDLSegmentsIntersection{i % 105, i % 101, 1, 2});
    m.m_Nodes.m_Includes.SetSize(70000);
    m.m_Nodes.m_Includes[69999] = "last";
    const auto bytes = StoreModel(m);
    CZuSDL back;
    LoadModel(bytes, back);
    EXPECT_EQ(back.m_Sheets.GetSize(), 1001);
    EXPECT_EQ(back.m_Sheets[5].m_Intersections.GetSize(), 1500);
    ASSERT_EQ(back.m_Nodes.m_Includes.GetSize(), 70000);
    EXPECT_EQ(back.m_Nodes.m_Includes[69999], CString("last"));
    EXPECT_EQ(StoreModel(back), bytes);
}

TEST_F(ModelFileTest, CellRecordsOfEveryVersion)
{
    struct Case
    {
        BYTE version;
        int kind;
        const char* text;
        int32_t fill;      // written when present
        BYTE mark;         // written from version 4
        BYTE breakpoint;   // written from version 2
        const char* own;   // expected own text
        const char* label; // expected legacy label
    };
    const Case cases[] = {
        {0, 40, "Init", 5, 1, 1, "", "Init"},
        {1, 37, "yes", 5, 1, 1, "yes", "yes"},
        {2, 33, "S", 5, 1, 1, "", "S"},
        {3, 21, "P", 5, 1, 1, "", "P"},
        {4, 40, "Init", 5, 1, 1, "", "Init"},
        {5, 37, "opt", 5, 1, 1, "opt", ""},
        {5, 38, "kept", 0x123456, 0, 1, "kept", ""},
    };
    for (const Case& c : cases) {
        const auto bytes = StoreToBytes([&](CArchive& ar) {
            ar << c.version << BYTE(c.kind) << CString(c.text);
            if (c.version < 5) ar << BYTE(9);
            Guid(ar, MakeTid(77));
            ar.WriteCount(1);
            Guid(ar, MakeTid(78));
            ar << int32_t(1);
            if (c.version < 5) ar << CString("old");
            ar << BYTE(2);
            if (c.version >= 2) ar << c.breakpoint;
            if (c.version >= 3) ar << c.fill;
            if (c.version >= 4) ar << c.mark;
        });
        CZuSDLCell cell;
        cell.m_LegacyText = "stale";
        LoadFromBytes(bytes, [&](CArchive& ar) { cell.Serialize(ar); });
        SCOPED_TRACE(static_cast<int>(c.version));
        EXPECT_EQ(cell.m_Type, c.kind);
        EXPECT_EQ(cell.m_Text, CString(c.own));
        EXPECT_EQ(cell.m_LegacyText, CString(c.label));
        EXPECT_EQ(cell.m_NodeTID, MakeTid(77));
        ASSERT_EQ(cell.m_Outs.GetSize(), 1);
        EXPECT_EQ(cell.m_Aux, 1);
        EXPECT_EQ(cell.m_Variant, 2);
        EXPECT_EQ(cell.m_Breakpoint, c.version >= 2 ? c.breakpoint : 0);
        EXPECT_EQ(cell.m_FillColor, c.version >= 3 ? c.fill : -1);
        EXPECT_EQ(cell.m_AuxByte4, c.version >= 4 ? c.mark : 0);
    }
}

TEST_F(ModelFileTest, NoteCellsCarryFontAndColoursOthersOnlyTheFill)
{
    CZuSDLCell note;
    note.SetKind(48);
    note.SetOwnText("n");
    note.m_FillColor = 0x010203;
    const auto noteBytes = StoreToBytes([&](CArchive& ar) { note.Serialize(ar); });
    CZuSDLCell other;
    other.SetKind(38);
    other.SetOwnText("ignored");
    EXPECT_EQ(other.m_Text, CString());
    const auto otherBytes = StoreToBytes([&](CArchive& ar) { other.Serialize(ar); });
    // Font 60, fill, text colour, border, alignment, width and height against the fill alone.
    EXPECT_EQ(noteBytes.size() - 1 /* text */, otherBytes.size() + 60 + 4 + 2 + 8);
    const std::string hex = HexOf(noteBytes);
    // The font begins after version, kind, text, node GUID, outs, split, variant, breakpoint.
    const size_t fontAt = (1 + 1 + 2 + 17 + 2 + 4 + 1 + 1) * 2;
    EXPECT_EQ(hex.substr(fontAt, 40), "F4FFFFFF000000000000000000000000"
                                      "00000000");
    EXPECT_EQ(hex.substr(fontAt + 2 * 28, 10), "417269616C"); // "Arial"
    EXPECT_EQ(hex.substr(fontAt + 120, 8), "03020100");
}

TEST_F(ModelFileTest, SheetRecordsOfEveryVersion)
{
    // Version 1: dense grid, no intersections; version 2 adds them; version 3 sparse grid;
    // version 4 definition source and own index.
    for (BYTE v = 1; v <= 4; ++v) {
        const auto bytes = StoreToBytes([&](CArchive& ar) {
            ar << v << CString("S");
            if (v >= 4) ar << BYTE(1) << int32_t(2) << int32_t(5);
            Guid(ar, MakeTid(9));
            ar << BYTE(1) << int32_t(140) << int32_t(84);
            ZeroGuid(ar);
            if (v >= 3) {
                ar.WriteCount(3);
                ar << uint32_t(0x02030100) << uint32_t(0x69000101) /* column 105: ignored */
                   << uint32_t(0x00650101);                        // row 101: ignored
            } else {
                std::vector<BYTE> grid(21210, 0);
                grid[(2 * 101 + 3) * 2] = 1;
                ar.Write(grid.data(), static_cast<UINT>(grid.size()));
            }
            if (v >= 2) {
                ar.WriteCount(1);
                ar << BYTE(1) << int32_t(2) << int32_t(3) << BYTE(1) << BYTE(0x0A);
            }
        });
        CZuSDLSheet s;
        s.m_Intersections.Add(CZuSDLSegmentsIntersection());
        s.LinkAt(50, 50, 1) = 7;
        LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeSDLSheet(ar, s); });
        SCOPED_TRACE(static_cast<int>(v));
        EXPECT_EQ(s.m_Name, CString("S"));
        EXPECT_EQ(s.m_DefSrc.m_nValue, v >= 4 ? 2 : -1);
        EXPECT_EQ(s.m_SrcSheetIndex, v >= 4 ? 5 : -1);
        ASSERT_EQ(s.m_CellsOnSheet.GetSize(), 1);
        EXPECT_EQ(s.m_CellsOnSheet.Find(MakeTid(9))->m_Y, 84);
        EXPECT_EQ(s.LinkAt(2, 3, 0), 1);
        EXPECT_EQ(s.LinkAt(50, 50, 1), 0);
        int nonZero = 0;
        for (BYTE b : s.m_LinkMap)
            nonZero += b != 0;
        EXPECT_EQ(nonZero, 1);
        if (v >= 2) {
            ASSERT_EQ(s.m_Intersections.GetSize(), 1);
            EXPECT_TRUE(s.m_Intersections[0] == (CZuSDLSegmentsIntersection{2, 3, 1, 0x0A}));
        } else {
            EXPECT_EQ(s.m_Intersections.GetSize(), 0);
        }
    }
    // A dense grid cut short ends with end of file.
    const auto shortGrid = StoreToBytes([](CArchive& ar) {
        ar << BYTE(2) << CString("S");
        ZeroGuid(ar);
        std::vector<BYTE> grid(21209, 0);
        ar.Write(grid.data(), static_cast<UINT>(grid.size()));
    });
    CZuSDLSheet s;
    EXPECT_EQ(LoadCause(shortGrid, [&](CArchive& ar) { ZuSerializeSDLSheet(ar, s); }), CArchiveException::endOfFile);
}

TEST_F(ModelFileTest, NewerVersionsFailWithCause257WhereTheyStand)
{
    CZuSDL m = zutest::GoldenModel();
    const auto good = StoreModel(m);
    // Offsets of version bytes in the golden stream: the model version and the node store's.
    const size_t modelAt = 1 + 9 + 7 + 1; // version, "Marlowin", "1.00.0", present byte
    ASSERT_EQ(good[modelAt], 3);
    ASSERT_EQ(good[modelAt + 1], 7);
    ASSERT_EQ(good[modelAt + 2], 2); // the store identifier's GUID record
    const struct
    {
        size_t at;
        BYTE value;
    } cases[] = {{modelAt, 4}, {modelAt + 1, 8}, {modelAt + 2, 3}, {modelAt + 2 + 17, 3}, {modelAt + 2 + 34, 6}};
    for (const auto& c : cases) {
        auto bad = good;
        bad[c.at] = c.value;
        CZuSDL back;
        EXPECT_EQ(LoadCause(bad, [&](CArchive& ar) { back.Serialize(ar); }), 257) << c.at;
    }
    // A definitions block of version 11: the strings are read first.
    auto bad = good;
    bad[0] = 11;
    CZuSDL back;
    EXPECT_EQ(LoadCause(bad, [&](CArchive& ar) { back.Serialize(ar); }), 257);
    EXPECT_EQ(back.m_Compiled.strText1, CString("Marlowin"));
    EXPECT_EQ(back.m_Compiled.strText2, CString("1.00.0"));
    // Node base 5, node records, sheet 5, state attribute 2.
    const auto nodeBase = StoreToBytes([](CArchive& ar) { ar << BYTE(2) << BYTE(5); });
    CZuSDLNodeInt n;
    EXPECT_EQ(LoadCause(nodeBase, [&](CArchive& ar) { ZuSerializeNodeInt(ar, n); }), 257);
    CZuSDLSheet s;
    EXPECT_EQ(LoadCause({5}, [&](CArchive& ar) { ZuSerializeSDLSheet(ar, s); }), 257);
    CZuSDLState st;
    EXPECT_EQ(LoadCause({2}, [&](CArchive& ar) { ZuSerializeSDLState(ar, st); }), 257);
    CZuSDLNodeOnProcess p;
    EXPECT_EQ(LoadCause({3}, [&](CArchive& ar) { ZuSerializeSDLNodeOnProcess(ar, p); }), 257);
    CZuSDLNodeDecision d;
    EXPECT_EQ(LoadCause({1, 2}, [&](CArchive& ar) { ZuSerializeSDLNodeDecision(ar, d); }), 257);
    CZuSDLSegmentsIntersection is;
    EXPECT_EQ(LoadCause({2}, [&](CArchive& ar) { ZuSerializeSDLIntersection(ar, is); }), 257);
}

// A node store of an old version, with the given records in place.
struct OldStore
{
    BYTE version;
    std::function<void(CArchive&)> cells = ZeroGuid;
    std::function<void(CArchive&)> stateInfos = ZeroGuid;
    std::function<void(CArchive&)> states = ZeroGuid;
    std::function<void(CArchive&)> receives = ZeroGuid;
    std::function<void(CArchive&)> decisions = ZeroGuid;
    std::function<void(CArchive&)> operations = ZeroGuid;
    std::function<void(CArchive&)> vars = NoVars;
    std::function<void(CArchive&)> procStarts = ZeroGuid;

    void Write(CArchive& ar) const
    {
        ar << version;
        ZeroGuid(ar);
        cells(ar);
        stateInfos(ar);
        states(ar);
        receives(ar);
        ZeroGuid(ar); // timers
        decisions(ar);
        ZeroGuid(ar); // sends
        operations(ar);
        ZeroGuid(ar); // references
        ZeroGuid(ar); // processes
        vars(ar);
        if (version == 1) // a receive record, read and dropped
            ar << BYTE(1) << BYTE(0) << CString("dropped") << CString("x") << CString("rx") << int32_t(0);
        procStarts(ar);
        if (version >= 3) {
            ar.WriteCount(1);
            ar << CString("t.txt") << CString("p.js");
        }
        if (version >= 4) {
            ar.WriteCount(1);
            ar << CString("inc.qdl");
        }
        if (version == 5) NoVars(ar);
    }
};

// A version 4 cell record.
void OldCell(CArchive& ar, uint32_t id, int kind, const char* label, const CTID& node)
{
    Guid(ar, MakeTid(id));
    ar << BYTE(4) << BYTE(kind) << CString(label) << BYTE(0);
    Guid(ar, node);
    ar.WriteCount(0);
    ar << int32_t(-1) << CString() << BYTE(0) << BYTE(0) << int32_t(-1) << BYTE(0);
}
// A version 1 sheet placing the given cells.
void OldSheet(CArchive& ar, std::initializer_list<uint32_t> ids)
{
    ar.WriteCount(1);
    ar << BYTE(1) << CString("Main");
    int y = 42;
    for (uint32_t id : ids) {
        Guid(ar, MakeTid(id));
        ar << BYTE(1) << int32_t(70) << (y += 42);
    }
    ZeroGuid(ar);
    std::vector<BYTE> grid(21210, 0);
    ar.Write(grid.data(), static_cast<UINT>(grid.size()));
}
void NodeIntV1(CArchive& ar, uint32_t id, const char* name)
{
    Guid(ar, MakeTid(id));
    ar << BYTE(1) << BYTE(1) << CString(name) << CString() << int32_t(0);
}
void OpsNode(CArchive& ar, uint32_t id)
{
    Guid(ar, MakeTid(id));
    ar << BYTE(1) << BYTE(1) << CString() << CString();
    ar.WriteCount(0);
}

TEST_F(ModelFileTest, VersionOneModelIsUpgraded)
{
    OldStore st{1};
    st.cells = [](CArchive& ar) {
        OldCell(ar, 1, 40, "Init", MakeTid(0x50));
        OldCell(ar, 2, 40, "Init", MakeTid(0x51));
        OldCell(ar, 3, 40, "Main", MakeTid(0x52));
        OldCell(ar, 4, 34, "", MakeTid(0x60));
        OldCell(ar, 5, 33, "", MakeTid(0x70));
        OldCell(ar, 6, 38, "", MakeTid(0x61)); // on no sheet: removed first
        ZeroGuid(ar);
    };
    st.stateInfos = [](CArchive& ar) {
        Guid(ar, MakeTid(0x70)); // kept, loses its excepted state 0x72
        ar << BYTE(1) << int32_t(1);
        Guid(ar, MakeTid(0x71));
        Guid(ar, MakeTid(0x72));
        ZeroGuid(ar);
        Guid(ar, MakeTid(0x73)); // no state of that identifier: removed
        ar << BYTE(1) << int32_t(0);
        ZeroGuid(ar);
    };
    st.states = [](CArchive& ar) {
        NodeIntV1(ar, 0x70, "A");
        NodeIntV1(ar, 0x71, "B");
        ZeroGuid(ar);
    };
    // Two decisions, one orphaned.
    st.decisions = [](CArchive& ar) {
        for (uint32_t id : {0x60u, 0x62u}) {
            Guid(ar, MakeTid(id));
            ar << BYTE(1) << BYTE(1) << BYTE(1) << CString() << CString();
            ar.WriteCount(0);
        }
        ZeroGuid(ar);
    };
    st.operations = [](CArchive& ar) {
        OpsNode(ar, 0x61);
        ZeroGuid(ar);
    };
    st.vars = [](CArchive& ar) {
        CZuEngineRecords::CUDVars vars;
        vars.Add(Var("zeta"));
        vars.Add(Var("Alpha", 0));
        vars.Add(Var("beta"));
        ZuSerializeUDVars(ar, vars);
    };
    st.procStarts = [](CArchive& ar) {
        NodeIntV1(ar, 0x52, "Main");
        ZeroGuid(ar);
    };
    const auto bytes = Stream([&](CArchive& ar) {
        ar << BYTE(1);
        st.Write(ar);
        OldSheet(ar, {1, 2, 3, 4, 5});
    });
    CZuSDL m;
    LoadModel(bytes, m);
    const CZuSDLNodes& nd = m.m_Nodes;
    // The cell on no sheet is gone.
    EXPECT_EQ(nd.m_Cells.GetSize(), 5);
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(6)), nullptr);
    // "Init" gains one procedure start; the second Init cell keeps its own identifier; "Main"
    // exists already.
    ASSERT_EQ(nd.m_ProcStarts.GetSize(), 2);
    EXPECT_EQ(nd.m_ProcStarts[1]->m_Name, CString("Init"));
    EXPECT_NE(nd.m_ProcStarts[1]->m_TID.Data1, 0u);
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(1))->m_NodeTID, nd.m_ProcStarts[1]->m_TID);
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(2))->m_NodeTID, MakeTid(0x51));
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(3))->m_NodeTID, MakeTid(0x52));
    // Only the document's own variables stay, sorted by name without regard to case.
    ASSERT_EQ(nd.m_UDVars.GetCount(), 2);
    EXPECT_EQ(nd.m_UDVars.GetAt(0).GetName(), CString("beta"));
    EXPECT_EQ(nd.m_UDVars.GetAt(1).GetName(), CString("zeta"));
    // Orphaned nodes are gone: decision 0x62, and operations 0x61 whose cell was removed.
    ASSERT_EQ(nd.m_Decisions.GetSize(), 1);
    EXPECT_EQ(nd.m_Decisions[0]->m_TID, MakeTid(0x60));
    EXPECT_EQ(nd.m_Operations.GetSize(), 0);
    // State attributes keep only existing states.
    ASSERT_EQ(nd.m_StateInfos.GetSize(), 1);
    ASSERT_EQ(nd.m_StateInfos[0]->m_Except.GetSize(), 1);
    EXPECT_EQ(nd.m_StateInfos[0]->m_Except[0]->m_TID, MakeTid(0x71));
    // Names of version 1 named nodes come from the base record; old lists are emptied.
    EXPECT_EQ(nd.m_States[1]->m_Name, CString("B"));
    EXPECT_EQ(nd.m_TextIncludes.GetSize(), 0);
    EXPECT_EQ(nd.m_Includes.GetSize(), 0);
    // Cells of version 4 keep their label apart.
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(1))->m_LegacyText, CString("Init"));
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(1))->m_Text, CString());
}

TEST_F(ModelFileTest, CellsOnNoSheetGoInVersionTwoAndStayInVersionThree)
{
    for (BYTE v : {BYTE(2), BYTE(3)}) {
        OldStore st{7};
        st.cells = [](CArchive& ar) {
            OldCell(ar, 1, 38, "", MakeTid(0x61));
            OldCell(ar, 2, 38, "", MakeTid(0x62));
            ZeroGuid(ar);
        };
        const auto bytes = Stream([&](CArchive& ar) {
            ar << v;
            st.Write(ar);
            OldSheet(ar, {1});
        });
        CZuSDL m;
        LoadModel(bytes, m);
        EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), v == 2 ? 1 : 2) << static_cast<int>(v);
    }
}

TEST_F(ModelFileTest, NodeStoreVersionBranches)
{
    for (BYTE v = 2; v <= 7; ++v) {
        OldStore st{v};
        st.vars = [](CArchive& ar) {
            CZuEngineRecords::CUDVars vars;
            for (const char* name : {"b", "A", "c"})
                vars.Add(Var(name));
            ZuSerializeUDVars(ar, vars);
        };
        const auto bytes = StoreToBytes([&](CArchive& ar) { st.Write(ar); });
        CZuSDLNodes nodes;
        nodes.m_Includes.Add("stale");
        BYTE read = 0;
        LoadFromBytes(bytes, [&](CArchive& ar) {
            read = nodes.Serialize(ar);
            EXPECT_EQ(ar.GetRemaining(), 0u) << static_cast<int>(v);
        });
        SCOPED_TRACE(static_cast<int>(v));
        EXPECT_EQ(read, v);
        EXPECT_EQ(nodes.m_TextIncludes.GetSize(), v >= 3 ? 1 : 0);
        EXPECT_EQ(nodes.m_Includes.GetSize(), v >= 4 ? 1 : 0);
        ASSERT_EQ(nodes.m_UDVars.GetCount(), 3);
        EXPECT_EQ(nodes.m_UDVars.GetAt(0).GetName(), CString(v < 7 ? "A" : "b"));
    }
}

TEST_F(ModelFileTest, ProcessNodesOfVersionOneTakeTheBaseName)
{
    const auto bytes = StoreToBytes([](CArchive& ar) {
        ar << BYTE(1) << BYTE(1) << CString("Tick") << CString("text");
        ar << CString("5") << CString("1000") << CString("3");
        ar.WriteCount(0);
    });
    CZuSDLNodeOnProcess p;
    LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeSDLNodeOnProcess(ar, p); });
    EXPECT_EQ(p.m_Name, CString("Tick"));
    EXPECT_EQ(p.m_Text, CString("text"));
    EXPECT_EQ(p.m_Action.m_Count, CString("3"));
}

TEST_F(ModelFileTest, UndoSnapshotsCarryIncludedDefinitionsAndModels)
{
    CZuSDL m = zutest::GoldenModel();
    m.m_IncludeDefs.m_IncPaths.Add("a.qdl");
    m.m_IncludeDefs.m_IncProcStarts.AddNew(MakeTid(0x900))->m_Name = "Shared";
    m.m_IncludeDefs.m_SortedVars.Add(CZuEngineRecords::CUDVar());
    m.m_IncludedSDLs.Add(std::make_unique<CZuSDL>(zutest::GoldenModel()));
    m.m_IncludedSDLs[0].m_IncludedSDLs.Add(std::make_unique<CZuSDL>());
    const auto plain = StoreModel(m);
    ZuSetSDLUndoSnapshot(true);
    const auto snapshot = StoreModel(m);
    CZuSDL back;
    LoadModel(snapshot, back);
    ZuSetSDLUndoSnapshot(false);
    EXPECT_GT(snapshot.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), snapshot.begin()));
    ASSERT_EQ(back.m_IncludeDefs.m_IncPaths.GetSize(), 1);
    EXPECT_EQ(back.m_IncludeDefs.m_IncProcStarts[0]->m_Name, CString("Shared"));
    EXPECT_EQ(back.m_IncludeDefs.m_SortedVars.GetCount(), 0);
    ASSERT_EQ(back.m_IncludedSDLs.GetSize(), 1);
    EXPECT_EQ(back.m_IncludedSDLs[0].m_Nodes.m_Cells.GetSize(), 11);
    EXPECT_EQ(back.m_IncludedSDLs[0].m_IncludedSDLs.GetSize(), 1);
    // Outside a snapshot the file stream ends after the sheets.
    CZuSDL plainBack;
    LoadFromBytes(plain, [&](CArchive& ar) {
        plainBack.Serialize(ar);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    });
    EXPECT_EQ(plainBack.m_IncludedSDLs.GetSize(), 0);
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DataDir()
{
    const char* d = std::getenv("MARLOWIN_TEST_DATA");
    return d ? d : "tests/flowchart/data";
}

TEST_F(ModelFileTest, GoldenFilesOfThisBuildStillRead)
{
    CZuSDL m = zutest::GoldenModel();
    const auto now = StoreModel(m);
    const auto golden = ReadFile(DataDir() + "/golden-v3.qdl");
    if (std::getenv("MARLOWIN_WRITE_GOLDEN")) {
        std::ofstream(DataDir() + "/golden-v3.qdl", std::ios::binary)
            .write(reinterpret_cast<const char*>(now.data()), static_cast<std::streamsize>(now.size()));
        GTEST_SKIP() << "golden file written";
    }
    ASSERT_FALSE(golden.empty()) << "missing " << DataDir() << "/golden-v3.qdl";
    CZuSDL back;
    LoadModel(golden, back);
    EXPECT_EQ(StoreModel(back), golden);
    const CZuSDLNodes& nd = back.m_Nodes;
    ASSERT_EQ(nd.m_Cells.GetSize(), 11);
    EXPECT_EQ(nd.m_Timers[0]->m_Name, CString("T1"));
    EXPECT_EQ(nd.m_Timers[0]->m_Value, 500);
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(9))->m_Text, CString("A note\r\nwith two lines"));
    EXPECT_EQ(nd.m_Cells.Find(MakeTid(2))->m_Outs.GetSize(), 2);
    EXPECT_EQ(back.m_Sheets[0].LinkAt(104, 100, 0), 3);
    EXPECT_EQ(back.m_Sheets[1].m_Name, CString("Second"));
    EXPECT_EQ(nd.m_Includes[0], CString("lib\\common.qdl"));
    EXPECT_EQ(nd.m_TextIncludes[0].strParser, CString("parsers\\sip.js"));
    EXPECT_EQ(nd.m_UDVars.GetAt(0).GetName(), CString("counter"));
    EXPECT_EQ(back.m_Compiled.strText1, CString("Marlowin"));
    // This build writes the golden model as the file holds it.
    EXPECT_EQ(now, golden);
}

TEST_F(ModelFileTest, EveryTruncationFailsWithEndOfFile)
{
    CZuSDL m = zutest::GoldenModel();
    const auto good = StoreModel(m);
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        CZuSDL back;
        EXPECT_EQ(LoadCause(cut, [&](CArchive& ar) { back.Serialize(ar); }), CArchiveException::endOfFile) << n;
    }
}

TEST_F(ModelFileTest, ByteFlipsFailCleanly)
{
    std::vector<std::vector<BYTE>> files;
    CZuSDL g = zutest::GoldenModel();
    files.push_back(StoreModel(g));
    CZuSDL r = zutest::RandomModel(9, 60, 2);
    files.push_back(StoreModel(r));
    std::mt19937 rng(42);
    int failed = 0, loaded = 0;
    for (const auto& good : files)
        for (int i = 0; i < 1500; ++i) {
            auto bad = good;
            const int flips = 1 + static_cast<int>(rng() % 3);
            for (int k = 0; k < flips; ++k)
                bad[rng() % bad.size()] ^= static_cast<BYTE>(1 + rng() % 255);
            try {
                CZuSDL back;
                LoadModel(bad, back);
                ++loaded;
            } catch (const CException&) {
                ++failed;
            }
        }
    EXPECT_EQ(failed + loaded, 3000);
    EXPECT_GT(failed, 0);
}

TEST_F(ModelFileTest, HugeCountsInShortFilesFailWithoutAllocating)
{
    const std::function<void(CArchive&)> bodies[] = {
        // A sheet list of 2^32 - 2 sheets.
        [](CArchive& ar) {
            ar << BYTE(3);
            OldStore{7}.Write(ar);
            ar.WriteCount(0xFFFFFFFEull);
        },
        // A sheet whose sparse grid claims 2^40 elements.
        [](CArchive& ar) {
            ar << BYTE(3);
            OldStore{7}.Write(ar);
            ar.WriteCount(1);
            ar << BYTE(4) << CString("S") << BYTE(1) << int32_t(-1) << int32_t(-1);
            ZeroGuid(ar);
            ar.WriteCount(1ull << 40);
            ar << uint32_t(0);
        },
        // Included flowchart paths: 2^60 strings.
        [](CArchive& ar) {
            ar << BYTE(3);
            OldStore st{3};
            st.Write(ar);
            ar.WriteCount(1ull << 60);
            ar << CString("x");
        },
        // A cell's successors: 2^31 identifiers.
        [](CArchive& ar) {
            ar << BYTE(3) << BYTE(7);
            ZeroGuid(ar);
            Guid(ar, MakeTid(1));
            ar << BYTE(5) << BYTE(3) << CString();
            ZeroGuid(ar);
            ar.WriteCount(1ull << 31);
            ZeroGuid(ar);
        },
        // A string of 2^62 bytes as the first sheet's name.
        [](CArchive& ar) {
            ar << BYTE(3);
            OldStore{7}.Write(ar);
            ar.WriteCount(1);
            ar << BYTE(4) << BYTE(0xFF) << uint16_t(0xFFFF) << uint32_t(0xFFFFFFFF) << (uint64_t(1) << 62);
        },
    };
    for (const auto& body : bodies) {
        CZuSDL back;
        EXPECT_EQ(LoadCause(Stream(body), [&](CArchive& ar) { back.Serialize(ar); }), CArchiveException::endOfFile);
    }
}

int g_sendFault = 0;

// A Send record's reader that fails as readers with a fault do: out of memory, a length or an
// index out of range.
void FaultySend(CArchive&, CZuMSActionSend&)
{
    if (g_sendFault == 0) throw std::bad_alloc();
    if (g_sendFault == 1) std::vector<int>().resize(std::vector<int>().max_size() + 1);
    (void)std::vector<int>().at(0);
}

// What a record's reader raises besides the archive errors is the file's format error, named
// after the file, as the archive's own errors are: loading a flowchart never ends the program.
TEST_F(ModelFileTest, WhatElseARecordsReaderRaisesIsTheFilesFormatError)
{
    CZuSDL m = zutest::GoldenModel();
    m.m_Nodes.m_Sends.AddNew(MakeTid(0x5E))->m_Text = "request";
    const std::vector<BYTE> bytes = StoreModel(m);
    const std::string path = ::testing::TempDir() + "faulty-record.qdl";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const ZuSDLActionArchiveHooks kept = ZuSetSDLActionArchiveHooks(ZuSDLActionArchiveHooks());
    ZuSDLActionArchiveHooks faulty = kept;
    faulty.send = FaultySend;
    ZuSetSDLActionArchiveHooks(faulty);
    for (g_sendFault = 0; g_sendFault < 3; ++g_sendFault) {
        CZuSDL back;
        try {
            ZuLoadSDLFile(path.c_str(), back);
            ADD_FAILURE() << g_sendFault << ": loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex) << g_sendFault;
            EXPECT_EQ(std::string(e.m_strFileName.GetString()), path) << g_sendFault;
        } catch (const std::exception& e) {
            ADD_FAILURE() << g_sendFault << ": " << e.what();
        }
    }
    ZuSetSDLActionArchiveHooks(kept);
}

TEST_F(ModelFileTest, FilesLoadThroughTheFileHook)
{
    CZuSDL back;
    ZuGetSDLFileHooks().loadFlowchartFile(CString((DataDir() + "/golden-v3.qdl").c_str()), back);
    EXPECT_EQ(back.m_Nodes.m_Cells.GetSize(), 11);
    EXPECT_THROW(ZuGetSDLFileHooks().loadFlowchartFile("/nonexistent/x.qdl", back), CFileException);
}

} // namespace

namespace {

TEST(ModelFileLegacy, SkippedElementsOfAHugeLegacyListCannotSpinForEver)
{
    ZuCompiledArchiveHooks h;
    // A stand-in that refuses every element as obsolete without reading any byte.
    h.legacyPDUType = [](CArchive&, CZuGnrlzdPDUType&) {
        throw CZuArchiveException(CZuArchiveException::obsoleteFormat);
    };
    const ZuCompiledArchiveHooks old = ZuSetCompiledArchiveHooks(h);
    const auto bytes = StoreToBytes([](CArchive& ar) {
        ar << BYTE(8) << BYTE(1) << int16_t(0);
        ar.WriteCount(0xFFFFFFFFFFull);
        ar << int32_t(0);
    });
    CZuSDLCompiled c;
    int cause = -1;
    try {
        LoadFromBytes(bytes, [&](CArchive& ar) { c.Serialize(ar); });
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    ZuSetCompiledArchiveHooks(old);
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

} // namespace

namespace {

// Writes the seeds of the flowchart file fuzz target (octet 0: bit 0 undo snapshot, bit 1
// fragment, bit 2 the file's own operation, action and packet records, bit 3 with bit 2 the
// step layer's action records) when
// MARLOWIN_WRITE_FUZZ_SEEDS names the corpus folder.
TEST_F(ModelFileTest, FuzzSeeds)
{
    const char* dir = std::getenv("MARLOWIN_WRITE_FUZZ_SEEDS");
    if (!dir) GTEST_SKIP() << "MARLOWIN_WRITE_FUZZ_SEEDS not set";
    auto write = [dir](const char* name, BYTE mode, const std::vector<BYTE>& bytes) {
        std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(mode));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    CZuSDL empty;
    write("empty", 0, StoreModel(empty));
    CZuSDL golden = zutest::GoldenModel();
    write("golden", 0, StoreModel(golden));
    CZuSDL random = zutest::RandomModel(5, 40, 2);
    write("random", 0, StoreModel(random));
    CZuSDLFragment fragment;
    fragment.m_SDL = zutest::GoldenModel();
    fragment.m_Picked.Add(MakeTid(1));
    write("fragment", 2, StoreToBytes([&](CArchive& ar) { fragment.Serialize(ar); }));
    CZuSDL snap = zutest::GoldenModel();
    snap.m_IncludeDefs.m_IncPaths.Add("a.qdl");
    snap.m_IncludedSDLs.Add(std::make_unique<CZuSDL>(zutest::GoldenModel()));
    ZuSetSDLUndoSnapshot(true);
    write("snapshot", 1, StoreModel(snap));
    ZuSetSDLUndoSnapshot(false);
    OldStore st{1};
    st.cells = [](CArchive& ar) {
        OldCell(ar, 1, 40, "Init", MakeTid(0x50));
        OldCell(ar, 2, 34, "", MakeTid(0x60));
        ZeroGuid(ar);
    };
    write("version1", 0, Stream([&](CArchive& ar) {
              ar << BYTE(1);
              st.Write(ar);
              OldSheet(ar, {1});
          }));
    const ZuSDLActionArchiveHooks own{&ZuSerializeMSActionProcess, &ZuSerializeMSActionReceive,
                                      &ZuSerializeMSActionSend};
    const ZuSDLActionArchiveHooks oldActions = ZuSetSDLActionArchiveHooks(own);
    const ZuCompiledArchiveHooks oldCompiled = ZuSetCompiledArchiveHooks(ZuCompiledArchiveHooks());
    CZuSDL withActions = zutest::GoldenModel();
    write("actions", 4, StoreModel(withActions));
    ZuSetSDLActionArchiveHooks(ZuStepRecordHooks());
    // A model with Send, Receive and Trigger nodes, whose actions the step records hold.
    CZuSDL withSteps = zutest::RandomModel(7, 30, 1);
    ASSERT_GT(withSteps.m_Nodes.m_Sends.GetSize() + withSteps.m_Nodes.m_Receives.GetSize() +
                  withSteps.m_Nodes.m_Processes.GetSize(),
              0);
    write("steps", 4 | 8, StoreModel(withSteps));
    ZuSetCompiledArchiveHooks(oldCompiled);
    ZuSetSDLActionArchiveHooks(oldActions);
}

} // namespace
