// Frames built by the send encoder, judged by tshark: every field as set, the right lengths, good
// IPv4 and UDP checksums and no malformed or expert entry; also over many sends with changing
// addresses (a cached UDP encoding would carry a stale checksum).
#include "tests/stack/support/SendFixture.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace stacktest;

namespace {

class SendVsTshark : public ::testing::Test, public CSendFixture
{
protected:
    void SetUp() override { ZU_REQUIRE_TOOL("tshark"); }
    std::string TempPcap(const char* name)
    {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/marlowin-send-" + std::to_string(getpid()) + "-" + name +
               ".pcap";
    }
    // tshark with the checksum checks on; output of the given mode.
    std::string Tshark(const std::string& pcap, std::vector<std::string> extra)
    {
        std::vector<std::string> args = {
            "-n", "-r", pcap, "-o", "ip.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string out;
        EXPECT_EQ(ZuTestRunTool(
                      "timeout",
                      [&] {
                          std::vector<std::string> a = {"60", "tshark"};
                          a.insert(a.end(), args.begin(), args.end());
                          return a;
                      }(),
                      std::string(), out),
                  0);
        return out;
    }
    // The expert entries of a capture (the lines of the expert table), empty when there are none.
    std::string ExpertEntries(const std::string& pcap)
    {
        const std::string out = Tshark(pcap, {"-q", "-z", "expert"});
        std::string entries;
        for (const char* level : {"Errors (", "Warnings (", "Malformed"})
            if (out.find(level) != std::string::npos) entries += out;
        return entries;
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(SendVsTshark, DnsQueryWithUdpIpv4AndEthernetInserted)
{
    CZuObjectPDUTree tree(TRUE, NewDnsQuery(0xBEEF, "www.example.org"));
    CArrayEx<CZuDV*> created;
    CZuProvider::EncodeForSend(&tree, CZuProvider::sendComplete, &created, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_EQ(created.GetSize(), 3);
    // Addresses and ports as a user would set them on the inserted PDUs, then a second send.
    CZuDV* ip = tree.GetChild(0)->GetValue();
    CZuDV* udp = tree.GetChild(0)->GetChild(0)->GetValue();
    SetMbr(udp, "Source Port", 40000);
    SetMbr(udp, "Destination Port", 53);
    SetMbr(ip, "Source Address", 0xC0A80001);
    SetMbr(ip, "Destination Address", 0xC0A80002);
    CZuProvider::EncodeForSend(&tree, CZuProvider::sendComplete, &created, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    EXPECT_EQ(created.GetSize(), 3);
    const std::string pcap = TempPcap("dns");
    ASSERT_TRUE(WritePcap(pcap, {Bytes(tree.GetValue())}));
    const std::string json = Tshark(pcap, {"-T", "json"});
    for (const char* f :
         {"\"ip.src\": \"192.168.0.1\"", "\"ip.dst\": \"192.168.0.2\"", "\"ip.proto\": \"17\"",
          "\"ip.checksum.status\": \"1\"", "\"udp.srcport\": \"40000\"", "\"udp.dstport\": \"53\"",
          "\"udp.checksum.status\": \"1\"", "\"dns.id\": \"0xbeef\"", "\"dns.qry.name\": \"www.example.org\"",
          "\"dns.count.queries\": \"1\"", "\"ip.len\": \"61\"", "\"udp.length\": \"41\""})
        EXPECT_NE(json.find(f), std::string::npos) << f;
    EXPECT_EQ(ExpertEntries(pcap), "");
    if (!std::getenv("MARLOWIN_KEEP_PCAP")) std::remove(pcap.c_str());
}

TEST_F(SendVsTshark, RepeatedSendsOverChangingAddressesKeepEveryChecksumRight)
{
    // Ethernet / IPv4 / UDP given, the UDP PDU the same value all along.
    CZuObjectPDUTree tree(TRUE, NewEth());
    auto* ipNode = new CZuPDUNode(NewIpv4(0x0A000001, 0x0A000002));
    tree.InsertChild(ipNode);
    CZuDV* udp = NewUdp(5555, 7777);
    SetMbrBytes(udp, "Data", {1, 2, 3, 4, 5});
    ipNode->InsertChild(new CZuPDUNode(udp));
    std::vector<std::vector<uint8_t>> frames;
    const int kSends = 300;
    for (int i = 0; i < kSends; ++i) {
        SetMbr(ipNode->GetValue(), "Source Address", 0x0A000000 + (i % 7) * 0x10000 + i);
        CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        frames.push_back(Bytes(tree.GetValue()));
    }
    // The UDP value never keeps an encoding: its checksum reads the IPv4 node.
    EXPECT_EQ(udp->GetEncCache(), nullptr);
    const std::string pcap = TempPcap("repeat");
    ASSERT_TRUE(WritePcap(pcap, frames));
    const std::string json = Tshark(pcap, {"-T", "json"});
    EXPECT_EQ(Count(json, "\"udp.checksum.status\": \"1\""), static_cast<size_t>(kSends));
    EXPECT_EQ(Count(json, "\"ip.checksum.status\": \"1\""), static_cast<size_t>(kSends));
    EXPECT_EQ(ExpertEntries(pcap), "");
    if (!std::getenv("MARLOWIN_KEEP_PCAP")) std::remove(pcap.c_str());
}

TEST_F(SendVsTshark, TwoDnsMessagesInOneTcpSegment)
{
    CZuObjectPDUTree tree(TRUE, NewEth());
    auto* ip = new CZuPDUNode(NewIpv4(0xC0A80001, 0xC0A80002));
    tree.InsertChild(ip);
    SetMbr(ip->GetValue(), "Protocol", 6);
    auto* tcp = new CZuPDUNode(NewTcp(40000, 53));
    ip->InsertChild(tcp);
    tcp->InsertChild(new CZuPDUNode(NewDnsTcpQuery(0x1111, "one.example")));
    tcp->InsertChild(new CZuPDUNode(NewDnsTcpQuery(0x2222, "two.example.net")));
    CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::string pcap = TempPcap("tcp2");
    ASSERT_TRUE(WritePcap(pcap, {Bytes(tree.GetValue())}));
    const std::string json = Tshark(pcap, {"-T", "json", "-o", "tcp.analyze_sequence_numbers:FALSE"});
    for (const char* f : {"\"dns.id\": \"0x1111\"", "\"dns.id\": \"0x2222\"", "\"dns.qry.name\": \"one.example\"",
                          "\"dns.qry.name\": \"two.example.net\"", "\"ip.checksum.status\": \"1\"",
                          "\"dns.length\": \"29\"", "\"dns.length\": \"33\""})
        EXPECT_NE(json.find(f), std::string::npos) << f;
    EXPECT_EQ(ExpertEntries(pcap), "");
    if (!std::getenv("MARLOWIN_KEEP_PCAP")) std::remove(pcap.c_str());
}

} // namespace
