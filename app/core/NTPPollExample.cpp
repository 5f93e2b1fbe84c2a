#include "app/core/NTPPollExample.h"

#include "app/core/ProtocolSetUp.h"
#include "datatypes/model/DTDKinds.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/model/SDL.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "protocols/ip/IPFamily.h"
#include "transport/net/ValueAccess.h"

namespace {

CZuEngineRecords::CUDVarOp Op(int32_t kind, const char* x, const char* y, std::initializer_list<const char*> args = {})
{
    CZuEngineRecords::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    for (const char* a : args)
        op.m_args.Add(a);
    return op;
}

CZuEngineRecords::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

// A variable declared like a PDU type (the whole PDU).
CZuEngineRecords::CUDVar VarLike(const char* name, const CZuGnrlzdPDUType& type)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = nullptr;
    v.m_likeType = type;
    return v;
}

class CDrawing
{
public:
    explicit CDrawing(CZuSDL& sdl) : m_sdl(sdl) {}

    CZuSDLCell* Place(int type, int col, int row, int variant = 0, const CTID& node = CTID())
    {
        CZuSDLCell* c = m_sdl.m_Nodes.m_Cells.AddNewFresh();
        c->m_Type = type;
        c->m_Variant = static_cast<BYTE>(variant);
        c->m_NodeTID = node;
        CZuSDLCellOnSheet* p = m_sdl.m_Sheets[0].m_CellsOnSheet.AddNew(c->m_TID);
        p->m_X = col * CZuSDLSheet::kColWidth;
        p->m_Y = row * CZuSDLSheet::kRowHeight;
        return c;
    }
    CTID State(const char* name)
    {
        CZuSDLNodeInt* n = m_sdl.m_Nodes.m_States.AddNewFresh();
        n->m_Name = name;
        m_sdl.m_Nodes.m_StateInfos.AddNew(n->m_TID);
        return n->m_TID;
    }
    void Operations(int col, int row, const char* text, std::initializer_list<CZuEngineRecords::CUDVarOp> ops)
    {
        CZuSDLNodeOperations* n = m_sdl.m_Nodes.m_Operations.AddNewFresh();
        n->m_Text = text;
        for (const auto& op : ops)
            n->m_Action.m_Ops.Add(op);
        Place(kZuCellOperations, col, row, 0, n->m_TID);
    }
    // A line of unit links from (c0, r0) straight to (c1, r1).
    void Line(int c0, int r0, int c1, int r1)
    {
        CZuSDLSheet& s = m_sdl.m_Sheets[0];
        if (r0 == r1) {
            for (int c = std::min(c0, c1); c < std::max(c0, c1); ++c)
                s.LinkAt(c, r0, 0) |= 1;
        } else {
            for (int r = std::min(r0, r1); r < std::max(r0, r1); ++r)
                s.LinkAt(c0, r, 1) |= 1;
        }
    }

private:
    CZuSDL& m_sdl;
};

void SetAddress(CZuDV* v, const char* member, const BYTE (&ip)[4], int port)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", 2);
    ZuSetMbrOctets(a, "IP Address", ip, 4);
    ZuSetMbrInt(a, "Port", port);
}

CZuEngineRecords::CUDVarAss SendAss(const CZuGnrlzdPDUType& type, std::initializer_list<const char*> path,
                                    const char* var)
{
    CZuEngineRecords::CUDVarAss a;
    a.m_strVarName = var;
    a.m_pduType = type;
    for (const char* step : path)
        a.m_path.AddStep(step);
    return a;
}

} // namespace

