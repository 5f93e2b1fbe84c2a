// The discrimination of one SDU: patterns, SDU data checks, the discriminators and their error
// texts, several PDUs per SDU with trailing stray data, direction maps with the restored prefix,
// the alternative representation in detailed texts, and the structural choice of candidates.
#include "stack/provider/ValueCopies.h"
#include "stack/stack.h"
#include "tests/stack/support/DecodeSupport.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <gtest/gtest.h>

#include <span>

using namespace stacktest;

namespace {

class Discriminate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lowT.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
        lowT.AddMbr(CZuIdentified("data"), &octets, FALSE, nullptr);
        upT.AddMbr(CZuIdentified("tag"), &u8, FALSE, nullptr);
        upT.AddMbr(CZuIdentified("len"), &u8, FALSE, nullptr);
        upT.AddSizedMbr(CZuIdentified("body"), &octets, "len", upT.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
        mapped.AddMbr(CZuIdentified("tag"), &u8, FALSE, nullptr);
        mapped.AddMbr(CZuIdentified("val"), &u8, FALSE, nullptr);
        mapped.AddMbr(CZuIdentified("rest"), &octets, FALSE, nullptr);
        lo = AddTestPCO(reg, "Lo");
        reg.RegisterType(CZuIdentified("Frame"), &lowT, 0x30, lo);
    }

    // A transformer from Lo to a new PCO with the PDU type (and discriminators).
    CZuPCO::CTransformer* Link(const char* upper, CZuDTD* type, DWORD flags, const CZuBitString& pattern = {},
                               CZuDC* dataCheck = nullptr, const CArrayEx<CZuDC*>& constraints = {},
                               const CArrayEx<CZuPCO::CTransformer::CDirMap>& dirMaps = {},
                               const CArrayEx<CZuTypeDiscr*>& discrs = {}, CZuDTD* second = nullptr)
    {
        owned.push_back(std::make_unique<CZuPCO::CTransformer>(lo, CZuValPath("data"), nullptr, flags,
                                                               CArrayEx<CZuValPath>(), constraints, dirMaps, nullptr,
                                                               nullptr, nullptr, nullptr, nullptr, pattern, dataCheck));
        CPcoArgs a;
        a.down.Add(owned.back().get());
        a.discrs = discrs;
        CZuPCO* p = AddTestPCO(reg, upper, a);
        reg.RegisterType(CZuIdentified("PDU"), type, 0x30, p);
        if (second) reg.RegisterType(CZuIdentified("Other"), second, 0x30, p, 1);
        return owned.back().get();
    }

    std::unique_ptr<CZuDV> LowerPDU(int kind, const std::string& data)
    {
        std::unique_ptr<CZuDV> v = ZuNewDV(&lowT, 0);
        CZuDVRef r(v.get(), 0);
        r.GetSubValByName("kind").SetVal(kind);
        r.GetSubValByName("data").SetBits(CZuBitString(data.data(), static_cast<int>(data.size())));
        return v;
    }

    // Discriminates the SDU bytes (one part at bit 112 of the message).
    CZuDiscrOut Run(const CZuPCO::CTransformer* t, const std::string& sdu, CZuFormatted* text, DWORD flags = 0,
                    const CZuDV* lower = nullptr)
    {
        parts = {CZuBitString(sdu.data(), static_cast<int>(sdu.size()))};
        positions = {CZuEncPosRec{3, 112, 112 + static_cast<int32_t>(sdu.size()) * 8 - 1}};
        CZuDiscrIn in;
        in.parts = parts;
        in.positions = positions;
        in.pLower = lower;
        in.dwFlags = flags;
        CZuDiscrOut out;
        out.pText = text;
        out.pPositions = &pduPositions;
        out.pKeptBits = &kept;
        t->DiscriminateAndDecode(in, out, nullptr);
        return out;
    }

    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDOctetStr octets;
    CRestStruct lowT;
    CRestStruct upT;
    CRestStruct mapped;
    CZuPCO* lo = nullptr;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> owned;
    std::vector<CZuBitString> parts;
    std::vector<CZuEncPosRec> positions;
    std::vector<CZuEncPosRec> pduPositions;
    std::vector<CZuBitString> kept;
};

