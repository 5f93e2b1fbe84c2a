#include "datatypes/datatypes.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/values/ValueHashing.h"
#include "foundation/containers/MapHash.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kBasis = 0x811C9DC5u;
constexpr uint32_t kPrime = 16777619u;

uint32_t Mix(uint32_t h, uint32_t x)
{
    return (h * kPrime) ^ x;
}

TEST(ValueHash, IntegerHashesBothHalvesWithParkMiller)
{
    const int64_t cases[] = {0, 1, 5, -1, 0x100000000LL, 0x123456789ABCDEFLL, INT64_MIN};
    for (int64_t n : cases) {
        CZuDVInteger v(n, nullptr);
        const uint32_t expected =
            ZuHashInt32(static_cast<int32_t>(static_cast<uint32_t>(n))) ^
            ZuHashInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n) >> 32)));
        EXPECT_EQ(expected, ZuGetValHash(&v)) << n;
    }
    EXPECT_EQ(16807u * 5u, ZuGetValHash(std::make_unique<CZuDVInteger>(5, nullptr).get()));
}

TEST(ValueHash, ArrayOf25SamplesEveryThirdAndTheLastAgain)
{
    CZuDTDArray t(CZuDTDInteger::Default());
    std::unique_ptr<CZuDVArray> a = ZuDowncast<CZuDVArray>(t.CreateDV(0, nullptr, -1));
    a->SetSize(25);
    for (int32_t i = 0; i < 25; ++i)
        static_cast<CZuDVInteger*>(a->GetElement(i))->SetVal(i * 7 + 1);
    uint32_t h = kBasis;
    for (int32_t i = 0; i < 25; i += 3)
        h = Mix(h, ZuHashInt32(i * 7 + 1));
    h = Mix(h, ZuHashInt32(24 * 7 + 1));
    EXPECT_EQ(h, ZuGetValHash(a.get()));
    // An element that is not sampled does not change the hash.
    static_cast<CZuDVInteger*>(a->GetElement(1))->SetVal(999);
    EXPECT_EQ(h, ZuGetValHash(a.get()));
    a->SetSize(0);
    EXPECT_EQ(kBasis, ZuGetValHash(a.get()));
}

TEST(ValueHash, CharacterStringsHashWithoutLetterCase)
{
    CZuDVCharStr upper("Hello World", CZuDTDCharStr::Default());
    CZuDVCharStr lower("hello world", CZuDTDCharStr::Default());
    CZuDVCharStr other("hello there", CZuDTDCharStr::Default());
    EXPECT_EQ(ZuGetValHash(&upper), ZuGetValHash(&lower));
    EXPECT_NE(ZuGetValHash(&upper), ZuGetValHash(&other));
    uint32_t h = kBasis;
    for (char c : std::string("ab"))
        h = Mix(h, static_cast<uint32_t>(c));
    h = Mix(h, 'b');
    EXPECT_EQ(h, ZuGetValHash(std::make_unique<CZuDVCharStr>("AB", CZuDTDCharStr::Default()).get()));
    EXPECT_EQ(kBasis, ZuGetValHash(std::make_unique<CZuDVCharStr>("", CZuDTDCharStr::Default()).get()));
}

TEST(ValueHash, OctetStringMixesOctets)
{
    std::unique_ptr<CZuDVOctetStr> o = ZuDowncast<CZuDVOctetStr>(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    o->SetSize(2);
    o->SetBits(0, 0x12, 8, 0);
    o->SetBits(8, 0x34, 8, 0);
    EXPECT_EQ(Mix(Mix(Mix(kBasis, 0x12), 0x34), 0x34), ZuGetValHash(o.get()));
}

TEST(ValueHash, RealHashesItsText)
{
    CZuDVReal r(CZuDTDReal::Default(), 0, nullptr, -1);
    r.SetText("2.5");
    EXPECT_EQ(ZuHashString("2.5", 3), ZuGetValHash(&r));
    CZuDVReal one(CZuDTDReal::Default(), 0, nullptr, -1);
    CZuDVReal oneZero(CZuDTDReal::Default(), 0, nullptr, -1);
    one.SetText("1");
    oneZero.SetText("1.0"); // equal as numbers, so equal hashes
    EXPECT_EQ(ZuGetValHash(&one), ZuGetValHash(&oneZero));
    EXPECT_EQ(one.GetHash(), ZuGetValHash(&one));
}

} // namespace
