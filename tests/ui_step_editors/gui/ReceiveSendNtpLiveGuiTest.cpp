// An NTP exchange built whole in the Send and Receive editors on the program's protocol set, run
// by the program itself against chronyd on loopback and compared with tshark: the Send block's
// packet (a 'TCP/IP Control' UDP data request carrying an NTP client request) is made layer by
// layer in the Send editor, each layer's fields set in the wizard's place; the Receive block
// expects the answer and assigns its stratum and reference id to variables. The capture's
// request shows the fields as set, and the variables hold what tshark shows of the answer.
#include "GuiTestApp.h"

#include "../../support/TempFolder.h"
#include "../../transport/LivePeers.h"

#include "app/core/ProtocolSetUp.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "flowchart/sequence/SequenceToFlowchart.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "protocols/ip/IPFamily.h"
#include "transport/net/ValueAccess.h"
#include "ui/step_editors/MsgSeqReceive.h"
#include "ui/step_editors/MsgTypeList.h"
#include "ui/step_editors/MulLaEditor.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/ReceiveAssEditorHook.h"
#include "ui/step_editors/pdu_wizard/DVEditor.h"
#include "ui/step_editors/pdu_wizard/HexEdit.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"

#include <wx/radiobut.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

namespace {

CZuEngineRecords::CUDVars* g_vars = nullptr;
// What the assignment editor of this test gives the next records: variable and field path.
std::deque<std::pair<const char*, const char*>> g_assignments;

bool ScriptedAssignmentEditor(const ZuRecordEditRequest& request)
{
    if (g_assignments.empty()) return false;
    request.record->m_strVarName = g_assignments.front().first;
    request.record->m_path = CZuValPath(g_assignments.front().second);
    g_assignments.pop_front();
    return true;
}

CZuGnrlzdPDUType TypeOf(CPr_NWK& provider, const char* pco, const char* type)
{
    CZuPCO* p = const_cast<CZuPCO*>(provider.GetRegistry().FindPCO(pco));
    if (!p || !p->FindRegisteredType(type)) return CZuGnrlzdPDUType();
    return CZuGnrlzdPDUType(p, p->FindRegisteredType(type)->GetType());
}

CZuEngineRecords::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

// The value of the first "key": "value" pair of tshark's JSON after the position.
std::string JsonField(const std::string& json, const std::string& key, size_t from = 0)
{
    const std::string quoted = "\"" + key + "\": \"";
    const size_t at = json.find(quoted, from);
    if (at == std::string::npos) return "";
    const size_t start = at + quoted.size();
    return json.substr(start, json.find('"', start) - start);
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The 'TCP/IP Control' data request of a UDP datagram from any local port to the loopback port.
void SetUdpDataRequest(CZuDV* value, int port)
{
    ZuSetMbrInt(value, "Protocol", 17);
    const BYTE any[4] = {0, 0, 0, 0};
    const BYTE loopback[4] = {127, 0, 0, 1};
    for (const auto& [member, ip, p] :
         {std::tuple{"Local Address", any, 0}, std::tuple{"Remote Address", loopback, port}}) {
        CZuDV* a = ZuMakeMbr(value, member);
        ZuSetMbrInt(a, "Family", 2);
        ZuSetMbrOctets(a, "IP Address", ip, 4);
        ZuSetMbrInt(a, "Port", p);
    }
}

// In the Send editor on an empty packet: the blank row becomes the NTP message and the row below
// it the 'TCP/IP Control' data request, each opened in the wizard (the chooser answers nextType).
void BuildNtpOverDataRequest(CZuMulLaEditor& e, CZuGnrlzdPDUType& nextType, const CZuGnrlzdPDUType& regular,
                             const CZuGnrlzdPDUType& dataRequest)
{
    // An empty packet: the blank row only. Its type becomes the NTP message.
    EXPECT_EQ(e.LayerList()->GetItemCount(), 1);
    e.SelectRow(0);
    nextType = regular;
    e.ChangeLayerType();
    ASSERT_NE(e.Work().m_PDUTree.GetValue(), nullptr);
    e.SelectRow(0);
    e.EditLayer();
    // The row below the NTP message becomes the 'TCP/IP Control' data request.
    ASSERT_GE(e.LayerList()->GetItemCount(), 2);
    e.SelectRow(1);
    EXPECT_TRUE(e.BlankRowSelected());
    nextType = dataRequest;
    e.ChangeLayerType();
    e.SelectRow(1);
    ASSERT_NE(e.SelectedNode(), nullptr);
    e.EditLayer();
    EXPECT_EQ(e.LayerList()->GetItemText(0, 1).utf8_string(), "NTP Regular Message");
    EXPECT_EQ(e.LayerList()->GetItemText(1, 1).utf8_string(), "Data Request");
}

void PressOK(wxWindow& dialog)
{
    wxCommandEvent ok(wxEVT_BUTTON, IDOK);
    ok.SetEventObject(dialog.FindWindow(IDOK));
    dialog.FindWindow(IDOK)->ProcessWindowEvent(ok);
}

class ReceiveSendNtpLiveGui : public TempFolderTest
{
public:
    static void SetUpTestSuite() { GuiTest::SetUpTestSuite(); }

protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (access("/usr/bin/tshark", X_OK) != 0 || access("/usr/bin/tcpdump", X_OK) != 0)
            GTEST_SKIP() << "tshark or tcpdump is not installed";
        m_ntpPort = ZuFreeUdpPortFrom(12400);
        m_dnsPort = ZuFreeUdpPortFrom(5400);
        ASSERT_NE(m_ntpPort, 0);
        const std::string why = m_peers.Start(m_dir, m_dnsPort, m_ntpPort);
        if (!why.empty()) GTEST_SKIP() << why;
        m_provider = &ZuProtocolSetUp();
        m_oldServices = ZuInstallMSActionServices();
        g_vars = &m_ms.m_Vars;
        ZuStepEditorServices services;
        services.flowchartAllVars = [] { return g_vars; };
        m_oldEditorServices = ZuSetStepEditorServices(services);
        m_oldEditor = ZuSetAssignmentEditor(ScriptedAssignmentEditor);
        m_installed = true;
    }
    void TearDown() override
    {
        GuiTest::App().ProcessIdle();
        if (m_installed) {
            CZuMulLaEditor::SetOpenedObserver(nullptr);
            CZuMsgSeqReceive::SetOpenedObserver(nullptr);
            CZuMulLaEditor::WizardRunner() = nullptr;
            CZuMulLaEditor::ChooserRunner() = nullptr;
            CZuMsgSeqReceive::ChooserRunner() = nullptr;
            ZuSetAssignmentEditor(m_oldEditor);
            ZuSetStepEditorServices(m_oldEditorServices);
            ZuSetMSActionServices(m_oldServices);
        }
        m_capture.Stop();
        m_peers.dnsmasq.Stop();
        m_peers.chronyd.Stop();
        TempFolderTest::TearDown();
    }

    // The NTP message and the 'TCP/IP Control' data request that carries it.
    bool LookUpTypes(CZuGnrlzdPDUType& regular, CZuGnrlzdPDUType& dataRequest) const
    {
        regular = TypeOf(*m_provider, "NTP", "NTP Regular Message");
        CZuPCO* control = m_provider->GetIP().m_pTCPIPControl;
        if (!regular.GetDTD() || !control || !control->FindRegisteredType("Data Request")) return false;
        dataRequest = CZuGnrlzdPDUType(control, control->FindRegisteredType("Data Request")->GetType());
        return true;
    }
    // The sequence saved as a flowchart and run by the program without a display while tcpdump
    // captures the port; false with the run's log when the run failed.
    bool SaveAndRun(const char* name, int port, std::string& log)
    {
        CZuSDL sdl;
        ZuMSToFlowchart(m_ms, sdl);
        sdl.PrepareSave();
        const std::string path = P(std::string(name) + ".qdl");
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            sdl.Serialize(ar);
            ar.Close();
        }
        if (!ZuStartLoopbackCapture(m_capture, P(std::string(name) + ".pcap"), {"udp", "port", std::to_string(port)},
                                    P("tcpdump.out"))) {
            log = "tcpdump did not start";
            return false;
        }
        CPeerProcess run;
        const std::string out = P(std::string(name) + ".log");
        if (!run.Start({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", ZU_MARLOWIN_EXE, "--run", "--exit",
                        "--outfile=" + out, "--verbosity=full", path},
                       P("run.stdout"), 60)) {
            log = "the program did not start";
            return false;
        }
        const int rc = run.Wait(60000);
        log = ReadAll(out) + "\n---- output ----\n" + run.Output();
        usleep(300000);
        m_capture.Stop();
        return rc == 0;
    }