TEST_F(Discriminate, EmptySDUWithAPatternAndAFailedDataCheckGiveNothing)
{
    const uint8_t p = 0xAB;
    auto* withPattern = Link("P", &upT, CZuPCO::CTransformer::flagSharedHost, CZuBitString(&p, 1));
    CZuFormatted text;
    CZuDiscrOut out = Run(withPattern, "", &text);
    EXPECT_TRUE(out.values.empty());
    EXPECT_EQ(out.nError, 0);
    EXPECT_TRUE(text.IsEmpty());
    CFnDC startsWith9([](const CZuDV* v) {
        const CZuBitString* b = CZuDVRef(v, 1).AsBitString();
        return b && b->GetLengthInBits() >= 8 && b->GetOctetAt(0) == 9;
    });
    auto* checked = Link("C", &upT, 0, {}, &startsWith9);
    EXPECT_TRUE(Run(checked, std::string("\x08\x00", 2), &text).values.empty());
    EXPECT_EQ(Run(checked, std::string("\x09\x00", 2), &text).values.size(), 1u);
}

TEST_F(Discriminate, DiscriminatorTexts)
{
    CByteDiscr none, nine, thrower;
    nine.map = {{9, 0}};
    auto* t = Link("W", &upT, 0, {}, nullptr, ListOf<CZuDC*>({nullptr, nullptr}), {},
                   ListOf<CZuTypeDiscr*>({&none, &nine}), &upT);
    std::unique_ptr<CZuDV> lower = LowerPDU(1, "");
    {
        // The first answers -1, the second finds the type: no "message type" piece stays.
        CZuFormatted text;
        CZuDiscrOut out = Run(t, std::string("\x09\x00", 2), &text, 0, lower.get());
        ASSERT_EQ(out.values.size(), 1u);
        EXPECT_EQ(out.nError, 0);
        EXPECT_EQ(Str(text.ToText()), "\r\n\t");
    }
    {
        CZuFormatted text;
        CZuDiscrOut out = Run(t, std::string("\x07\x00", 2), &text, 0, lower.get());
        EXPECT_TRUE(out.values.empty());
        EXPECT_EQ(out.nError, 1);
        EXPECT_EQ(Str(text.ToText()), "\r\n\tunrecognized W message type");
    }
    for (const auto& [code, expected] :
         {std::pair<int32_t, const char*>{61265, "not enough data to decode V message type"},
          std::pair<int32_t, const char*>{61000, "failed to decode V message type"}}) {
        thrower.throwCode = code;
        CByteDiscr* only = &thrower;
        auto* tv = Link(code == 61265 ? "V" : "V", &upT, 0, {}, nullptr, {}, {}, ListOf<CZuTypeDiscr*>({only}));
        CZuFormatted text;
        CZuDiscrOut out = Run(tv, std::string("\x09\x00", 2), &text);
        EXPECT_TRUE(out.values.empty());
        EXPECT_EQ(Str(text.ToText()), std::string("\r\n\t") + expected);
    }
    // Constraints that rule every discriminator out.
    CZuDCFalse never;
    auto* tn = Link("N", &upT, 0, {}, nullptr, ListOf<CZuDC*>({&never}), {}, ListOf<CZuTypeDiscr*>({&nine}));
    CZuFormatted text;
    CZuDiscrOut out = Run(tn, std::string("\x09\x00", 2), &text, 0, lower.get());
    EXPECT_EQ(out.nError, 1);
    EXPECT_EQ(Str(text.ToText()),
              "\r\n\tunrecognized N message type, no message type discrimination algorithm applicable");
}

// A discriminator that, when asked, tells what it found instead of a known type.
class CTellingDiscr : public CByteDiscr
{
public:
    int32_t told = 0;
    int32_t Get(const CZuBitString& bits, CString* error) override
    {
        const int32_t w = CByteDiscr::Get(bits, error);
        if (w < 0 && error) {
            ++told;
            *error = "tag = 7";
        }
        return w;
    }
};

