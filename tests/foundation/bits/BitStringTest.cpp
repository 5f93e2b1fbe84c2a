#include "foundation/bits/BitString.h"
#include "foundation/bits/BitOctStrException.h"
#include "foundation/bits/OctetString.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/text/HexText.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <utility>
#include <vector>

namespace {

// Records every change notification.
class Recorded : public CZuBitString
{
public:
    Recorded& operator=(const CZuBitString& source)
    {
        CZuBitString::operator=(source);
        return *this;
    }
    void OnModified(UINT first, UINT end) override { changes.emplace_back(first, end); }
    std::vector<std::pair<UINT, UINT>> changes;
};

CZuBitString FromBytes(std::initializer_list<BYTE> bytes)
{
    std::vector<BYTE> v(bytes);
    return CZuBitString(v.data(), static_cast<int>(v.size()));
}

// Sets the text style and hex case for one test and restores both.
class TextSettings
{
public:
    TextSettings(int style, BOOL lowerHex) : m_hex(ZuLowercaseHexDigits)
    {
        m_style = ZuIsLowercaseTextStyle();
        ZuSetTextStyle(style);
        ZuLowercaseHexDigits = lowerHex;
    }
    ~TextSettings()
    {
        ZuSetTextStyle(m_style);
        ZuLowercaseHexDigits = m_hex;
    }

private:
    BOOL m_hex;
    int m_style;
};

} // namespace

TEST(BitString, ThreeBitsInEitherOrder)
{
    CZuBitString a;
    a.SetBits(0, 0b101, 3, 0);
    EXPECT_EQ(a.GetLengthInBits(), 3u);
    ASSERT_EQ(a.GetLengthInBytes(), 1u);
    EXPECT_EQ(a.GetData()[0], 0xA0);
    CZuBitString b;
    b.SetBits(0, 0b101, 3, 1);
    EXPECT_EQ(b.GetData()[0], 0x05);
    EXPECT_EQ(b.GetLastOrder(), 1);
}

TEST(BitString, AlignedReadsAreBigOrLittleEndian)
{
    CZuBitString s = FromBytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11});
    EXPECT_EQ(s.GetBits(0, 16, 0), 0x1234u);
    EXPECT_EQ(s.GetBits(0, 16, 1), 0x3412u);
    EXPECT_EQ(s.GetBits(0, 64, 0), 0x123456789ABCDEF0u);
    EXPECT_EQ(s.GetBits(8, 64, 1), 0x11F0DEBC9A785634u);
    EXPECT_EQ(s.GetBits(4, 64, 0), 0x23456789ABCDEF01u); // nine bytes touched
    EXPECT_EQ(s.GetBits(3, 0, 0), 0u);
}

TEST(BitString, WritesKeepTheNeighbouringBits)
{
    CZuBitString s = FromBytes({0xFF, 0xFF, 0xFF});
    s.SetBits(5, 0, 10, 0);
    EXPECT_EQ(s.GetBits(0, 24, 0), 0xF801FFu);
    s.SetBits(3, 0x3FF, 10, 1);
    EXPECT_EQ(s.GetLengthInBits(), 24u);
    EXPECT_EQ(s.GetBits(3, 10, 1), 0x3FFu);
}

TEST(BitString, ReadingPastTheEndRaisesTheBitsError)
{
    CZuBitString s = FromBytes({0x12, 0x34});
    for (int order : {0, 1}) {
        try {
            s.GetBits(10, 8, order);
            FAIL();
        } catch (const CZuExceptionBitOctStr& e) {
            EXPECT_EQ(e.GetCode(), 61265);
            EXPECT_STREQ(e.GetPlainMessage(),
                         "insufficient or illegal binary data: at least 18 bits required, but only 16 bits present");
            EXPECT_EQ(e.m_nRequired, 18);
            EXPECT_EQ(e.m_nPresent, 16);
        }
    }
    CZuBitString d;
    EXPECT_THROW(s.ExtractBits(9, d, 8), CZuExceptionBitOctStr);
    // A position near the top of the range does not wrap around into a valid read.
    EXPECT_THROW(s.GetBits(0xFFFFFFF8u, 16, 0), CZuExceptionBitOctStr);
    EXPECT_EQ(s.GetLengthInBits(), 16u);
}