void ZuBuildNTPPollExample(CZuSDL& sdl, CPr_NWK& provider)
{
    CZuPCO* control = provider.GetIP().m_pTCPIPControl;
    CZuPCO* ntp = const_cast<CZuPCO*>(provider.GetRegistry().FindPCO("NTP"));
    if (!control || !ntp) AfxThrowNotSupportedException();
    const CZuGnrlzdPDUType dataRequest(control, control->FindRegisteredType("Data Request")->GetType());
    const CZuGnrlzdPDUType regular(ntp, ntp->FindRegisteredType("NTP Regular Message")->GetType());

    sdl = CZuSDL();
    sdl.m_Sheets[0].m_Name = "Poll";
    CZuSDLNodes& nodes = sdl.m_Nodes;
    CDrawing d(sdl);
    const CTID idle = d.State("Idle");
    const CTID wait = d.State("Wait");
    nodes.m_NullStateTID = idle;
    CZuSDLNodeInt* timer = nodes.m_Timers.AddNewFresh();
    timer->m_Name = "Answer";
    timer->m_Value = 3000;

    nodes.m_UDVars.Add(Var("host", CZuDTDCharStr::Default()));
    nodes.m_UDVars.Add(Var("port", CZuDTDInteger::Default()));
    nodes.m_UDVars.Add(Var("sent", CZuDTDInteger::Default()));
    nodes.m_UDVars.Add(Var("delay", CZuDTDInteger::Default()));
    nodes.m_UDVars.Add(VarLike("answer", regular));

    // Idle: the defaults, then the arguments when the run has them.
    d.Place(kZuCellState, 1, 1, 0, idle);
    d.Operations(1, 3, "Defaults", {Op(0, "host", "\"127.0.0.1\""), Op(0, "port", "123")});
    CZuSDLNodeDecision* given = nodes.m_Decisions.AddNewFresh();
    given->m_Text = "Arguments given?";
    given->m_Action.m_Ops[0] = Op(14, "", "Len(Str(Settings.Arguments[0])) > 0");
    // Below: "no"; to the right: "yes".
    d.Place(kZuCellDecision, 1, 5, 2, given->m_TID);
    d.Operations(3, 6, "Arguments",
                 {Op(0, "host", "Str(Settings.Arguments[0])"), Op(0, "port", "Num(Str(Settings.Arguments[1]))")});
    d.Line(2, 5, 3, 5);
    d.Line(1, 6, 1, 8);
    d.Line(3, 7, 3, 8);
    d.Line(1, 8, 3, 8);

    // The request: version 4, mode 3 (client), from any local port to HOST:PORT.
    CZuSDLNodeSend* send = nodes.m_Sends.AddNewFresh();
    send->m_Text = "NTP client request";
    CZuDV* request = dataRequest.GetDTD()->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(request, "Protocol", 17);
    const BYTE any[4] = {0, 0, 0, 0};
    const BYTE loopback[4] = {127, 0, 0, 1};
    SetAddress(request, "Local Address", any, 0);
    SetAddress(request, "Remote Address", loopback, 123);
    send->m_Action.m_PDUTree.SetValue(request);
    CZuDV* message = regular.GetDTD()->CreateDV(0, nullptr, -1).release();
    for (const char* member :
         {"Leap Indicator", "Stratum", "Poll Interval", "Precision", "Root Delay", "Root Dispersion"})
        ZuSetMbrInt(message, member, 0);
    ZuSetMbrInt(message, "Version Number", 4);
    ZuSetMbrInt(message, "Mode", 3);
    ZuSetMbrText(message, "Reference Clock Identifier", "INIT");
    for (const char* stamp :
         {"Reference Timestamp", "Originate Timestamp", "Receive Timestamp", "Transmit Timestamp"}) {
        CZuDV* t = ZuMakeMbr(message, stamp);
        ZuSetMbrInt(t, "Seconds", 0);
        ZuSetMbrInt(t, "Fraction", 0);
    }
    ZuMakeMbr(message, "Extension Fields");
    send->m_Action.m_PDUTree.InsertChild(new CZuPDUNode(message));
    send->m_Action.m_Assignments.Add(SendAss(dataRequest, {"Remote Address", "IP Address"}, "host"));
    send->m_Action.m_Assignments.Add(SendAss(dataRequest, {"Remote Address", "Port"}, "port"));
    d.Operations(1, 9, "Clock at the request", {Op(0, "sent", "getTime")});
    d.Place(kZuCellSend, 1, 11, 0, send->m_TID);
    d.Place(kZuCellStartTimer, 1, 13, 0, timer->m_TID);
    d.Place(kZuCellState, 1, 15, 1, wait);

    // Wait: the answer, or the timeout.
    d.Place(kZuCellState, 5, 1, 0, wait);
    CZuSDLNodeReceive* receive = nodes.m_Receives.AddNewFresh();
    receive->m_Text = "NTP server answer";
    receive->m_Action.m_ExpectedTypes.Add(regular);
    CZuEngineRecords::CUDVarAss whole;
    whole.m_strVarName = "answer";
    whole.m_pduType = regular;
    receive->m_Action.m_Assignments.Add(whole);
    d.Place(kZuCellReceive, 5, 3, 0, receive->m_TID);
    d.Place(kZuCellStopTimer, 5, 5, 0, timer->m_TID);
    // The server's stratum, reference id and clock (its transmit time stamp, shown in UTC), and the
    // round trip on the engine clock.
    d.Operations(5, 7, "The server's answer",
                 {Op(0, "delay", "getTime - sent"), Op(3, "", "",
                                                       {"answer.Stratum", "answer.Reference_Clock_Identifier_Ip",
                                                        "answer.Transmit_Timestamp.Seconds", "delay"})});
    d.Place(kZuCellState, 5, 9, 1, idle);

    d.Place(kZuCellState, 7, 1, 0, wait);
    d.Place(kZuCellTimeout, 7, 3, 0, timer->m_TID);
    d.Operations(7, 5, "No answer", {Op(3, "", "", {"\"no answer from the server within 3 s\"", "host", "port"})});
    d.Place(kZuCellState, 7, 7, 1, idle);
}

int32_t ZuWriteNTPPollExample(const CString& path, CString& failure)
{
    try {
        CPr_NWK& provider = ZuProtocolSetUp();
        CZuSDL sdl;
        ZuBuildNTPPollExample(sdl, provider);
        ZuIncludeContext ctx;
        ctx.log = [](void* data, const CZuEngine::CEvent& ev) {
            CString& f = *static_cast<CString*>(data);
            if (f.IsEmpty()) f = ev.m_text.GetText();
        };
        ctx.logData = &failure;
        if (!CompileFlowchart(sdl, ctx, path, false, nullptr)) {
            if (failure.IsEmpty()) failure = "the example does not compile";
            return 0;
        }
        sdl.PrepareSave();
        CFile file(path.GetString(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        sdl.Serialize(ar);
        ar.Close();
        file.Close();
        return 1;
    } catch (const CException& e) {
        failure = ZuGetExceptionText(e);
        return 0;
    }
}