TEST_F(Discriminate, WhatADiscriminatorFoundIsNotAskedForWhileDecodingErrorsKeepTheirFullText)
{
    CFaultyStruct faulty;
    faulty.AddMbr(CZuIdentified("tag"), &u8, FALSE, nullptr);
    faulty.AddMbr(CZuIdentified("rest"), &octets, FALSE, nullptr);
    CTellingDiscr telling;
    telling.map = {{9, 0}};
    auto* t = Link("W", &faulty, 0, {}, nullptr, {}, {}, ListOf<CZuTypeDiscr*>({&telling}));
    {
        // No type: the text names the PCO, never what the discriminator found.
        CZuFormatted text;
        CZuDiscrOut out = Run(t, std::string("\x07\x00", 2), &text);
        EXPECT_TRUE(out.values.empty());
        EXPECT_EQ(out.nError, 1);
        EXPECT_EQ(Str(text.ToText()), "\r\n\tunrecognized W message type");
    }
    // The PDU found decodes with a kept error at its octet 1 or 0: the error keeps its whole text, the
    // octet counted from the message start (the SDU starts at octet 14).
    for (const int32_t fault : {1, 0}) {
        faulty.nFaultOctet = fault;
        CZuFormatted text;
        CZuDiscrOut out = Run(t, std::string("\x09\x00", 2), &text);
        ASSERT_EQ(out.values.size(), 1u);
        EXPECT_EQ(out.nError, 1);
        EXPECT_EQ(Str(text.ToText()), "\r\n\t\r\n\t\toctet " + std::to_string(14 + fault) + ": bad field");
    }
    EXPECT_EQ(telling.calls, 3);
    EXPECT_EQ(telling.told, 0);
}

TEST_F(Discriminate, PatternSeparatesPDUsAndGarbageBecomesStrayData)
{
    const uint8_t p = 9;
    auto* t = Link("P", &upT, CZuPCO::CTransformer::flagSharedHost, CZuBitString(&p, 1));
    const std::string two = std::string("\x09\x01\xAA\x09\x00", 5);
    CZuFormatted text;
    CZuDiscrOut out = Run(t, two, &text);
    ASSERT_EQ(out.values.size(), 2u);
    EXPECT_EQ(Field(out.values[1].get(), "tag"), 9);
    ASSERT_EQ(pduPositions.size(), 2u);
    EXPECT_EQ(pduPositions[0].nStart, 112);
    EXPECT_EQ(pduPositions[0].nEnd, 112 + 23);
    EXPECT_EQ(pduPositions[1].nStart, 112 + 24);
    const std::string garbage = std::string("\x09\x01\xAA\x33\x00", 5);
    for (BOOL lower : {TRUE, FALSE}) {
        const BOOL style = ZuIsLowercaseTextStyle();
        ZuSetTextStyle(lower);
        CZuFormatted t2;
        pduPositions.clear();
        CZuDiscrOut one = Run(t, garbage, &t2);
        ZuSetTextStyle(style);
        ASSERT_EQ(one.values.size(), 1u);
        EXPECT_EQ(Str(t2.ToText()), "\r\n\t\r\n\t\ttrailing stray data past PDU end: 16 bits");
    }
    // Flag 0x200 keeps the text out under the capitalised style.
    auto* hinted = Link("H", &upT, CZuPCO::CTransformer::flagSharedHost | CZuPCO::CTransformer::flagDiscrHint,
                        CZuBitString(&p, 1));
    const BOOL style = ZuIsLowercaseTextStyle();
    ZuSetTextStyle(FALSE);
    CZuFormatted t3;
    Run(hinted, garbage, &t3);
    ZuSetTextStyle(style);
    EXPECT_EQ(Str(t3.ToText()), "\r\n\t");
}

