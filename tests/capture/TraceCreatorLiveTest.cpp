// The capture import on a real capture: tcpdump on the loopback records dig's queries to
// dnsmasq over UDP and TCP; the store holds one message per packet with the times and lengths
// that tshark reads from the same file, and the counts capinfos gives.
#include "capture/parser/MsgHeader.h"
#include "capture/store/TraceCreator.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/capture/PortMapSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "tests/transport/LivePeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace msgparsertest;

namespace {

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

class TraceCreatorLiveTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "capturing on the loopback needs root";
        ZuSetCurrentRegistry(&Set().reg);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(nullptr);
        TempFolderTest::TearDown();
    }
};

} // namespace

TEST_F(TraceCreatorLiveTest, StoreMatchesTsharkAndCapinfos)
{
    ZU_REQUIRE_TOOL("tshark");
    ZU_REQUIRE_TOOL("capinfos");
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("dig");
    if (access("/usr/sbin/dnsmasq", X_OK) != 0 || access("/usr/sbin/chronyd", X_OK) != 0)
        GTEST_SKIP() << "dnsmasq or chronyd is not installed";
    const int dnsPort = ZuFreeUdpPortFrom(5540);
    const int ntpPort = ZuFreeUdpPortFrom(12540);
    ASSERT_TRUE(dnsPort && ntpPort);
    const std::string pcap = P("dns.pcap"), dns = std::to_string(dnsPort);
    CPeerProcess capture;
    ASSERT_TRUE(ZuStartLoopbackCapture(capture, pcap, {"port", dns}, P("tcpdump.log")));
    CDnsNtpPeers peers;
    ASSERT_EQ("", peers.Start(m_dir, dnsPort, ntpPort));
    std::string out;
    for (const char* name : {"a.marlowin.test", "b.marlowin.test", "c.marlowin.test"})
        ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", dns, name, "A", "+tries=1", "+time=2"}, "", out));
    ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", dns, "t.marlowin.test", "A", "+tcp", "+time=2"}, "", out))
        << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.Stop();

    std::string fields;
    ASSERT_EQ(0, ZuTestRunTool("tshark",
                               {"-r", pcap, "-T", "fields", "-E", "separator=;", "-e", "frame.time_epoch", "-e",
                                "frame.cap_len", "-e", "frame.len"},
                               "", fields));
    struct CRow
    {
        std::string time;
        uint32_t captured, wire;
    };
    std::vector<CRow> rows;
    std::istringstream lines(fields);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cols(line);
        CRow row;
        std::string cap, len;
        std::getline(cols, row.time, ';');
        std::getline(cols, cap, ';');
        std::getline(cols, len, ';');
        row.captured = static_cast<uint32_t>(std::stoul(cap));
        row.wire = static_cast<uint32_t>(std::stoul(len));
        rows.push_back(row);
    }
    ASSERT_GE(rows.size(), 8u); // three UDP exchanges and a TCP connection
    std::string info;
    ASSERT_EQ(0, ZuTestRunTool("capinfos", {"-c", "-M", "-T", "-r", pcap}, "", info));
    EXPECT_NE(std::string::npos, info.find("\t" + std::to_string(rows.size()))) << info;

    CCaptureFile file;
    ASSERT_EQ("", std::string(file.Open(pcap.c_str())));
    CCaptureImportSettings settings;
    settings.m_Decoding.m_IPPortMaps = ZuGetDefaultPortMaps();
    ZuTestMapPorts(settings.m_Decoding.m_IPPortMaps, IPP_DNS, IPT_UDP, dns);
    ZuTestMapPorts(settings.m_Decoding.m_IPPortMaps, IPP_DNS, IPT_TCP, dns);
    settings.m_Decoding.m_OtherFlags |= zu_capture::noChecksumUdp;
    {
        CTraceCreator creator(file, settings, &Set().ip);
        ASSERT_EQ("", std::string(creator.Create(P("s").c_str(), false, nullptr)));
        CTraceStore& store = creator.GetStore();
        ASSERT_EQ(rows.size(), store.GetMessageCount());
        for (size_t i = 0; i < rows.size(); ++i) {
            stock_msg m;
            ASSERT_TRUE(store.ReadMessage(static_cast<int32_t>(i), m)) << i;
            char time[40];
            snprintf(time, sizeof time, "%u.%09u", static_cast<uint32_t>(m.Get32(zu_msg_header::timeSeconds)),
                     static_cast<uint32_t>(m.Get32(zu_msg_header::timeNanoseconds)));
            EXPECT_EQ(rows[i].time, time) << i;
            EXPECT_EQ(rows[i].captured, m.GetRaw().size()) << i;
            EXPECT_EQ(static_cast<int32_t>(i + 1), m.Get32(zu_msg_header::frameNumber)) << i;
        }
        CTraceStoreImage image;
        store.CloseStore(false);
        std::ifstream in(P("s.ocap"), std::ios::binary);
        const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_TRUE(ZuReadTraceStoreImage(bytes.data(), bytes.size(), image));
        EXPECT_EQ(rows.size(), image.m_Messages);
        EXPECT_GT(image.m_Markers, 0u); // the DNS exchanges became calls
        // The flush at the end closed every call: each has its record.
        std::ifstream cdxIn(P("s.cdx"), std::ios::binary);
        const std::vector<BYTE> cdx{std::istreambuf_iterator<char>(cdxIn), std::istreambuf_iterator<char>()};
        ASSERT_GE(cdx.size(), 16u);
        for (size_t at = 0; at + 4 <= cdx.size(); at += 4)
            EXPECT_NE(0xFFFFFFFFu, zu_msg_header::U32(cdx.data() + at, 0)) << at / 4;
    }
}
