// The capture import end to end: a DNS query of dig to dnsmasq and an NTP poll of chronyd, both
// peers on 127.0.0.2, recorded by tcpdump on the loopback, imported without a display (the
// scripted user confirms the settings with the peer's port mapped, keeps the loopback
// substitution and the client's address), saved as a flowchart and run by the program against
// the same peers started again: the replayed request is answered. The Sends carry what tshark
// reads from the capture when the substitution is off.
#include "capture/export/ExportDialog.h"
#include "capture/export/ImportFlow.h"
#include "tests/capture/AppProtocolSet.h"
#include "tests/capture/PortMapSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "tests/transport/LivePeers.h"

#include "datatypes/model/ValueCasts.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBoxStyles.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#ifdef ZU_MARLOWIN_EXE

namespace {

// The user: the sheet confirmed with the protocol on the port, OK in the options with the
// substitution as given and the first address (the client's) chosen.
struct CHeadlessUser : IZuCaptureImportUI
{
    int32_t protocol = 0;
    std::string port;
    int substitute = 1;
    int combo = 1; // 0: "All"
    std::vector<std::string> boxes;
    CZuSilentImportProgress progress;
    int MessageBox(const CString& text, UINT) override
    {
        boxes.emplace_back(text.GetString());
        return IDYES;
    }
    bool EditDecodingSettings(CCaptureImportSettings& settings) override
    {
        ZuTestMapPorts(settings.m_Decoding.m_IPPortMaps, protocol, IPT_UDP, port);
        return true;
    }
    bool RunExportDialog(CLog2VRKExportDlg& dialog) override
    {
        dialog.OnInitDialog();
        dialog.m_bSubstituteLoopback = substitute;
        if (dialog.IsAddressEnabled()) dialog.m_nComboIndex = combo;
        dialog.OnChange();
        return true;
    }
    IZuImportProgress& GetProgress() override { return progress; }
};

class CaptureImportLive : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "capturing on the loopback needs root";
        for (const char* tool : {"tcpdump", "tshark", "dig"})
            if (!ZuTestToolAvailable(tool)) GTEST_SKIP() << tool << " is not installed";
        if (access("/usr/sbin/dnsmasq", X_OK) != 0 || access("/usr/sbin/chronyd", X_OK) != 0)
            GTEST_SKIP() << "dnsmasq or chronyd is not installed";
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        m_set = std::make_unique<CAppProtocolSetScope>();
    }
    void TearDown() override
    {
        m_set.reset();
        TempFolderTest::TearDown();
    }
    bool StartDnsmasq(CPeerProcess& p, int port, const std::string& log)
    {
        return p.Start({"/usr/sbin/dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--pid-file=",
                        "--port=" + std::to_string(port), "--listen-address=127.0.0.2", "--bind-interfaces",
                        "--no-resolv", "--no-hosts", "--address=/t.test/192.0.2.1", "--log-queries"},
                       P(log)) &&
               p.WaitForOutput("started", 5000);
    }
    bool StartChronyd(CPeerProcess& p, int port, const std::string& name)
    {
        std::filesystem::permissions(m_dir, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
        std::ofstream(P(name + ".conf")) << "port " << port
                                         << "\nbindaddress 127.0.0.2\nallow 127.0.0.0/8\nlocal stratum 8\ncmdport 0\n"
                                         << "pidfile " << P(name + ".pid") << "\ndriftfile " << P(name + ".drift")
                                         << "\n";
        if (!p.Start({"/usr/sbin/chronyd", "-d", "-x", "-f", P(name + ".conf")}, P(name + ".log"))) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return true;
    }
    // Imports the capture into a flowchart saved beside it; the number of Send steps.
    size_t ImportAndSave(const std::string& pcap, CHeadlessUser& user, const std::string& qdl)
    {
        CZuSDL sdl;
        CZuCaptureImportOutcome outcome;
        EXPECT_TRUE(ZuImportCaptureToFlowchart(pcap.c_str(), user, sdl, &outcome)) << outcome.m_Error.GetString();
        EXPECT_TRUE(outcome.m_bExported);
        sdl.PrepareSave();
        CFile file(qdl.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        sdl.Serialize(ar);
        ar.Close();
        return static_cast<size_t>(sdl.m_Nodes.m_Sends.GetSize());
    }
    int Run(const std::string& qdl, const std::string& name, std::string& log)
    {
        CPeerProcess run;
        const std::string out = P(name + ".log");
        if (!run.Start({ZU_MARLOWIN_EXE, "--run", "--exit", "--outfile=" + out, "--verbosity=full", qdl},
                       P(name + ".stdout"), 60))
            return -1;
        const int rc = run.Wait(60000);
        log = ReadAll(out) + "\n---- output ----\n" + run.Output();
        return rc;
    }

    std::unique_ptr<CAppProtocolSetScope> m_set;
};

} // namespace

