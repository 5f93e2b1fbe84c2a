// The EDNS options container as the RDATA of "OPT" records in both record sets: every named
// option, repeated options, options of other codes as generic options, the client-subnet address
// bits with their padding, and encoding in member order or in received order.
#include "tests/dns/DNSProviderSet.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

using namespace dnstest;

namespace {

std::string Squeezed(const std::string& hex)
{
    std::string out;
    for (char c : hex)
        if (c != ' ') out += c;
    return out;
}

// A response whose additional section holds one OPT record with the options.
std::string WithOptions(const std::string& spaced)
{
    const std::string options = Squeezed(spaced);
    char head[80];
    std::snprintf(head, sizeof head, "000084000000000000000001 00 0029 1000 00000000 %04x",
                  static_cast<unsigned>(options.size() / 2));
    return Squeezed(head) + options;
}

std::string Hex(const CZuDV* v)
{
    auto* f = ZuAsFieldedDV(const_cast<CZuDV*>(v));
    return f ? ToHex(*f->GetBitStorage()) : "<none>";
}

const char* const kOpt = "Additional[0].RDATA.OPT";

struct CDecoded
{
    std::unique_ptr<CZuDV> msg;
    CZuDV* opt = nullptr;
    CZuDVArray* ext = nullptr; // the generic options
};

CDecoded Decode(const CZuPCO* pco, const std::string& hex)
{
    CDNSSet& s = Set();
    CDecoded d;
    const CZuBitString bits = Bits(FromHex(hex));
    int32_t end = 0;
    d.msg = s.Decode(s.Type(pco, "Response"), bits, end, 0x2000);
    EXPECT_EQ(end, static_cast<int32_t>(bits.GetLengthInBits()));
    d.opt = At(d.msg.get(), kOpt);
    if (auto* sv = ZuAsStructDV(d.opt)) d.ext = static_cast<CZuDVArray*>(sv->GetExtVal());
    return d;
}

std::string Encoded(const CZuPCO* pco, const CZuDV* msg, DWORD flags)
{
    CZuBitString out;
    Set().Type(pco, "Response")->EncodeValSpecific(msg, out, flags);
    return ToHex(out);
}

class DNSEDNSOptions : public testing::TestWithParam<int>
{
protected:
    CZuPCO* Pco() const { return GetParam() == 0 ? Set().dns.m_pDNS : Set().dns.m_pMDNS; }
};

TEST_P(DNSEDNSOptions, EmptyOptionList)
{
    CDecoded d = Decode(Pco(), WithOptions(""));
    ASSERT_NE(d.opt, nullptr);
    auto* sv = ZuAsStructDV(d.opt);
    ASSERT_NE(sv, nullptr);
    for (int32_t i = 0; i < sv->GetMemberedDTD()->GetMbrCount(); ++i)
        EXPECT_EQ(sv->GetSubVal(i), nullptr) << i;
    EXPECT_TRUE(!d.ext || d.ext->GetSize() == 0);
    EXPECT_EQ(Encoded(Pco(), d.msg.get(), 0), WithOptions(""));
}

// Every named option with the fields it decodes into; both encodings give the octets again.
TEST_P(DNSEDNSOptions, NamedOptions)
{
    struct CField
    {
        const char* path; // below the OPT RDATA
        const char* text;
    };
    struct CCase
    {
        const char* options;
        std::vector<CField> fields;
    };
    const CCase cases[] = {
        {"0001 0012 0001 0002 0003 0102030405060708 00000e10",
         {{"LLQ[0].OPTION-CODE", "LLQ (1)"},
          {"LLQ[0].OPTION-LENGTH", "18"},
          {"LLQ[0].LLQ-VERSION", "1"},
          {"LLQ[0].LLQ-OPCODE", "2"},
          {"LLQ[0].LLQ-ERROR", "3"},
          {"LLQ[0].LLQ-ID", "72623859790382856"},
          {"LLQ[0].LLQ-LEASE", "3600"}}},
        {"0002 0004 00001c20", {{"UPDATE-LEASE[0].LEASE", "7200"}}},
        {"0003 0004 6e733031", {{"NSID[0].NSID Payload", "6e733031"}}},
        {"0003 0000", {{"NSID[0].NSID Payload", ""}}},
        {"0004 0002 abcd", {{"OWNER[0].Data", "abcd"}}},
        {"0005 0003 080d0f", {{"DAU[0].LIST-LENGTH", "3"}, {"DAU[0].ALG-CODE[0]", "8"}, {"DAU[0].ALG-CODE[2]", "15"}}},
        {"0005 0000", {{"DAU[0].LIST-LENGTH", "0"}}},
        {"0006 0001 02", {{"DHU[0].ALG-CODE[0]", "2"}}},
        {"0007 0001 01", {{"N3U[0].ALG-CODE[0]", "1"}}},
        {"000a 0018 0102030405060708 1112131415161718191a1b1c1d1e1f20",
         {{"COOKIE[0].Client Cookie", "0102030405060708"},
          {"COOKIE[0].Server Cookie", "1112131415161718191a1b1c1d1e1f20"}}},
        {"000a 0008 0102030405060708", {{"COOKIE[0].Server Cookie", ""}}},
        {"000b 0002 012c", {{"edns tcp keepalive[0].TIMEOUT", "300"}}},
        // A client's keepalive option carries no timeout.
        {"000b 0000", {{"edns tcp keepalive[0].OPTION-LENGTH", "0"}, {"edns tcp keepalive[0].TIMEOUT", "-"}}},
        {"000c 0004 00000000", {{"PADDING[0].PADDING", "00000000"}}},
        {"000d 0009 076578616d706c6500", {{"CHAIN[0].Closest Trust Point", "example"}}},
        {"000e 0004 4f665a1b", {{"edns-key-tag[0].KEY-TAG[0]", "20326"}, {"edns-key-tag[0].KEY-TAG[1]", "23067"}}},
        {"000f 0006 0012 626c6f63",
         {{"Extended DNS Error[0].INFO-CODE", "18 (Prohibited)"}, {"Extended DNS Error[0].EXTRA-TEXT", "bloc"}}},
        {"000f 0002 0019", {{"Extended DNS Error[0].INFO-CODE", "25"}}},
        {"0010 0002 0007", {{"EDNS-Client-Tag[0].CLIENT-TAG-DATA", "7"}}},
        {"0011 0002 0009", {{"EDNS-Server-Tag[0].SERVER-TAG-DATA", "9"}}},
        // Client subnet: the address holds exactly the source prefix bits, then padding.
        {"0008 0007 0001 18 00 c00002",
         {{"ECS[0].Data.FAMILY", "1 (IPv4)"},
          {"ECS[0].Data.SOURCE PREFIX-LENGTH", "24"},
          {"ECS[0].Data.SCOPE PREFIX-LENGTH", "0"},
          {"ECS[0].Data.ADDRESSv4", "c00002"},
          {"ECS[0].Data.ADDRESSv4.Details.Address", "-"},
          {"ECS[0].Data.ADDRESSv6", "-"},
          {"ECS[0].Data.Padding", ""}}},
        {"0008 0007 0001 16 00 c00000",
         {{"ECS[0].Data.SOURCE PREFIX-LENGTH", "22"},
          {"ECS[0].Data.ADDRESSv4", "bits 22"},
          {"ECS[0].Data.Padding", "bits 2"}}},
        {"0008 0008 0001 20 10 c0000201",
         {{"ECS[0].Data.SCOPE PREFIX-LENGTH", "16"}, {"ECS[0].Data.ADDRESSv4.Details.Address", "192.0.2.1"}}},
        {"0008 000b 0002 38 00 20010db8000100",
         {{"ECS[0].Data.FAMILY", "2 (IPv6)"},
          {"ECS[0].Data.ADDRESSv6", "20010db8000100"},
          {"ECS[0].Data.ADDRESSv4", "-"},
          {"ECS[0].Data.ADDRESSv6.Details.Address", "-"}}},
        {"0008 0004 0001 0000", {{"ECS[0].Data.SOURCE PREFIX-LENGTH", "0"}, {"ECS[0].Data.ADDRESSv4", ""}}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.options);
        CDecoded d = Decode(Pco(), WithOptions(c.options));
        ASSERT_NE(d.opt, nullptr);
        for (const CField& f : c.fields) {
            CZuDV* at = At(d.opt, f.path);
            if (std::string(f.text) == "-") {
                EXPECT_EQ(at, nullptr) << f.path;
                continue;
            }
            ASSERT_NE(at, nullptr) << f.path << " in " << Shown(d.opt);
            std::string text;
            if (auto* arr = ZuAsArrayDV(at); arr && dynamic_cast<CDNSDomainName*>(at->GetDTD()))
                text = CDNSDomainNameValBase::GetNameText(arr).GetString();
            else if (auto* chars = ZuAsCharStrDV(at))
                text = chars->GetChars().GetStr().GetString();
            else if (dynamic_cast<const CIPAddress*>(at->GetDTD()))
                text = Shown(at);
            else if (std::string(f.text).rfind("bits ", 0) == 0)
                text = "bits " + std::to_string(ZuAsFieldedDV(at)->GetBitStorage()->GetLengthInBits());
            else if (ZuAsFieldedDV(at))
                text = Hex(at);
            else
                text = Shown(at);
            EXPECT_EQ(text.substr(0, std::strlen(f.text)), f.text) << f.path;
        }
        EXPECT_TRUE(!d.ext || d.ext->GetSize() == 0);
        EXPECT_EQ(CheckFailure(d.opt), "");
        for (DWORD flags : {0x2000u, 0u})
            EXPECT_EQ(Encoded(Pco(), d.msg.get(), flags), WithOptions(c.options)) << flags;
    }
}

// Options come in any order; each code collects its occurrences in order; other codes become
// generic options. A plain encoding writes the members in order and the generic options last;
// "Preserve" writes the received order.
TEST_P(DNSEDNSOptions, OrderRepeatsAndGenericOptions)
{
    const std::string received = "0001 0012 0001 0002 0003 0102030405060708 00000e10"
                                 "0003 0002 6e73"
                                 "0009 0001 ff"
                                 "0001 0012 0009 0000 0000 0000000000000001 00000000"
                                 "fde9 0002 abcd"
                                 "0008 0007 0001 18 00 c00002";
    CDecoded d = Decode(Pco(), WithOptions(received));
    ASSERT_NE(d.opt, nullptr);
    EXPECT_EQ(Size(d.opt, "LLQ"), 2);
    EXPECT_EQ(Num(d.opt, "LLQ[0].LLQ-VERSION"), 1);
    EXPECT_EQ(Num(d.opt, "LLQ[1].LLQ-VERSION"), 9);
    EXPECT_EQ(Size(d.opt, "NSID"), 1);
    EXPECT_EQ(Size(d.opt, "ECS"), 1);
    ASSERT_NE(d.ext, nullptr);
    ASSERT_EQ(d.ext->GetSize(), 2);
    EXPECT_EQ(Num(d.ext->GetSubValAt(0), "IEI"), 9);
    EXPECT_EQ(Num(d.ext->GetSubValAt(0), "Length"), 1);
    EXPECT_EQ(Hex(At(d.ext->GetSubValAt(0), "Data")), "ff");
    EXPECT_EQ(Num(d.ext->GetSubValAt(1), "IEI"), 65001);
    EXPECT_EQ(Hex(At(d.ext->GetSubValAt(1), "Data")), "abcd");
    EXPECT_EQ(CheckFailure(d.opt), "");
    EXPECT_EQ(Encoded(Pco(), d.msg.get(), 0x2000), WithOptions(received));
    EXPECT_EQ(Encoded(Pco(), d.msg.get(), 0), WithOptions("0001 0012 0001 0002 0003 0102030405060708 00000e10"
                                                          "0001 0012 0009 0000 0000 0000000000000001 00000000"
                                                          "0003 0002 6e73"
                                                          "0008 0007 0001 18 00 c00002"
                                                          "0009 0001 ff"
                                                          "fde9 0002 abcd"));
}

// Lengths are written from what follows them, whatever the value holds; the code of an option
// is its own.
TEST_P(DNSEDNSOptions, LengthsFollowTheDataAndCodesAreFixed)
{
    CDecoded d = Decode(Pco(), WithOptions("0003 0002 6e73 0008 0007 0001 18 00 c00002"));
    ASSERT_NE(d.opt, nullptr);
    ZuAsIntegerDV(At(d.opt, "NSID[0].OPTION-LENGTH"))->SetVal(40);
    auto* payload = ZuAsFieldedDV(At(d.opt, "NSID[0].NSID Payload"));
    ASSERT_NE(payload, nullptr);
    payload->SetSize(3);
    // A 20-bit prefix: the source prefix length follows the address bits, padding fills the octet.
    auto* address = ZuAsFieldedDV(At(d.opt, "ECS[0].Data.ADDRESSv4"));
    ASSERT_NE(address, nullptr);
    address->GetBitStorage()->SetBitLength(20, -1);
    EXPECT_EQ(Encoded(Pco(), d.msg.get(), 0), WithOptions("0003 0003 6e7300 0008 0007 0001 14 00 c00000"));
    ZuAsIntegerDV(At(d.opt, "NSID[0].OPTION-CODE"))->SetVal(4);
    EXPECT_NE(CheckFailure(At(d.opt, "NSID[0].OPTION-CODE")), "");
}

INSTANTIATE_TEST_SUITE_P(BothSets, DNSEDNSOptions, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& i) { return i.param == 0 ? "DNS" : "mDNS"; });

// The closest trust point follows the label rules of its set.
TEST(DNSEDNSOptionsSets, ChainNameLabelRules)
{
    CDNSSet& s = Set();
    const std::string name = std::string(64, 'a') + ".example";
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
        CDecoded d = Decode(pco, WithOptions("000d 0009 076578616d706c6500"));
        CZuDV* point = At(d.opt, "CHAIN[0].Closest Trust Point");
        ASSERT_NE(point, nullptr);
        point->FromStr("a b.example", nullptr);
        EXPECT_EQ(CheckFailure(point).empty(), pco == s.dns.m_pMDNS);
        point->FromStr(name.c_str(), nullptr);
        if (pco == s.dns.m_pDNS) {
            EXPECT_NE(CheckFailure(point), "");
        }
    }
    // Each set has a container of its own.
    EXPECT_NE(s.dns.m_pDNSEDNSOptions, nullptr);
    EXPECT_NE(s.dns.m_pDNSEDNSOptions, s.dns.m_pMDNSEDNSOptions);
}

} // namespace
