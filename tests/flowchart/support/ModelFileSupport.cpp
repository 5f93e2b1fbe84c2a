#include "ModelFileSupport.h"

#include "datatypes/model/DTDKinds.h"
#include "foundation/script/Identified.h"
#include "platform/File.h"

#include <cstring>

namespace zutest {

namespace {

void Str(CArchive& ar, CString& s)
{
    if (ar.IsStoring())
        ar << s;
    else
        ar >> s;
}
void Int(CArchive& ar, int32_t& v)
{
    if (ar.IsStoring())
        ar << v;
    else
        ar >> v;
}

// An operation list: each item as its kind and its X text.
void FakeOps(CArchive& ar, CZuEngineRecords::CUDVarOps& ops)
{
    ZuSerializeCounted(ar, ops, [](CArchive& a, CZuEngineRecords::CUDVarOp& op) {
        Int(a, op.m_nKind);
        Str(a, op.m_strX);
    });
}
void FakeProcess(CArchive& ar, CZuMSActionProcess& a)
{
    Str(ar, a.m_Delay);
    Str(ar, a.m_Period);
    Str(ar, a.m_Count);
    FakeOps(ar, a.m_Ops);
}
void FakeReceive(CArchive& ar, CZuMSActionReceive& a)
{
    Str(ar, a.m_AuxText);
    Int(ar, a.m_Timeout);
}
void FakeSend(CArchive& ar, CZuMSActionSend& a)
{
    Int(ar, a.m_Value);
}

CTID Draw(std::mt19937& rng)
{
    CTID t;
    do {
        t.Data1 = static_cast<uint32_t>(rng());
    } while (t.Data1 == 0);
    t.Data2 = static_cast<uint16_t>(rng());
    t.Data3 = static_cast<uint16_t>(rng());
    for (auto& b : t.Data4)
        b = static_cast<BYTE>(rng());
    return t;
}

CString Text(std::mt19937& rng, const char* prefix)
{
    CString s;
    s.Format("%s%u", prefix, static_cast<unsigned>(rng() % 100000));
    return s;
}

CZuEngineRecords::CUDVar IntVar(const char* name, int32_t defSrc)
{
    CZuEngineRecords::CUDVar v;
    v.m_pDTD = CZuDTDInteger::Default();
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_defSrc = CZuSDLDefSrc(defSrc);
    return v;
}

} // namespace

FlowchartFileForms::FlowchartFileForms()
{
    ZuCompiledArchiveHooks h;
    h.opsPlain = FakeOps;
    h.opsVersioned = FakeOps;
    m_oldCompiled = ZuSetCompiledArchiveHooks(h);
    ZuSDLActionArchiveHooks a;
    a.process = FakeProcess;
    a.receive = FakeReceive;
    a.send = FakeSend;
    m_oldActions = ZuSetSDLActionArchiveHooks(a);
    m_oldFile = ZuSetSDLFileHooks(ZuSDLFileHooks());
    ZuSetSDLUndoSnapshot(false);
}

FlowchartFileForms::~FlowchartFileForms()
{
    ZuSetSDLUndoSnapshot(false);
    ZuSetSDLFileHooks(m_oldFile);
    ZuSetSDLActionArchiveHooks(m_oldActions);
    ZuSetCompiledArchiveHooks(m_oldCompiled);
}

CTID MakeTid(uint32_t a, uint8_t b)
{
    CTID t;
    t.Data1 = a;
    t.Data4[0] = b;
    return t;
}

CZuSDL RandomModel(uint32_t seed, int cells, int sheets)
{
    std::mt19937 rng(seed);
    CZuSDL m;
    m.m_Sheets.SetSize(sheets);
    for (int i = 0; i < sheets; ++i) {
        CZuSDLSheet& s = m.m_Sheets[i];
        s.m_Name = Text(rng, "Sheet");
        if (i % 4 == 3) {
            s.m_DefSrc = CZuSDLDefSrc(static_cast<int32_t>(rng() % 3));
            s.m_SrcSheetIndex = static_cast<int32_t>(rng() % 5);
        }
        for (int k = 0; k < 200; ++k)
            s.LinkAt(static_cast<int>(rng() % 105), static_cast<int>(rng() % 101), static_cast<int>(rng() % 2)) =
                static_cast<BYTE>(1 + rng() % 255);
        const int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k)
            s.m_Intersections.Add(CZuSDLSegmentsIntersection{static_cast<int32_t>(rng() % 105),
                                                             static_cast<int32_t>(rng() % 101),
                                                             static_cast<BYTE>(rng()), static_cast<BYTE>(rng())});
    }
    CZuSDLNodes& nd = m.m_Nodes;
    nd.m_NullStateTID = Draw(rng);
    // Shared nodes: timers, state names (with attributes), references.
    for (int i = 0; i < 8; ++i) {
        CZuSDLNodeInt* t = nd.m_Timers.AddNew(Draw(rng));
        t->m_Name = Text(rng, "T");
        t->m_Value = static_cast<int32_t>(rng() % 10000);
        t->m_Flags = rng() % 2;
        CZuSDLNodeInt* st = nd.m_States.AddNew(Draw(rng));
        st->m_Name = Text(rng, "S");
        st->m_Text = Text(rng, "note");
        CZuSDLNodeInt* r = nd.m_References.AddNew(Draw(rng));
        r->m_Name = Text(rng, "R");
        r->m_DefSrc = CZuSDLDefSrc(static_cast<int32_t>(rng() % 2) - 1);
    }
    for (int i = 0; i < 8; i += 2) {
        CZuSDLState* a = nd.m_StateInfos.AddNew(nd.m_States[i]->m_TID);
        a->m_Any = (i % 4 == 0) ? 1 : 0;
        if (a->m_Any)
            for (int k = 1; k < 4; ++k)
                a->m_Except.AddNew(nd.m_States[(i + k) % 8]->m_TID);
    }
    static const int kinds[] = {3, 4, 5, 6, 17, 18, 21, 33, 34, 37, 38, 39, 40, 41, 48, 1};
    for (int i = 0; i < cells; ++i) {
        CZuSDLCell* c = nd.m_Cells.AddNew(Draw(rng));
        const int kind = kinds[static_cast<size_t>(i) % (sizeof kinds / sizeof kinds[0])];
        c->SetKind(kind);
        switch (kind) {
        case 3: {
            CZuSDLNodeSend* n = nd.m_Sends.AddNew(Draw(rng));
            n->m_Action.m_Value = static_cast<int32_t>(rng());
            c->m_NodeTID = n->m_TID;
            break;
        }
        case 4:
        case 5:
        case 18: c->m_NodeTID = nd.m_Timers[static_cast<int32_t>(rng() % 8)]->m_TID; break;
        case 17: {
            CZuSDLNodeReceive* n = nd.m_Receives.AddNew(Draw(rng));
            n->m_Action.m_AuxText = Text(rng, "rx");
            n->m_Action.m_Timeout = static_cast<int32_t>(rng());
            c->m_NodeTID = n->m_TID;
            break;
        }
        case 21: {
            CZuSDLNodeOnProcess* n = nd.m_Processes.AddNew(Draw(rng));
            n->m_Name = Text(rng, "P");
            n->m_Action.m_Delay = Text(rng, "");
            n->m_Action.m_Ops.SetSize(2);
            n->m_Action.m_Ops[1].m_strX = Text(rng, "x");
            c->m_NodeTID = n->m_TID;
            break;
        }
        case 33: c->m_NodeTID = nd.m_States[static_cast<int32_t>(rng() % 8)]->m_TID; break;
        case 34: {
            CZuSDLNodeDecision* n = nd.m_Decisions.AddNew(Draw(rng));
            n->m_Action.m_Ops[0].m_strX = Text(rng, "cond");
            c->m_NodeTID = n->m_TID;
            break;
        }
        case 38: {
            CZuSDLNodeOperations* n = nd.m_Operations.AddNew(Draw(rng));
            n->m_Action.m_Ops.SetSize(static_cast<int64_t>(rng() % 4));
            for (int64_t k = 0; k < n->m_Action.m_Ops.GetSize(); ++k) {
                n->m_Action.m_Ops[k].m_nKind = static_cast<int32_t>(rng() % 16);
                n->m_Action.m_Ops[k].m_strX = Text(rng, "v");
            }
            c->m_NodeTID = n->m_TID;
            break;
        }
        case 39: c->m_NodeTID = nd.m_References[static_cast<int32_t>(rng() % 8)]->m_TID; break;
        case 40:
        case 41: {
            CZuSDLNodeProcStart* n = nd.m_ProcStarts.AddNew(Draw(rng));
            n->m_Name = Text(rng, "Proc");
            n->m_Flags = rng() % 2;
            c->m_NodeTID = n->m_TID;
            break;
        }
        case 37: c->SetOwnText(Text(rng, "opt")); break;
        case 48:
            c->SetOwnText(Text(rng, "A note "));
            c->m_Font.lfHeight = -static_cast<int32_t>(rng() % 40);
            c->m_Font.lfWeight = 700;
            c->m_Font.lfItalic = 1;
            std::strcpy(c->m_Font.lfFaceName, "DejaVu Sans");
            c->m_FillColor = static_cast<int32_t>(rng() & 0xFFFFFF);
            c->m_TextColor = static_cast<int32_t>(rng() & 0xFFFFFF);
            c->m_Border = 0;
            c->m_Align = static_cast<BYTE>(rng() % 3);
            c->m_Columns = static_cast<int32_t>(1 + rng() % 6);
            c->m_Rows = static_cast<int32_t>(1 + rng() % 6);
            break;
        default: break;
        }
        if (kind != 48 && rng() % 3 == 0) c->m_FillColor = static_cast<int32_t>(rng() & 0xFFFFFF);
        c->m_Variant = static_cast<BYTE>(rng() % 3);
        c->m_Breakpoint = static_cast<BYTE>(rng() % 2);
        c->m_AuxByte4 = static_cast<BYTE>(rng() % 2);
        c->m_Aux = static_cast<int32_t>(rng() % 3) - 1;
        // A few cells lie on no sheet.
        if (i % 50 != 49) {
            CZuSDLSheet& s = m.m_Sheets[static_cast<int64_t>(rng() % static_cast<uint32_t>(sheets))];
            CZuSDLCellOnSheet* p = s.m_CellsOnSheet.AddNew(c->m_TID);
            p->m_X = static_cast<int32_t>(70 + (rng() % 104) * 70);
            p->m_Y = static_cast<int32_t>(42 + (rng() % 100) * 42);
        }
    }
    for (int i = 0; i < cells; ++i) {
        const int outs = static_cast<int>(rng() % 3);
        for (int k = 0; k < outs; ++k)
            nd.m_Cells[i]->m_Outs.Add(nd.m_Cells[static_cast<int32_t>(rng() % static_cast<uint32_t>(cells))]->m_TID);
    }
    nd.m_UDVars.Add(IntVar("alpha", -1));
    nd.m_UDVars.Add(IntVar("Beta", -1));
    nd.m_TextIncludes.Add(CZuTextInclude{"defs/sip.txt", "parsers\\sip.js"});
    nd.m_Includes.Add("lib\\common.qdl");
    return m;
}

