// The DNS field types: the size constraints of the type bit maps and of the A6 suffix, the record
// with its required RDATA and its tolerance of an empty one, the extended RCODE line, the shared
// defaults.
#include "fieldtypes/dns/DNSRecordFields.h"
#include "fieldtypes/fieldtypes.h"
#include "tests/dns/DNSTestSupport.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

using namespace dnstest;

namespace {

// A "Type Bit Maps" block as the NSEC-style records lay it out.
struct CBitMapBlock
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CDNSFlagBits bits;
    CZuDTDStruct block;
    CBitMapBlock()
    {
        block.AddMbr(CZuIdentified("Window Block"), &u8, FALSE, nullptr);
        block.AddMbr(CZuIdentified("Bitmap Length"), &u8, FALSE, nullptr);
        block.AddSizedMbr(CZuIdentified("Bit Maps"), &bits, "Bitmap Length", &octets);
    }
    CZuDTDMembered::CSizeDepLinear octets{8, 1, 0};
};

TEST(DNSSizeDivisibleBy, CheckEnforceAndDescription)
{
    CSizeDivisibleBy eight(8);
    CZuDTDBitStr plain;
    const std::pair<int, int> cases[] = {{0, 0}, {8, 8}, {12, 8}, {7, 0}, {17, 16}, {64, 64}};
    for (const auto& [size, enforced] : cases) {
        auto v = NewDV(plain);
        ZuAsBitStrDV(v.get())->SetSize(size);
        EXPECT_EQ(eight.Check(v.get(), 0) != 0, size % 8 == 0) << size;
        EXPECT_EQ(eight.Enforce(v.get()), 1);
        EXPECT_EQ(ZuAsBitStrDV(v.get())->GetSize(), enforced) << size;
    }
    CZuFormattedList text;
    eight.Describe(text);
    ASSERT_EQ(text.GetSize(), 1);
    EXPECT_EQ(std::string(text[0].GetText()), "size must be divisible by 8");
}

TEST(DNSFlagBits, NewValuesAndChecksAreWholeOctets)
{
    CBitMapBlock t;
    // A new value passes through the constraint; 12 bits fail the check and enforce to 8.
    auto v = NewDV(t.bits);
    EXPECT_EQ(ZuAsBitStrDV(v.get())->GetSize() % 8, 0);
    EXPECT_EQ(CheckFailure(v.get()), "");
    ZuAsBitStrDV(v.get())->SetSize(12);
    EXPECT_NE(CheckFailure(v.get()).find("size must be divisible by 8"), std::string::npos) << CheckFailure(v.get());
    ASSERT_EQ(t.bits.GetCount(), t.bits.CZuDTDBitStr::GetCount() + 1);
    EXPECT_NE(dynamic_cast<CSizeDivisibleBy*>(t.bits.GetAt(t.bits.GetCount() - 1)), nullptr);
    ZuConformDC(t.bits.GetAt(t.bits.GetCount() - 1), v.get());
    EXPECT_EQ(ZuAsBitStrDV(v.get())->GetSize(), 8);
    ZuAsBitStrDV(v.get())->SetSize(0);
    EXPECT_EQ(CheckFailure(v.get()), "");
    // Copies and clones share the one constraint object.
    CDNSFlagBits copy(t.bits);
    EXPECT_EQ(copy.GetAt(copy.GetCount() - 1), t.bits.GetAt(t.bits.GetCount() - 1));
    std::unique_ptr<CZuDTD> clone = t.bits.Clone(TRUE);
    EXPECT_EQ(clone->GetAt(clone->GetCount() - 1), t.bits.GetAt(t.bits.GetCount() - 1));
    EXPECT_NE(dynamic_cast<CDNSFlagBits*>(clone.get()), nullptr);
}

