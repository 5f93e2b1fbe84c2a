#include "FieldTestTypes.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

// NAME, TYPE, CLASS, TTL, RDLENGTH covering RDATA (an IPv4 address of 4 octets).
struct CRecordTypes
{
    CDNSDomainName name{1, 1, 63, 0, 1};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CFixedSizeOctetStr addr{4};
    CDNSRecord rr;
    CRecordTypes()
    {
        rr.AddMbr(CZuIdentified("NAME"), &name, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TYPE"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("CLASS"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TTL"), &u32, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("RDLENGTH"), &u16, FALSE, nullptr);
        rr.SetLastMemberAsLen(nullptr);
        rr.AddMbr(CZuIdentified("RDATA"), &addr, FALSE, nullptr);
        rr.m_nRDataIdx = 5;
        rr.SetLenRange(5, 5);
    }
};

TEST(DNSRecord, EmptyRDataIsToleratedOnlyWithLengthZero)
{
    CRecordTypes t;
    const std::vector<int> head = {1, 'a', 0, 0, 1, 0, 1, 0, 0, 0, 60};
    // RDLENGTH 0: no RDATA, no error, the record ends after RDLENGTH.
    {
        auto v = NewDV(t.rr);
        auto in = head;
        in.insert(in.end(), {0, 0, 0xAA});
        int32_t pos = 0;
        t.rr.DecodeValSpecific(v.get(), FromOctets(in), pos, 0);
        EXPECT_EQ(pos, 13 * 8);
        EXPECT_EQ(St(v.get())->GetSubValByName("RDATA"), nullptr);
        EXPECT_EQ(GetInt(v.get(), "RDLENGTH"), 0);
    }
    // RDLENGTH 4 with 2 octets left: the shortage passes on.
    {
        auto v = NewDV(t.rr);
        auto in = head;
        in.insert(in.end(), {0, 4, 10, 0});
        int32_t pos = 0;
        try {
            t.rr.DecodeValSpecific(v.get(), FromOctets(in), pos, 0);
            ADD_FAILURE() << "no error";
        } catch (const CExceptionEx& e) {
            EXPECT_EQ(e.GetCode(), 61265);
        }
    }
    // A full record decodes as usual.
    {
        auto v = NewDV(t.rr);
        auto in = head;
        in.insert(in.end(), {0, 4, 10, 0, 0, 1});
        int32_t pos = 0;
        t.rr.DecodeValSpecific(v.get(), FromOctets(in), pos, 0);
        EXPECT_EQ(GetOctets(v.get(), "RDATA"), (std::vector<int>{10, 0, 0, 1}));
        EXPECT_EQ(pos, 17 * 8);
    }
}

TEST(DNSTypeNames, Table)
{
    const std::pair<uint32_t, const char*> known[] = {
        {0, ""},       {1, "A"},    {6, "SOA"},     {23, "NSAP-PTR"}, {48, "DNSKEY"},    {54, "Unassigned"},
        {65, "HTTPS"}, {99, "SPF"}, {109, "EUI64"}, {249, "TKEY"},    {255, "ASTERISK"}, {260, "AMTRELAY"},
    };
    for (const auto& [type, name] : known) {
        ASSERT_NE(ZuDNSTypeName(type), nullptr) << type;
        EXPECT_STREQ(ZuDNSTypeName(type), name);
    }
    for (uint32_t none : {66u, 70u, 98u, 110u, 248u, 261u, 65535u})
        EXPECT_EQ(ZuDNSTypeName(none), nullptr) << none;
}

TEST(DNSFlagBits, TypeNamesOfTheSetBits)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CDNSFlagBits bitsType;
    CZuDTDStruct block;
    block.AddMbr(CZuIdentified("Window Block"), &u8, FALSE, nullptr);
    block.AddMbr(CZuIdentified("Bit Maps"), &bitsType, FALSE, nullptr);
    struct Case
    {
        int window;
        std::vector<int> octets;
        const char* line;
    };
    const Case cases[] = {
        {0, {0x62}, " (A, NS, SOA)"},
        {1, {0x40}, " (CAA)"},
        {0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}, "old"}, // type 70 has no name
        {0, {0x80}, "old"},                                                 // type 0: the empty name
        {0, {0xC0}, " (A)"},
        {0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x80}, " (NSEC, DNSKEY)"},
    };
    for (const Case& c : cases) {
        auto v = NewDV(block);
        SetInt(v.get(), "Window Block", c.window);
        auto* map = ZuAsBitStrDV(Sub(v.get(), "Bit Maps"));
        ASSERT_NE(map, nullptr);
        map->SetBitLength(0);
        for (int o : c.octets)
            map->AppendBits(static_cast<uint64_t>(o), 8, 0);
        CString line = "old";
        bitsType.FormatValDecorations(map, line, 0);
        EXPECT_EQ(std::string(line), c.line) << c.window;
    }
    // An undefined window leaves the line.
    auto v = NewDV(block);
    auto* map = ZuAsBitStrDV(Sub(v.get(), "Bit Maps"));
    map->AppendBits(0x62, 8, 0);
    CString line = "old";
    bitsType.FormatValDecorations(map, line, 0);
    EXPECT_EQ(std::string(line), "old");
}

TEST(DNSExtendedRCODE, NoNamedValueDecoration)
{
    CDNSExtendedRCODE rcode;
    rcode.AddNamedVal(16, CZuIdentified("BADSIG"));
    auto v = NewDV(rcode);
    ZuAsIntegerDV(v.get())->SetVal(16);
    CString line = "16";
    rcode.FormatValDecorations(v.get(), line, 0);
    EXPECT_EQ(std::string(line), "16");
}

TEST(DNSIPv6Suffix, SizeFollowsThePrefixLength)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CDNSIPv6Suffix suffix;
    CZuDTDStruct a6;
    a6.AddMbr(CZuIdentified("Prefix len"), &u8, FALSE, nullptr);
    a6.AddMbr(CZuIdentified("Address suffix"), &suffix, FALSE, nullptr);
    const std::pair<int, int> cases[] = {{0, 16}, {64, 8}, {120, 1}, {127, 1}, {128, 0}, {200, 0}, {1, 16}, {8, 15}};
    for (const auto& [prefix, size] : cases) {
        auto v = NewDV(a6);
        SetInt(v.get(), "Prefix len", prefix);
        CZuDV* s = Sub(v.get(), "Address suffix");
        EXPECT_EQ(CDNSIPv6Suffix::CSizePrefixLenDC::CalcSize(s), size) << prefix;
    }
    // Undefined prefix length: 0; no parent counts as prefix length 0: 16.
    auto v = NewDV(a6);
    EXPECT_EQ(CDNSIPv6Suffix::CSizePrefixLenDC::CalcSize(Sub(v.get(), "Address suffix")), 0);
    auto lone = NewDV(suffix);
    EXPECT_EQ(CDNSIPv6Suffix::CSizePrefixLenDC::CalcSize(lone.get()), 16);
    // Decoding takes the size from the prefix length.
    auto d = NewDV(a6);
    int32_t pos = 0;
    a6.DecodeValSpecific(d.get(), FromOctets({120, 0xAB, 0xCD}), pos, 0);
    EXPECT_EQ(GetOctets(d.get(), "Address suffix"), (std::vector<int>{0xAB}));
    EXPECT_EQ(pos, 16);
}

} // namespace
