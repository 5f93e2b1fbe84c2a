// The record types RP to IPSECKEY and the EDNS options decoded as tshark and dnspython read them:
// dnsmasq serves a record of every type and dig asks for each over UDP and TCP with EDNS; dig
// sends cookie, NSID, client-subnet, padding, keepalive and an unassigned option; dnspython makes
// queries with every named option. Each message decodes field for field alike in both record sets,
// and encoding it with "Preserve" gives the captured octets (data/dns_rr_oracle.py).
#include "tests/dns/DNSOracleCompare.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace dnstest;
using namespace dnstest::oracle;

namespace {

class DNSRecordOracles : public TempFolderTest
{
protected:
    bool Run(const std::string& what, std::vector<CMessage>& messages)
    {
        std::string out;
        int rc = 0;
        std::vector<std::string> args = {DataDir() + "/dns_rr_oracle.py", what, m_dir};
        if (!ZuTestToolAvailable("/usr/bin/python3")) return false;
        rc = ZuTestRunTool("/usr/bin/python3", args, "", out);
        if (rc == 77) return false;
        EXPECT_EQ(rc, 0) << out;
        messages = ParseMessages(out);
        return true;
    }
};

TEST_F(DNSRecordOracles, EveryTypeFromDnsmasqAsTsharkAndDnspythonReadIt)
{
    std::vector<CMessage> messages;
    if (!Run("zone", messages)) GTEST_SKIP() << "dnsmasq, dig, tcpdump or tshark cannot run here";
    int tcp = 0;
    for (const CMessage& m : messages)
        tcp += m.form == "tcp";
    EXPECT_GE(messages.size(), 112u);
    EXPECT_GE(tcp, 56);
    std::set<std::string> shark, python;
    CheckWithOracles(messages, shark, python);
    // Every type was compared with dnspython (or its RFC layout) and, where tshark decodes the
    // type, with tshark; every answer carries an OPT record whose options both read.
    for (const char* type : {"RP",   "AFSDB", "X25",   "ISDN", "RT",  "NSAP",   "NSAP-PTR", "SIG",   "KEY",     "PX",
                             "GPOS", "AAAA",  "LOC",   "NXT",  "EID", "NIMLOC", "SRV",      "ATMA",  "NAPTR",   "KX",
                             "CERT", "A6",    "DNAME", "SINK", "OPT", "APL",    "DS",       "SSHFP", "IPSECKEY"})
        EXPECT_EQ(python.count(type), 1u) << type;
    for (const char* type :
         {"RP",  "AFSDB", "X25",   "RT", "NSAP", "NSAP-PTR", "SIG",   "KEY", "PX",  "GPOS", "AAAA",  "LOC",
          "NXT", "SRV",   "NAPTR", "KX", "CERT", "A6",       "DNAME", "OPT", "APL", "DS",   "SSHFP", "IPSECKEY"})
        EXPECT_EQ(shark.count(type), 1u) << type;
}

TEST_F(DNSRecordOracles, EDNSOptionsOfDigAndDnspythonAsTsharkAndDnspythonReadThem)
{
    std::vector<CMessage> messages;
    if (!Run("edns", messages)) GTEST_SKIP() << "dnsmasq, dig, tcpdump or tshark cannot run here";
    ASSERT_GE(messages.size(), 5u);
    std::set<std::string> shark, python;
    CheckWithOracles(messages, shark, python);
    EXPECT_EQ(shark.count("OPT"), 1u);
    EXPECT_EQ(python.count("OPT"), 1u);
}

void SetNum(CZuDV* v, const std::string& path, int64_t n)
{
    auto* i = ZuAsIntegerDV(At(v, path));
    ASSERT_NE(i, nullptr) << path;
    i->SetVal(n);
}

void SetOctets(CZuDV* v, const std::string& path, const std::string& hex)
{
    auto* f = ZuAsFieldedDV(At(v, path));
    ASSERT_NE(f, nullptr) << path;
    const Bytes octets = FromHex(hex);
    const bool bits = f->GetDTD()->AsBitStr() != nullptr;
    f->SetSize(static_cast<int32_t>(octets.size()) * (bits ? 8 : 1));
    for (size_t k = 0; k < octets.size(); ++k)
        f->GetBitStorage()->SetBits(static_cast<UINT>(k * 8), octets[k], 8, 0);
}

void SetText(CZuDV* v, const std::string& path, const char* text)
{
    CZuDV* at = At(v, path);
    ASSERT_NE(at, nullptr) << path;
    at->FromStr(text, nullptr);
}

// A response that we build field by field: APL items, an IPSECKEY with a gateway name, a SIG and
// an OPT record with a cookie, a client subnet and a keepalive; tshark and dnspython read the
// octets we encode as we do.
TEST_F(DNSRecordOracles, TsharkAndDnspythonReadWhatWeBuild)
{
    CDNSSet& s = Set();
    const CZuDTD* type = s.Type(s.dns.m_pDNS, "Response");
    auto v = NewDV(*type, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    CZuDV* m = v.get();
    SetNum(m, "ID", 0x5151);
    for (const char* flag : {"AA", "TC", "RD", "RA", "RCODE", "QDCOUNT", "NSCOUNT"})
        SetNum(m, flag, 0);
    SetNum(m, "ANCOUNT", 3);
    SetNum(m, "ARCOUNT", 1);
    ZuAsArrayDV(At(m, "Answer"))->SetSize(3);
    ZuAsArrayDV(At(m, "Additional"))->SetSize(1);
    const int types[] = {42, 45, 24};
    for (int i = 0; i < 3; ++i) {
        const std::string r = "Answer[" + std::to_string(i) + "]";
        SetText(m, r + ".NAME", "rr.example");
        SetNum(m, r + ".TYPE", types[i]);
    }
    const std::string apl = "Answer[0].RDATA.APL";
    ZuAsArrayDV(At(m, apl))->SetSize(2);
    SetNum(m, apl + "[0].PREFIX", 21);
    SetNum(m, apl + "[0].N", 0);
    SetOctets(m, apl + "[0].AFDPART_IPv4", "c0a820");
    SetNum(m, apl + "[1].ADDRESSFAMILY", 2);
    SetNum(m, apl + "[1].PREFIX", 32);
    SetNum(m, apl + "[1].N", 1);
    SetOctets(m, apl + "[1].AFDPART_IPv6", "20010db8");
    const std::string key = "Answer[1].RDATA.IPSECKEY";
    SetNum(m, key + ".precedence", 10);
    SetNum(m, key + ".gateway type", 3);
    SetNum(m, key + ".algorithm type", 2);
    SetText(m, key + ".gateway", "gw.example");
    SetOctets(m, key + ".public key", "0102");
    const std::string sig = "Answer[2].RDATA.SIG";
    SetNum(m, sig + ".type covered", 1);
    SetNum(m, sig + ".algorithm", 8);
    SetNum(m, sig + ".label", 2);
    SetNum(m, sig + ".original TTL", 3600);
    SetNum(m, sig + ".signature expiration", 1775695872);
    SetNum(m, sig + ".signature inception", 1773266048);
    SetNum(m, sig + ".Key Tag", 12345);
    SetText(m, sig + ".signer's Name", "example");
    SetOctets(m, sig + ".signature", "0102");
    SetText(m, "Additional[0].NAME", "");
    SetNum(m, "Additional[0].TYPE", 41);
    SetNum(m, "Additional[0].CLASS", 1232);
    auto* opt = ZuAsStructuredDV(At(m, "Additional[0].RDATA.OPT"));
    ASSERT_NE(opt, nullptr);
    for (const char* option : {"COOKIE", "ECS", "edns tcp keepalive"})
        ZuAsArrayDV(opt->CreateSubValByName(option, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS))->SetSize(1);
    SetOctets(opt, "COOKIE[0].Client Cookie", "0102030405060708");
    SetOctets(opt, "COOKIE[0].Server Cookie", "");
    SetNum(opt, "ECS[0].Data.FAMILY", 1);
    SetNum(opt, "ECS[0].Data.SCOPE PREFIX-LENGTH", 0);
    SetOctets(opt, "ECS[0].Data.ADDRESSv4", "c00002");
    ZuAsStructuredDV(At(opt, "edns tcp keepalive[0]"))->CreateSubValByName("TIMEOUT", 0);
    SetNum(opt, "edns tcp keepalive[0].TIMEOUT", 300);

    CZuBitString bits;
    type->EncodeValSpecific(m, bits, 0);
    std::string out;
    if (!ZuTestToolAvailable("/usr/bin/python3")) GTEST_SKIP() << "python3 cannot run here";
    const int rc =
        ZuTestRunTool("/usr/bin/python3", {DataDir() + "/dns_rr_oracle.py", "read", m_dir, ToHex(bits)}, "", out);
    if (rc == 77) GTEST_SKIP() << "tshark or dnspython cannot run here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << out;
    const std::vector<CMessage> messages = ParseMessages(out);
    ASSERT_EQ(messages.size(), 1u);
    const CMessage& got = messages[0];
    // What we built is what they read.
    const std::pair<const char*, const char*> expected[] = {
        {"APL:[*].PREFIX:int", "21|32"},
        {"APL:[*].AFDPART_IPv4/AFDPART_IPv6/AFDPART:hex", "c0a820|20010db8"},
        {"IPSECKEY:gateway:name", "gw.example"},
        {"SIG:signer's Name:name", "example"},
        {"SIG:signature inception:int", "1773266048"},
        {"OPT:COOKIE[*].Client Cookie:hex", "0102030405060708"},
        {"OPT:ECS[*].Data.SOURCE PREFIX-LENGTH:int", "24"},
        {"OPT:ECS[*].Data.ADDRESSv4:bitsip", "192.0.2.0"},
        {"OPT:edns tcp keepalive[*].TIMEOUT:int", "300"},
        {"OPT:#codes:int", "8|10|11"}, // member order
    };
    for (const auto& [k, value] : expected) {
        EXPECT_EQ(got.python.count(k) ? got.python.at(k) : "<none>", value) << k;
        EXPECT_EQ(Ours(m, k), value) << k;
    }
    for (const char* k : {"APL:[*].AFDLENGTH1/AFDLENGTH2/AFDLENGTH:int", "IPSECKEY:gateway:name",
                          "OPT:edns tcp keepalive[*].TIMEOUT:int", "OPT:ECS[*].Data.ADDRESSv4:bitsip"})
        EXPECT_EQ(got.shark.count(k), 1u) << k;
    std::set<std::string> shark, python;
    CheckWithOracles(messages, shark, python);
}

} // namespace
