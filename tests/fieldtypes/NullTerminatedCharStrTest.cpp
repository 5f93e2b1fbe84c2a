// Null-terminated character strings: terminators, fixed sizes, unit alignment and the kept
// missing terminator.
#include "fieldtypes/strings/NullTerminatedCharStr.h"
#include "FieldTestTypes.h"
#include "datatypes/model/DVCharStr.h"

#include <gtest/gtest.h>

#include <string>

using namespace ftest;

namespace {

std::vector<int32_t> Codes(const CZuDV* v)
{
    const CZuCharString& chars = static_cast<const CZuDVCharStr*>(v)->GetChars();
    std::vector<int32_t> out;
    for (int32_t i = 0; i < chars.GetLength(); ++i)
        out.push_back(chars.GetAt(i));
    return out;
}

std::unique_ptr<CZuDV> Str(const CZuDTD& dtd, const char* text)
{
    auto v = NewDV(dtd);
    static_cast<CZuDVCharStr*>(v.get())->SetChars(CZuCharString(text));
    return v;
}

} // namespace

TEST(NullTerminatedCharStr, TerminatorEndsTheString)
{
    const CNullTerminatedCharStr& s = *CNullTerminatedCharStr::GetShared();
    auto v = NewDV(s);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({0x41, 0x42, 0x00, 0x43}), pos, 0);
    EXPECT_EQ(Codes(v.get()), (std::vector<int32_t>{0x41, 0x42}));
    EXPECT_EQ(pos, 24);
    EXPECT_EQ(Octets(Encode(Str(s, "AB").get())), (std::vector<int>{0x41, 0x42, 0x00}));
    // A position inside a unit moves to the next unit.
    CZuBitString in;
    in.AppendBits(0xF, 4, 0);
    in.AppendBits(0x0, 4, 0);
    in.AppendBits(0x41, 8, 0);
    in.AppendBits(0, 8, 0);
    auto w = NewDV(s);
    pos = 4;
    w->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(Codes(w.get()), (std::vector<int32_t>{0x41}));
    EXPECT_EQ(pos, 24);
}

TEST(NullTerminatedCharStr, FixedSizeField)
{
    CNullTerminatedCharStr s(8, 0, FALSE, -1, 4);
    auto v = NewDV(s);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({0x41, 0x42, 0x00, 0x43}), pos, 0);
    EXPECT_EQ(Codes(v.get()), (std::vector<int32_t>{0x41, 0x42}));
    EXPECT_EQ(pos, 32);
    EXPECT_EQ(Octets(Encode(Str(s, "AB").get())), (std::vector<int>{0x41, 0x42, 0, 0}));
    auto longer = Str(s, "ABCDE");
    EXPECT_EQ(Octets(Encode(longer.get())), (std::vector<int>{0x41, 0x42, 0x43, 0x44}));
    // The encoder never changes the value it encodes.
    EXPECT_EQ(Codes(longer.get()).size(), 5u);
    auto shortVal = NewDV(s);
    EXPECT_EQ(Decode(shortVal.get(), FromOctets({0x41, 0x42, 0x00})), (std::vector<int32_t>{61265}));
}

TEST(NullTerminatedCharStr, MissingTerminatorKeptUnderPreserve)
{
    const CNullTerminatedCharStr& s = *CNullTerminatedCharStr::GetShared();
    auto v = NewDV(s);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({0x41, 0x42}), pos, 0x2000);
    EXPECT_EQ(Codes(v.get()), (std::vector<int32_t>{0x41, 0x42}));
    EXPECT_EQ(Octets(Encode(v.get(), 0x2000)), (std::vector<int>{0x41, 0x42}));
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{0x41, 0x42, 0}));
    std::unique_ptr<CZuDTD::CXSenderOpts> xso(v->GetXSenderOpts()->Clone());
    CZuBitString generic;
    xso->EncodeGeneric(generic);
    CNullTerminatedCharStr::CXSenderOpts back;
    pos = 0;
    back.DecodeGeneric(generic, pos, 2);
    EXPECT_TRUE(back.m_bWithoutTerminator);
}

TEST(NullTerminatedCharStr, NarrowTerminatorInWideUnits)
{
    CNullTerminatedCharStr s(16, 0, FALSE, 8, -1);
    auto v = NewDV(s);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({0x41, 0x42, 0x00, 0x43, 0x44, 0x45}), pos, 0);
    EXPECT_EQ(Codes(v.get()), (std::vector<int32_t>{0x4142}));
    EXPECT_EQ(pos, 24);
    auto bad = NewDV(s);
    CZuCharString chars;
    chars.AppendChar(0x0100);
    static_cast<CZuDVCharStr*>(bad.get())->SetChars(chars);
    EXPECT_FALSE(s.Check(bad.get(), 0, nullptr));
    CZuCharString ok;
    ok.AppendChar(0x0101);
    static_cast<CZuDVCharStr*>(bad.get())->SetChars(ok);
    EXPECT_TRUE(s.Check(bad.get(), 0, nullptr));
    std::unique_ptr<CZuDTD> clone(s.Clone(TRUE));
    auto* c = dynamic_cast<CNullTerminatedCharStr*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nTerminatorBits, 8);
}

// The fixed size is the string's size bound: a value that does not leave room for the terminator
// is a constraint error before anything is sent.
TEST(NullTerminatedCharStr, FixedSizeIsEnforcedInTheSizeBoundsAndTheCheck)
{
    CNullTerminatedCharStr s(8, 0, FALSE, -1, 4);
    int64_t most = -1;
    ASSERT_TRUE(s.GetMaxSize(most));
    EXPECT_EQ(most, 3);
    EXPECT_EQ(s.GetMinSize(), 0);
    EXPECT_TRUE(s.Check(Str(s, "ABC").get(), 0, nullptr));
    EXPECT_FALSE(s.Check(Str(s, "ABCD").get(), 0, nullptr));
    EXPECT_FALSE(s.Check(Str(s, "ABCDE").get(), 0, nullptr));
    // The alphabet still holds: no zero unit inside.
    auto zero = NewDV(s);
    CZuCharString withZero("A");
    withZero.AppendChar(0);
    static_cast<CZuDVCharStr*>(zero.get())->SetChars(withZero);
    EXPECT_FALSE(s.Check(zero.get(), 0, nullptr));
    // Without a fixed size there is no bound.
    EXPECT_FALSE(CNullTerminatedCharStr::GetShared()->GetMaxSize(most));
}