TEST(DNSFlagBits, DecorationNamesTheTypesOfTheWindow)
{
    CBitMapBlock t;
    struct Case
    {
        int window;
        std::vector<int> octets;
        const char* line;
    };
    const Case cases[] = {
        {0, {0x40, 0x00, 0x00, 0x08}, " (A, AAAA)"},
        {1, {0x80}, " (URI)"},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0x20}, "line"}, // type 70 has no name
        {0, {0x40, 0, 0, 0, 0, 0, 0, 0, 0x20}, " (A)"},
    };
    for (const Case& c : cases) {
        auto v = NewDV(t.block);
        int32_t pos = 0;
        std::vector<int> wire = {c.window, static_cast<int>(c.octets.size())};
        wire.insert(wire.end(), c.octets.begin(), c.octets.end());
        t.block.DecodeValSpecific(v.get(), FromOctets(wire), pos, 0);
        CString line = "line";
        t.bits.FormatValDecorations(At(v.get(), "Bit Maps"), line, 0);
        EXPECT_EQ(std::string(line), c.line) << c.window;
    }
}

TEST(DNSSpreadBitStrWholeOcts, TakesTheRestInWholeOctets)
{
    CSpreadBitStrWholeOcts map;
    auto v = NewDV(map);
    int32_t pos = 8;
    map.DecodeValSpecific(v.get(), FromOctets({0xFF, 0x40, 0x01}), pos, 0);
    EXPECT_EQ(pos, 24);
    EXPECT_EQ(ZuAsBitStrDV(v.get())->GetSize(), 16);
    EXPECT_EQ(CheckFailure(v.get()), "");
    ZuAsBitStrDV(v.get())->SetSize(12);
    EXPECT_NE(CheckFailure(v.get()).find("size must be divisible by 8"), std::string::npos);
    auto fresh = NewDV(map);
    EXPECT_EQ(ZuAsBitStrDV(fresh.get())->GetSize() % 8, 0);
}

TEST(DNSSharedDefaults, OneObjectEachForTheProcess)
{
    EXPECT_EQ(CDNSFlagBits::Default(), CDNSFlagBits::Default());
    EXPECT_EQ(CDNSIPv6Suffix::Default(), CDNSIPv6Suffix::Default());
    EXPECT_EQ(CSpreadBitStrWholeOcts::Default(), CSpreadBitStrWholeOcts::Default());
    EXPECT_NE(static_cast<void*>(CDNSFlagBits::Default()), static_cast<void*>(CSpreadBitStrWholeOcts::Default()));
    EXPECT_EQ(ZuAsSized(nullptr), nullptr);
    EXPECT_NE(ZuAsSized(CDNSIPv6Suffix::Default()), nullptr);
}

struct CA6
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct rdata;
    CA6()
    {
        rdata.AddMbr(CZuIdentified("Prefix len"), &u8, FALSE, nullptr);
        rdata.AddMbr(CZuIdentified("Address suffix"), CDNSIPv6Suffix::Default(), FALSE, nullptr);
    }
};

TEST(DNSIPv6Suffix, SizeFromThePrefixLength)
{
    CA6 t;
    const std::pair<int, int> cases[] = {{0, 16}, {1, 16}, {64, 8}, {120, 1}, {121, 1}, {127, 1}, {128, 0}};
    for (const auto& [prefix, octets] : cases) {
        std::vector<int> wire = {prefix};
        for (int i = 0; i < octets + 2; ++i)
            wire.push_back(0xA0 + i);
        auto v = NewDV(t.rdata);
        int32_t pos = 0;
        t.rdata.DecodeValSpecific(v.get(), FromOctets(wire), pos, 0);
        EXPECT_EQ(pos, 8 + 8 * octets) << prefix;
        EXPECT_EQ(Size(v.get(), "Address suffix"), octets) << prefix;
        EXPECT_EQ(CheckFailure(v.get()), "") << prefix;
    }
}