// What the PDUs of an SDU decode to: each value's text, encoding and position, the error and the
// discrimination text.
std::string DecodedText(const CZuDiscrOut& out, const CZuFormatted& text, const std::vector<CZuEncPosRec>& positions)
{
    std::string s = Str(text.ToText()) + "|error " + std::to_string(out.nError);
    for (size_t i = 0; i < out.values.size(); ++i) {
        CString v;
        out.values[i]->ToStr(v, 0x8540);
        CZuBitString enc;
        out.values[i]->Encode(enc, 0);
        const CZuDV::EncPos ep = out.values[i]->GetEncPos();
        s += "|" + Str(v) + " = " + Str(enc.FormatOctets(false)) + " at " + std::to_string(ep.valuePos.first) + "-" +
             std::to_string(ep.valuePos.last);
        if (i < positions.size())
            s += " in " + std::to_string(positions[i].nStart) + "-" + std::to_string(positions[i].nEnd);
    }
    return s;
}

TEST_F(Discriminate, SDUsThatLookIntoOtherBitsDecodeAsTheirCopies)
{
    const uint8_t p = 9;
    auto* t = Link("P", &upT, CZuPCO::CTransformer::flagSharedHost, CZuBitString(&p, 1));
    // Two PDUs, a PDU and stray data, a PDU cut short, and nothing.
    for (const std::string& sdu : {std::string("\x09\x01\xAA\x09\x00", 5), std::string("\x09\x01\xAA\x33\x00", 5),
                                   std::string("\x09\x05\xAA", 3), std::string()}) {
        // The SDU as a string of its own.
        CZuFormatted copyText;
        pduPositions.clear();
        const CZuDiscrOut copied = Run(t, sdu, &copyText);
        const std::string expected = DecodedText(copied, copyText, pduPositions);
        // The SDU inside a longer string, one or three octets in: looked into from the string, or
        // through a view of it (only the innermost view of a chain may start inside an octet).
        for (const int32_t at : {0, 16}) {
            SCOPED_TRACE("SDU of " + std::to_string(sdu.size()) + " octets at bit " + std::to_string(at));
            CZuBitString outer;
            outer.SetBits(0, 0x5A, static_cast<UINT>(at + 8), 0);
            for (char c : sdu)
                outer.AppendBits(static_cast<uint8_t>(c), 8, 0);
            outer.AppendBits(0xDD, 8, 0);
            const CZuBitString before = outer;
            CZuBitString inner(&outer, 0);
            inner.SetBitLength(outer.GetLengthInBits());
            for (const bool nested : {false, true}) {
                // Made in place: a copy of a view holds bits of its own.
                std::vector<CZuBitString> views(1);
                views[0].SetView(nested ? &inner : &outer, at + 8);
                views[0].SetBitLength(static_cast<UINT>(sdu.size() * 8));
                ASSERT_NE(views[0].GetParent(), nullptr);
                CZuDiscrIn in;
                in.parts = std::span<const CZuBitString>(views);
                positions = {CZuEncPosRec{3, 112, 112 + static_cast<int32_t>(sdu.size()) * 8 - 1}};
                in.positions = positions;
                CZuFormatted text;
                CZuDiscrOut out;
                out.pText = &text;
                pduPositions.clear();
                out.pPositions = &pduPositions;
                t->DiscriminateAndDecode(in, out, nullptr);
                EXPECT_EQ(DecodedText(out, text, pduPositions), expected);
                EXPECT_TRUE(outer.IsEqual(before));
            }
        }
    }
}