TEST(BitString, ReadingOctetsPastTheEndRaisesTheOctetsError)
{
    CZuBitString s = FromBytes({0x12, 0x34});
    EXPECT_EQ(s.GetOctetAt(1), 0x34);
    *s.ElementAt(0) = 0x99;
    EXPECT_EQ(s.GetOctetAt(0), 0x99);
    try {
        s.GetOctetAt(2);
        FAIL();
    } catch (const CZuExceptionBitOctStr& e) {
        EXPECT_EQ(e.GetCode(), 61266);
        EXPECT_STREQ(e.GetPlainMessage(),
                     "insufficient binary data: at least 3 octets required, but only 2 octets present");
    }
    CZuOctetString o(s.GetData(), 2);
    CZuOctetString d;
    try {
        o.ExtractOctets(1, d, 2);
        FAIL();
    } catch (const CZuExceptionBitOctStr& e) {
        EXPECT_EQ(e.m_nRequired, 3);
        EXPECT_EQ(e.m_nPresent, 2);
    }
}

TEST(BitString, LengthsNeverWrap)
{
    CZuBitString s;
    EXPECT_THROW(s.SetBits(0xFFFFFFF0u, 1, 32, 0), CInvalidArgException);
    EXPECT_EQ(s.GetLengthInBits(), 0u);
    CZuOctetString o;
    EXPECT_THROW(o.SetSize(0x20000000u), CInvalidArgException); // 2^29 octets: 2^32 bits
    EXPECT_EQ(o.GetLengthInBits(), 0u);
    CZuBitString big;
    big.SetBitLength(0xFFFFFFF0u);
    CZuBitString small = FromBytes({1, 2, 3});
    EXPECT_THROW(big.Append(small, 0), CInvalidArgException);
    EXPECT_EQ(big.GetLengthInBits(), 0xFFFFFFF0u);
    EXPECT_THROW(small.InsertAt(0, 0xFFFFFFF0u), CInvalidArgException);
    EXPECT_THROW(small.RemoveAt(0, 25), CInvalidArgException);
}

TEST(BitString, ViewShrinksWithItsParentAndGrowsIt)
{
    CZuBitString parent = FromBytes({0xAB, 0xCD});
    CZuBitString view(&parent, 12);
    EXPECT_EQ(view.GetLengthInBits(), 0u);
    view.SetBitLength(8);
    EXPECT_EQ(parent.GetLengthInBits(), 20u);
    EXPECT_EQ(view.GetLengthInBits(), 8u);
    parent.SetBitLength(16);
    EXPECT_EQ(view.GetLengthInBits(), 4u);
    EXPECT_EQ(view.GetLengthInBytes(), 0u);
    EXPECT_EQ(view.GetBits(0, 4, 0), 0xDu);

    // Growing a view past its parent grows the parent to offset + length; 0 leaves it alone.
    CZuBitString root = FromBytes({1, 2});
    CZuBitString outer(&root, 8);
    CZuBitString inner(&outer, 8);
    inner.SetBitLength(40);
    EXPECT_EQ(outer.GetLengthInBits(), 48u);
    EXPECT_EQ(root.GetLengthInBits(), 56u);
    inner.SetBitLength(0);
    EXPECT_EQ(root.GetLengthInBits(), 56u);
    inner.SetBits(0, 0xBEEF, 16, 0);
    EXPECT_EQ(root.GetBits(16, 16, 0), 0xBEEFu);
    EXPECT_EQ(root.GetOctetAt(0), 1);
}

// A view of a view: each holds at most its own length and what its parent holds past its
// offset, however the root shrinks and grows back; the data is the root's at the summed octets.
TEST(BitString, NestedViewsFollowTheirRoot)
{
    CZuBitString root = FromBytes({0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9});
    CZuBitString mid(&root, 16);
    mid.SetBitLength(48);
    CZuBitString inner(&mid, 12);
    inner.SetBitLength(32);
    struct CCase
    {
        UINT rootBits, midBits, innerBits;
    };
    const CCase cases[] = {{80, 48, 32}, {56, 40, 28}, {30, 14, 2}, {28, 12, 0}, {16, 0, 0}, {8, 0, 0}, {80, 48, 32}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.rootBits);
        root.SetBitLength(c.rootBits);
        EXPECT_EQ(mid.GetLengthInBits(), c.midBits);
        EXPECT_EQ(inner.GetLengthInBits(), c.innerBits);
        EXPECT_EQ(mid.GetData(), root.GetData() + 2);
        EXPECT_EQ(inner.GetData(), root.GetData() + 3);
        // Data and length asked together answer as asked apart, for the root and both views.
        for (const CZuBitString* s : {&root, &mid, &inner}) {
            UINT bits = 12345;
            const BYTE* data = s->GetDataAndLength(bits);
            EXPECT_EQ(bits, s->GetLengthInBits());
            EXPECT_EQ(data, s->GetData());
        }
    }
    EXPECT_EQ(inner.GetBits(0, 16, 0), root.GetBits(28, 16, 0));
    const CZuBitString empty;
    CZuBitString none(const_cast<CZuBitString*>(&empty), 8);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.GetLengthInBits(), 0u);
    UINT bits = 1;
    EXPECT_EQ(none.GetDataAndLength(bits), nullptr);
    EXPECT_EQ(bits, 0u);
}