    int m_ntpPort = 0, m_dnsPort = 0;
    CDnsNtpPeers m_peers;
    CPeerProcess m_capture;
    CPr_NWK* m_provider = nullptr;
    ZuMSActionServices m_oldServices;
    ZuStepEditorServices m_oldEditorServices;
    ZuEditAssignmentFn m_oldEditor = nullptr;
    bool m_installed = false;
    CZuMS m_ms;
};

TEST_F(ReceiveSendNtpLiveGui, AnExchangeEditedInTheEditorsRunsAgainstChronydAsTsharkShows)
{
    CZuGnrlzdPDUType regular, dataRequest;
    ASSERT_TRUE(LookUpTypes(regular, dataRequest));
    const int port = m_ntpPort;

    // ---- the Send block, layer by layer ----
    CZuMSActionSend send;
    CZuMSChanges sendChanges;
    int32_t changed = 0;
    // The chooser answers the type the script wants next; the wizard sets the fields of the
    // layer it opens on, as the tester types them.
    CZuGnrlzdPDUType nextType;
    CZuMulLaEditor::ChooserRunner() = [&nextType](CZuMsgSeqMsgType& chooser) {
        chooser.SelectType(nextType);
        EXPECT_TRUE(chooser.GetChosenType() == nextType) << chooser.GetChosenType().GetName().GetString();
        return chooser.GetChosenType() == nextType;
    };
    CZuMulLaEditor::WizardRunner() = [port](CZuDVEditor&, CZuDV*& value) {
        const CString type = CZuGnrlzdPDUType(value->GetDTD()).GetName();
        if (ZuHasMbrDecl(value, "Stratum")) {
            ZuSetMbrInt(value, "Leap Indicator", 0);
            ZuSetMbrInt(value, "Version Number", 4);
            ZuSetMbrInt(value, "Mode", 3);
            ZuSetMbrInt(value, "Stratum", 0);
            ZuSetMbrInt(value, "Poll Interval", 6);
            ZuSetMbrInt(value, "Precision", -20);
            ZuSetMbrInt(value, "Root Delay", 0);
            ZuSetMbrInt(value, "Root Dispersion", 0);
            ZuSetMbrText(value, "Reference Clock Identifier", "INIT");
            for (const char* t :
                 {"Reference Timestamp", "Originate Timestamp", "Receive Timestamp", "Transmit Timestamp"}) {
                CZuDV* stamp = ZuMakeMbr(value, t);
                ZuSetMbrInt(stamp, "Seconds", std::string(t) == "Transmit Timestamp" ? 3900000000LL : 0);
                ZuSetMbrInt(stamp, "Fraction", 0);
            }
            ZuMakeMbr(value, "Extension Fields");
            return true;
        }
        if (ZuHasMbrDecl(value, "Remote Address")) {
            SetUdpDataRequest(value, port);
            return true;
        }
        ADD_FAILURE() << "the wizard opened on " << type.GetString();
        return false;
    };
    CZuMulLaEditor::SetOpenedObserver([&](CZuMulLaEditor& e) {
        e.CallAfter([&e, &nextType, regular, dataRequest] {
            BuildNtpOverDataRequest(e, nextType, regular, dataRequest);
            PressOK(e);
        });
    });
    CZuMulLaEditor sendEditor;
    sendEditor.Setup(send, nullptr, 0, &sendChanges, 1, &changed, nullptr, 0);
    ASSERT_EQ(sendEditor.DoModal(), IDOK);
    std::unique_ptr<CZuMSAction> sendWork = sendEditor.TakeEditedAction();
    ASSERT_NE(dynamic_cast<CZuMSActionSend*>(sendWork.get()), nullptr);
    sendWork->SetEditState(CZuMSAction::kStateAdjusted);

    // ---- the Receive block ----
    CZuDV* sample = regular.GetDTD()->CreateDV(0, nullptr, -1).release();
    std::unique_ptr<CZuDV> owned(sample);
    // A server above stratum 1 names its reference by an IPv4 address.
    ZuSetMbrInt(sample, "Stratum", 2);
    CZuDTD* refidType = ZuMakeMbr(sample, "Reference Clock Identifier Ip")->GetDTD();
    m_ms.m_Vars.Add(Var("stratum", CZuDTDInteger::Default()));
    m_ms.m_Vars.Add(Var("refid", refidType));
    // A new Receive block waits for any NTP PDU; the editor narrows it to the regular message.
    CZuMSActionReceive receive{CZuGnrlzdPDUTypes(CZuGnrlzdPDUType(regular.GetPCO()))};
    receive.m_Timeout = 3000;
    CZuMSChanges receiveChanges;
    g_assignments = {{"stratum", "Stratum"}, {"refid", "Reference Clock Identifier Ip"}};
    CZuMsgSeqReceive::ChooserRunner() = [regular](CZuMsgSeqMsgType& chooser) {
        chooser.SelectType(regular);
        return chooser.GetChosenType() == regular;
    };
    CZuMsgSeqReceive::SetOpenedObserver([regular](CZuMsgSeqReceive& e) {
        e.CallAfter([&e, regular] {
            e.EditType(0);
            ASSERT_EQ(e.Work().m_ExpectedTypes.GetSize(), 1);
            EXPECT_TRUE(e.Work().m_ExpectedTypes[0] == regular);
            e.EditRecord(ZuReceiveList::assignments, 0);
            e.EditRecord(ZuReceiveList::assignments, 1);
            EXPECT_EQ(e.Work().m_Assignments.GetSize(), 2);
            for (int64_t i = 0; i < e.Work().m_Assignments.GetSize(); ++i)
                EXPECT_FALSE(e.Work().m_Assignments[i].IsDisabled()) << i;
            PressOK(e);
        });
    });
    CZuMsgSeqReceive receiveEditor;
    receiveEditor.Setup(receive, nullptr, 0, &receiveChanges, 1, &changed, nullptr, 0);
    ASSERT_EQ(receiveEditor.DoModal(), IDOK);
    std::unique_ptr<CZuMSAction> receiveWork = receiveEditor.TakeEditedAction();
    ASSERT_NE(receiveWork, nullptr);
    receiveWork->SetEditState(CZuMSAction::kStateAdjusted);

    // ---- saved, run without a display, captured ----
    m_ms.AddTail(std::move(sendWork));
    m_ms.AddTail(std::move(receiveWork));
    CZuEngineRecords::CUDVarOp print;
    print.m_nKind = 3;
    print.m_args.Add("stratum");
    print.m_args.Add("refid");
    auto ops = std::make_unique<CZuMSActionOperations>();
    ops->m_Ops.Add(print);
    m_ms.AddTail(std::move(ops));
    std::string log;
    ASSERT_TRUE(SaveAndRun("ntp", port, log)) << log;
    const std::string json = RunCommand("tshark -r " + P("ntp.pcap") + " -d udp.port==" + std::to_string(port) +
                                        ",ntp -T json -j ntp 2>/dev/null");
    // The request (client mode) as the wizard set it, then chronyd's answer (server mode).
    const size_t request = json.find("\"ntp.flags\": \"0x23\"");
    const size_t answer = json.find("\"ntp.flags\": \"0x24\"");
    ASSERT_NE(request, std::string::npos) << json << log;
    ASSERT_NE(answer, std::string::npos) << json << log;
    ASSERT_LT(request, answer);
    const std::string requestJson = json.substr(request, answer - request);
    EXPECT_EQ(JsonField(requestJson, "ntp.stratum"), "0");
    EXPECT_EQ(JsonField(requestJson, "ntp.ppoll"), "6");
    EXPECT_EQ(JsonField(requestJson, "ntp.precision"), "236");     // -20 in the unsigned octet
    EXPECT_EQ(JsonField(requestJson, "ntp.refid"), "49:4e:49:54"); // "INIT"
    // The answer's stratum and reference id in the Receive block's variables.
    const std::string answerJson = json.substr(answer);
    const std::string tsharkStratum = JsonField(answerJson, "ntp.stratum");
    const std::string tsharkRefid = JsonField(answerJson, "ntp.refid");
    ASSERT_FALSE(tsharkStratum.empty()) << answerJson;
    unsigned o[4] = {0, 0, 0, 0};
    ASSERT_EQ(std::sscanf(tsharkRefid.c_str(), "%x:%x:%x:%x", &o[0], &o[1], &o[2], &o[3]), 4) << tsharkRefid;
    const std::string dotted =
        std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." + std::to_string(o[3]);
    EXPECT_NE(log.find("stratum = " + tsharkStratum + ","), std::string::npos) << tsharkStratum << "\n" << log;
    // The assignment names the address; the variable prints as its octets.
    EXPECT_NE(log.find("Reference Clock Identifier Ip (= " + dotted + ")"), std::string::npos) << dotted << "\n" << log;
    std::string octets = tsharkRefid;
    std::replace(octets.begin(), octets.end(), ':', ' ');
    EXPECT_NE(log.find("refid = 4 octets: " + octets), std::string::npos) << octets << "\n" << log;
    EXPECT_EQ(log.find("not assigned"), std::string::npos) << log;
}