// With a detailed decode every PDU of an SDU keeps its bits: from its start up to the next PDU, the
// last one up to the end of the SDU (stray data and odd trailing bits included). On many garbled
// SDUs, whole octets or not, given as strings of their own or as views into a longer string, the
// kept bits are the runs that ExtractBits makes of the SDU at the PDUs' positions.
TEST_F(Discriminate, KeptBitsAreTheRunsOfTheSDUAtEachPDU)
{
    const uint8_t nine = 9;
    auto* t = Link("K", &upT, CZuPCO::CTransformer::flagSharedHost, CZuBitString(&nine, 1));
    uint32_t seed = 777;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int32_t several = 0;
    int32_t oddTails = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CZuBitString sdu;
        const uint32_t octets = next(12);
        for (uint32_t i = 0; i < octets; ++i)
            sdu.AppendBits(next(3) == 0 ? 9 : next(4), 8, 0);
        if (octets > 0 && next(3) > 0) sdu.SetBits(0, 9, 8, 0);
        const UINT tail = next(3) == 0 ? next(8) : 0;
        if (tail > 0) sdu.AppendBits(next(1u << tail), tail, 0);
        const UINT len = sdu.GetLengthInBits();
        // As a string of its own, and as a view one octet into a longer string.
        CZuBitString outer;
        outer.AppendBits(0x5A, 8, 0);
        outer.Append(sdu, 0);
        outer.AppendBits(0xDD, 8, 0);
        for (const bool view : {false, true}) {
            std::vector<CZuBitString> given(1);
            if (view) {
                given[0].SetView(&outer, 8);
                given[0].SetBitLength(len);
            } else {
                given[0] = sdu;
            }
            positions = {CZuEncPosRec{3, 112, 112 + static_cast<int32_t>(len) - 1}};
            CZuDiscrIn in;
            in.parts = std::span<const CZuBitString>(given);
            in.positions = positions;
            in.dwFlags = ZU_DECODE_DETAILED;
            CZuFormatted text;
            CZuDiscrOut out;
            out.pText = &text;
            pduPositions.clear();
            kept.clear();
            out.pPositions = &pduPositions;
            out.pKeptBits = &kept;
            t->DiscriminateAndDecode(in, out, nullptr);
            if (out.values.empty()) continue;
            ASSERT_EQ(pduPositions.size(), out.values.size());
            ASSERT_EQ(kept.size(), out.values.size());
            for (size_t k = 0; k < kept.size(); ++k) {
                const UINT from = static_cast<UINT>(pduPositions[k].nStart - 112);
                const UINT to = k + 1 < kept.size() ? static_cast<UINT>(pduPositions[k + 1].nStart - 112) : len;
                ASSERT_LE(from, to);
                CZuBitString expected;
                sdu.ExtractBits(from, expected, to - from);
                EXPECT_EQ(kept[k].GetLengthInBits(), to - from) << "PDU " << k;
                EXPECT_TRUE(kept[k].IsEqual(expected)) << "PDU " << k;
                EXPECT_EQ(kept[k].GetParent(), nullptr);
            }
            several += kept.size() > 1 ? 1 : 0;
            oddTails += tail > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(several, 20);
    EXPECT_GT(oddTails, 20);
}

TEST_F(Discriminate, DirectionMapsRestoreThePrefix)
{
    CArrayEx<CZuPCO::CTransformer::CDirMap> maps;
    maps.Add({CZuValPath("tag"), CZuValPath()});
    maps.Add({CZuValPath("val"), CZuValPath("kind")});
    auto* t = Link("M", &mapped, 0, {}, nullptr, {}, maps);
    EXPECT_EQ(t->GetDirMappedPrefixBits(), 16);
    std::unique_ptr<CZuDV> lower = LowerPDU(42, "xyz");
    CZuFormatted text;
    CZuDiscrOut out = Run(t, "xyz", &text, 0, lower.get());
    ASSERT_EQ(out.values.size(), 1u);
    EXPECT_EQ(out.nError, 0);
    EXPECT_EQ(Field(out.values[0].get(), "tag"), 0);
    EXPECT_EQ(Field(out.values[0].get(), "val"), 42);
    const CZuBitString* rest = CZuDVRef(out.values[0].get(), 1).GetSubValByName("rest").AsBitString();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetLengthInBits(), 24u);
    EXPECT_EQ(rest->GetOctetAt(0), 'x');
    // The PDU's position is the SDU's, the prefix taken off.
    ASSERT_EQ(pduPositions.size(), 1u);
    EXPECT_EQ(pduPositions[0].nStart, 112 - 16);
    // A detailed decode keeps the PDU's bits past the restored prefix: the SDU as given.
    kept.clear();
    CZuFormatted detailed;
    Run(t, "xyz", &detailed, ZU_DECODE_DETAILED, lower.get());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].IsEqual(CZuBitString("xyz", 3)));
    EXPECT_EQ(kept[0].GetLengthInBits(), 24u);
}