TEST(BitString, AppendTakesEveryBitOfAViewThatCountsNoBytes)
{
    CZuBitString parent = FromBytes({0xAB, 0xCD});
    CZuBitString view(&parent, 12);
    view.SetBitLength(8);
    parent.SetBitLength(16); // 4 bits left in the view, 0 bytes counted
    for (int order : {0, 1}) {
        CZuBitString s;
        s.Append(view, order);
        ASSERT_EQ(s.GetLengthInBits(), 4u);
        EXPECT_EQ(s.GetBits(0, 4, order), view.GetBits(0, 4, order));
    }
}

TEST(BitString, EqualityIgnoresBitsBeyondTheLength)
{
    CZuBitString a = FromBytes({0x12, 0x3F});
    CZuBitString b = FromBytes({0x12, 0x30});
    a.SetBitLength(12);
    b.SetBitLength(12);
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a != b);
    CZuBitString c = FromBytes({0x12});
    CZuBitString d = FromBytes({0x12, 0x00});
    EXPECT_TRUE(c != d);
    EXPECT_TRUE(c.BitsEqual(d, 8));
    EXPECT_FALSE(c.BitsEqual(d, 9));
}

// Short strings are written through a small buffer, long ones through a larger one: every length
// around the switch gives every octet, and a cut gives exactly the octets asked for.
TEST(BitString, FormatWritesEveryOctetOfShortAndLongStrings)
{
    TextSettings settings(0, FALSE);
    for (const UINT n : {1u, 31u, 32u, 33u, 64u, 300u}) {
        SCOPED_TRACE(n);
        std::vector<BYTE> bytes(n);
        std::string expected;
        for (UINT i = 0; i < n; ++i) {
            bytes[i] = static_cast<BYTE>(i * 37 + 5);
            char pair[4];
            std::snprintf(pair, sizeof pair, "%s%02X", i ? " " : "", bytes[i]);
            expected += pair;
        }
        const CZuBitString s(bytes.data(), static_cast<int>(n));
        EXPECT_EQ(std::string(s.Format(false, true).GetString()), expected);
        for (const UINT cut : {32u, 33u}) {
            if (n <= cut) continue;
            EXPECT_EQ(std::string(s.Format(false, true, cut).GetString()), expected.substr(0, 3 * cut - 1) + "...");
        }
    }
}

TEST(BitString, FormatFollowsTheTextStyleAndHexCase)
{
    CZuBitString s = FromBytes({0x0A, 0xFF});
    {
        TextSettings settings(0, FALSE);
        int prefix = -1;
        EXPECT_STREQ(s.Format(true, true, 1, &prefix), "2 Octets (hex): 0A...");
        EXPECT_EQ(prefix, 16);
        EXPECT_STREQ(s.FormatOctets(false), "0A FF");
        EXPECT_STREQ(s.Format(true, false), "16 Bits: 0000101011111111");
        EXPECT_STREQ(CZuBitString().Format(true, true), "0 Octets");
        EXPECT_STREQ(CZuBitString().Format(true, false), "0 Bits");
    }
    {
        TextSettings settings(1, TRUE);
        EXPECT_STREQ(s.Format(true, true, 5), "2 octets: 0a ff");
        CZuBitString bits;
        ASSERT_TRUE(bits.FromBinaryText("101"));
        EXPECT_STREQ(bits.Format(true, false), "3 bits: 101");
        EXPECT_STREQ(bits.Format(false, false), "101");
        EXPECT_STREQ(CZuBitString().Format(true, false), "0 bits");
        EXPECT_STREQ(s.Format(true, true, 0), "2 octets: ...");
    }
}