TEST(DNSIPv6Suffix, WrongSizeFailsAndEnforceMends)
{
    CA6 t;
    auto v = NewDV(t.rdata);
    ZuAsIntegerDV(ZuAsStructuredDV(v.get())->CreateSubValByName("Prefix len", 0))->SetVal(64);
    auto* suffix = ZuAsOctetStrDV(ZuAsStructuredDV(v.get())->CreateSubValByName("Address suffix", 0));
    ASSERT_NE(suffix, nullptr);
    suffix->SetSize(3);
    EXPECT_NE(CheckFailure(v.get()).find("size must be calculated from prefix"), std::string::npos)
        << CheckFailure(v.get());
    CDNSIPv6Suffix::CSizePrefixLenDC dc;
    EXPECT_EQ(dc.Enforce(suffix), 1);
    EXPECT_EQ(suffix->GetSize(), 8);
    EXPECT_EQ(CheckFailure(v.get()), "");
    // Without a parent the prefix length counts as 0; a new suffix starts at that size.
    auto lone = NewDV(*CDNSIPv6Suffix::Default());
    EXPECT_EQ(ZuAsOctetStrDV(lone.get())->GetSize(), 16);
}

TEST(DNSExtendedRCODE, NamedValuesAsTheIntegerShowsThemAndNoPositions)
{
    CDNSExtendedRCODE error(FALSE, 16, TRUE, 0);
    CZuDTDInteger plain(FALSE, 16, TRUE, 0);
    for (CZuDTDInteger* t : {static_cast<CZuDTDInteger*>(&error), &plain}) {
        t->AddNamedVal(0, CZuIdentified("No error"));
        t->AddNamedVal(9, CZuIdentified("Not authorized"));
    }
    const std::pair<int, const char*> cases[] = {{9, "9 (Not authorized)"}, {16, "16"}, {17, "17"}, {18, "18"}};
    for (const auto& [code, line] : cases) {
        auto v = NewDV(error);
        int32_t pos = 0;
        error.DecodeValSpecific(v.get(), FromOctets({code >> 8, code & 0xFF}), pos, 0);
        EXPECT_EQ(Shown(v.get()), line);
        // The line with encoding positions: the plain integer adds them, the extended RCODE not.
        EXPECT_EQ(std::string(ZuValToStr(v.get(), ZU_DISP_ENCPOS)), line);
        auto p = NewDV(plain);
        pos = 0;
        plain.DecodeValSpecific(p.get(), FromOctets({code >> 8, code & 0xFF}), pos, 0);
        if (p->HasEncPos()) {
            EXPECT_NE(std::string(ZuValToStr(p.get(), ZU_DISP_ENCPOS)), line);
        }
    }
}