CZuSDL GoldenModel()
{
    CZuSDL m;
    m.m_Sheets.SetSize(2);
    m.m_Sheets[1].m_Name = "Second";
    CZuSDLNodes& nd = m.m_Nodes;
    CZuSDLNodeInt* st = nd.m_States.AddNew(MakeTid(0x100));
    st->m_Name = "Idle";
    CZuSDLNodeInt* st2 = nd.m_States.AddNew(MakeTid(0x101));
    st2->m_Name = "Busy";
    CZuSDLState* attr = nd.m_StateInfos.AddNew(MakeTid(0x100));
    attr->m_Any = 1;
    attr->m_Except.AddNew(MakeTid(0x101));
    CZuSDLNodeInt* t = nd.m_Timers.AddNew(MakeTid(0x200));
    t->m_Name = "T1";
    t->m_Value = 500;
    t->m_Flags = 1;
    CZuSDLNodeInt* r = nd.m_References.AddNew(MakeTid(0x300));
    r->m_Name = "Ref";
    CZuSDLNodeProcStart* p = nd.m_ProcStarts.AddNew(MakeTid(0x400));
    p->m_Name = "Init";
    p->m_Text = "starts";
    struct Row
    {
        uint32_t id;
        int kind;
        uint32_t node;
        int sheet;
        int x;
        int y;
    };
    const Row rows[] = {
        {1, 33, 0x100, 0, 140, 84}, {2, 4, 0x200, 0, 140, 168},  {3, 18, 0x200, 0, 140, 252}, {4, 5, 0x200, 1, 210, 84},
        {5, 39, 0x300, 1, 280, 84}, {6, 40, 0x400, 1, 350, 126}, {7, 41, 0x400, 1, 350, 210}, {8, 37, 0, 0, 70, 42},
        {9, 48, 0, 0, 700, 420},    {10, 33, 0x101, 0, 420, 84}, {11, 1, 0, -1, 0, 0},
    };
    for (const Row& row : rows) {
        CZuSDLCell* c = nd.m_Cells.AddNew(MakeTid(row.id));
        c->SetKind(row.kind);
        if (row.node) c->m_NodeTID = MakeTid(row.node);
        if (row.kind == 37) c->SetOwnText("yes");
        if (row.kind == 48) {
            c->SetOwnText("A note\r\nwith two lines");
            c->m_FillColor = 0x00C0FFFF;
            c->m_TextColor = 0x00000080;
            c->m_Columns = 3;
            c->m_Rows = 2;
        }
        if (row.sheet >= 0) {
            CZuSDLCellOnSheet* pos = m.m_Sheets[row.sheet].m_CellsOnSheet.AddNew(c->m_TID);
            pos->m_X = row.x;
            pos->m_Y = row.y;
        }
    }
    nd.m_Cells[0]->m_Outs.Add(MakeTid(2));
    nd.m_Cells[1]->m_Outs.Add(MakeTid(3));
    nd.m_Cells[1]->m_Outs.Add(MakeTid(10));
    nd.m_Cells[1]->m_Aux = 1;
    nd.m_Cells[0]->m_AuxByte4 = 1;
    nd.m_Cells[2]->m_Breakpoint = 1;
    nd.m_Cells[3]->m_FillColor = 0x0000FF00;
    for (int row = 1; row <= 5; ++row)
        m.m_Sheets[0].LinkAt(1, row, 1) = 1;
    m.m_Sheets[0].LinkAt(1, 3, 0) = 1;
    m.m_Sheets[0].LinkAt(104, 100, 0) = 3;
    m.m_Sheets[0].m_Intersections.Add(CZuSDLSegmentsIntersection{1, 3, 0, 0x0B});
    nd.m_UDVars.Add(IntVar("counter", -1));
    nd.m_TextIncludes.Add(CZuTextInclude{"defs/sip.txt", "parsers\\sip.js"});
    nd.m_Includes.Add("lib\\common.qdl");
    m.m_Compiled.strText1 = "Marlowin";
    m.m_Compiled.strText2 = "1.00.0";
    return m;
}

std::vector<BYTE> StoreModel(CZuSDL& model)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        model.Serialize(ar);
        ar.Close();
    }
    return file.Detach();
}

void LoadModel(const std::vector<BYTE>& bytes, CZuSDL& model)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    model.Serialize(ar);
}

} // namespace zutest
