// The HTTP/2 PCO's preface type and type discriminator: the preface is chosen only as a whole SDU
// of its 24 octets (key 256), every other SDU by the "Type" of its frame header.
#include "protocols/http/HTTP2Preface.h"
#include "protocols/http/HTTPSegLength.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Frame types of the plain layout: "Length" (24 bits), "Type" (its default), "Flags", "Stream".
struct CFrames
{
    CZuDTDInteger u24{FALSE, 24, TRUE, 0}, u8{FALSE, 8, TRUE, 0}, u32{FALSE, 32, TRUE, 0};
    std::vector<std::unique_ptr<CZuDV>> defaults;
    std::vector<std::unique_ptr<CZuDTDStruct>> frames;
    CZuDTDStruct* Make(int64_t type)
    {
        auto* f = new CZuDTDStruct;
        defaults.emplace_back(new CZuDVInteger(type, &u8));
        f->AddMbr(CZuIdentified("Length"), &u24, FALSE, nullptr);
        f->AddMbr(CZuIdentified("Type"), &u8, FALSE, defaults.back().get());
        f->AddMbr(CZuIdentified("Flags"), &u8, FALSE, nullptr);
        f->AddMbr(CZuIdentified("Stream"), &u32, FALSE, nullptr);
        frames.emplace_back(f);
        return f;
    }
};

CZuBitString Bits(const std::string& s)
{
    return CZuBitString(s.data(), static_cast<int>(s.size()));
}

std::string Header(uint8_t type)
{
    return std::string("\0\0\0", 3) + static_cast<char>(type) + std::string(5, '\0');
}

TEST(HTTP2TypeDiscr, PrefaceWholeAndFramesByType)
{
    CFrames f;
    CHTTP2TypeDiscr d;
    EXPECT_EQ(d.GetOrdinalCount(), 256);
    int64_t key = -1;
    d.AddAlternative(f.Make(0), 0, &key);
    EXPECT_EQ(key, 0);
    d.AddAlternative(f.Make(9), 1, &key);
    EXPECT_EQ(key, 9);
    d.AddAlternative(CH2C_ClientConnectionPrefaceMsg::Default(), 2, &key);
    EXPECT_EQ(key, 256);
    EXPECT_EQ(d.GetPrefaceIdx(), 2);
    EXPECT_EQ(d.GetOrdinalCount(), 256);
    const std::string preface(ZuH2CPrefaceOctets, ZuH2CPrefaceLength);
    const struct
    {
        std::string sdu;
        int32_t alt;
    } cases[] = {
        {preface, 2},
        {preface + Header(4), -1}, // read as a frame header whose "Type" is ' '
        {preface.substr(0, 23), -1},
        {Header(0), 0},
        {Header(9) + "x", 1},
        {Header(4), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.Get(Bits(c.sdu), nullptr), c.alt) << c.sdu.size();
    // A copy keeps the tables and the preface.
    std::unique_ptr<CZuTypeDiscr> copy = d.Clone();
    EXPECT_EQ(copy->Get(Bits(preface), nullptr), 2);
    EXPECT_EQ(copy->Get(Bits(Header(9)), nullptr), 1);
}

TEST(H2CClientConnectionPreface, OneSharedTokenOfTheOctets)
{
    CH2C_ClientConnectionPrefaceMsg* p = CH2C_ClientConnectionPrefaceMsg::Default();
    EXPECT_EQ(p, CH2C_ClientConnectionPrefaceMsg::Default());
    ASSERT_EQ(p->GetLiteralCount(), 1);
    EXPECT_EQ(p->GetLiteral(0)->GetChars().GetLength(), 24);
    EXPECT_EQ(p->GetDefaultDV(), nullptr);
    EXPECT_NE(p->AsTextType(), nullptr);
    // The 24 octets decode as the token, and encode back.
    const std::string preface(ZuH2CPrefaceOctets, ZuH2CPrefaceLength);
    std::unique_ptr<CZuDV> v(p->CreateDV(3, nullptr, -1));
    int32_t pos = 0;
    CZuExceptions errors;
    p->Decode(v.get(), Bits(preface + "more"), pos, &errors, 0);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(pos, 192);
    CZuBitString out;
    v->Encode(out, 0);
    EXPECT_TRUE(out.IsEqual(Bits(preface)));
}

} // namespace