TEST_F(CaptureImportLive, CapturedDnsQueryReplaysAgainstDnsmasq)
{
    const int port = ZuFreeUdpPortFrom(5640);
    ASSERT_NE(port, 0);
    const std::string pcap = P("dns.pcap"), n = std::to_string(port);
    {
        CPeerProcess dnsmasq, capture;
        ASSERT_TRUE(StartDnsmasq(dnsmasq, port, "dnsmasq1.log")) << dnsmasq.Output();
        ASSERT_TRUE(ZuStartLoopbackCapture(capture, pcap, {"udp", "port", n}, P("tcpdump.log")));
        std::string out;
        ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.2", "-p", n, "t.test", "A", "+tries=1", "+time=2"}, "", out))
            << out;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        capture.Stop();
    }
    CHeadlessUser user;
    user.protocol = IPP_DNS;
    user.port = n;
    const std::string qdl = P("dns.qdl");
    EXPECT_EQ(1u, ImportAndSave(pcap, user, qdl));
    EXPECT_TRUE(user.boxes.empty());

    CPeerProcess dnsmasq;
    ASSERT_TRUE(StartDnsmasq(dnsmasq, port, "dnsmasq2.log")) << dnsmasq.Output();
    std::string log;
    EXPECT_EQ(0, Run(qdl, "dns-run", log)) << log;
    EXPECT_NE(log.find("Sent DNS.Query"), std::string::npos) << log;
    EXPECT_NE(log.find("Received DNS.Response"), std::string::npos) << log;
    EXPECT_TRUE(dnsmasq.WaitForOutput("t.test is 192.0.2.1", 2000)) << dnsmasq.Output();
}

TEST_F(CaptureImportLive, CapturedNtpPollReplaysAgainstChronyd)
{
    const int port = ZuFreeUdpPortFrom(12640);
    ASSERT_NE(port, 0);
    const std::string pcap = P("ntp.pcap"), n = std::to_string(port);
    {
        CPeerProcess chronyd, capture;
        ASSERT_TRUE(StartChronyd(chronyd, port, "chrony1"));
        ASSERT_TRUE(ZuStartLoopbackCapture(capture, pcap, {"udp", "port", n}, P("tcpdump.log")));
        ASSERT_GT(ZuAskNtpServer(port, 0x7F000002), 0) << chronyd.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        capture.Stop();
    }
    CHeadlessUser user;
    user.protocol = IPP_NTP;
    user.port = n;
    const std::string qdl = P("ntp.qdl");
    EXPECT_EQ(1u, ImportAndSave(pcap, user, qdl));

    CPeerProcess chronyd;
    ASSERT_TRUE(StartChronyd(chronyd, port, "chrony2"));
    CPeerProcess capture;
    const std::string replay = P("replay.pcap");
    ASSERT_TRUE(ZuStartLoopbackCapture(capture, replay, {"udp", "port", n}, P("tcpdump2.log")));
    std::string log;
    EXPECT_EQ(0, Run(qdl, "ntp-run", log)) << log;
    EXPECT_NE(log.find("Sent NTP"), std::string::npos) << log;
    EXPECT_NE(log.find("Received NTP"), std::string::npos) << log;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.Stop();
    // tshark: every request of the replay has its server answer.
    std::string modes;
    ASSERT_EQ(0, ZuTestRunTool("tshark",
                               {"-r", replay, "-d", "udp.port==" + n + ",ntp", "-T", "fields", "-e", "ntp.flags.mode"},
                               "", modes));
    EXPECT_NE(modes.find("3"), std::string::npos) << modes;
    EXPECT_NE(modes.find("4"), std::string::npos) << modes;
}

