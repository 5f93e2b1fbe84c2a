// The export of a trace to steps: the time conversion, the address list, the options dialog's
// rules, each packet made a 'TCP/IP Control' "Data Request" Send (or Receive) with the Sleep
// steps between, the question for long traces, Cancel and the low-memory stop, and the import of
// a capture with or without the "Decoding Settings" sheet.
#include "capture/export/ExportDialog.h"
#include "capture/export/ImportFlow.h"
#include "capture/export/LowMemory.h"
#include "capture/store/TraceCreator.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "platform/MessageBoxStyles.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/capture/ExportFrames.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/TempFolder.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace msgparsertest;
using namespace exportframes;

namespace {

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

// --- the scripted user interface ------------------------------------------------------------

struct CScriptedProgress : IZuImportProgress
{
    std::vector<std::string> calls;
    int cancelAfterSteps = -1;
    int steps = 0;
    void Show(const CString& text, int, const CString&) override { calls.push_back("Show " + std::string(text)); }
    void Step(int) override { ++steps; }
    bool Canceled() override { return cancelAfterSteps >= 0 && steps > cancelAfterSteps; }
    void Close() override { calls.push_back("Close"); }
};

struct CScriptedUI : IZuCaptureImportUI
{
    std::vector<std::pair<std::string, UINT>> boxes;
    int answer = IDYES;
    bool sheetOK = true;
    int sheets = 0;
    bool dialogOK = true;
    int dialogs = 0;
    // What the user chooses in the options dialog (-2: leave the first address chosen).
    int comboIndex = -2;
    CaptureExportOptions choice;
    bool setChoice = false;
    std::vector<std::string> dialogAddresses;
    CScriptedProgress progress;

    int MessageBox(const CString& text, UINT flags) override
    {
        boxes.emplace_back(text.GetString(), flags);
        return answer;
    }
    bool EditDecodingSettings(CCaptureImportSettings&) override
    {
        ++sheets;
        return sheetOK;
    }
    bool RunExportDialog(CLog2VRKExportDlg& dialog) override
    {
        ++dialogs;
        dialog.OnInitDialog();
        for (const CString& t : dialog.GetAddressTexts())
            dialogAddresses.emplace_back(t.GetString());
        if (setChoice) {
            dialog.m_bLoopbackSimulation = choice.m_bLoopbackSimulation;
            dialog.m_bAddSleeps = choice.m_bAddSleeps;
            dialog.m_nSleepThreshold = choice.m_nSleepThreshold;
            dialog.m_bSubstituteLoopback = choice.m_bSubstituteLoopback;
        }
        if (comboIndex != -2) dialog.m_nComboIndex = comboIndex;
        dialog.OnChange();
        return dialogOK;
    }
    IZuImportProgress& GetProgress() override { return progress; }
};

// --- the fixture ----------------------------------------------------------------------------

struct CPacket
{
    std::string frame;
    uint32_t seconds = 100;
    uint32_t micros = 0;
};

class CaptureExportTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZuSetCurrentRegistry(&Set().reg);
        m_savedOptions = ZuGetCaptureExportOptions();
        ZuGetCaptureExportOptions() = CaptureExportOptions();
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        CZuLowMemoryMonitor::SetAvailableForTest(nullptr);
        ZuGetCaptureExportOptions() = m_savedOptions;
        ZuSetCurrentRegistry(nullptr);
        TempFolderTest::TearDown();
    }
    std::string Capture(const std::vector<CPacket>& packets, uint32_t linkType = 1)
    {
        CTestPcap pcap(0xA1B2C3D4, linkType);
        for (const CPacket& p : packets)
            pcap.Record(p.seconds, p.micros, p.frame);
        const std::string path = P("c.pcap");
        std::ofstream(path, std::ios::binary) << pcap.Bytes();
        return path;
    }
    // Loads the packets into a trace (DNS on UDP 53, checksums not checked).
    CTraceCreator& Load(const std::vector<CPacket>& packets)
    {
        EXPECT_EQ("", std::string(m_file.Open(Capture(packets).c_str())));
        m_settings.m_Decoding.m_IPPortMaps = ZuGetDefaultPortMaps();
        m_settings.m_Decoding.m_OtherFlags |= zu_capture::noChecksumUdp | zu_capture::noChecksumIp;
        m_creator = std::make_unique<CTraceCreator>(m_file, m_settings, &Set().ip);
        EXPECT_EQ("", std::string(m_creator->Create(P("s").c_str(), false, nullptr)));
        m_creator->GetOnlineManager().GetParser().SetSequentialPass(false);
        return *m_creator;
    }
    // The step pass alone with the options.
    std::vector<std::unique_ptr<CZuMSAction>>& Steps(CTraceCreator& trace, const CaptureExportOptions& options)
    {
        trace.SetExportOptions(options);
        trace.ResetSteps();
        trace.ConvertAll(5);
        return trace.GetSteps();
    }

    CCaptureFile m_file;
    CCaptureImportSettings m_settings;
    std::unique_ptr<CTraceCreator> m_creator;
    CaptureExportOptions m_savedOptions;
};

