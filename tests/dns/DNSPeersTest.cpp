// DNS, mDNS and LLMNR messages decoded at the PCOs of the DNS definitions, field for field against
// tshark and dnspython: dnsmasq with a local zone asked by dig (UDP, TCP, several queries on one
// connection, no recursion, a missing name, a truncated answer), and DNS, mDNS and LLMNR messages
// made by dnspython. Encoding the decoded value with "Preserve" gives the octets again, compression
// pointers included (data/dns_oracle.py).
#include "tests/dns/DNSPeerCompare.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace dnstest;

namespace {

class DNSPeers : public TempFolderTest
{
protected:
    bool Run(const std::string& what, std::vector<CMessage>& messages)
    {
        std::string out;
        int rc = 0;
        if (!RunOracle({what, m_dir}, out, rc)) return false;
        EXPECT_EQ(rc, 0) << out;
        messages = ParseMessages(out);
        return true;
    }

    // Decodes every message at its PCO and compares it with both readers; answers the count.
    int Check(const std::vector<CMessage>& messages) { return CheckMessages(messages); }
};

TEST_F(DNSPeers, DnsmasqAnswersDigAsTsharkAndDnspythonReadThem)
{
    std::vector<CMessage> messages;
    if (!Run("dnsmasq", messages)) GTEST_SKIP() << "dnsmasq, dig, tcpdump or tshark cannot run here";
    int tcp = 0, truncated = 0;
    for (const CMessage& m : messages) {
        tcp += m.form == "tcp";
        if (m.form == "udp" && m.octets.size() > 3 && (m.octets[2] & 0x82) == 0x82) ++truncated;
    }
    EXPECT_GE(tcp, 6);
    EXPECT_GE(truncated, 1);
    EXPECT_EQ(Check(messages), static_cast<int>(messages.size()));
}

TEST_F(DNSPeers, DnspythonMessagesOfDNSMDNSAndLLMNR)
{
    std::vector<CMessage> messages;
    if (!Run("crafted", messages)) GTEST_SKIP() << "tshark cannot run here";
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(Check(messages), 6);
}

// A new LLMNR query of ours: tshark reads it with the conflict and tentative flags clear.
TEST_F(DNSPeers, TsharkReadsOurNewLLMNRQuery)
{
    CDNSSet& s = Set();
    const CZuDTD* type = s.Type(s.dns.m_pLLMNR, "Query");
    auto v = NewDV(*type, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    ZuAsIntegerDV(At(v.get(), "ID"))->SetVal(0x4242);
    ZuAsIntegerDV(At(v.get(), "TC"))->SetVal(0);
    ZuAsArrayDV(At(v.get(), "Question"))->SetSize(1);
    At(v.get(), "Question[0].QNAME")->FromStr("host1", nullptr);
    ZuAsIntegerDV(At(v.get(), "Question[0].QTYPE"))->SetVal(1);
    for (const char* count : {"QDCOUNT", "ANCOUNT", "NSCOUNT", "ARCOUNT"})
        ZuAsIntegerDV(At(v.get(), count))->SetVal(std::string(count) == "QDCOUNT" ? 1 : 0);
    CZuBitString bits;
    type->EncodeValSpecific(v.get(), bits, 0);
    EXPECT_EQ(ToHex(bits), "42420000000100000000000005686f7374310000010001");
    std::string out;
    int rc = 0;
    if (!RunOracle({"read", m_dir, "LLMNR", ToHex(bits)}, out, rc)) GTEST_SKIP() << "tshark cannot run here";
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("T conflict 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("T tentative 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("T qname host1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("T id 16962\n"), std::string::npos) << out;
}

} // namespace