TEST_F(Discriminate, DetailedTextCarriesTheAlternativeRepresentation)
{
    auto* t = Link("R", &upT, 0);
    ZuSetReprType(&upT, CZuDTDOctetStr::Default());
    CZuFormatted text;
    CZuDiscrOut out = Run(t, std::string("\x09\x01\xAA", 3), &text, ZU_DECODE_DETAILED);
    ZuSetReprType(&upT, nullptr);
    ASSERT_EQ(out.values.size(), 1u);
    ASSERT_EQ(text.GetSubItemCount(), 1);
    const CZuFormatted& piece = text.GetSubItem(0);
    ASSERT_EQ(piece.GetSubItemCount(), 2);
    EXPECT_EQ(Str(piece.GetSubItem(0).GetText()), "*");
    EXPECT_EQ(piece.GetSubItem(1).GetText(), FormatXRepr(CZuDTDOctetStr::Default(), CZuBitString("\x09\x01\xAA", 3)));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].GetLengthInBits(), 24u);
}

// One PDU asked for at offset 0 gets the text that the discrimination of the whole SDU gives its
// PDU, on many garbled SDUs: decoding errors, the alternative representation of the detailed text
// and trailing stray data included (a PDU whose text stays empty may come without a piece).
TEST_F(Discriminate, OnePDUAtAnOffsetGetsTheTextOfTheWholeSDUsPDU)
{
    CFaultyStruct faulty;
    faulty.AddMbr(CZuIdentified("tag"), &u8, FALSE, nullptr);
    faulty.AddMbr(CZuIdentified("len"), &u8, FALSE, nullptr);
    faulty.AddSizedMbr(CZuIdentified("body"), &octets, "len",
                       faulty.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
    CByteDiscr nine;
    nine.map = {{9, 0}};
    auto* t = Link("G", &faulty, 0, {}, nullptr, {}, {}, ListOf<CZuTypeDiscr*>({&nine}));
    ZuSetReprType(&faulty, CZuDTDOctetStr::Default());
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int32_t withErrors = 0;
    int32_t clean = 0;
    for (int round = 0; round < 400; ++round) {
        std::string sdu(next(7), '\0');
        for (char& c : sdu)
            c = static_cast<char>(next(4) == 0 ? 9 : next(6));
        if (!sdu.empty() && next(3) > 0) sdu[0] = 9;
        faulty.nFaultOctet = static_cast<int32_t>(next(4)) - 1;
        const DWORD flags = next(2) ? ZU_DECODE_DETAILED : 0;
        SCOPED_TRACE("round " + std::to_string(round));
        CZuFormatted whole;
        CZuDiscrOut all = Run(t, sdu, &whole, flags);
        // The same SDU, one PDU from offset 0.
        CZuDiscrIn in;
        in.parts = parts;
        in.positions = positions;
        in.dwFlags = flags;
        CZuFormatted one;
        CZuDiscrOut first;
        first.pText = &one;
        int32_t offset = 0;
        t->DiscriminateAndDecode(in, first, &offset);
        EXPECT_EQ(first.values.size(), all.values.size());
        EXPECT_EQ(first.nError, all.nError);
        EXPECT_EQ(offset, -1);
        if (all.values.empty()) {
            EXPECT_EQ(Str(one.ToText()), Str(whole.ToText()));
            continue;
        }
        ASSERT_EQ(whole.GetSubItemCount(), 1);
        ASSERT_LE(one.GetSubItemCount(), 1);
        const CZuFormatted empty;
        const CZuFormatted& piece = one.GetSubItemCount() == 1 ? one.GetSubItem(0) : empty;
        EXPECT_EQ(Str(piece.ToText()), Str(whole.GetSubItem(0).ToText()));
        EXPECT_EQ(piece.GetText(), whole.GetSubItem(0).GetText());
        EXPECT_EQ(piece.GetSubItemCount(), whole.GetSubItem(0).GetSubItemCount());
        (all.nError ? withErrors : clean) += 1;
    }
    ZuSetReprType(&faulty, nullptr);
    EXPECT_GT(withErrors, 20);
    EXPECT_GT(clean, 20);
}

TEST(CandidateChoice, WeakRelationsAreNamedButNeverImplicit)
{
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set(reg);
    reg.Finish(0);
    // UDP lies below IPv4 only through the tunnel (flag 0x80): relation 2.
    ASSERT_EQ(set.ipv4->GetRelation(set.udp), CZuPCO::relBelowWeak);
    const CArrayEx<CZuPCO*> targets = ListOf<CZuPCO*>({set.ipv4});
    EXPECT_EQ(CZuProvider::CollectCandidateTransformers(set.ipv4, &targets, nullptr, 0, nullptr).GetSize(), 0);
    const CArrayEx<CZuPCO*> allowed = ListOf<CZuPCO*>({set.udp});
    const auto named = CZuProvider::CollectCandidateTransformers(set.ipv4, &targets, &allowed, 0, nullptr);
    ASSERT_EQ(named.GetSize(), 1);
    EXPECT_EQ(named[0], set.ipv4ToUdp);
    // A transformer to a PCO that is neither a target nor below one is no candidate.
    const CArrayEx<CZuPCO*> icmpOnly = ListOf<CZuPCO*>({set.icmp});
    EXPECT_EQ(CZuProvider::CollectCandidateTransformers(set.udp, &icmpOnly, nullptr, 0, nullptr).GetSize(), 0);
    // Flag 0x1: any upward transformer, as long as one leads towards a target.
    EXPECT_EQ(
        CZuProvider::CollectCandidateTransformers(set.udp, &icmpOnly, nullptr, ZU_DECODE_ANY_TARGET, nullptr).GetSize(),
        2);
    CArrayEx<const CZuPCO*> visited;
    const CArrayEx<CZuPCO*> dnsTarget = ListOf<CZuPCO*>({set.dns});
    EXPECT_EQ(CZuProvider::FindAmbiguityAbove(set.eth, visited, &dnsTarget), nullptr);
}

} // namespace