TEST(BitString, BinaryText)
{
    CZuBitString s;
    EXPECT_TRUE(s.FromBinaryText("110010101"));
    EXPECT_EQ(s.GetLengthInBits(), 9u);
    EXPECT_EQ(s.GetBits(0, 9, 0), 0x195u);
    EXPECT_FALSE(s.FromBinaryText("10x1"));
    EXPECT_EQ(s.GetLengthInBits(), 2u); // what was converted stays
    EXPECT_TRUE(s.FromBinaryText(""));
    EXPECT_EQ(s.GetLengthInBits(), 0u);
}

TEST(BitString, ChangeNotifications)
{
    Recorded s;
    s.SetBits(3, 5, 4, 0);
    ASSERT_EQ(s.changes.size(), 1u);
    EXPECT_EQ(s.changes[0], std::make_pair(3u, 7u));
    s.changes.clear();
    s.SetBitLength(100); // length changes alone do not notify
    EXPECT_TRUE(s.changes.empty());

    Recorded target;
    target.SetBitLength(200);
    target.changes.clear();
    target = FromBytes({1, 2}); // aligned: one notification over the larger length
    ASSERT_EQ(target.changes.size(), 1u);
    EXPECT_EQ(target.changes[0], std::make_pair(0u, 200u));

    CZuBitString parent = FromBytes({0xF0, 0x0F});
    CZuBitString view(&parent, 3);
    view.SetBitLength(5);
    Recorded bitwise;
    bitwise.SetView(&parent, 1); // unaligned: one bit at a time, then the whole range
    bitwise.SetBitLength(2);
    bitwise.changes.clear();
    bitwise = view;
    ASSERT_EQ(bitwise.changes.size(), 6u);
    EXPECT_EQ(bitwise.changes[0], std::make_pair(0u, 1u));
    EXPECT_EQ(bitwise.changes[5], std::make_pair(0u, 5u));

    Recorded appended;
    appended = FromBytes({1});
    appended.changes.clear();
    appended += FromBytes({2, 3});
    ASSERT_EQ(appended.changes.size(), 1u);
    EXPECT_EQ(appended.changes[0], std::make_pair(8u, 24u));
}

TEST(BitString, ExtractionAlignedAndUnaligned)
{
    CZuBitString s = FromBytes({0x12, 0x34, 0x56});
    Recorded d;
    s.ExtractBits(8, d, 16);
    EXPECT_EQ(d.GetBits(0, 16, 0), 0x3456u);
    ASSERT_EQ(d.changes.size(), 1u);
    EXPECT_EQ(d.changes[0], std::make_pair(0u, 16u));
    s.ExtractBits(4, d, 12);
    EXPECT_EQ(d.GetLengthInBits(), 12u);
    EXPECT_EQ(d.GetBits(0, 12, 0), 0x234u);
    EXPECT_EQ(d.GetLastOrder(), 0);
    s.ExtractBits(5, d, 0);
    EXPECT_EQ(d.GetLengthInBits(), 0u);
}

TEST(BitString, ConcatenationAndInsertRemove)
{
    CZuBitString a;
    a.SetBits(0, 1, 1, 1);
    CZuBitString b = FromBytes({0xFF});
    CZuBitString c = a + b;
    EXPECT_EQ(c.GetLengthInBits(), 9u);
    EXPECT_EQ(c.GetLastOrder(), 1); // this string's last order
    EXPECT_EQ(c.GetBits(1, 8, 0), 0xFFu);

    CZuBitString s = FromBytes({1, 2, 3});
    s.InsertAt(8, 16);
    EXPECT_EQ(s.GetLengthInBits(), 40u);
    EXPECT_EQ(s.GetBits(0, 40, 0), 0x0100000203u);
    s.RemoveAt(8, 16);
    EXPECT_EQ(s.GetBits(0, 24, 0), 0x010203u);
    CZuBitString parent = FromBytes({1, 2});
    CZuBitString view(&parent, 8);
    EXPECT_THROW(view.InsertAt(0, 8), CInvalidArgException);
}