TEST_F(CaptureImportLive, SendsCarryWhatTsharkReadsWithoutSubstitution)
{
    const int port = ZuFreeUdpPortFrom(5690);
    ASSERT_NE(port, 0);
    const std::string pcap = P("dns.pcap"), n = std::to_string(port);
    {
        CPeerProcess dnsmasq, capture;
        ASSERT_TRUE(StartDnsmasq(dnsmasq, port, "dnsmasq.log")) << dnsmasq.Output();
        ASSERT_TRUE(ZuStartLoopbackCapture(capture, pcap, {"udp", "port", n}, P("tcpdump.log")));
        std::string out;
        for (const char* name : {"a.t.test", "b.t.test"})
            ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.2", "-p", n, name, "A", "+tries=1", "+time=2"}, "", out));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        capture.Stop();
    }
    std::string fields;
    ASSERT_EQ(0,
              ZuTestRunTool("tshark",
                            {"-r", pcap, "-d", "udp.port==" + n + ",dns", "-T", "fields", "-E", "separator=;", "-e",
                             "ip.src", "-e", "udp.srcport", "-e", "ip.dst", "-e", "udp.dstport", "-e", "udp.payload"},
                            "", fields));
    CHeadlessUser user;
    user.protocol = IPP_DNS;
    user.port = n;
    user.substitute = 0;
    user.combo = 0; // every packet a Send
    CZuSDL sdl;
    ASSERT_TRUE(ZuImportCaptureToFlowchart(pcap.c_str(), user, sdl));
    std::istringstream lines(fields);
    std::string line;
    int64_t i = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        ASSERT_LT(i, sdl.m_Nodes.m_Sends.GetSize());
        const CZuDV* request = sdl.m_Nodes.m_Sends[i]->m_Action.m_PDUTree.GetValue();
        const CZuDV* local = ZuMbr(request, "Local Address");
        const CZuDV* remote = ZuMbr(request, "Remote Address");
        std::ostringstream ours;
        ours << ZuMbr(local, "IP Address")->GetDisplayText(FALSE).GetString() << ";" << ZuIntOf(ZuMbr(local, "Port"))
             << ";" << ZuMbr(remote, "IP Address")->GetDisplayText(FALSE).GetString() << ";"
             << ZuIntOf(ZuMbr(remote, "Port")) << ";";
        const CZuDVOctetStr* data = ZuAsOctetStrDV(ZuMbr(request, "Data"));
        ASSERT_TRUE(data);
        static const char* const hex = "0123456789abcdef";
        for (UINT k = 0; k < data->GetLengthInBytes(); ++k)
            ours << hex[data->GetOctetAt(k) >> 4] << hex[data->GetOctetAt(k) & 15];
        EXPECT_EQ(17, ZuIntOf(ZuMbr(request, "Protocol")));
        std::string expected;
        for (char ch : line)
            if (ch != ':') expected += ch;
        EXPECT_EQ(expected, ours.str());
        ++i;
    }
    EXPECT_EQ(4, i); // two queries and their answers
    EXPECT_EQ(i, sdl.m_Nodes.m_Sends.GetSize());
}

#endif