namespace {

TEST_F(Discriminate, HooksOfMembersThatDirectionMapsFillFreshAreLeftOutAtTheUpperPCO)
{
    CArrayEx<CZuPCO::CTransformer::CDirMap> maps;
    maps.Add({CZuValPath("tag"), CZuValPath()});
    maps.Add({CZuValPath("val"), CZuValPath("kind")});
    Link("M", &mapped, 0, {}, nullptr, {}, maps);
    CZuPCO* m = reg.FindPCO("M");
    reg.Finish(0);
    int64_t tag = -7, val = -7;
    std::unique_ptr<CZuDV> whole;
    CZuPCO::CHookInt<int64_t> tagHook(CZuValPath("tag"), &tag);
    CZuPCO::CHookInt<int64_t> valHook(CZuValPath("val"), &val);
    CZuPCO::CHookWholeDV wholeHook(CZuValPath(), &whole);
    CZuProvider::CHooks hooks;
    hooks[m] = CZuPCO::CHooks(&tagHook, &valHook, &wholeHook);
    const CArrayEx<CZuPCO*> targets = ListOf<CZuPCO*>({m});
    CZuDecodeRequest req;
    req.pRegistry = &reg;
    req.pTargets = &targets;
    req.pHooks = &hooks;
    CZuDecodeTrees trees(true);
    CZuDecodeLevel level;
    level.pPCO = lo;
    level.pValue = LowerPDU(42, "xyz").release();
    level.nodes = trees.Roots();
    level.dwFlags = 0x7;
    CZuProvider::DecodeAtPCO(req, level);
    ASSERT_EQ(trees.values->GetChildCount(), 1);
    EXPECT_EQ(tag, -7);
    EXPECT_EQ(val, 42);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Field(whole.get(), "val"), 42);
}

} // namespace
