#include "foundation/bits/OctetString.h"
#include "foundation/bits/BitOctStrException.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class RecordedOctets : public CZuOctetString
{
public:
    void OnModified(UINT first, UINT end) override { changes.emplace_back(first, end); }
    std::vector<std::pair<UINT, UINT>> changes;
};
} // namespace

TEST(OctetString, LengthIsAlwaysWholeOctets)
{
    CZuOctetString o;
    o.SetBitLength(9);
    EXPECT_EQ(o.GetLengthInBits(), 16u);
    o.SetBits(17, 1, 1, 0);
    EXPECT_EQ(o.GetLengthInBits(), 24u);
    EXPECT_EQ(o.GetOctetAt(2), 0x40);
}

TEST(OctetString, HexText)
{
    RecordedOctets o;
    EXPECT_TRUE(o.FromHexText("0a 1b"));
    EXPECT_EQ(o.GetLengthInBytes(), 2u);
    EXPECT_EQ(o.GetOctetAt(0), 0x0A);
    EXPECT_EQ(o.GetOctetAt(1), 0x1B);
    ASSERT_EQ(o.changes.size(), 1u);
    EXPECT_EQ(o.changes[0], std::make_pair(0u, 16u));
    EXPECT_FALSE(o.FromHexText("0a1b"));
    EXPECT_EQ(o.GetLengthInBytes(), 0u);
    EXPECT_EQ(o.changes.back(), std::make_pair(0u, 16u));
    EXPECT_TRUE(o.FromHexText(" 01   02\t03 "));
    EXPECT_EQ(o.GetLengthInBytes(), 3u);
    EXPECT_TRUE(o.FromHexText(""));
    EXPECT_EQ(o.GetLengthInBytes(), 0u);
    EXPECT_FALSE(o.FromHexText("0g"));
}

TEST(OctetString, ViewsGrowTheirParentsOctetByOctet)
{
    CZuOctetString root;
    root.SetData("\x01\x02", 2);
    CZuOctetString outer(&root, 1);
    CZuOctetString inner(&outer, 2);
    inner.SetSize(3);
    EXPECT_EQ(outer.GetLengthInBytes(), 5u);
    EXPECT_EQ(root.GetLengthInBytes(), 6u);
    EXPECT_EQ(root.GetOctetAt(0), 1);
    *inner.ElementAt(0) = 0x77;
    EXPECT_EQ(root.GetOctetAt(3), 0x77);
    inner.SetSize(0); // never shrinks a parent
    EXPECT_EQ(root.GetLengthInBytes(), 6u);
    EXPECT_THROW(inner.ElementAt(0), CZuExceptionBitOctStr);
}

TEST(OctetString, StorageAndAvailableOctets)
{
    CZuOctetString buffer;
    buffer.SetStorageSize(100);
    EXPECT_EQ(buffer.GetLengthInBits(), 800u);
    EXPECT_EQ(buffer.GetAvailableOctets(), 100u);
    CZuOctetString view(&buffer, 10);
    EXPECT_EQ(view.GetLengthInBytes(), 0u);
    EXPECT_EQ(view.GetAvailableOctets(), 90u);
    CZuOctetString nested(&view, 95);
    EXPECT_EQ(nested.GetAvailableOctets(), 0u);
}

TEST(OctetString, ExtractAndSetData)
{
    CZuOctetString source("\x10\x20\x30\x40", 4);
    RecordedOctets d;
    d.SetData("\x01\x02\x03\x04\x05", 5);
    EXPECT_TRUE(d.changes.empty()); // SetData does not notify
    source.ExtractOctets(1, d, 2);
    EXPECT_EQ(d.GetLengthInBytes(), 2u);
    EXPECT_EQ(d.GetOctetAt(0), 0x20);
    EXPECT_EQ(d.GetOctetAt(1), 0x30);
    ASSERT_EQ(d.changes.size(), 1u);
    EXPECT_EQ(d.changes[0], std::make_pair(0u, 40u));
}

TEST(OctetString, CopyKeepsOctets)
{
    CZuOctetString a("\xAA\xBB", 2);
    CZuOctetString b(a);
    EXPECT_TRUE(b.IsEqual(a));
    CZuOctetString c;
    c = a;
    EXPECT_TRUE(c.IsEqual(a));
    EXPECT_EQ(c.GetParent(), nullptr);
}