// The NTP request's bytes typed into the real PDU wizard's hex view (Edit Encoded), opened from
// the Send editor's layer: back in Edit Decoded the wizard's value is the send block's layer, and
// the run puts exactly those bytes on the wire, as tcpdump's capture and tshark show them.
TEST_F(ReceiveSendNtpLiveGui, BytesTypedInTheWizardFromASendLayerReachTheWireAsTyped)
{
    CZuGnrlzdPDUType regular, dataRequest;
    ASSERT_TRUE(LookUpTypes(regular, dataRequest));
    const int port = m_ntpPort;
    // Client mode, version 4, stratum 0, poll 10, precision -6, reference id "EDIT", a transmit
    // time stamp; the other time stamps zero.
    std::string typed = "23000afa"
                        "00000000"
                        "00010000"
                        "45444954";
    typed += std::string(48, '0');
    typed += "e8a12b3c"
             "12345678";
    ASSERT_EQ(typed.size(), 96u);

    CZuGnrlzdPDUType nextType;
    CZuMulLaEditor::ChooserRunner() = [&nextType](CZuMsgSeqMsgType& chooser) {
        chooser.SelectType(nextType);
        return chooser.GetChosenType() == nextType;
    };
    int wizardRuns = 0;
    std::string decodedPoll;
    CZuMulLaEditor::WizardRunner() = [&, port](CZuDVEditor& wizard, CZuDV*& value) {
        if (ZuHasMbrDecl(value, "Remote Address")) {
            SetUdpDataRequest(value, port);
            return true;
        }
        ++wizardRuns;
        // The real dialog: once it shows, the bytes are typed in Edit Encoded and decoded back.
        wxTheApp->CallAfter([&wizard, &typed] {
            EXPECT_TRUE(wizard.GetTitle().utf8_string().rfind("PDU Wizard", 0) == 0) << wizard.GetTitle();
            ASSERT_NE(wizard.HexView(), nullptr);
            auto* encoded = dynamic_cast<wxRadioButton*>(wizard.FindWindow(1150));
            auto* decoded = dynamic_cast<wxRadioButton*>(wizard.FindWindow(1149));
            ASSERT_NE(encoded, nullptr);
            ASSERT_NE(decoded, nullptr);
            for (auto [radio, id] : {std::pair{encoded, 1150}, std::pair{decoded, 1149}}) {
                radio->SetValue(true);
                wxCommandEvent e(wxEVT_RADIOBUTTON, id);
                e.SetEventObject(radio);
                if (id == 1150) {
                    radio->ProcessWindowEvent(e);
                    ASSERT_EQ(wizard.Core()->GetMode(), ZU_WZ_EDIT_ENCODED);
                    CHexEditCore& hex = wizard.HexView()->Core();
                    hex.SelectAll();
                    hex.Clear();
                    ASSERT_EQ(hex.GetLength(), 0);
                    for (char c : typed)
                        hex.OnChar(UINT(c), false);
                    ASSERT_EQ(hex.GetLength(), 48);
                } else {
                    radio->ProcessWindowEvent(e);
                    EXPECT_EQ(wizard.Core()->GetMode(), ZU_WZ_EDIT_DECODED);
                }
            }
            PressOK(wizard);
        });
        const bool ok = wizard.DoModal() == IDOK;
        if (ok && value && ZuMbr(value, "Poll Interval"))
            decodedPoll = std::to_string(ZuIntOf(ZuMbr(value, "Poll Interval")));
        return ok;
    };
    CZuMulLaEditor::SetOpenedObserver([&](CZuMulLaEditor& e) {
        e.CallAfter([&e, &nextType, regular, dataRequest] {
            BuildNtpOverDataRequest(e, nextType, regular, dataRequest);
            PressOK(e);
        });
    });
    CZuMSActionSend send;
    CZuMSChanges changes;
    int32_t changed = 0;
    CZuMulLaEditor sendEditor;
    sendEditor.Setup(send, nullptr, 0, &changes, 1, &changed, nullptr, 0);
    ASSERT_EQ(sendEditor.DoModal(), IDOK);
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_EQ(decodedPoll, "10"); // the decoded value holds the typed poll interval
    std::unique_ptr<CZuMSAction> work = sendEditor.TakeEditedAction();
    ASSERT_NE(work, nullptr);
    work->SetEditState(CZuMSAction::kStateAdjusted);
    m_ms.AddTail(std::move(work));

    std::string log;
    ASSERT_TRUE(SaveAndRun("typed", port, log)) << log;
    const std::string fields = RunCommand("tshark -r " + P("typed.pcap") + " -d udp.port==" + std::to_string(port) +
                                          ",ntp -Y 'udp.dstport==" + std::to_string(port) +
                                          "' -T fields -e udp.payload -e ntp.ppoll -e ntp.precision -e ntp.refid "
                                          "2>/dev/null");
    ASSERT_FALSE(fields.empty()) << log;
    const std::string first = fields.substr(0, fields.find('\n'));
    // Byte for byte, then the fields tshark reads in them.
    EXPECT_EQ(first.substr(0, first.find('\t')), typed) << first;
    EXPECT_NE(first.find("\t10\t250\t45444954"), std::string::npos) << first;
}

} // namespace
