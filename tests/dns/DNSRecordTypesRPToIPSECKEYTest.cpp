// The record types RP to IPSECKEY (TYPE 17 to 45) in both record sets: their RDATA decoded field
// by field and encoded again, the KEY flags, the SINK, IPSECKEY and APL members that follow a
// governing member, the A6 suffix sizes and the label rules of each set.
#include "tests/dns/DNSRecordCases.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/records/IORecords.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

using namespace dnstest;

namespace {

const CCase kCases[] = {
    {17, "016d00017400", {{"mbox", "m"}, {"txt", "t"}}},
    {18, "00010361667300", {{"subtype", "1"}, {"hostname", "afs"}}},
    {19, "03313233", {{"Length", "3"}, {"PSDN-Address", "123"}}},
    {19, "00", {{"Length", "0"}, {"PSDN-Address", ""}}},
    {20, "0431323334", {{"ISDN-address.Length", "4"}, {"ISDN-address.Data", "1234"}, {"sa", "-"}}},
    {20, "0431323334 03303034", {{"ISDN-address.Data", "1234"}, {"sa.Data", "004"}}},
    {21, "000a02687800", {{"preference", "10"}, {"intermediate-host", "hx"}}},
    {22, "47000580", {{"nsap-address", "47000580"}}},
    {22, "", {{"nsap-address", ""}}},
    {23, "016f00", {{"owner", "o"}}},
    {24,
     "0001080200000e105f5e10005f000000123403736967"
     "00aabbcc",
     {{"type covered", "1 (A)"},
      {"algorithm", "RSA/SHA-256 (8)"},
      {"label", "2"},
      {"original TTL", "3600"},
      {"Key Tag", "4660"},
      {"signer's Name", "sig"},
      {"signature", "aabbcc"}}},
    {24, "fffe0f0100000000000000000000000000000000", {{"type covered", "65534 -> Private use"}, {"signature", ""}}},
    {25,
     "4100030801 02",
     {{"Flags.AC", "1 (Use of the key is prohibited for confidentiality)"},
      {"Flags.XT", "0"},
      {"Flags.NAMTYP", "1 (indicates that this is a zone key for the zone whose name is the KEY RR owner name)"},
      {"Flags.signatory", "0"},
      {"Protocol", "3"},
      {"Algorithm", "RSA/SHA-256 (8)"},
      {"Public Key", "0102"}}},
    {25, "c00f0305", {{"Flags.AC", "3 (There is no key information)"}, {"Flags.signatory", "15"}, {"Public Key", ""}}},
    {26, "000a016100016200", {{"PREFERENCE", "10"}, {"MAP822", "a"}, {"MAPX400", "b"}}},
    {27, "032d3332023130 00", {{"LONGITUDE.Data", "-32"}, {"LATITUDE.Data", "10"}, {"ALTITUDE.Length", "0"}}},
    {28, "20010db8000000000000000000000001", {{"", "2001:db8::1"}}},
    {29,
     "00121613 8b3cde3c 7f8e1c4a 00989680",
     {{"VERSION", "0"},
      {"SIZE", "18"},
      {"HORIZ PRE", "22"},
      {"VERT PRE", "19"},
      {"LATITUDE", "2336022076"},
      {"LONGITUDE", "2140019786"},
      {"ALTITUDE", "10000000"}}},
    {30, "016e0040010008", {{"next domain name", "n"}, {"type bit map", "40010008"}}},
    {30, "016e00", {{"next domain name", "n"}, {"type bit map", ""}}},
    {31, "0102", {{"EID STR", "0102"}}},
    {32, "0304", {{"Nimrod Locator", "0304"}}},
    {33, "00010002005003777777 00", {{"PRIORITY", "1"}, {"WEIGHT", "2"}, {"PORT", "80"}, {"TARGET", "www"}}},
    {34, "00313233", {{"", "00313233"}}},
    {34, "", {{"", ""}}},
    {35,
     "0064000a 0155 074532552b736970 00 00",
     {{"ORDER", "100"},
      {"PREFERENCE", "10"},
      {"FLAGS.Data", "U"},
      {"SERVICES.Data", "E2U+sip"},
      {"REGEXP.Length", "0"},
      {"REPLACEMENT", ""}}},
    {36, "000a026b7800", {{"PREFERENCE", "10"}, {"EXCHANGER", "kx"}}},
    {37,
     "0001123408616263",
     {{"type", "1 (PKIX)"}, {"key tag", "4660"}, {"algorithm", "RSA/SHA-256 (8)"}, {"certificate or CRL", "abc"}}},
    {37, "03e8000005", {{"type", "1000 -> Available for IANA assignment too"}, {"certificate or CRL", ""}}},
    {38,
     "00 20010db8000000000000000000000001 00",
     {{"Prefix len", "0"}, {"Address suffix", "20010db8000000000000000000000001"}, {"Prefix name", ""}}},
    {38, "40 0000000000000001 03707265 00", {{"Address suffix", "0000000000000001"}, {"Prefix name", "pre"}}},
    {38, "80 03707265 00", {{"Prefix len", "128"}, {"Address suffix", ""}, {"Prefix name", "pre"}}},
    {39, "016400", {{"target", "d"}}},
    {40, "0100abcd", {{"coding", "1 (SNMP)"}, {"subcoding field", "0"}, {"asn subcoding", "-"}, {"data", "abcd"}}},
    {40, "3f02", {{"asn subcoding", "2 (DER)"}, {"subcoding field", "-"}, {"data", ""}}},
    {40, "4000", {{"subcoding", "0"}}},
    {40, "4105", {{"mime subcoding", "5 (base64)"}}},
    {40, "4203", {{"text subcoding", "3 (UTF-8)"}}},
    {40, "c8ff", {{"coding", "200 -> Available for general assignment"}, {"subcoding default", "255"}}},
    {42,
     "0001 18 03 c00002 0002 40 84 20010db8",
     {{"[0].ADDRESSFAMILY", "1 (IPv4)"},
      {"[0].PREFIX", "24"},
      {"[0].N", "0"},
      {"[0].AFDLENGTH1", "3"},
      {"[0].AFDPART_IPv4", "c00002"},
      {"[0].AFDLENGTH2", "-"},
      {"[1].ADDRESSFAMILY", "2 (IPv6)"},
      {"[1].N", "1"},
      {"[1].AFDLENGTH2", "4"},
      {"[1].AFDPART_IPv6", "20010db8"},
      {"[1].AFDPART_IPv4", "-"}}},
    {42, "0003 08 01 aa", {{"[0].AFDLENGTH", "1"}, {"[0].AFDPART", "aa"}, {"[0].AFDLENGTH1", "-"}}},
    {42, "", {}},
    {43,
     "12340802aabb",
     {{"Key Tag", "4660"}, {"Algorithm", "RSA/SHA-256 (8)"}, {"Digest Types", "2 (SHA-256)"}, {"Digest", "aabb"}}},
    {44, "0101aabb", {{"algorithm", "1 (RSA)"}, {"Fingerprint type", "1 (SHA-1)"}, {"fingerprint", "aabb"}}},
    {45,
     "0a0102c00002010102",
     {{"precedence", "10"},
      {"gateway type", "1 (A 4-byte IPv4 address is present)"},
      {"algorithm type", "2 (A RSA key is present)"},
      {"gateway IPv4", "192.0.2.1"},
      {"gateway", "-"},
      {"public key", "0102"}}},
    {45, "0a00020102", {{"gateway IPv4", "-"}, {"gateway IPv6", "-"}, {"gateway", "-"}, {"public key", "0102"}}},
    {45, "0a0402ff", {{"gateway IPv4", "-"}, {"public key", "ff"}}},
    {45, "0a030202677700 0102", {{"gateway", "gw"}, {"public key", "0102"}}},
    {45, "0a020120010db8000000000000000000000002 01", {{"gateway IPv6", "2001:db8::2"}, {"public key", "01"}}},
};

TEST(DNSRecordTypes, RDATAFieldsInBothSetsAndEncodedAgain)
{
    CheckRecordCases(kCases, std::size(kCases));
}

TEST(DNSRecordTypes, TypeNamesOfTheNewTypes)
{
    CDNSSet& s = Set();
    const std::pair<int64_t, const char*> cases[] = {
        {17, "17 (RP)"},       {24, "24 (SIG)"},  {25, "25 (KEY)"},  {28, "28 (AAAA)"},
        {38, "38 (A6)"},       {41, "41 (OPT)"},  {42, "42 (APL)"},  {45, "45 (IPSECKEY)"},
        {23, "23 (NSAP-PTR)"}, {40, "40 (SINK)"}, {34, "34 (ATMA)"}, {30, "30 (NXT)"},
    };
    for (CZuDTDInteger* t : {s.dns.m_pDNSTypeType, s.dns.m_pMDNSTypeType})
        for (const auto& [value, line] : cases) {
            auto v = NewDV(*t);
            ZuAsIntegerDV(v.get())->SetVal(value);
            EXPECT_EQ(Shown(v.get()), line);
        }
}

// The identifications of the types, in the order they join each set.
TEST(DNSRecordTypes, IdentificationsInTypeOrder)
{
    struct CRow
    {
        const char* id;
        const char* description;
        const char* document;
    };
    const CRow rows[] = {
        {"RP", "responsible person", "RFC 1183"},
        {"AFSDB", "AFS Data Base location", "RFC 1183, RFC 5864"},
        {"X25", "X.25 PSDN address", "RFC 1183"},
        {"ISDN", "ISDN address", "RFC 1183"},
        {"RT", "Route Through for NSAP", "RFC 1183"},
        {"NSAP", "NSAP style A record for domain name", "RFC 1706"},
        {"NSAP-PTR", "NSAP style pointer", "RFC 1348, RFC 1637, RFC 1706"},
        {"SIG", "security signature", "RFC 4034, RFC 3755, RFC 2535, RFC 2536, RFC 2537, RFC 2931, RFC 3110, RFC 3008"},
        {"KEY", "security KEY", "RFC 4034, RFC 3755, RFC 2535, RFC 2536, RFC 2537, RFC 2539, RFC 3008, RFC 3110"},
        {"PX", "mapping information", "RFC 2163"},
        {"GPOS", "Geographical Position", "RFC 1712"},
        {"AAAA", "IPv6 address", "RFC 3596"},
        {"LOC", "Location information", "RFC 1876"},
        {"NXT", "Next Domain", "RFC 3755, RFC 2535"},
        {"EID", "Endpoint Identifier", "[Michael_Patton][http://ana-3.lcs.mit.edu/~jnc/nimrod/dns.txt]"},
        {"NIMLOC", "Nimrod Locator", "[Michael_Patton][http://ana-3.lcs.mit.edu/~jnc/nimrod/dns.txt]"},
        {"SRV", "Server selection", "RFC 2782"},
        {"ATMA", "ATM Address", "ATM Name System, V2.0, Doc ID:AF-DANS-0152.000, July 2000"},
        {"NAPTR", "Naming Authority Pointer", "RFC 2915, RFC 2168, RFC 3403"},
        {"KX", "Key Exchanger", "RFC 2230"},
        {"CERT", "", "RFC 4398"},
        {"A6", "A6 (OBSOLETE, use AAAA)", "RFC 3226, RFC 2874, RFC 6563"},
        {"DNAME", "Domain Name", "RFC 6672"},
        {"SINK", "", "[Donald_E_Eastlake][https://tools.ietf.org/html/draft-eastlake-kitchen-sink]"},
        {"OPT", "Additional data section", "RFC 6891, RFC 3225"},
        {"APL", "", "RFC 3123"},
        {"DS", "Delegation Signer", "RFC 4034, RFC 3658"},
        {"SSHFP", "SSH Key Fingerprint", "RFC 4255"},
        {"IPSECKEY", "", "RFC 4025"},
    };
    CDNSSet& s = Set();
    for (CZuIOSet* set : {s.dns.m_pDNSSet, s.dns.m_pMDNSSet}) {
        int32_t last = -1;
        for (const CRow& r : rows) {
            SCOPED_TRACE(r.id);
            int32_t at = -1;
            for (int32_t i = 0; i < set->GetRowCount() && at < 0; ++i)
                if (set->GetRow(i)->GetId() == r.id) at = i;
            ASSERT_GE(at, 0);
            EXPECT_GT(at, last);
            last = at;
            const CZuIO* io = set->GetRow(at);
            EXPECT_EQ(std::string(io->GetDescription()), r.description);
            EXPECT_EQ(std::string(io->GetDocName()), r.document);
            EXPECT_EQ(std::string(io->GetAlias()), "");
            EXPECT_EQ(std::string(io->GetChapter()), "");
        }
    }
}

TEST(DNSRecordTypes, KEYDefaultsAndFlagConstraints)
{
    CDNSSet& s = Set();
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
        CZuDV* key = nullptr;
        auto v = NewRecord(pco, 25, key);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(Num(key, "Flags.AC"), 2);
        for (const char* z : {"Z0", "XT", "Z1", "Z2", "Z3", "Z4", "Z5", "Z6", "NAMTYP"})
            EXPECT_EQ(Num(key, std::string("Flags.") + z), 0) << z;
        EXPECT_EQ(Num(key, "Protocol"), 3);
        for (const char* z : {"Flags.Z0", "Flags.XT", "Flags.Z6", "Protocol"}) {
            ZuAsIntegerDV(At(key, z))->SetVal(z[0] == 'P' ? 4 : 1);
            EXPECT_NE(CheckFailure(At(key, z)), "") << z;
            ZuAsIntegerDV(At(key, z))->SetVal(z[0] == 'P' ? 3 : 0);
            EXPECT_EQ(CheckFailure(At(key, z)), "") << z;
        }
    }
}

