#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/ByteArrayEx.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

using zutest::BytesOfHex;
using zutest::HexOf;
using zutest::LoadFromBytes;
using zutest::StoreToBytes;

namespace {

struct RawRecord
{
    int16_t a;
    uint16_t b;
    bool operator==(const RawRecord&) const = default;
};

TEST(ArrayArchive, ByteExactForms)
{
    CArrayEx<int32_t> ints;
    ints << 1 << -2 << 0x01020304;
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { ints.Serialize(ar, 0); })), "030001000000FEFFFFFF04030201");

    CArrayEx<CString> texts;
    texts << CString("ab") << CString("");
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { texts.Serialize(ar, 0); })), "0200026162"
                                                                                  "00");

    CArrayEx<RawRecord> records;
    records.Add(RawRecord{-1, 0x0102});
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { records.Serialize(ar, 0); })), "0100FFFF0201");

    CArrayEx<CArrayEx<int32_t>> nested;
    nested.SetSize(2);
    nested[1] << 7;
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { nested.Serialize(ar, 0); })), "0200"
                                                                                   "0000"
                                                                                   "010007000000");

    // The object hook writes nothing.
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { static_cast<CObject&>(ints).Serialize(ar); })), "");
}

TEST(ArrayArchive, RoundTripsReplaceContent)
{
    CArrayEx<CString> texts;
    texts << CString("x") << CString('y', 300);
    const auto bytes = StoreToBytes([&](CArchive& ar) { texts.Serialize(ar, 0); });
    CArrayEx<CString> loaded;
    loaded << CString("old1") << CString("old2") << CString("old3");
    LoadFromBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar, 0); });
    EXPECT_TRUE(loaded == texts);

    CArrayEx<CArrayEx<int32_t>> nested;
    nested.SetSize(3);
    nested[2] << 5 << 6;
    CArrayEx<CArrayEx<int32_t>> nestedLoaded;
    LoadFromBytes(StoreToBytes([&](CArchive& ar) { nested.Serialize(ar, 0); }),
                  [&](CArchive& ar) { nestedLoaded.Serialize(ar, 0); });
    EXPECT_TRUE(nestedLoaded == nested);
}

// Below 1000 elements the array is resized once (capacity = count); from 1000 on it is rebuilt
// element by element and grows by the automatic step.
TEST(ArrayArchive, TheTwoLoadPaths)
{
    struct Case
    {
        int count;
        int64_t capacity;
    };
    // Capacity after appending 1000 elements one at a time from empty.
    CArrayEx<int32_t> grown;
    for (int i = 0; i < 1000; ++i)
        grown.Add(i);
    const Case cases[] = {{999, 999}, {1000, grown.GetCapacity()}};
    ASSERT_NE(grown.GetCapacity(), 1000);
    for (const Case& c : cases) {
        CArrayEx<int32_t> a;
        for (int i = 0; i < c.count; ++i)
            a.Add(i * 7);
        const auto bytes = StoreToBytes([&](CArchive& ar) { a.Serialize(ar, 0); });
        ASSERT_EQ(bytes.size(), 2u + 4u * static_cast<size_t>(c.count));
        CArrayEx<int32_t> b;
        b << 1 << 2;
        LoadFromBytes(bytes, [&](CArchive& ar) { b.Serialize(ar, 0); });
        EXPECT_TRUE(a == b) << c.count;
        EXPECT_EQ(b.GetCapacity(), c.capacity) << c.count;
    }
}

TEST(ArrayArchive, UnderflowKeepsWhatWasRead)
{
    // 1200 elements announced, 3 present: no allocation for the count, 3 elements kept.
    auto bytes = BytesOfHex("B004"
                            "01000000"
                            "02000000"
                            "03000000"
                            "0400");
    CArrayEx<int32_t> a;
    try {
        LoadFromBytes(bytes, [&](CArchive& ar) { a.Serialize(ar, 0); });
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[2], 3);

    // A count of 2^64-1 takes the element-by-element path and fails at the end of the data.
    CArrayEx<CString> s;
    EXPECT_THROW(LoadFromBytes(BytesOfHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                          "0161"),
                               [&](CArchive& ar) { s.Serialize(ar, 0); }),
                 CArchiveException);
    EXPECT_EQ(s.GetSize(), 1);

    // Below 1000 the count is checked against the remaining bytes before the array is resized.
    CArrayEx<int32_t> small;
    small << 9;
    EXPECT_THROW(LoadFromBytes(BytesOfHex("E703"
                                          "01000000"),
                               [&](CArchive& ar) { small.Serialize(ar, 0); }),
                 CArchiveException);
    EXPECT_EQ(small.GetCapacity(), 1); // nothing allocated for the 999 announced elements
    CArrayEx<CString> texts;
    EXPECT_THROW(LoadFromBytes(BytesOfHex("0300"
                                          "0161"
                                          "0162"),
                               [&](CArchive& ar) { texts.Serialize(ar, 0); }),
                 CArchiveException);
}

TEST(ByteArrayArchive, FormAndRoundTrip)
{
    CByteArrayEx bytes;
    bytes.Add(0xAB);
    bytes.Add(0x01);
    const auto stored = StoreToBytes([&](CArchive& ar) { bytes.Serialize(ar); });
    EXPECT_EQ(HexOf(stored), "0200AB01");
    CByteArrayEx loaded;
    LoadFromBytes(stored, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_TRUE(loaded == bytes);
    EXPECT_STREQ(loaded.GetRuntimeClass()->m_lpszClassName, "CByteArray");

    CByteArrayEx big;
    big.SetSize(70000);
    big[69999] = 9;
    CByteArrayEx bigLoaded;
    LoadFromBytes(StoreToBytes([&](CArchive& ar) { big.Serialize(ar); }),
                  [&](CArchive& ar) { bigLoaded.Serialize(ar); });
    EXPECT_TRUE(bigLoaded == big);
}

TEST(ByteArrayArchive, CountBeyondTheDataIsRefusedBeforeAllocating)
{
    struct Case
    {
        const char* hex;
    };
    const Case cases[] = {{"FFFFFFFFFFFFFFFFFFFFFFFFFFFF01"}, {"FFFFFFFFFFFF0102"}, {"0300AABB"}};
    for (const Case& c : cases) {
        CByteArrayEx a;
        a.Add(5);
        try {
            LoadFromBytes(BytesOfHex(c.hex), [&](CArchive& ar) { a.Serialize(ar); });
            ADD_FAILURE() << c.hex;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << c.hex;
        }
        EXPECT_EQ(a.GetSize(), 1) << c.hex;
    }
}

TEST(ByteArray, SetSizeNoAllocTakesWrittenBytes)
{
    CByteArrayEx a;
    a.SetSize(0, 16);
    a.SetSize(1);
    a.GetData()[1] = 0x42;
    a.GetData()[2] = 0x43;
    a.SetSizeNoAlloc(3);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[2], 0x43);
    EXPECT_THROW(a.SetSizeNoAlloc(17), CInvalidArgException);
    EXPECT_EQ(a.GetSize(), 3);
}

} // namespace