TEST(BitString, SelfAppendAndAssignment)
{
    CZuBitString s = FromBytes({0xA5});
    s.SetBitLength(5);
    s.Append(s, 0);
    EXPECT_EQ(s.GetLengthInBits(), 10u);
    EXPECT_EQ(s.GetBits(0, 10, 0), 0b1010010100u);
    s = s;
    EXPECT_EQ(s.GetLengthInBits(), 10u);
    CZuBitString whole = FromBytes({1, 2});
    whole += whole;
    EXPECT_EQ(whole.GetBits(0, 32, 0), 0x01020102u);
}

// Whole octets appended to a plain root string that ends on an octet land as the same bits,
// length, byte count and last order as through the general path (a class that hears of its
// changes takes that one), in every order and width, after odd writes and on grown strings.
TEST(BitString, OctetAppendsEqualTheGeneralPath)
{
    for (int order : {0, 1, 2}) {
        for (UINT count = 8; count <= 64; count += 8) {
            SCOPED_TRACE(testing::Message() << "order " << order << " count " << count);
            CZuBitString plain;
            Recorded general;
            for (UINT round = 0; round < 40; ++round) {
                const ULONGLONG value = 0x0123456789ABCDEFull * (round + 1) ^ (ULONGLONG{round} << 59);
                for (CZuBitString* s : {&plain, static_cast<CZuBitString*>(&general)}) {
                    s->AppendBits(value, count, order);
                    if (round % 7 == 3) s->AppendBits(round, 3, 0); // leaves the string inside an octet
                    if (round % 7 == 4) s->AppendBits(round, 5, 1); // and back on one
                }
                ASSERT_TRUE(plain.IsEqual(general));
                ASSERT_EQ(plain.GetLengthInBytes(), general.GetLengthInBytes());
                EXPECT_EQ(plain.GetLastOrder(), general.GetLastOrder());
            }
            // Writing inside the string (not an append) still works on both.
            plain.SetBits(8, 0xA5, 8, order);
            general.SetBits(8, 0xA5, 8, order);
            EXPECT_TRUE(plain.IsEqual(general));
        }
    }
}

// A copy holds the source's bits and bytes (also stale bits past the length in its last octet)
// and its last order, from roots and from views at octet and bit offsets, as an assignment does.
TEST(BitString, CopiesEqualAssignments)
{
    CZuBitString root = FromBytes({0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87});
    root.SetBitLength(61);
    root.AppendBits(1, 1, 1);
    CZuBitString atOctet(&root, 16);
    atOctet.SetBitLength(29);
    CZuBitString inside(&root, 13);
    inside.SetBitLength(20);
    CZuBitString pastEnd(&root, 80);
    CZuBitString empty;
    for (const CZuBitString* source : {&root, &atOctet, &inside, &pastEnd, &empty}) {
        SCOPED_TRACE(source->GetBitOffset());
        const CZuBitString copy(*source);
        CZuBitString assigned;
        assigned = *source;
        EXPECT_EQ(copy.GetParent(), nullptr);
        EXPECT_TRUE(copy.IsEqual(*source));
        ASSERT_EQ(copy.GetLengthInBytes(), assigned.GetLengthInBytes());
        if (copy.GetLengthInBytes() != 0) {
            EXPECT_EQ(0, std::memcmp(copy.GetData(), assigned.GetData(), copy.GetLengthInBytes()));
        }
        EXPECT_EQ(copy.GetLastOrder(), source->GetLastOrder());
    }
}

namespace {

// A recording string whose byte array is visible: size, capacity and grow step.
class RecordedArray : public Recorded
{
public:
    using Recorded::operator=;
    const CByteArrayEx& Bytes() const { return m_bytes; }
};

} // namespace

