// Bit reads and writes checked against a one-bit-at-a-time model of both bit orders, over random
// positions, counts and orders, in root strings and in views.
#include "foundation/bits/BitString.h"
#include "foundation/bits/OctetString.h"
#include "tests/foundation/bits/BitModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace bitmodel;

uint64_t Low(uint64_t v, unsigned c)
{
    return c >= 64 ? v : v & ((uint64_t(1) << c) - 1);
}

std::vector<uint8_t> Bytes(const CZuBitString& s)
{
    const BYTE* d = s.GetData();
    return std::vector<uint8_t>(d, d + s.GetLengthInBytes());
}

} // namespace

TEST(BitStringReference, RandomWritesAndReadsInRootStrings)
{
    std::mt19937_64 rng(20261217);
    for (int round = 0; round < 40; ++round) {
        CZuBitString s;
        std::vector<uint8_t> ref;
        uint64_t refBits = 0;
        for (int op = 0; op < 400; ++op) {
            const unsigned count = 1 + static_cast<unsigned>(rng() % 64);
            const int order = static_cast<int>(rng() % 2);
            const uint64_t value = rng();
            const uint64_t position = rng() % (refBits + 70);
            s.SetBits(static_cast<UINT>(position), value, count, order);
            ModelSet(ref, position, value, count, order);
            refBits = std::max<uint64_t>(refBits, position + count);
            ASSERT_EQ(s.GetLengthInBits(), refBits);
            ASSERT_EQ(s.GetLastOrder(), order);
            // Read back a random run in a random order.
            const unsigned rc = 1 + static_cast<unsigned>(rng() % 64);
            if (rc <= refBits) {
                const uint64_t rp = rng() % (refBits - rc + 1);
                const int ro = static_cast<int>(rng() % 2);
                ASSERT_EQ(s.GetBits(static_cast<UINT>(rp), rc, ro), ModelGet(ref, rp, rc, ro))
                    << "round " << round << " op " << op << " pos " << rp << " count " << rc << " order " << ro;
            }
            ASSERT_EQ(s.GetBits(static_cast<UINT>(position), count, order), Low(value, count));
        }
        // Every bit, and the bytes the bits cover, agree with the model.
        std::vector<uint8_t> bytes = Bytes(s);
        ASSERT_EQ(bytes.size(), (refBits + 7) / 8);
        for (uint64_t p = 0; p < refBits; ++p)
            ASSERT_EQ(ModelBit(bytes, p, 0), ModelBit(ref, p, 0)) << p;
    }
}

TEST(BitStringReference, RandomWritesThroughViewsLandInTheParent)
{
    std::mt19937_64 rng(77);
    for (int round = 0; round < 60; ++round) {
        CZuBitString root;
        std::vector<uint8_t> ref(32);
        for (auto& b : ref)
            b = static_cast<uint8_t>(rng());
        root = CZuBitString(ref.data(), static_cast<int>(ref.size()));
        // A byte-aligned middle view, and an innermost view that may start inside a byte.
        const unsigned outerOffset = 8 * static_cast<unsigned>(rng() % 4);
        CZuBitString outer(&root, static_cast<int>(outerOffset));
        outer.SetBitLength(200);
        const unsigned innerOffset = static_cast<unsigned>(rng() % 40);
        CZuBitString inner(&outer, static_cast<int>(innerOffset));
        inner.SetBitLength(120);
        const uint64_t base = outerOffset + innerOffset;
        for (int op = 0; op < 200; ++op) {
            const unsigned count = 1 + static_cast<unsigned>(rng() % 64);
            const int order = static_cast<int>(rng() % 2);
            const uint64_t position = rng() % (120 - count + 1);
            const uint64_t value = rng();
            inner.SetBits(static_cast<UINT>(position), value, count, order);
            ModelSet(ref, base + position, value, count, order);
            const unsigned rc = 1 + static_cast<unsigned>(rng() % 64);
            const uint64_t rp = rng() % (120 - rc + 1);
            const int ro = static_cast<int>(rng() % 2);
            ASSERT_EQ(inner.GetBits(static_cast<UINT>(rp), rc, ro), ModelGet(ref, base + rp, rc, ro));
            ASSERT_EQ(root.GetBits(static_cast<UINT>(base + rp), rc, ro), ModelGet(ref, base + rp, rc, ro));
        }
        EXPECT_EQ(root.GetLengthInBits(), 256u); // writes inside the view never grew the root
        EXPECT_EQ(Bytes(root), ref);
    }
}