TEST(DNSRecordTypes, GoverningMembersBringTheirMembers)
{
    CDNSSet& s = Set();
    CZuDV* ipseckey = nullptr;
    auto v = NewRecord(s.dns.m_pDNS, 45, ipseckey);
    ASSERT_NE(ipseckey, nullptr);
    EXPECT_EQ(Num(ipseckey, "gateway type"), 1);
    EXPECT_NE(At(ipseckey, "gateway IPv4"), nullptr);
    ZuAsIntegerDV(At(ipseckey, "gateway type"))->SetVal(3);
    EXPECT_EQ(At(ipseckey, "gateway IPv4"), nullptr);
    EXPECT_NE(At(ipseckey, "gateway"), nullptr);
    for (int64_t none : {0, 4}) {
        ZuAsIntegerDV(At(ipseckey, "gateway type"))->SetVal(none);
        for (const char* g : {"gateway IPv4", "gateway IPv6", "gateway"})
            EXPECT_EQ(At(ipseckey, g), nullptr) << none << " " << g;
    }

    CZuDV* sink = nullptr;
    auto w = NewRecord(s.dns.m_pDNS, 40, sink);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(Num(sink, "coding"), 1);
    EXPECT_NE(At(sink, "subcoding field"), nullptr);
    ZuAsIntegerDV(At(sink, "subcoding field"))->SetVal(1);
    EXPECT_NE(CheckFailure(At(sink, "subcoding field")), "");
    ZuAsIntegerDV(At(sink, "coding"))->SetVal(200);
    EXPECT_EQ(At(sink, "subcoding field"), nullptr);
    ASSERT_NE(At(sink, "subcoding default"), nullptr);
    ZuAsIntegerDV(At(sink, "subcoding default"))->SetVal(0);
    EXPECT_NE(CheckFailure(At(sink, "subcoding default")), "");

    CZuDV* cert = nullptr;
    auto c = NewRecord(s.dns.m_pDNS, 37, cert);
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(Shown(At(cert, "type")), "0 (reserved)");

    // An A6 prefix length above 128 fails its range; a suffix of the wrong size fails its rule.
    CZuBitString bits = Bits(FromHex(Response(38, "40000000000000000103707265"
                                                  "00")));
    int32_t end = 0;
    auto a6 = s.Decode(s.Type(s.dns.m_pDNS, "Response"), bits, end);
    ZuAsIntegerDV(At(a6.get(), "Answer[0].RDATA.A6.Prefix len"))->SetVal(129);
    EXPECT_NE(CheckFailure(At(a6.get(), "Answer[0].RDATA.A6.Prefix len")), "");
    ZuAsIntegerDV(At(a6.get(), "Answer[0].RDATA.A6.Prefix len"))->SetVal(32);
    EXPECT_NE(CheckFailure(At(a6.get(), "Answer[0].RDATA.A6.Address suffix")), "");
}