// One root string assigned to another (of random lengths, stale bits past the length, targets
// of every size before) against the same source seen through a view at offset 0, which takes
// the general octet copy: length, every octet of the array, capacity, grow step, last order and
// the change notices are the same.
TEST(BitString, RootAssignmentsEqualTheGeneralCopy)
{
    std::mt19937 rng(1228);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        CZuBitString source;
        const UINT bits = rng() % 5 == 0 ? 0 : rng() % 200;
        source.SetBitLength(bits);
        for (UINT i = 0; i < source.GetLengthInBytes(); ++i)
            *source.ElementAt(i) = static_cast<BYTE>(rng());
        if (rng() % 3 == 0) source.AppendBits(rng(), 1 + rng() % 12, static_cast<int>(rng() % 2));
        CZuBitString whole(&source, 0);
        whole.SetBitLength(source.GetLengthInBits());

        RecordedArray fast;
        RecordedArray general;
        const UINT before = rng() % 4 == 0 ? source.GetLengthInBits() : rng() % 240;
        const int32_t grow = rng() % 3 == 0 ? 8 * static_cast<int32_t>(rng() % 5) : -1;
        for (RecordedArray* t : {&fast, &general}) {
            t->SetBitLength(before, grow);
            t->AppendBits(static_cast<ULONGLONG>(round), 3, 1);
            t->changes.clear();
        }

        fast = source;
        general = whole;
        ASSERT_EQ(fast.GetParent(), nullptr);
        ASSERT_EQ(fast.GetLengthInBits(), source.GetLengthInBits());
        ASSERT_EQ(fast.GetLengthInBits(), general.GetLengthInBits());
        ASSERT_EQ(fast.Bytes().GetSize(), general.Bytes().GetSize());
        ASSERT_EQ(fast.Bytes().GetCapacity(), general.Bytes().GetCapacity());
        ASSERT_EQ(fast.Bytes().GetGrowBy(), general.Bytes().GetGrowBy());
        for (int64_t i = 0; i < fast.Bytes().GetSize(); ++i) {
            ASSERT_EQ(fast.Bytes().GetAt(i), general.Bytes().GetAt(i)) << "octet " << i;
            ASSERT_EQ(fast.Bytes().GetAt(i), source.GetOctetAt(static_cast<UINT>(i))) << "octet " << i;
        }
        EXPECT_EQ(fast.GetLastOrder(), general.GetLastOrder());
        EXPECT_EQ(fast.changes, general.changes);
    }
}

TEST(BitString, AppendingBitByBitStaysLinear)
{
    CZuBitString s;
    for (UINT i = 0; i < 8u * 65536; ++i)
        s.AppendBits(i & 1, 1, 0);
    EXPECT_EQ(s.GetLengthInBytes(), 65536u);
    EXPECT_EQ(s.GetOctetAt(1000), 0x55);
}

namespace {
std::vector<BYTE> Store(CZuBitString& s)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        s.Serialize(ar);
        ar.Close();
    }
    return file.GetData();
}

template <typename T> T Load(const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    T s;
    s.Serialize(ar);
    return s;
}
} // namespace

TEST(BitString, ArchiveForm)
{
    CZuBitString s = FromBytes({0xDE, 0xAD, 0xBE});
    s.SetBitLength(20);
    EXPECT_EQ(Store(s), (std::vector<BYTE>{0x14, 0x00, 0xDE, 0xAD, 0xB0 | (0xBE & 0x0F)}));
    CZuBitString back = Load<CZuBitString>(Store(s));
    EXPECT_TRUE(back.IsEqual(s));
    // An octet string loads a count that is not a multiple of 8 as the next whole octet.
    CZuOctetString o = Load<CZuOctetString>(Store(s));
    EXPECT_EQ(o.GetLengthInBits(), 24u);
    EXPECT_EQ(o.GetOctetAt(2), 0xBE);
}

TEST(BitString, ArchiveOfAViewInsideAByteStoresTheViewsBits)
{
    CZuBitString parent = FromBytes({0xAB, 0xCD});
    CZuBitString view(&parent, 12);
    view.SetBitLength(8);
    parent.SetBitLength(16); // the view keeps 4 bits and counts no bytes
    std::vector<BYTE> stored = Store(view);
    EXPECT_EQ(stored, (std::vector<BYTE>{0x04, 0x00, 0xD0}));
    EXPECT_TRUE(Load<CZuBitString>(stored).IsEqual(view));

    CZuBitString odd(&parent, 3);
    odd.SetBitLength(10);
    CZuBitString back = Load<CZuBitString>(Store(odd));
    EXPECT_TRUE(back.IsEqual(odd));
    EXPECT_EQ(back.GetBits(0, 10, 0), parent.GetBits(3, 10, 0));
}

TEST(BitString, ArchiveRefusesCountsBeyondTheData)
{
    // 64-bit count escape with a count above 2^32 bits, and a count of 1000 bits with 2 bytes.
    std::vector<BYTE> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2};
    EXPECT_THROW(Load<CZuBitString>(huge), CArchiveException);
    std::vector<BYTE> shortData = {0xE8, 0x03, 1, 2};
    EXPECT_THROW(Load<CZuBitString>(shortData), CArchiveException);
}