CaptureExportOptions Options(bool substitute = false)
{
    CaptureExportOptions o;
    o.m_bSubstituteLoopback = substitute ? 1 : 0;
    return o;
}

std::string Kinds(const std::vector<std::unique_ptr<CZuMSAction>>& steps)
{
    std::string s;
    for (const auto& step : steps) {
        if (dynamic_cast<CZuMSActionSend*>(step.get()))
            s += "S";
        else if (auto* sleep = dynamic_cast<CZuMSActionSleep*>(step.get()))
            s += "Z" + std::to_string(sleep->m_Time);
        else if (dynamic_cast<CZuMSActionReceive*>(step.get()))
            s += "R";
        else
            s += "?";
    }
    return s;
}

const CZuDV* Request(const CZuMSAction& step)
{
    const auto* send = dynamic_cast<const CZuMSActionSend*>(&step);
    return send ? send->m_PDUTree.GetValue() : nullptr;
}

std::string IPText(const CZuDV* request, const char* side)
{
    const CZuDV* ip = ZuMbr(ZuMbr(request, side), "IP Address");
    return ip ? std::string(ip->GetDisplayText(FALSE).GetString()) : "?";
}

} // namespace

TEST(CaptureExportTimeTest, MillisecondsOfATimePair)
{
    struct
    {
        uint32_t s, ns, ms;
    } const cases[] = {{2, 999999999, 2999},
                       {0, 0, 0},
                       {0, 999999, 0},
                       {1, 1000000, 1001},
                       {4294967, 295000000, 4294967295u},
                       {4294967, 296000000, 0xFFFFFFFF},
                       {0xFFFFFFFF, 999999999, 0xFFFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(c.ms, ZuHresTimeToMs(c.s, c.ns)) << c.s << " s " << c.ns << " ns";
}

TEST(CaptureAddressListTest, DistinctInOrderWithIndex)
{
    CaptureAddressList list;
    const CSockAddr a("10.0.0.1", 5000), b("10.0.0.2", 53), a2("10.0.0.1", 5001);
    EXPECT_EQ(-1, list.Find(a));
    EXPECT_EQ(0, list.Add(a));
    EXPECT_EQ(1, list.Add(b));
    EXPECT_EQ(0, list.Find(CSockAddr("10.0.0.1", 5000)));
    EXPECT_EQ(1, list.Find(b));
    EXPECT_EQ(-1, list.Find(a2)); // another port is another address
    list.Reset();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(-1, list.Find(a));
}

TEST(CaptureExportDialogTest, EffectTextForEachChoice)
{
    CaptureAddressList list;
    list.Add(CSockAddr("10.0.0.1", 5000));
    list.Add(CSockAddr("10.0.0.2", 53));
    struct
    {
        int index;
        int loopback, sleeps;
        const char* effect;
    } const cases[] = {
        {1, 0, 0, "IP packet from 10.0.0.1:5000 => 'Send' step;\nIP packet to 10.0.0.1:5000 => 'Receive' step;\n"},
        {2, 0, 1,
         "IP packet from 10.0.0.2:53 => 'Sleep' (possibly) and 'Send' steps;\nIP packet to 10.0.0.2:53 => 'Receive' "
         "step;\n"},
        {1, 1, 0,
         "IP packet from 10.0.0.1:5000 => 'Send' and 'Receive' steps;\nIP packet to 10.0.0.1:5000 => nothing;\n"},
        {1, 1, 1,
         "IP packet from 10.0.0.1:5000 => 'Sleep' (possibly), 'Send' and 'Receive' steps;\nIP packet to "
         "10.0.0.1:5000 => nothing;\n"},
        {0, 0, 0, "Packet => 'Send' step;\n"},
        {0, 1, 1, "Packet => 'Sleep' (possibly), 'Send' and 'Receive' steps;\n"},
    };
    for (const auto& c : cases) {
        CLog2VRKExportDlg dlg(&list);
        dlg.OnInitDialog();
        dlg.m_nComboIndex = c.index;
        dlg.m_bLoopbackSimulation = c.loopback;
        dlg.m_bAddSleeps = c.sleeps;
        dlg.OnChange();
        EXPECT_EQ(c.effect, std::string(dlg.GetEffectText())) << c.index << c.loopback << c.sleeps;
        EXPECT_EQ(c.sleeps != 0, dlg.IsThresholdEnabled());
    }
}

TEST(CaptureExportDialogTest, OpensOnTheFirstAddressWhateverWasChosenBefore)
{
    CaptureAddressList list;
    list.Add(CSockAddr("10.0.0.1", 5000));
    list.Add(CSockAddr("10.0.0.2", 53));
    CaptureExportOptions options;
    options.m_bAddressSelected = 1;
    options.m_SelectedAddress = list.GetAt(1);
    CLog2VRKExportDlg dlg(&list);
    dlg.LoadFrom(options);
    dlg.OnInitDialog();
    EXPECT_EQ("Import Options", std::string(dlg.GetCaption()));
    ASSERT_EQ(3u, dlg.GetAddressTexts().size());
    EXPECT_EQ("All", std::string(dlg.GetAddressTexts()[0]));
    EXPECT_EQ("10.0.0.1:5000", std::string(dlg.GetAddressTexts()[1]));
    EXPECT_EQ(1, dlg.m_nComboIndex);
    EXPECT_TRUE(dlg.GetSelectedAddress() == list.GetAt(0));
    // "All": no address.
    dlg.m_nComboIndex = 0;
    dlg.OnChange();
    dlg.StoreTo(options);
    EXPECT_EQ(0, options.m_bAddressSelected);
    EXPECT_TRUE(options.m_SelectedAddress.IsEmpty());
}

TEST(CaptureExportDialogTest, EmptyListDisablesTheChoiceAndSelectsNoAddress)
{
    CaptureAddressList list;
    CLog2VRKExportDlg dlg(&list);
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.IsAddressEnabled());
    EXPECT_EQ("", std::string(dlg.GetEffectText()));
    CaptureExportOptions options;
    dlg.StoreTo(options);
    EXPECT_EQ(1, options.m_bAddressSelected);
    EXPECT_TRUE(options.m_SelectedAddress.IsEmpty());
}

TEST(CaptureExportDialogTest, ThresholdTakesOnlyUnsignedNumbers)
{
    CLog2VRKExportDlg dlg(nullptr);
    EXPECT_TRUE(dlg.SetThresholdText("1500"));
    EXPECT_EQ(1500u, dlg.m_nSleepThreshold);
    for (const char* bad : {"", "-1", "12ms", "4294967296", "x"}) {
        EXPECT_FALSE(dlg.SetThresholdText(bad)) << bad;
        EXPECT_EQ(1500u, dlg.m_nSleepThreshold);
    }
}

TEST_F(CaptureExportTest, UdpPacketBecomesOneDataRequestSendWithTheDnsPduBelow)
{
    CTraceCreator& trace = Load({{DnsFrame(kA, 5000, kB, 53)}});
    auto& steps = Steps(trace, Options());
    ASSERT_EQ("S", Kinds(steps));
    const auto* send = dynamic_cast<CZuMSActionSend*>(steps[0].get());
    EXPECT_EQ(CZuMSAction::kStateNew, send->m_State);
    const CZuDV* request = Request(*send);
    ASSERT_TRUE(request);
    EXPECT_EQ(Set().ip.m_pTCPIPControl->FindRegisteredType("Data Request")->GetType(), request->GetDTD());
    EXPECT_EQ(17, ZuIntOf(ZuMbr(request, "Protocol")));
    EXPECT_EQ(2, ZuIntOf(ZuMbr(ZuMbr(request, "Local Address"), "Family")));
    EXPECT_EQ(2, ZuIntOf(ZuMbr(ZuMbr(request, "Remote Address"), "Family")));
    EXPECT_EQ(5000, ZuIntOf(ZuMbr(ZuMbr(request, "Local Address"), "Port")));
    EXPECT_EQ(53, ZuIntOf(ZuMbr(ZuMbr(request, "Remote Address"), "Port")));
    EXPECT_NE(std::string::npos, IPText(request, "Local Address").find("10.0.0.1"));
    EXPECT_NE(std::string::npos, IPText(request, "Remote Address").find("10.0.0.2"));
    ASSERT_EQ(1, send->m_PDUTree.GetChildCount());
    const CZuDV* dns = send->m_PDUTree.GetChild(0)->GetValue();
    ASSERT_TRUE(dns);
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    ASSERT_TRUE(Set().reg.LookupType(dns->GetDTD(), where));
    EXPECT_EQ("DNS", std::string(where.pPCO->GetIdText()));
    EXPECT_EQ(1u, trace.GetStepCount());
}

TEST_F(CaptureExportTest, LoopbackSubstitutionGivesOneLoopbackAddressPerFamily)
{
    CTraceCreator& trace = Load({{DnsFrame(kA, 5000, kB, 53)}, {Ipv6DnsFrame(), 101}});
    auto& steps = Steps(trace, Options(true));
    ASSERT_EQ("SS", Kinds(steps));
    EXPECT_NE(std::string::npos, IPText(Request(*steps[0]), "Local Address").find("127.0.0.2"));
    EXPECT_NE(std::string::npos, IPText(Request(*steps[0]), "Remote Address").find("127.0.0.2"));
    const CZuDV* v6 = Request(*steps[1]);
    EXPECT_EQ(23, ZuIntOf(ZuMbr(ZuMbr(v6, "Local Address"), "Family")));
    EXPECT_EQ(17, ZuIntOf(ZuMbr(v6, "Protocol")));
    EXPECT_EQ("::1", IPText(v6, "Local Address"));
    EXPECT_EQ("::1", IPText(v6, "Remote Address"));
}

TEST_F(CaptureExportTest, BareTcpAcknowledgementGivesNoStep)
{
    CTraceCreator& trace = Load({{Ethernet(Ipv4(kA, kB, 6, TcpAck(40000, 80)))}});
    EXPECT_EQ("", Kinds(Steps(trace, Options())));
    EXPECT_EQ(0u, trace.GetStepCount());
}

TEST_F(CaptureExportTest, SelectedAddressSplitsSendsFromReceives)
{
    const std::vector<CPacket> packets = {{DnsFrame(kA, 5000, kB, 53, 1)}, {DnsFrame(kB, 53, kA, 5000, 1), 101}};
    CaptureExportOptions o = Options();
    o.m_bAddressSelected = 1;
    o.m_SelectedAddress = CSockAddr("10.0.0.1", 5000);
    CTraceCreator& trace = Load(packets);
    EXPECT_EQ("SR", Kinds(Steps(trace, o)));
    o.m_bLoopbackSimulation = 1;
    EXPECT_EQ("SR", Kinds(Steps(trace, o))); // the Send and its own Receive; nothing for the answer
    const auto* receive = dynamic_cast<CZuMSActionReceive*>(trace.GetSteps()[1].get());
    ASSERT_TRUE(receive);
    ASSERT_EQ(1, receive->m_ExpectedTypes.GetSize()); // the DNS message that was sent
    EXPECT_EQ("DNS", std::string(receive->m_ExpectedTypes[0].GetPCO()->GetIdText()));
    o.m_SelectedAddress = CSockAddr("10.0.0.2", 53);
    o.m_bLoopbackSimulation = 0;
    EXPECT_EQ("RS", Kinds(Steps(trace, o)));
}

TEST_F(CaptureExportTest, SleepStepsKeepDelaysAboveTheThreshold)
{
    // 1,700 ms, then 900 ms, then an earlier packet, then 3,000 ms.
    const std::vector<CPacket> packets = {{DnsFrame(kA, 5000, kB, 53, 1), 100, 0},
                                          {DnsFrame(kA, 5000, kB, 53, 2), 101, 700000},
                                          {DnsFrame(kA, 5000, kB, 53, 3), 102, 600000},
                                          {DnsFrame(kA, 5000, kB, 53, 4), 90, 0},
                                          {DnsFrame(kA, 5000, kB, 53, 5), 93, 0}};
    CaptureExportOptions o = Options();
    o.m_bAddSleeps = 1;
    CTraceCreator& trace = Load(packets);
    EXPECT_EQ("SZ1000SSSZ2500S", Kinds(Steps(trace, o)));
    o.m_nSleepThreshold = 2000;
    EXPECT_EQ("SSSSZ1000S", Kinds(Steps(trace, o)));
}

TEST_F(CaptureExportTest, FrameOfAnUndecodedEtherTypeGivesNoStep)
{
    CTraceCreator& trace = Load({{std::string(12, '\x02') + "\x88\xB5" + "payload"}});
    EXPECT_EQ("", Kinds(Steps(trace, Options())));
}

TEST_F(CaptureExportTest, AddressPassCollectsEachSocketAddressOnce)
{
    CTraceCreator& trace = Load({{DnsFrame(kA, 5000, kB, 53)}, {DnsFrame(kB, 53, kA, 5000), 101}});
    trace.ConvertAll(3);
    ASSERT_EQ(2, trace.GetAddressList().GetCount());
    EXPECT_EQ("10.0.0.1:5000", std::string(trace.GetAddressList().GetAt(0).ToString(true)));
    EXPECT_EQ("10.0.0.2:53", std::string(trace.GetAddressList().GetAt(1).ToString(true)));
    EXPECT_EQ(0u, trace.GetStepCount());
}

TEST_F(CaptureExportTest, BatchCountsOnlyMessagesWithRowsAndEndsAtTheLast)
{
    std::vector<CPacket> packets;
    for (int i = 0; i < 250; ++i)
        packets.push_back({DnsFrame(kA, 5000, kB, 53, i), 100 + static_cast<uint32_t>(i)});
    CTraceStore::SetBlockRoomForTest(4000); // blocks written before their 100 messages
    CTraceCreator& trace = Load(packets);
    CTraceStore::SetBlockRoomForTest(CTraceStore::kBlockBudget);
    EXPECT_GT(trace.GetStore().GetBlockCount(), 3u);
    EXPECT_EQ(99, trace.ConvertMessages(0, 100, 3));
    EXPECT_EQ(199, trace.ConvertMessages(100, 100, 3));
    EXPECT_EQ(249, trace.ConvertMessages(200, 100, 3));
    EXPECT_EQ(250, trace.ConvertMessages(250, 100, 3));
    EXPECT_EQ(250u, Steps(trace, Options()).size());
}

// The passes decode without rows: every stored record gives the values, the hook data's socket
// addresses and the batch count that a decode with rows, text dump and frame texts gives.
TEST_F(CaptureExportTest, PassesDecodeAsTheDecodeWithRowsDoes)
{
    std::vector<CPacket> packets;
    for (int i = 0; i < 6; ++i)
        packets.push_back({DnsFrame(kA, 5000 + i % 2, kB, 53, i), 100 + static_cast<uint32_t>(i)});
    packets.push_back({DnsFrame(kB, 53, kA, 5000, 0), 107});
    packets.push_back({Ethernet(Ipv4(kA, kB, 6, TcpAck(5000, 80))), 108});
    packets.push_back({Ethernet("\x01\x02\x03", 0x88B5), 109}); // no PCO for the EtherType
    CTraceCreator& trace = Load(packets);
    CMsgParser& parser = trace.GetOnlineManager().GetParser();
    const auto decode = [&](stock_msg& msg, int kind, std::string& values, std::string& addresses) {
        CZuProvider::CDecodedMessage record;
        CMsgDecodeOutput out;
        out.pRecord = &record;
        CIPHookData* data = nullptr;
        parser.DecodeMsg(msg, kind, 8, &out, nullptr, &data);
        std::ostringstream os;
        DescribeValues(record.values, record.pcos, os, 0);
        values = os.str();
        addresses = data ? std::string(data->m_srcSockAddr.ToString(true)) + " " +
                               std::string(data->m_dstSockAddr.ToString(true))
                         : "none";
    };
    size_t records = 0, markers = 0;
    for (size_t block = 0; block <= trace.GetStore().GetBlockCount(); ++block) {
        const BYTE* data = nullptr;
        size_t size = 0;
        if (!trace.GetStore().GetBlockBytes(block, data, size)) continue;
        const std::vector<BYTE> bytes(data, data + size);
        for (size_t at = 0; at < bytes.size();) {
            MsgPtr full(new stock_msg()), light(new stock_msg());
            full->AddRef();
            light->AddRef();
            const int64_t used = full->FromFlat(bytes.data() + at, bytes.size() - at);
            ASSERT_GT(used, 0);
            ASSERT_EQ(used, light->FromFlat(bytes.data() + at, bytes.size() - at));
            at += static_cast<size_t>(used);
            trace.GetStore().RestoreFrameFields(*full);
            trace.GetStore().RestoreFrameFields(*light);
            SCOPED_TRACE(records);
            std::string fullValues, fullAddresses, lightValues, lightAddresses;
            decode(*full, zu_decode_request::everything, fullValues, fullAddresses);
            decode(*light, zu_decode_request::noRowsNoCounts, lightValues, lightAddresses);
            EXPECT_EQ(fullValues, lightValues);
            EXPECT_EQ(fullAddresses, lightAddresses);
            EXPECT_EQ(nullptr, light->GetRows());
            bool shown = false;
            if (CViewList* rows = full->GetRows()) {
                rows->SetTreeFlags();
                shown = rows->CountRows(true) > 0;
            }
            EXPECT_EQ(shown, parser.MakesShownRow(*light));
            markers += full->GetKind() == zu_msg_kind::callMarker;
            ++records;
        }
    }
    EXPECT_EQ(packets.size() + markers, records);
    EXPECT_GT(markers, 0u); // the DNS calls' start and end markers
    // Text messages and kinds the decoder does not know make rows; a frame while the hook owner is
    // not enabled makes none.
    CMsgParser idle(&Set().ip);
    for (const BYTE kind : {zu_msg_kind::text101, zu_msg_kind::text108, BYTE{77}, zu_msg_kind::frame}) {
        for (CMsgParser* p : {&parser, &idle}) {
            MsgPtr msg(MakeFrameMsg({1, 2, 3}, 0, 1));
            msg->m_Header[0] = kind;
            p->DecodeMsg(*msg, zu_decode_request::everything, 0);
            bool shown = false;
            if (CViewList* rows = msg->GetRows()) {
                rows->SetTreeFlags();
                shown = rows->CountRows(true) > 0;
            }
            EXPECT_EQ(shown, p->MakesShownRow(*msg)) << int(kind);
        }
    }
}

TEST_F(CaptureExportTest, ExportAsksBeyondFiveHundredMessages)
{
    for (int count : {500, 501}) {
        std::vector<CPacket> packets;
        for (int i = 0; i < count; ++i)
            packets.push_back({DnsFrame(kA, 5000, kB, 53, i), 100});
        CTraceCreator& trace = Load(packets);
        CScriptedUI ui;
        ui.answer = IDNO;
        const bool done = trace.ExportToSequence(ui);
        if (count == 500) {
            EXPECT_TRUE(done);
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(500u, trace.GetSteps().size());
        } else {
            EXPECT_FALSE(done);
            ASSERT_EQ(1u, ui.boxes.size());
            EXPECT_EQ("The capture contains more than 500 packets. Import may take long time.\nDo you want to "
                      "continue?",
                      ui.boxes[0].first);
            EXPECT_EQ(UINT(0x34), ui.boxes[0].second);
            EXPECT_EQ(0, ui.dialogs);
        }
        m_creator.reset();
    }
}

TEST_F(CaptureExportTest, ExportRunsBothPassesAndTakesTheDialogsChoice)
{
    CTraceCreator& trace = Load({{DnsFrame(kA, 5000, kB, 53, 1)}, {DnsFrame(kB, 53, kA, 5000, 1), 101}});
    CScriptedUI ui;
    ui.setChoice = true;
    ui.choice.m_bSubstituteLoopback = 1;
    EXPECT_TRUE(trace.ExportToSequence(ui));
    EXPECT_EQ((std::vector<std::string>{"All", "10.0.0.1:5000", "10.0.0.2:53"}), ui.dialogAddresses);
    EXPECT_EQ((std::vector<std::string>{"Show Preparing to import...", "Close", "Show Importing...", "Close"}),
              ui.progress.calls);
    // The first address chosen: its packet a Send, the answer to it a Receive.
    EXPECT_EQ("SR", Kinds(trace.GetSteps()));
    EXPECT_TRUE(ZuGetCaptureExportOptions().m_SelectedAddress == CSockAddr("10.0.0.1", 5000));
    EXPECT_EQ(1, ZuGetCaptureExportOptions().m_bAddressSelected);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CaptureExportTest, CancelAndLowMemoryKeepTheStepsMadeSoFar)
{
    std::vector<CPacket> packets;
    for (int i = 0; i < 300; ++i)
        packets.push_back({DnsFrame(kA, 5000, kB, 53, i), 100});
    {
        CTraceCreator& trace = Load(packets);
        CScriptedUI ui;
        ui.dialogOK = false;
        EXPECT_FALSE(trace.ExportToSequence(ui));
        EXPECT_TRUE(trace.GetSteps().empty());
    }
    {
        CTraceCreator& trace = Load(packets);
        CScriptedUI ui;
        ui.comboIndex = 0;
        ui.progress.cancelAfterSteps = 3; // three steps of the address pass, then one of the step pass
        EXPECT_FALSE(trace.ExportToSequence(ui));
        EXPECT_EQ(100u, trace.GetSteps().size());
        EXPECT_TRUE(ui.boxes.empty());
    }
    {
        CTraceCreator& trace = Load(packets);
        CScriptedUI ui;
        ui.comboIndex = 0;
        CZuLowMemoryMonitor::SetAvailableForTest([] { return std::optional<uint64_t>(1u << 20); });
        EXPECT_FALSE(trace.ExportToSequence(ui));
        CZuLowMemoryMonitor::SetAvailableForTest(nullptr);
        EXPECT_EQ(100u, trace.GetSteps().size());
        ASSERT_EQ(1u, ui.boxes.size());
        EXPECT_EQ("Failed to export all packets: out of memory.", ui.boxes[0].first);
        EXPECT_EQ(UINT(MB_ICONERROR), ui.boxes[0].second);
    }
}

TEST_F(CaptureExportTest, ExportWithoutAnyStepSaysNothingToImport)
{
    CTraceCreator& trace = Load({{Ethernet(Ipv4(kA, kB, 6, TcpAck(40000, 80)))}});
    CScriptedUI ui;
    EXPECT_TRUE(trace.ExportToSequence(ui));
    ASSERT_EQ(1u, ui.boxes.size());
    EXPECT_EQ("Nothing to import", ui.boxes[0].first);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), ui.boxes[0].second);
}

