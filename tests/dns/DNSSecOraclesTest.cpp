// Signed zones served by named, read as tshark and dnspython read them: keys, signatures, NSEC and
// NSEC3 denial, CDS, CDNSKEY, ZONEMD, the root trust anchors and a record of every type from DHCID
// to DLV, asked for by dig +dnssec over UDP and TCP, whole zones by AXFR, and TSIG-signed queries
// and transfers (data/dns_sec_oracle.py). Each message decodes field for field alike in both record
// sets, breaks no check (TSIG algorithm names from dig compare without regard to case) and encodes
// with "Preserve" to the captured octets.
#include "tests/dns/DNSOracleCompare.h"
#include "tests/support/TempFolder.h"

using namespace dnstest;
using namespace dnstest::oracle;

namespace {

class DNSSecOracles : public TempFolderTest
{
protected:
    bool Run(const std::vector<std::string>& what, std::vector<CMessage>& messages)
    {
        if (!ZuTestToolAvailable("/usr/bin/python3")) return false;
        std::vector<std::string> args = {DataDir() + "/dns_sec_oracle.py", what[0], m_dir};
        args.insert(args.end(), what.begin() + 1, what.end());
        std::string out;
        const int rc = ZuTestRunTool("/usr/bin/python3", args, "", out);
        if (rc == 77) return false;
        EXPECT_EQ(rc, 0) << out;
        messages = ParseMessages(out);
        return true;
    }
};

// The types of the answers (and their signatures) that both readers must have compared.
const char* const kPythonTypes[] = {
    "RRSIG", "NSEC",   "DNSKEY", "DHCID",   "NSEC3",      "NSEC3PARAM", "TLSA",   "SMIMEA", "HIP",   "NINFO",
    "RKEY",  "TALINK", "CDS",    "CDNSKEY", "OPENPGPKEY", "CSYNC",      "ZONEMD", "SVCB",   "HTTPS", "SPF",
    "UINFO", "UID",    "GID",    "UNSPEC",  "NID",        "L32",        "L64",    "LP",     "EUI48", "EUI64",
    "URI",   "CAA",    "AVC",    "DOA",     "AMTRELAY",   "TA",         "DLV",    "TSIG",   "DS"};
const char* const kSharkTypes[] = {"RRSIG", "NSEC",   "DNSKEY", "NSEC3", "TLSA", "HIP", "CDS", "CDNSKEY",
                                   "CSYNC", "ZONEMD", "SVCB",   "HTTPS", "SPF",  "NID", "L32", "L64",
                                   "LP",    "EUI48",  "EUI64",  "CAA",   "TSIG", "DLV", "DS"};

TEST_F(DNSSecOracles, SignedZonesOfNamedAsTsharkAndDnspythonReadThem)
{
    std::vector<CMessage> messages;
    if (!Run({"zone"}, messages)) GTEST_SKIP() << "named, the bind9 tools, dig, tcpdump or tshark cannot run here";
    int tcp = 0;
    for (const CMessage& m : messages)
        tcp += m.form == "tcp";
    EXPECT_GE(messages.size(), 150u);
    EXPECT_GE(tcp, 70);
    // Every message breaks no check of its own: signatures, keys, TSIG names as dig writes them.
    CDNSSet& s = Set();
    int tsig = 0;
    for (const CMessage& m : messages) {
        const CZuBitString bits = Bits(m.octets);
        const bool stream = m.form == "tcp";
        const CZuDTD* type = s.Choose(s.dns.m_pDNS, bits, stream ? 1 : 0);
        ASSERT_NE(type, nullptr);
        int32_t end = 0;
        std::unique_ptr<CZuDV> v;
        try {
            v = s.Decode(type, bits, end, 0x2000);
        } catch (const CExceptionEx&) {
            continue; // reported by the comparison below
        }
        EXPECT_EQ(CheckFailure(v.get()), "") << ToHex(bits).substr(0, 64);
        tsig += m.python.count("TSIG:Algorithm Name:name") ? 1 : 0;
    }
    EXPECT_GE(tsig, 4); // query and answer of the signed query, and of the signed transfer
    std::set<std::string> shark, python;
    CheckWithOracles(messages, shark, python);
    for (const char* t : kPythonTypes)
        EXPECT_EQ(python.count(t), 1u) << t;
    for (const char* t : kSharkTypes)
        EXPECT_EQ(shark.count(t), 1u) << t;
}

} // namespace
