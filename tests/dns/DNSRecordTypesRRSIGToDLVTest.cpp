// The record types RRSIG to HTTPS (TYPE 46 to 65) and SPF to DLV (TYPE 99 to 32769) in both record
// sets: RDATA decoded field by field and encoded again, type bit maps shown as type names, the
// DNSKEY, NSEC3, ZONEMD and CAA constraints, the SVCB parameters (alpn lists, repeated keys,
// unknown keys), SPF strings, the TSIG algorithm names in any case, new values' defaults, the label
// rules of each set and the DSO messages of "StatefulDNS".
#include "tests/dns/DNSRecordCases.h"

#include "datatypes/records/IORecords.h"
#include "protocols/dns/TSIGAlgorithmName.h"

using namespace dnstest;

namespace {

const char* const kHash20 = "0102030405060708090a0b0c0d0e0f1011121314";

const CCase kCases[] = {
    {46,
     "0030 0d 02 00000e10 5f5e1000 5f000000 1234 03736967 00 aabbcc",
     {{"Type Covered", "48 (DNSKEY)"},
      {"Algorithm", "ECDSA Curve P-256 with SHA-256 (13)"},
      {"Label", "2"},
      {"Original TTL", "3600"},
      {"Signature Expiration", "1600000000"},
      {"Key Tag", "4660"},
      {"Signer's Name", "sig"},
      {"Signature", "aabbcc"}}},
    // Algorithm 14 reads P-384; an empty signature.
    {46,
     "0001 0e 01 00000000 00000000 00000000 0000 00",
     {{"Algorithm", "ECDSA Curve P-384 with SHA-384 (14)"}, {"Signature", ""}}},
    {47,
     "016e00 0006 620000000003 0101 c0",
     {{"Next Domain Name", "n"},
      {"Type Bit Maps[0].Window Block", "0"},
      {"Type Bit Maps[0].Bitmap Length", "6"},
      {"~Type Bit Maps[0].Bit Maps", "(A, NS, SOA, RRSIG, NSEC)"},
      {"Type Bit Maps[0].Padding", ""},
      {"~Type Bit Maps[1].Bit Maps", "(URI, CAA)"}}},
    {47, "016e00", {{"Next Domain Name", "n"}, {"Type Bit Maps[0]", "-"}}},
    // An empty block, then the next one right after it.
    {47,
     "00 0000 0101 40",
     {{"Type Bit Maps[0].Bitmap Length", "0"},
      {"Type Bit Maps[0].Bit Maps", ""},
      {"Type Bit Maps[1].Window Block", "1"},
      {"~Type Bit Maps[1].Bit Maps", "(CAA)"}}},
    {48,
     "0101 03 0d aabb",
     {{"Flags.reserved", "0"},
      {"Flags.Zone Key", "1"},
      {"Flags.reserved2", "0"},
      {"Flags.Secure Entry Point", "1"},
      {"Protocol", "3"},
      {"Algorithm", "ECDSA Curve P-256 with SHA-256 (13)"},
      {"Public Key", "aabb"}}},
    {48, "0180 03 08 aa", {{"Flags.Zone Key", "1"}, {"Flags.reserved2", "64"}}, true},
    {48, "0101 04 08", {{"Protocol", "4"}, {"Public Key", ""}}, true},
    {49,
     "0002 01 aabb",
     {{"Identifier type", "2 (The client's DUID)"}, {"Digest type", "1 (SHA-256)"}, {"Digest", "aabb"}}},
    {49, "0005 00", {{"Identifier type", "5 -> Undefined"}, {"Digest type", "0 (reserved)"}}},
    {49, "ffff 01", {{"Identifier type", "65535 (RESERVED)"}}},
    {50,
     "01 01 000a 04 aabbccdd 14 0102030405060708090a0b0c0d0e0f1011121314 0006 400000000002",
     {{"Hash Algorithm", "1 (SHA-1)"},
      {"Flags.reserved", "0"},
      {"Flags.NSEC3 Opt-out flag", "1"},
      {"Iterations", "10"},
      {"Salt Length", "4"},
      {"Salt", "aabbccdd"},
      {"Hash Length", "20"},
      {"Next Hashed Owner Name", kHash20},
      {"~Type Bit Maps[0].Bit Maps", "(A, RRSIG)"}}},
    {50, "07 00 0000 00 02 abcd", {{"Hash Algorithm", "7 -> Unassigned"}, {"Salt", ""}, {"Type Bit Maps[0]", "-"}}},
    {50, "01 02 0000 00 00", {{"Flags.reserved", "1"}}, true},
    {51,
     "01 00 000a 02 abcd",
     {{"Hash Algorithm", "1 (SHA-1)"}, {"Flags", "0"}, {"Iterations", "10"}, {"Salt", "abcd"}}},
    {51, "01 01 0000 00", {{"Flags", "1"}}, true},
    {52,
     "03 01 01 aabb",
     {{"CERT USAGE", "3"}, {"SELECTOR", "1"}, {"MATHING TYPE", "1"}, {"Certificate Association Data", "aabb"}}},
    {53, "000000", {{"CERT USAGE", "0"}, {"Certificate Association Data", ""}}},
    {55,
     "02 02 0003 abcd 010203 02727600",
     {{"HIT length", "2"},
      {"PK algorithm", "2 (RSA key is present)"},
      {"PK length", "3"},
      {"HIT", "abcd"},
      {"Public Key", "010203"},
      {"Rendezvous Servers", "rv"}}},
    {55, "00 00 0000 00", {{"HIT", ""}, {"PK algorithm", "0 (no key is present)"}, {"Rendezvous Servers", ""}}},
    {56, "", {{"", ""}}},
    {57, "0102", {{"", "0102"}}},
    {58, "016100 016200", {{"dname1", "a"}, {"dname2", "b"}}},
    {59, "1234 08 02 aabb", {{"Key Tag", "4660"}, {"Digest Types", "2 (SHA-256)"}, {"Digest", "aabb"}}},
    {59, "0000 08 09", {{"Digest Types", "9 -> Unassigned"}, {"Digest", ""}}},
    {60,
     "0100 03 0f aa",
     {{"Flags.Zone Key", "1"}, {"Flags.Secure Entry Point", "0"}, {"Algorithm", "Ed25519 (15)"}, {"Public Key", "aa"}}},
    {61,
     "41ff42",
     {{"OpenPGP Key", "A\xff"
                      "B"}}},
    {62,
     "00000042 0003 0004 60000008",
     {{"SOA Serial", "66"}, {"Flags", "3"}, {"~Type Bit Maps[0].Bit Maps", "(A, NS, AAAA)"}}},
    {62, "00000001 0001", {{"Flags", "1 (immediate)"}, {"Type Bit Maps[0]", "-"}}},
    // A zone digest as RFC 8976 lays it out: scheme 1 (SIMPLE), hash algorithm 1 (SHA384).
    {63,
     "00000001 01 01 aabb",
     {{"Serial", "1"}, {"Scheme", "1 (SIMPLE)"}, {"Hash Algorithm", "1 (SHA384)"}, {"Digest", "aabb"}}},
    {63, "00000001 02 02", {{"Scheme", "2"}, {"Hash Algorithm", "2 (SHA512)"}, {"Digest", ""}}},
    // alpn="h3,h2" is one parameter of two identifiers; port, two IPv4 hints, then key 7 as a
    // generic parameter.
    {64,
     "0001 03737663 00 0001 0006 026833 026832 0003 0002 01bb 0004 0008 c0000201 c0000202 0007 0001 ff",
     {{"SvcFieldPriority", "1"},
      {"SvcDomainName", "svc"},
      {"SvcParams.alpn[0].SvcParamKey", "alpn (1)"},
      {"SvcParams.alpn[0].SvcParamValue length", "6"},
      {"SvcParams.alpn[0].ALPN[0].ALPN length", "2"},
      {"SvcParams.alpn[0].ALPN[0].Value", "6833"},
      {"SvcParams.alpn[0].ALPN[1].Value", "6832"},
      {"SvcParams.alpn[0].ALPN[2]", "-"},
      {"SvcParams.port[0].port", "443"},
      {"SvcParams.ipv4hint[0].ipv4hint[1]", "192.0.2.2"},
      {"SvcParams.ipv6hint", "-"}}},
    {64, "0000 00", {{"SvcFieldPriority", "0"}, {"SvcParams.port", "-"}, {"SvcParams.alpn", "-"}}},
    {64,
     "0001 00 0000 0002 0001 0002 0000 0005 0002 abcd 0006 0010 20010db8000000000000000000000001",
     {{"SvcParams.noname[0].SvcParamValue", "0001"},
      {"SvcParams.no-default-alpn[0].SvcParamKey", "2"},
      {"SvcParams.no-default-alpn[0].SvcParamValue length", "0"},
      {"SvcParams.echconfig[0].SvcParamValue", "abcd"},
      {"SvcParams.ipv6hint[0].ipv6hint[0]", "2001:db8::1"}}},
    {65,
     "0001 00 0003 0002 01bb 0003 0002 0050",
     {{"SvcParams.port[0].port", "443"}, {"SvcParams.port[1].port", "80"}}},
    // SPF holds every string of its RDATA.
    {99,
     "06763d73706631 05202d616c6c",
     {{"[0].TXT Length", "6"}, {"[0].TXT-DATA", "v=spf1"}, {"[1].TXT-DATA", " -all"}}},
    {99, "00", {{"[0].TXT Length", "0"}, {"[0].TXT-DATA", ""}, {"[1]", "-"}}},
    {100, "", {{"", ""}}},
    {101, "01", {{"", "01"}}},
    {102, "0102", {{"", "0102"}}},
    {103, "010203", {{"", "010203"}}},
    {104, "000a 00144fffff208ee0", {{"Preference", "10"}, {"NodeID", "00144fffff208ee0"}}},
    {105, "000a 0a010200", {{"Preference", "10"}, {"Locator32 MSBs", "2561"}, {"Locator32 LSBs", "512"}}},
    {106, "000a 20010db811401000", {{"Locator64", "20010db811401000"}}},
    {107, "000a 016c00", {{"Preference", "10"}, {"FQDN", "l"}}},
    {108, "00005e0053ff", {{"EUI-48 Address", "00005e0053ff"}}},
    {109, "00005e0000005301", {{"EUI-64 Address", "00005e0000005301"}}},
    {249,
     "03616c6700 5f5e1000 5f5e2000 0003 0000 0002 abcd 0000",
     {{"Algorithm", "alg"},
      {"Inception", "1600000000"},
      {"Mode", "3"},
      {"Key Size", "2"},
      {"Key Data", "abcd"},
      {"Other Size", "0"},
      {"Other Data", ""}}},
    {249, "00 00000000 00000000 0000 0000 0000 0000", {{"Key Data", ""}, {"Other Data", ""}}},
    {250,
     "0b686d61632d73686132353600 00005f5e1000 012c 0004 aabbccdd 1234 0000 0000",
     {{"Algorithm Name", "hmac-sha256"},
      {"Time Signed", "1600000000"},
      {"Fudge", "300"},
      {"MAC Size", "4"},
      {"MAC", "aabbccdd"},
      {"Original ID", "4660"},
      {"Error", "0 (No error)"},
      {"Other Len", "0"},
      {"Other Data", ""}}},
    // Names compare without regard to case, with or without the root's dot in the text.
    {250, "0b484d41432d53484132353600 000000000000 0000 0000 0000 000a 0000", {{"Error", "10 (NotZone)"}}},
    {250,
     "08484d41432d4d4435077369672d616c670372656703696e7400 ffffffffffff 0000 0000 0000 000d 0006 000000000001",
     {{"Algorithm Name", "HMAC-MD5.sig-alg.reg.int"}, {"Error", "13 -> Reserved"}, {"Other Data", "000000000001"}}},
    {250, "086773732d7473696700 000000000000 0000 0000 0000 0010 0000", {{"Error", "16"}}},
    {250, "08686d61632d666f6f00 000000000000 0000 0000 0000 0000 0000", {{"Algorithm Name", "hmac-foo"}}, true},
    {251, "", {{"", ""}}},
    {252, "0102", {{"", "0102"}}},
    {253, "", {{"", ""}}},
    {254, "ff", {{"", "ff"}}},
    {255, "", {{"", ""}}},
    {256, "000a 0001 68747470733a2f2f61", {{"Priority", "10"}, {"Weight", "1"}, {"Target", "68747470733a2f2f61"}}},
    {257,
     "80 05 6973737565 6361",
     {{"Flags.Issuer Critical Flag", "1"},
      {"Flags.reserved", "0"},
      {"Flags.flag bit", "0"},
      {"Tag.Data", "issue"},
      {"Value", "6361"}}},
    {257, "01 00", {{"Flags.flag bit", "1"}, {"Tag.Length", "0"}, {"Value", ""}}},
    {257, "40 00", {{"Flags.reserved", "32"}}, true},
    {258, "", {{"", ""}}},
    {259,
     "00000000 00000001 01 0a746578742f706c61696e 6162",
     {{"DOA-ENTERPRISE", "0"},
      {"DOA-TYPE", "1 (contact email)"},
      {"DOA-LOCATION", "1 (Local)"},
      {"DOA-MEDIA-TYPE.Data", "text/plain"},
      {"DOA-DATA", "6162"}}},
    {259, "00000000 000186a1 ff 00", {{"DOA-TYPE", "100001"}, {"DOA-LOCATION", "255 (Reserved - cannot be assigned)"}}},
    {260,
     "0a 00",
     {{"precedence", "10"}, {"D-flag", "0"}, {"DOA-type", "0 (The relay field is empty)"}, {"relay IPv4", "-"}}},
    {260, "0a 81 c0000201", {{"D-flag", "1"}, {"DOA-type", "1 ("}, {"relay IPv4", "192.0.2.1"}, {"relay IPv6", "-"}}},
    {260, "0a 02 20010db8000000000000000000000001", {{"relay IPv6", "2001:db8::1"}, {"relay Domain", "-"}}},
    {260, "0a 03 017200", {{"relay Domain", "r"}, {"relay IPv4", "-"}}},
    {260, "0a 05", {{"relay IPv4", "-"}, {"relay IPv6", "-"}, {"relay Domain", "-"}}},
    {32768, "0102", {{"", "0102"}}},
    {32769, "1234 08 01 aabb", {{"Key Tag", "4660"}, {"Digest Types", "1 (SHA-1)"}, {"Digest", "aabb"}}},
};

TEST(DNSRecordTypesRRSIGToDLV, RDATAFieldsInBothSetsAndEncodedAgain)
{
    CheckRecordCases(kCases, std::size(kCases));
}

TEST(DNSRecordTypesRRSIGToDLV, TypeNamesAndIdentificationsInTypeOrder)
{
    struct CRow
    {
        int64_t code;
        const char* id;
        const char* description;
    };
    const CRow rows[] = {
        {46, "RRSIG", ""},
        {47, "NSEC", "Authenticated denial of existence"},
        {48, "DNSKEY", ""},
        {49, "DHCID", ""},
        {50, "NSEC3", ""},
        {51, "NSEC3PARAM", ""},
        {52, "TLSA", "Certificate association"},
        {53, "SMIMEA", "S/MIME cert association"},
        {55, "HIP", "Host Identity Protocol"},
        {56, "NINFO", ""},
        {57, "RKEY", ""},
        {58, "TALINK", "Trust Anchor LINK"},
        {59, "CDS", "Child DS"},
        {60, "CDNSKEY", "Child wants reflected in DS"},
        {61, "OPENPGPKEY", "OpenPGP Key"},
        {62, "CSYNC", "Child-To-Parent Synchronization"},
        {63, "ZONEMD", "message digest for DNS zone"},
        {64, "SVCB", "Service Binding"},
        {65, "HTTPS", "HTTPS Binding"},
        {99, "SPF", "Sender Policy Framework"},
        {100, "UINFO", ""},
        {101, "UID", ""},
        {102, "GID", ""},
        {103, "UNSPEC", ""},
        {104, "NID", ""},
        {105, "L32", ""},
        {106, "L64", ""},
        {107, "LP", ""},
        {108, "EUI48", "EUI-48 address"},
        {109, "EUI64", "EUI-64 address"},
        {249, "TKEY", "Transaction Key"},
        {250, "TSIG", "Transaction Signature"},
        {251, "IXFR", "incremental transfer"},
        {252, "AXFR", "A request for a transfer of an entire zone"},
        {253, "MAILB", "A request for mailbox-related records"},
        {254, "MAILA", "A request for mail agent RRs"},
        {255, "ASTERISK", "A request for all records"},
        {256, "URI", "URI Certification"},
        {257, "CAA", "Authority Restriction Application"},
        {258, "AVC", "Visibility and Control"},
        {259, "DOA", "Digital Object Architecture Automatic"},
        {260, "AMTRELAY", "Multicast Tunneling Relay"},
        {32768, "TA", "DNSSEC Trust Authorities"},
        {32769, "DLV", "DNSSEC Lookaside Validation (OBSOLETE)"},
    };
    CDNSSet& s = Set();
    const std::pair<CZuIOSet*, CZuDTDInteger*> sets[] = {{s.dns.m_pDNSSet, s.dns.m_pDNSTypeType},
                                                         {s.dns.m_pMDNSSet, s.dns.m_pMDNSTypeType}};
    for (const auto& [set, typeType] : sets) {
        int32_t last = -1;
        for (const CRow& r : rows) {
            SCOPED_TRACE(r.id);
            int32_t at = -1;
            for (int32_t i = 0; i < set->GetRowCount() && at < 0; ++i)
                if (set->GetRow(i)->GetId() == r.id) at = i;
            ASSERT_GE(at, 0);
            EXPECT_GT(at, last);
            last = at;
            EXPECT_EQ(std::string(set->GetRow(at)->GetDescription()), r.description);
            auto v = NewDV(*typeType);
            ZuAsIntegerDV(v.get())->SetVal(r.code);
            EXPECT_EQ(Shown(v.get()), std::to_string(r.code) + " (" + r.id + ")");
        }
        for (int32_t i = 0; i < set->GetRowCount(); ++i)
            EXPECT_NE(set->GetRow(i)->GetId(), "54");
    }
}

TEST(DNSRecordTypesRRSIGToDLV, NewValuesCarryTheirDefaults)
{
    struct CDefault
    {
        int type;
        const char* path;
        const char* text; // "-": absent
    };
    const CDefault defaults[] = {
        {48, "Flags.reserved", "0"},
        {48, "Flags.reserved2", "0"},
        {48, "Protocol", "3"},
        {60, "Protocol", "3"},
        {49, "Identifier type", "0 (DHCPREQUEST)"},
        {49, "Digest type", "1 (SHA-256)"},
        {50, "Hash Algorithm", "1 (SHA-1)"},
        {51, "Hash Algorithm", "1 (SHA-1)"},
        {51, "Flags", "0"},
        {59, "Digest Types", "1 (SHA-1)"},
        {62, "Flags", "1 (immediate)"},
        {63, "Scheme", "1 (SIMPLE)"},
        {63, "Hash Algorithm", "1 (SHA384)"},
        {55, "PK algorithm", "1 (DSA key is present)"},
        {257, "Flags.reserved", "0"},
        {259, "DOA-TYPE", "1 (contact email)"},
        {259, "DOA-LOCATION", "1 (Local)"},
        {260, "DOA-type", "1 (The relay field contains a 4-octet IPv4 address)"},
        {260, "relay IPv4", ""},
        {260, "relay Domain", "-"},
        {250, "Algorithm Name", "HMAC-MD5.SIG-ALG.REG.INT"},
        {32769, "Digest Types", "1 (SHA-1)"},
    };
    CDNSSet& s = Set();
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS})
        for (const CDefault& d : defaults) {
            SCOPED_TRACE(testing::Message() << pco->GetId() << " " << d.type << " " << d.path);
            CZuDV* rdata = nullptr;
            auto v = NewRecord(pco, d.type, rdata);
            ASSERT_NE(rdata, nullptr);
            CZuDV* at = At(rdata, d.path);
            if (std::string(d.text) == "-") {
                EXPECT_EQ(at, nullptr);
                continue;
            }
            ASSERT_NE(at, nullptr);
            if (d.text[0]) {
                EXPECT_EQ(Text(at), d.text);
            }
        }
}

