// Real mDNS and LLMNR traffic, each in a network namespace of its own on "lo" and captured there by
// tcpdump (data/mdns_llmnr_peers.py): avahi-daemon's probes, announcements and answers to legacy
// unicast queries and to a QU query for a static "My Printer" _ipp._tcp service, and an LLMNR
// responder's answers. Every message decodes at its PCO field for field as tshark and dnspython read
// it, and encoding the decoded value with "Preserve" gives the captured octets, compression pointers
// included.
#include "tests/dns/DNSPeerCompare.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace dnstest;

namespace {

class DNSLocalPeers : public TempFolderTest
{
protected:
    // Runs the peer script; false (the test skips) when it cannot run here.
    bool Run(const std::string& what, std::vector<CMessage>& messages)
    {
        if (!ZuTestToolAvailable("/usr/bin/python3")) return false;
        std::string out;
        const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/mdns_llmnr_peers.py", what, m_dir}, "", out);
        if (rc == 77) return false;
        EXPECT_EQ(rc, 0) << out;
        messages = ParseMessages(out);
        return true;
    }
};

bool IsResponse(const CMessage& m)
{
    return m.octets.size() > 2 && (m.octets[2] & 0x80) != 0;
}

int Count(const std::vector<CMessage>& messages, const char* key, const std::string& value)
{
    int n = 0;
    for (const CMessage& m : messages) {
        auto it = m.shark.find(key);
        n += it != m.shark.end() && it->second.find(value) != std::string::npos;
    }
    return n;
}

TEST_F(DNSLocalPeers, AvahiTrafficDecodesAsTsharkAndDnspythonReadIt)
{
    std::vector<CMessage> messages;
    if (!Run("mdns", messages)) GTEST_SKIP() << "avahi-daemon, a namespace, tcpdump or tshark cannot run here";
    int probes = 0, announcements = 0, unicast = 0;
    for (const CMessage& m : messages) {
        EXPECT_EQ(m.pco, "mDNS");
        const bool zeroId = m.octets.size() > 2 && m.octets[0] == 0 && m.octets[1] == 0;
        const auto ns = m.shark.find("ns");
        probes += !IsResponse(m) && zeroId && ns != m.shark.end() && ns->second != "0";
        const auto flush = m.shark.find("cacheflush");
        announcements +=
            IsResponse(m) && zeroId && flush != m.shark.end() && flush->second.find('1') != std::string::npos;
        unicast += IsResponse(m) && !zeroId;
    }
    EXPECT_GE(probes, 2);
    EXPECT_GE(announcements, 2);
    EXPECT_GE(unicast, 5); // the legacy unicast answers, with the query's id
    // The service's records as tshark reads them: the instance name with its space, and the host.
    EXPECT_GE(Count(messages, "rname", "My Printer._ipp._tcp.local"), 1);
    EXPECT_GE(Count(messages, "ptr", "My Printer._ipp._tcp.local"), 1);
    EXPECT_GE(Count(messages, "rname", "labhost.local"), 1);
    EXPECT_GE(Count(messages, "txt", "rp=printers/lab"), 1);
    EXPECT_GE(Count(messages, "ptr", "_ipp._tcp.local"), 1); // the service type enumeration
    EXPECT_GE(Count(messages, "qu", "1"), 1);                // our query from port 5353
    EXPECT_EQ(CheckMessages(messages), static_cast<int>(messages.size()));
}

TEST_F(DNSLocalPeers, LLMNRResponderTrafficDecodesAsTsharkAndDnspythonReadIt)
{
    std::vector<CMessage> messages;
    if (!Run("llmnr", messages)) GTEST_SKIP() << "a namespace, tcpdump or tshark cannot run here";
    int queries = 0, responses = 0;
    for (const CMessage& m : messages) {
        EXPECT_EQ(m.pco, "LLMNR");
        (IsResponse(m) ? responses : queries) += 1;
    }
    EXPECT_EQ(queries, 4); // A, AAAA, PTR, and one name that nobody answers
    EXPECT_EQ(responses, 3);
    EXPECT_EQ(Count(messages, "a", "127.0.0.1"), 1);
    EXPECT_EQ(Count(messages, "ptr", "labhost"), 1);
    EXPECT_EQ(Count(messages, "conflict", "0"), 7);
    EXPECT_EQ(CheckMessages(messages), static_cast<int>(messages.size()));
}

} // namespace