TEST(BitStringReference, AppendExtractAssignAndCompareMatchTheModel)
{
    std::mt19937_64 rng(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> raw(24);
        for (auto& b : raw)
            b = static_cast<uint8_t>(rng());
        CZuBitString root(raw.data(), static_cast<int>(raw.size()));
        const unsigned offset = static_cast<unsigned>(rng() % 64);
        const unsigned length = static_cast<unsigned>(rng() % 100);
        CZuBitString view(&root, static_cast<int>(offset));
        view.SetBitLength(length);

        // Append: a prefix of random bits, then the view, in a random order.
        const int order = static_cast<int>(rng() % 2);
        const unsigned prefix = static_cast<unsigned>(rng() % 20);
        CZuBitString joined;
        std::vector<uint8_t> ref;
        for (unsigned i = 0; i < prefix; ++i) {
            const bool bit = (rng() & 1) != 0;
            joined.AppendBits(bit ? 1 : 0, 1, order);
            ModelSet(ref, i, bit ? 1 : 0, 1, order);
        }
        joined.Append(view, order);
        ASSERT_EQ(joined.GetLengthInBits(), prefix + length);
        // Appending in an order keeps every bit's position in that order.
        for (unsigned i = 0; i < prefix; ++i)
            ASSERT_EQ(joined.GetBits(i, 1, order), ModelGet(ref, i, 1, order)) << i;
        for (unsigned i = 0; i < length; ++i)
            ASSERT_EQ(joined.GetBits(prefix + i, 1, order), ModelGet(raw, offset + i, 1, order))
                << i << " order " << order << " prefix " << prefix << " offset " << offset << " length " << length;

        // Extraction and assignment give a root holding exactly the view's bits.
        CZuBitString extracted;
        root.ExtractBits(offset, extracted, length);
        CZuBitString assigned;
        assigned = view;
        CZuBitString copied(view);
        for (const CZuBitString* s : {&extracted, &assigned, &copied}) {
            ASSERT_EQ(s->GetLengthInBits(), length);
            ASSERT_EQ(s->GetParent(), nullptr);
            for (unsigned i = 0; i < length; ++i)
                ASSERT_EQ(s->GetBits(i, 1, 0), ModelGet(raw, offset + i, 1, 0));
            EXPECT_TRUE(s->IsEqual(view));
            EXPECT_TRUE(view.IsEqual(*s));
        }
        if (length > 0) {
            CZuBitString changed(extracted);
            const unsigned flip = static_cast<unsigned>(rng() % length);
            changed.SetBits(flip, changed.GetBits(flip, 1, 0) ^ 1, 1, 0);
            EXPECT_TRUE(changed != view);
            EXPECT_TRUE(changed.BitsEqual(view, flip));
            EXPECT_FALSE(changed.BitsEqual(view, flip + 1));
        }
    }
}

namespace {
// A root string of a derived class: its writes and length changes take the general path.
class GeneralPath : public CZuBitString
{
public:
    void OnModified(UINT, UINT) override {}
};
} // namespace

// Appends, writes and length changes on a plain root string (whole octets appended at its end go
// through the short path, into room the buffer already has after it shrank) give the model's
// bits and the general path's bytes: new octets of a grown length read as zeros, octets left
// from a longer past are overwritten, at every alignment, width and order.
TEST(BitStringReference, ShrunkAndRegrownStringsMatchTheModelAndTheGeneralPath)
{
    std::mt19937_64 rng(20261228);
    for (int round = 0; round < 60; ++round) {
        CZuBitString plain;
        GeneralPath general;
        std::vector<uint8_t> ref;
        uint64_t refBits = 0;
        for (int op = 0; op < 300; ++op) {
            const unsigned kind = static_cast<unsigned>(rng() % 8);
            if (kind == 0) {
                // Shrink (the buffer keeps its room and its old octets).
                const UINT bits = refBits ? static_cast<UINT>(rng() % (refBits + 1)) : 0;
                plain.SetBitLength(bits);
                general.SetBitLength(bits);
                ref.resize((bits + 7) / 8);
                refBits = bits;
            } else if (kind == 1) {
                // Grow by a random number of bits: the new octets are zeros.
                const UINT bits = static_cast<UINT>(refBits + rng() % 100);
                plain.SetBitLength(bits);
                general.SetBitLength(bits);
                ref.resize((bits + 7) / 8, 0);
                refBits = bits;
            } else {
                // Appends of whole octets on and off an octet boundary, odd widths, and writes
                // inside the string.
                const int order = static_cast<int>(rng() % 2);
                const uint64_t value = rng();
                const bool inside = kind == 7 && refBits > 0;
                const unsigned count =
                    kind <= 4 ? 8 * (1 + static_cast<unsigned>(rng() % 8)) : 1 + static_cast<unsigned>(rng() % 64);
                const uint64_t position = inside ? rng() % refBits : refBits;
                plain.SetBits(static_cast<UINT>(position), value, count, order);
                general.SetBits(static_cast<UINT>(position), value, count, order);
                ModelSet(ref, position, value, count, order);
                refBits = std::max<uint64_t>(refBits, position + count);
                ASSERT_EQ(plain.GetLastOrder(), general.GetLastOrder());
            }
            ASSERT_EQ(plain.GetLengthInBits(), refBits);
            ASSERT_EQ(general.GetLengthInBits(), refBits);
            ASSERT_EQ(plain.GetLengthInBytes(), (refBits + 7) / 8);
            const std::vector<uint8_t> bytes = Bytes(plain);
            ASSERT_EQ(bytes, Bytes(general)) << "round " << round << " op " << op;
            // The bits of the last octet past the length are not kept by the model.
            for (uint64_t p = 0; p < refBits; ++p)
                ASSERT_EQ(ModelBit(bytes, p, 0), ModelBit(ref, p, 0))
                    << "round " << round << " op " << op << " bit " << p;
            for (size_t i = 0; i < refBits / 8; ++i)
                ASSERT_EQ(bytes[i], ref[i]);
        }
    }
}