TEST(CaptureLowMemoryTest, SignalledBelowTheThreshold)
{
    CZuLowMemoryMonitor::SetAvailableForTest([] { return std::optional<uint64_t>(100); });
    EXPECT_TRUE(CZuLowMemoryMonitor(101).IsSignalled());
    EXPECT_FALSE(CZuLowMemoryMonitor(100).IsSignalled());
    CZuLowMemoryMonitor::SetAvailableForTest([] { return std::optional<uint64_t>(); });
    EXPECT_FALSE(CZuLowMemoryMonitor(~0ull).IsSignalled()); // nothing known: no signal
    CZuLowMemoryMonitor::SetAvailableForTest(nullptr);
    const auto available = CZuLowMemoryMonitor::GetAvailable();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0u);
}

namespace {

// The private folders of temporary stores go under the folder while this lives.
struct CTempStoreHome
{
    explicit CTempStoreHome(const std::string& dir)
    {
        std::filesystem::create_directories(dir);
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            const char* old = getenv(name);
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, dir.c_str(), 1);
        }
    }
    ~CTempStoreHome()
    {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

bool StoreFilesLeft(const std::string& tmp)
{
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(tmp))
        if (e.path().extension() == ".ocap") return true;
    return false;
}

} // namespace

TEST_F(CaptureExportTest, ImportAsksForDecodingSettingsUnlessEveryLinkTypeNeedsNone)
{
    const std::string tmp = P("tmp");
    const CTempStoreHome home(tmp);
    struct
    {
        uint32_t linkType;
        int sheets;
    } const cases[] = {{1, 1}, {105, 0}, {127, 0}};
    for (const auto& c : cases) {
        const std::string path = Capture({{DnsFrame(kA, 5000, kB, 53)}}, c.linkType);
        CCaptureFile file;
        std::unique_ptr<CTraceCreator> trace;
        CScriptedUI ui;
        EXPECT_EQ("", std::string(file.ImportToTrace(path.c_str(), trace, ui, &Set().ip))) << c.linkType;
        EXPECT_EQ(c.sheets, ui.sheets) << c.linkType;
        ASSERT_TRUE(trace);
        EXPECT_EQ(1u, trace->GetStore().GetMessageCount());
        trace.reset();
        EXPECT_FALSE(StoreFilesLeft(tmp));
    }
    // The sheet confirmed: the settings file is written.
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/Tessvar/Marlowin/decoding.conf"));
}