// NAME, TYPE, CLASS, TTL, RDLENGTH covering RDATA, RDATA an IPv4 address.
struct CRecord
{
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CDNSDomainName name{1, 1, 63, 1, 1};
    CDNSRecord rr;
    CRecord()
    {
        rr.AddMbr(CZuIdentified("NAME"), &name, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TYPE"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("CLASS"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TTL"), &u32, FALSE, nullptr);
        rr.AddLenMember(CZuIdentified("RDLENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        rr.AddRDATAMbr(CZuIdentified("RDATA"), CIPv4Address::GetShared());
    }
};

TEST(DNSRecord, RDATAIsCreatedWithTheRecordAndRequired)
{
    CRecord t;
    EXPECT_EQ(t.rr.m_nRDataIdx, 5);
    auto v = NewDV(t.rr, ZU_DV_SAMPLE);
    EXPECT_NE(ZuAsStructuredDV(v.get())->GetSubValAt(5), nullptr);
    ZuAsStructuredDV(v.get())->DeleteSubVal(5);
    EXPECT_NE(CheckFailure(v.get()), "");
}

TEST(DNSRecord, EmptyRDATAOnlyWithRDLENGTHZero)
{
    CRecord t;
    const std::vector<int> head = {1, 'a', 0, 0, 1, 0, 1, 0, 0, 0, 60};
    struct Case
    {
        std::vector<int> tail;
        int32_t end; // octets; -1: error 61265
        bool rdata;
    };
    const Case cases[] = {
        {{0, 0}, 13, false},             // RDLENGTH 0 at the end of the data
        {{0, 0, 0xAA, 0xBB}, 13, false}, // RDLENGTH 0 and a next record behind it
        {{0, 2, 10, 0}, -1, false},      // RDLENGTH 2 with two octets: too short for an address
        {{0, 4, 10, 0, 0, 1}, 17, true},
    };
    for (const Case& c : cases) {
        std::vector<int> wire = head;
        wire.insert(wire.end(), c.tail.begin(), c.tail.end());
        auto v = NewDV(t.rr);
        int32_t pos = 0;
        try {
            t.rr.DecodeValSpecific(v.get(), FromOctets(wire), pos, 0);
            EXPECT_EQ(pos, c.end * 8);
            EXPECT_EQ(ZuAsStructuredDV(v.get())->GetSubValAt(5) != nullptr, c.rdata);
        } catch (const CExceptionEx& e) {
            EXPECT_EQ(c.end, -1);
            EXPECT_EQ(e.GetCode(), 61265);
        }
    }
}

TEST(DNSPaddedStruct, SenderOptionsAndPlainCoding)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CPad<CZuDTDStruct> padded(0, 0, 0, 0, 0);
    CZuDTDStruct plain;
    for (CZuDTDStruct* s : {static_cast<CZuDTDStruct*>(&padded), &plain}) {
        s->AddMbr(CZuIdentified("Window Block"), &u8, FALSE, nullptr);
        s->AddMbr(CZuIdentified("Rest"), &u16, FALSE, nullptr);
    }
    // New options: requested length -1, fill 0; generic form FFFF, 64 one-bits, 16 zero-bits.
    std::unique_ptr<CZuDTD::CXSenderOpts> xso = padded.NewXSenderOpts();
    auto* opts = dynamic_cast<CPadded::CXSenderOptsPadded*>(xso.get());
    ASSERT_NE(opts, nullptr);
    EXPECT_EQ(opts->m_nRecordedSize, -1);
    EXPECT_EQ(opts->m_nRecordedContent, 0u);
    CZuBitString generic;
    xso->EncodeGeneric(generic);
    EXPECT_EQ(ToHex(generic), "ffffffffffffffffffff0000");
    std::unique_ptr<CZuDTD::CXSenderOpts> copy = xso->Clone();
    CZuBitString again;
    copy->EncodeGeneric(again);
    EXPECT_EQ(ToHex(again), ToHex(generic));
    int32_t at = 0;
    copy->DecodeGeneric(generic, at, 2);
    EXPECT_EQ(at, 96);
    // Coding as the plain structure.
    const CZuBitString wire = FromOctets({3, 0x12, 0x34, 0x99});
    auto a = NewDV(padded);
    auto b = NewDV(plain);
    int32_t pa = 0, pb = 0;
    padded.DecodeValSpecific(a.get(), wire, pa, 0);
    plain.DecodeValSpecific(b.get(), wire, pb, 0);
    EXPECT_EQ(pa, 24);
    EXPECT_EQ(pa, pb);
    CZuBitString ea, eb, unpadded;
    padded.EncodeValSpecific(a.get(), ea, 0);
    plain.EncodeValSpecific(b.get(), eb, 0);
    padded.EncodeUnpadded(a.get(), unpadded, 0);
    EXPECT_EQ(ToHex(ea), "031234");
    EXPECT_EQ(ToHex(ea), ToHex(eb));
    EXPECT_EQ(ToHex(unpadded), ToHex(ea));
    std::unique_ptr<CZuDTD> clone = padded.Clone(TRUE);
    EXPECT_NE(dynamic_cast<CPad<CZuDTDStruct>*>(clone.get()), nullptr);
}

} // namespace
