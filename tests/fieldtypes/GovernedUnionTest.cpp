// Unions governed by a code or a string: the peeked value chooses the alternative, the default
// takes what is not registered, an unregistered one without default raises 61313, and the
// alternative decodes the code again from the union's start.
#include "DecodeDump.h"
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

#include <random>

using namespace ftest;

namespace {

// IPv4-style options: copied flag (1), class (2), number (5), then a length and data.
struct COptionTypes
{
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};
    CZuDTDInteger u5{FALSE, 5, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct timestamp, unknown, noop;
    CUnionGovernedByCode options{&u5, 3, ""};
    COptionTypes()
    {
        for (CZuDTDStruct* st : {&timestamp, &unknown, &noop}) {
            st->AddMbr(CZuIdentified("Copied"), &u1, FALSE, nullptr);
            st->AddMbr(CZuIdentified("Class"), &u2, FALSE, nullptr);
            st->AddMbr(CZuIdentified("Number"), &u5, FALSE, nullptr);
        }
        timestamp.AddMbr(CZuIdentified("Length"), &u8, FALSE, nullptr);
        timestamp.AddMbr(CZuIdentified("Pointer"), &u8, FALSE, nullptr);
        unknown.AddMbr(CZuIdentified("Length"), &u8, FALSE, nullptr);
        options.AddAlt(CZuIdentified("No Operation"), &noop, 1);
        options.AddAlt(CZuIdentified("Timestamp"), &timestamp, 4);
        options.AddDefaultAlt(CZuIdentified("Unrecognized option"), &unknown);
    }
};

CString ChosenName(CZuDV* v)
{
    auto* u = static_cast<CZuDVUnion*>(v);
    return v->GetSubValName(u->GetChosen(), FALSE);
}

TEST(GovernedUnion, CodeChoosesAndTheAlternativeDecodesTheCodeAgain)
{
    COptionTypes t;
    auto v = NewDV(t.options);
    const CZuBitString in = FromOctets({0x44, 0x0C, 0x05});
    int32_t pos = 0;
    t.options.DecodeValSpecific(v.get(), in, pos, 0);
    EXPECT_EQ(ChosenName(v.get()), "Timestamp");
    EXPECT_EQ(pos, 24);
    CZuDV* alt = static_cast<CZuDVUnion*>(v.get())->GetChosenVal();
    EXPECT_EQ(GetInt(alt, "Class"), 2);
    EXPECT_EQ(GetInt(alt, "Number"), 4);
    EXPECT_EQ(GetInt(alt, "Length"), 12);
    EXPECT_EQ(GetInt(alt, "Pointer"), 5);
}

TEST(GovernedUnion, UnregisteredCodeTakesTheDefault)
{
    COptionTypes t;
    auto v = NewDV(t.options);
    const CZuBitString in = FromOctets({0x9E, 0x07}); // copied, class 0, number 30
    int32_t pos = 0;
    t.options.DecodeValSpecific(v.get(), in, pos, 0);
    EXPECT_EQ(ChosenName(v.get()), "Unrecognized option");
    EXPECT_EQ(GetInt(static_cast<CZuDVUnion*>(v.get())->GetChosenVal(), "Number"), 30);
    EXPECT_EQ(pos, 16);
}

TEST(GovernedUnion, UnregisteredCodeWithoutDefaultRaises61313)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct eol;
    eol.AddMbr(CZuIdentified("Kind"), &u8, FALSE, nullptr);
    CUnionGovernedByCode kinds(&u8, 0, "");
    kinds.AddAlt(CZuIdentified("End of Option List"), &eol, 0);
    auto v = NewDV(kinds);
    int32_t pos = 0;
    try {
        kinds.DecodeValSpecific(v.get(), FromOctets({200}), pos, 0);
        FAIL() << "no error";
    } catch (CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 61313);
        EXPECT_NE(e.GetErrorText().Find("200"), -1) << e.GetErrorText().GetString();
    }
    // The peek past the data is insufficient data.
    pos = 0;
    EXPECT_THROW(kinds.DecodeValSpecific(v.get(), CZuBitString(), pos, 0), CExceptionEx);
}