TEST_F(CaptureExportTest, CancelledSheetGivesCanceledAndNoTrace)
{
    const std::string path = Capture({{DnsFrame(kA, 5000, kB, 53)}});
    CScriptedUI ui;
    ui.sheetOK = false;
    CZuSDL model;
    CZuCaptureImportOutcome outcome;
    EXPECT_FALSE(ZuImportCaptureToFlowchart(path.c_str(), ui, model, &outcome, &Set().ip));
    EXPECT_EQ("Canceled", std::string(outcome.m_Error));
    EXPECT_TRUE(ui.boxes.empty()); // nothing shown
    CCaptureFile file;
    std::unique_ptr<CTraceCreator> trace;
    EXPECT_EQ("Canceled", std::string(file.ImportToTrace(path.c_str(), trace, ui, &Set().ip)));
    EXPECT_FALSE(trace);
}

TEST_F(CaptureExportTest, SettingsThatCannotBeStoredAreReportedAndTheImportGoesOn)
{
    // The settings folder is a file: the save fails.
    std::filesystem::create_directories(m_dir + "/Tessvar");
    std::ofstream(m_dir + "/Tessvar/Marlowin") << "x";
    const std::string path = Capture({{DnsFrame(kA, 5000, kB, 53)}});
    CScriptedUI ui;
    CZuSDL model;
    CZuCaptureImportOutcome outcome;
    EXPECT_TRUE(ZuImportCaptureToFlowchart(path.c_str(), ui, model, &outcome, &Set().ip));
    // Neither can the file be read where a file stands for its folder: both are told.
    ASSERT_EQ(2u, ui.boxes.size());
    EXPECT_EQ(0u, ui.boxes[0].first.find("The decoding settings could not be read; the defaults are used.\n"));
    EXPECT_EQ(0u, ui.boxes[1].first.find("The decoding settings could not be saved.\n"));
    EXPECT_EQ(UINT(MB_ICONERROR), ui.boxes[0].second);
    EXPECT_EQ(UINT(MB_ICONERROR), ui.boxes[1].second);
    EXPECT_EQ(1u, outcome.m_nSteps);
}