TEST(DNSRecordTypesRRSIGToDLV, TSIGErrorCarriesItsAlias)
{
    CDNSSet& s = Set();
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
        CZuDV* rdata = nullptr;
        auto v = NewRecord(pco, 250, rdata);
        ASSERT_NE(rdata, nullptr);
        const auto* tsig = rdata->GetDTD()->AsMembered();
        ASSERT_NE(tsig, nullptr);
        const int32_t at = tsig->GetMbrIdxByName("Error");
        ASSERT_GE(at, 0);
        EXPECT_EQ(std::string(tsig->GetMbr(at).ident.GetAlias()), "the extended RCODE covering TSIG processing");
        EXPECT_NE(dynamic_cast<CDNSExtendedRCODE*>(tsig->GetMbr(at).pDTD), nullptr);
    }
}

// Labels of 64 octets or with a blank break the label rules of the DNS set and meet those of the
// mDNS set; the ten TSIG names meet both.
TEST(DNSRecordTypesRRSIGToDLV, LabelRulesOfEachSet)
{
    CDNSSet& s = Set();
    const std::string longLabel(64, 'x');
    const std::pair<int, const char*> members[] = {{107, "FQDN"},      {260, "relay Domain"},
                                                   {249, "Algorithm"}, {250, "Algorithm Name"},
                                                   {58, "dname2"},     {64, "SvcDomainName"}};
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS})
        for (const auto& [type, member] : members)
            for (const std::string& name : {longLabel, std::string("a b.example")}) {
                SCOPED_TRACE(testing::Message() << pco->GetId() << " " << member << " " << name);
                CZuDV* rdata = nullptr;
                auto v = NewRecord(pco, type, rdata);
                ASSERT_NE(rdata, nullptr);
                if (type == 260) ZuAsIntegerDV(At(rdata, "DOA-type"))->SetVal(3);
                CZuDV* at = At(rdata, member);
                ASSERT_NE(at, nullptr);
                ASSERT_TRUE(at->FromStr(name.c_str(), nullptr));
                const bool fails = !CheckFailure(at).empty();
                // The mDNS set takes both names; the TSIG name is among the known names in neither.
                EXPECT_EQ(fails, pco == s.dns.m_pDNS || type == 250);
            }
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
        CZuDV* rdata = nullptr;
        auto v = NewRecord(pco, 250, rdata);
        ASSERT_NE(rdata, nullptr);
        CZuDV* at = At(rdata, "Algorithm Name");
        auto* type = dynamic_cast<CTSIGAlgorithmName*>(at->GetDTD());
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->GetNames().size(), 10u);
        for (const std::string& name : type->GetNames()) {
            for (const std::string& text : {name, name + ".", std::string("hmac-SHA1.")}) {
                ASSERT_TRUE(at->FromStr(text.c_str(), nullptr));
                EXPECT_EQ(CheckFailure(at), "") << pco->GetId() << " " << text;
            }
        }
    }
}

} // namespace