// The APL address part follows its length, also when a script changes it.
TEST(DNSRecordTypes, APLAddressPartFollowsItsLength)
{
    CDNSSet& s = Set();
    const CZuBitString bits = Bits(FromHex(Response(42, "000118 03c00002")));
    int32_t end = 0;
    auto v = s.Decode(s.Type(s.dns.m_pDNS, "Response"), bits, end);
    auto* part = ZuAsFieldedDV(At(v.get(), "Answer[0].RDATA.APL[0].AFDPART_IPv4"));
    ASSERT_NE(part, nullptr);
    part->SetSize(4);
    CZuBitString again;
    s.Type(s.dns.m_pDNS, "Response")->EncodeValSpecific(v.get(), again, 0);
    EXPECT_EQ(Num(v.get(), "Answer[0].RDATA.APL[0].AFDLENGTH1"), 4);
    EXPECT_EQ(ToHex(again), Response(42, "000118 04c0000200"));
}

// The label rules of each set reach the names of these types; SIG's "type covered" is the DNS
// set's TYPE type in both sets.
TEST(DNSRecordTypes, LabelRulesPerSet)
{
    CDNSSet& s = Set();
    for (const auto& [type, path] : std::vector<std::pair<int, const char*>>{
             {26, "MAP822"}, {33, "TARGET"}, {17, "mbox"}, {24, "signer's Name"}, {45, "gateway"}}) {
        for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
            SCOPED_TRACE(testing::Message() << pco->GetId() << " " << type);
            CZuDV* rdata = nullptr;
            auto v = NewRecord(pco, type, rdata);
            ASSERT_NE(rdata, nullptr);
            if (type == 45) ZuAsIntegerDV(At(rdata, "gateway type"))->SetVal(3);
            CZuDV* name = At(rdata, path);
            ASSERT_NE(name, nullptr);
            name->FromStr("a b.example", nullptr);
            EXPECT_EQ(CheckFailure(name).empty(), pco == s.dns.m_pMDNS) << CheckFailure(name);
            if (type == 24) {
                EXPECT_EQ(At(rdata, "type covered")->GetDTD(), s.dns.m_pDNSTypeType);
            }
        }
    }
}

} // namespace
