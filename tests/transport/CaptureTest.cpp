// What the transceiver puts on the wire, judged by tcpdump and tshark: FIN for a graceful close,
// RST for an abortive one, and the DSCP of a marked socket.
#include "ControlFixture.h"
#include "LivePeers.h"

#include "../support/ExternalTool.h"

#include <sstream>
#include <unistd.h>

namespace {

class CaptureTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        if (!ZuTestToolAvailable("tcpdump") || !ZuTestToolAvailable("tshark") || !ZuTestToolAvailable("socat"))
            GTEST_SKIP() << "tcpdump, tshark or socat is not installed";
    }
    bool StartCapture(const std::string& filter)
    {
        std::vector<std::string> words;
        std::istringstream in(filter);
        for (std::string w; in >> w;)
            words.push_back(w);
        return ZuStartLoopbackCapture(m_capture, P("cap.pcap"), words, P("tcpdump.out"));
    }
    std::string Fields(const std::vector<std::string>& fields, const std::string& display = "")
    {
        usleep(300000);
        m_capture.Stop();
        std::vector<std::string> argv = {"-r", P("cap.pcap"), "-T", "fields"};
        if (!display.empty()) argv.insert(argv.end(), {"-Y", display});
        for (const std::string& f : fields)
            argv.insert(argv.end(), {"-e", f});
        std::string out;
        ZuTestRunTool("tshark", argv, "", out);
        return out;
    }
    void Close(int local, int remote, bool graceful)
    {
        DVPtr close = Prim(ipcCloseRequest);
        ZuSetMbrInt(close.get(), "Protocol", 6);
        ZuSetMbrInt(close.get(), "Graceful", graceful);
        Addr(close.get(), "Local Address", "127.0.0.1", local);
        Addr(close.get(), "Remote Address", "127.0.0.1", remote);
        Send(close.get());
    }
    CPeerProcess m_capture;
};

TEST_F(CaptureTest, GracefulCloseSendsFinAbortiveCloseSendsReset)
{
    const int port = ZuFreePort();
    CPeerProcess server;
    ASSERT_TRUE(
        server.Start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "EXEC:cat"},
                     P("socat.out")));
    ASSERT_TRUE(ZuWaitForListener(port, 5000));
    if (!StartCapture("tcp port " + std::to_string(port))) GTEST_SKIP() << "cannot capture";
    const int graceful = Connect(port);
    const int abortive = Connect(port);
    ASSERT_GT(graceful, 0);
    ASSERT_GT(abortive, 0);
    Close(graceful, port, true);
    Close(abortive, port, false);
    Next(500);
    const std::string out =
        Fields({"tcp.srcport", "tcp.flags.fin", "tcp.flags.reset"},
               "tcp.srcport==" + std::to_string(graceful) + " || tcp.srcport==" + std::to_string(abortive));
    bool finFromGraceful = false, resetFromGraceful = false, resetFromAbortive = false, finFromAbortive = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        int src = 0;
        std::string fin, rst;
        f >> src >> fin >> rst;
        const bool isFin = fin == "1" || fin == "True";
        const bool isRst = rst == "1" || rst == "True";
        if (src == graceful) {
            finFromGraceful |= isFin;
            resetFromGraceful |= isRst;
        } else if (src == abortive) {
            finFromAbortive |= isFin;
            resetFromAbortive |= isRst;
        }
    }
    EXPECT_TRUE(finFromGraceful) << out;
    EXPECT_FALSE(resetFromGraceful) << out;
    EXPECT_TRUE(resetFromAbortive) << out;
    EXPECT_FALSE(finFromAbortive) << out;
}

TEST_F(CaptureTest, DscpIsOnTheWire)
{
    const int target = ZuFreePort(true);
    if (!StartCapture("udp port " + std::to_string(target))) GTEST_SKIP() << "cannot capture";
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "127.0.0.1", 0);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    ASSERT_TRUE(confirm);
    const int port = AddrOf(confirm.get(), "Local Address").GetPort();
    DVPtr dscp = Prim(ipcDSCPSetupRequest);
    ZuSetMbrInt(dscp.get(), "Protocol", 17);
    Addr(dscp.get(), "Local Address", "127.0.0.1", port);
    Addr(dscp.get(), "Remote Address", "127.0.0.1", target);
    ZuSetMbrInt(dscp.get(), "DSCP", 46);
    Send(dscp.get());
    DVPtr data = Prim(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 17);
    Addr(data.get(), "Local Address", "127.0.0.1", port);
    Addr(data.get(), "Remote Address", "127.0.0.1", target);
    SetData(data.get(), "marked");
    Send(data.get());
    const std::string out = Fields({"ip.dsfield.dscp"});
    EXPECT_EQ(out.substr(0, out.find('\n')), "46") << out;
}

} // namespace