TEST(GovernedUnion, StringTagChoosesTheAlternative)
{
    CFixedSizeCharStr tag(4);
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDStruct pad, sni;
    for (CZuDTDStruct* st : {&pad, &sni}) {
        st->AddMbr(CZuIdentified("Tag"), &tag, FALSE, nullptr);
        st->AddMbr(CZuIdentified("Offset"), &u32, FALSE, nullptr);
    }
    CUnionGovernedByStr entries(&tag, 0, "");
    auto key = [&](std::vector<int> octets) {
        auto k = NewDV(tag);
        int32_t at = 0;
        k->DecodeSpecific(FromOctets(octets), at, 0);
        return k;
    };
    entries.AddAlt(CZuIdentified("Padding"), &pad, key({'P', 'A', 'D', 0}).get());
    entries.AddAlt(CZuIdentified("Server name"), &sni, key({'S', 'N', 'I', 0}).get());
    std::unique_ptr<CZuDTD> copy(entries.Clone(FALSE));
    for (CZuDTD* u : {static_cast<CZuDTD*>(&entries), copy.get()}) {
        auto v = NewDV(*u);
        int32_t pos = 0;
        u->DecodeValSpecific(v.get(), FromOctets({'P', 'A', 'D', 0, 0, 0, 0, 9}), pos, 0);
        EXPECT_EQ(ChosenName(v.get()), "Padding");
        EXPECT_EQ(GetInt(static_cast<CZuDVUnion*>(v.get())->GetChosenVal(), "Offset"), 9);
        EXPECT_EQ(pos, 64);
        pos = 0;
        try {
            u->DecodeValSpecific(v.get(), FromOctets({'X', 'Y', 'Z', 'W', 0, 0, 0, 1}), pos, 0);
            FAIL() << "no error";
        } catch (CZuExceptionDV& e) {
            EXPECT_EQ(e.GetCode(), 61313);
            EXPECT_NE(e.GetErrorText().Find("XYZW"), -1) << e.GetErrorText().GetString();
        }
    }
}

} // namespace

namespace {

// An integer class outside the plain integer list: a code of it is peeked by decoding a value,
// the reference for the code read straight from the octets.
class CPeekedByValue : public CZuDTDInteger
{
public:
    using CZuDTDInteger::CZuDTDInteger;
};

// Options governed by a code of the given type at the given offset, in an array that takes them
// to the end of the data.
struct CCodeOptions
{
    CCodeOptions(CZuDTD* code, int32_t offset) : options(code, offset, "unknown ")
    {
        for (CZuDTDStruct* st : {&small, &big}) {
            st->AddMbr(CZuIdentified("Head"), &u3, FALSE, nullptr);
            st->AddMbr(CZuIdentified("Code"), &u5, FALSE, nullptr);
        }
        big.AddMbr(CZuIdentified("Length"), &u8, FALSE, nullptr);
        small.AddMbr(CZuIdentified("Data"), &u4, FALSE, nullptr);
        options.AddAlt(CZuIdentified("Small"), &small, 1);
        options.AddAlt(CZuIdentified("Big"), &big, -3);
        options.AddAlt(CZuIdentified("Other"), &small, 6);
        if (offset != 3) options.AddDefaultAlt(CZuIdentified("Default"), &big);
    }
    CZuDTDInteger u3{FALSE, 3, TRUE, 0};
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u5{FALSE, 5, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct small, big;
    CUnionGovernedByCode options;
    CSpreadArray list{&options};
};

} // namespace

TEST(GovernedUnion, CodesReadFromTheOctetsChooseAsDecodedPeeksDo)
{
    // Unsigned and signed codes, most and least significant bit first, inside and past the data,
    // with and without a default alternative.
    struct CCase
    {
        int32_t width;
        BOOL isUnsigned;
        int32_t order;
        int32_t offset;
    };
    const CCase cases[] = {{5, TRUE, 0, 3},  {5, FALSE, 0, 3}, {8, TRUE, 0, 0},  {3, FALSE, 0, 5},
                           {12, TRUE, 0, 4}, {5, TRUE, 1, 3},  {8, TRUE, 0, -4}, {4, TRUE, 0, 40}};
    std::mt19937 rng(20261228);
    for (const CCase& c : cases) {
        CZuDTDInteger code(FALSE, c.width, c.isUnsigned, c.order);
        CPeekedByValue codeRef(FALSE, c.width, c.isUnsigned, c.order);
        CCodeOptions fast(&code, c.offset);
        CCodeOptions ref(&codeRef, c.offset);
        for (int round = 0; round < 400; ++round) {
            std::vector<int> bytes(rng() % 12);
            for (int& b : bytes)
                b = static_cast<int>(rng() & (round % 3 ? 0x3F : 0xFF));
            CZuBitString bits = FromOctets(bytes);
            if (round % 4 == 0 && bits.GetLengthInBits() > 3) bits.SetBitLength(bits.GetLengthInBits() - 1 - rng() % 3);
            EXPECT_EQ(DecodeDump(&fast.options, bits), DecodeDump(&ref.options, bits)) << c.width << " " << round;
            EXPECT_EQ(DecodeDump(&fast.list, bits), DecodeDump(&ref.list, bits)) << c.width << " " << round;
            // The same data in a view that begins inside an octet.
            CZuBitString parent = FromOctets({0xA5});
            parent.SetBitLength(5);
            for (UINT i = 0; i < bits.GetLengthInBits(); ++i)
                parent.AppendBits(bits.GetBits(i, 1, 0), 1, 0);
            CZuBitString view(&parent, 5);
            view.SetBitLength(bits.GetLengthInBits());
            EXPECT_EQ(DecodeDump(&fast.list, view), DecodeDump(&ref.list, view)) << c.width << " " << round;
        }
    }
}
