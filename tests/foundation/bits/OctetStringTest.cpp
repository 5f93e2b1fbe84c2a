#include "foundation/bits/OctetString.h"
#include "foundation/bits/BitOctStrException.h"

#include <gtest/gtest.h>

#include <random>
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

namespace {

// Exposes a root string's byte array: its size, capacity and grow step.
template <typename S> class CArrayProbe : public S
{
public:
    const CByteArrayEx& Bytes() const { return this->m_bytes; }
};

// The byte array a root string keeps, resized by the rule of the strings: an unchanged size
// keeps the array (a grow step from the caller is still taken); growing past the buffer without
// a step from the caller takes half the new size as the step.
void ModelResize(CByteArrayEx& a, int64_t bytes, int64_t step)
{
    if (bytes == a.GetSize()) {
        if (step >= 0) a.SetSize(bytes, step);
        return;
    }
    if (step < 0 && bytes > a.GetCapacity() && a.GetCapacity() > 0 && a.GetGrowBy() < bytes / 2) step = bytes / 2;
    a.SetSize(bytes, step);
}

template <typename S>
void ExpectSameArray(const CArrayProbe<S>& s, const CByteArrayEx& model, uint64_t bits, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(s.GetLengthInBits(), bits);
    ASSERT_EQ(s.GetLengthInBytes(), static_cast<UINT>(model.GetSize()));
    ASSERT_EQ(s.Bytes().GetSize(), model.GetSize());
    ASSERT_EQ(s.Bytes().GetCapacity(), model.GetCapacity());
    ASSERT_EQ(s.Bytes().GetGrowBy(), model.GetGrowBy());
    for (int64_t i = 0; i < model.GetSize(); ++i)
        ASSERT_EQ(s.Bytes().GetAt(i), model.GetAt(i)) << "octet " << i;
}

} // namespace

// Root strings sized again and again (to the size they have, larger, smaller, with and without
// grow steps, through every sizing entry, with octets written in between), and views over them
// that grow them: length, octets, capacity and grow step stay those of a byte array resized by
// the strings' rule.
TEST(OctetString, RootSizingKeepsTheArrayRule)
{
    std::mt19937 rng(20261228);
    for (int round = 0; round < 300; ++round) {
        CArrayProbe<CZuOctetString> octets;
        CArrayProbe<CZuBitString> bits;
        CByteArrayEx octetModel;
        CByteArrayEx bitModel;
        uint64_t octetBits = 0;
        uint64_t bitBits = 0;
        for (int step = 0; step < 60; ++step) {
            const UINT n = rng() % 4 == 0 ? static_cast<UINT>(octetModel.GetSize()) : rng() % 40;
            const int32_t grow = rng() % 3 == 0 ? static_cast<int32_t>(rng() % 9) : -1;
            switch (rng() % 6) {
            case 0:
                octets.SetSize(n, grow);
                ModelResize(octetModel, n, grow);
                octetBits = 8 * uint64_t(n);
                break;
            case 1: {
                // Through the virtual length of the bits; a grow step in bits becomes octets.
                const UINT b = 8 * n - (n != 0 ? rng() % 8 : 0);
                CZuBitString& base = octets;
                base.SetBitLength(b, grow);
                ModelResize(octetModel, n, grow == -1 ? -1 : (grow + 7) / 8);
                octetBits = 8 * uint64_t(n);
                break;
            }
            case 2: {
                std::vector<BYTE> data(n);
                for (BYTE& d : data)
                    d = static_cast<BYTE>(rng());
                octets.SetData(data.data(), n);
                ModelResize(octetModel, n, -1);
                for (UINT i = 0; i < n; ++i)
                    octetModel.SetAt(i, data[i]);
                octetBits = 8 * uint64_t(n);
                break;
            }
            case 3:
                if (octetModel.GetSize() != 0) {
                    const UINT at = rng() % static_cast<UINT>(octetModel.GetSize());
                    const BYTE v = static_cast<BYTE>(rng());
                    octets.SetBits(8 * at, v, 8, 0);
                    octetModel.SetAt(at, v);
                }
                break;
            case 4: {
                // A view at an octet offset grows the root to its end when the root is shorter.
                const UINT at = rng() % 12;
                const UINT size = rng() % 20;
                CZuOctetString view(&octets, static_cast<int>(at));
                view.SetSize(size, grow);
                if (size != 0 && octetModel.GetSize() < int64_t(at) + size) {
                    ModelResize(octetModel, int64_t(at) + size, -1);
                    octetBits = 8 * (uint64_t(at) + size);
                }
                break;
            }
            default: {
                const UINT b = rng() % 4 == 0 ? static_cast<UINT>(bitBits) : rng() % 300;
                bits.SetBitLength(b, grow);
                ModelResize(bitModel, (b + 7) / 8, grow == -1 ? -1 : (grow + 7) / 8);
                bitBits = b;
                if (b != 0) {
                    const UINT at = rng() % b;
                    const UINT count = 1 + rng() % (b - at < 8 ? b - at : 8);
                    const ULONGLONG v = rng() & ((1u << count) - 1);
                    bits.SetBits(at, v, count, 0);
                    for (UINT i = 0; i < count; ++i) {
                        const UINT p = at + i;
                        const BYTE m = static_cast<BYTE>(0x80 >> (p % 8));
                        const BYTE old = bitModel.GetAt(p / 8);
                        bitModel.SetAt(p / 8, static_cast<BYTE>((v >> (count - 1 - i)) & 1 ? old | m : old & ~m));
                    }
                }
                break;
            }
            }
            ExpectSameArray(octets, octetModel, octetBits, "octet string");
            ExpectSameArray(bits, bitModel, bitBits, "bit string");
        }
    }
}