TEST_F(CaptureExportTest, WholeImportMakesAFlowchartAndLeavesNoStore)
{
    const std::string tmp = P("tmp");
    const CTempStoreHome home(tmp);
    const std::string path = Capture({{DnsFrame(kA, 5000, kB, 53, 1)}, {DnsFrame(kA, 5000, kB, 53, 2), 103}});
    CScriptedUI ui;
    ui.setChoice = true;
    ui.choice.m_bAddSleeps = 1;
    ui.choice.m_nSleepThreshold = 500;
    ui.comboIndex = 0;
    CZuSDL model;
    CZuCaptureImportOutcome outcome;
    EXPECT_TRUE(ZuImportCaptureToFlowchart(path.c_str(), ui, model, &outcome, &Set().ip));
    EXPECT_TRUE(outcome.m_bExported);
    EXPECT_EQ(3u, outcome.m_nSteps); // Send, Sleep 2500, Send
    EXPECT_EQ(2, model.m_Nodes.m_Sends.GetSize());
    EXPECT_FALSE(StoreFilesLeft(tmp));
    // A missing capture: its error shown, no store.
    CScriptedUI missing;
    EXPECT_FALSE(ZuImportCaptureToFlowchart(P("none.pcap").c_str(), missing, model, &outcome, &Set().ip));
    ASSERT_EQ(1u, missing.boxes.size());
    EXPECT_EQ(0u, missing.boxes[0].first.find("Failed to open"));
}
