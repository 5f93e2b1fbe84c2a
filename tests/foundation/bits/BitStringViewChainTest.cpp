// Chains of views (a view of a view, up to four deep) at random bit offsets and lengths over a
// root of random bytes, every reader of each view checked against a plain bit array: a view's
// bit i is its root's bit at the summed offsets of the chain plus i, at every depth, also where
// a view that starts inside an octet has views of its own.
#include "foundation/bits/BitOctStrException.h"
#include "foundation/bits/BitString.h"
#include "foundation/text/HexText.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/foundation/bits/BitModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bitmodel;

uint64_t Octets(uint64_t bits)
{
    return (bits + 7) / 8;
}

// Exposes the octets a receive buffer may use from a string on.
class AvailableProbe : public CZuBitString
{
public:
    static UINT Of(const CZuBitString& s) { return AvailableOctetsOf(s); }
};

std::vector<BYTE> Store(CZuBitString& s)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        s.Serialize(ar);
    }
    return file.GetData();
}

CZuBitString Load(const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CZuBitString s;
    s.Serialize(ar);
    return s;
}

// A root string of the model's bits [at, at + count).
CZuBitString ModelString(const std::vector<uint8_t>& b, uint64_t at, UINT count)
{
    CZuBitString s;
    for (UINT i = 0; i < count; ++i)
        s.AppendBits(ModelBit(b, at + i, 0) ? 1 : 0, 1, 0);
    return s;
}

// A chain: the root, then each view of the one before at its own offset and length.
struct CChain
{
    CZuBitString root;
    std::vector<std::unique_ptr<CZuBitString>> views;
    std::vector<uint8_t> bytes; // the root's bytes, the model
    UINT rootBits = 0;
    std::vector<UINT> offsets, lengths; // of each view, as given

    // The view's offset in the root, its effective length and its octet count, by the rules of
    // the class: a view holds at most its own length and what each string up the chain holds
    // past it; it counts at most the octets its own length needs and, for each string up the
    // chain, that string's octets after the octet boundary at or after the view's start.
    uint64_t Start(size_t k) const
    {
        uint64_t a = 0;
        for (size_t i = 0; i <= k; ++i)
            a += offsets[i];
        return a;
    }
    UINT Length(size_t k) const
    {
        int64_t e = rootBits;
        for (size_t i = 0; i <= k; ++i)
            e = std::max<int64_t>(0, std::min<int64_t>(lengths[i], e - offsets[i]));
        return static_cast<UINT>(e);
    }
    UINT OctetCount(size_t k) const
    {
        int64_t n = static_cast<int64_t>(Octets(lengths[k]));
        uint64_t within = 0; // the view's offset in the string j - 1 levels up
        for (size_t j = k + 1; j-- > 0;) {
            within += offsets[j];
            const int64_t held =
                j == 0 ? static_cast<int64_t>(Octets(rootBits)) : static_cast<int64_t>(Octets(lengths[j - 1]));
            n = std::min<int64_t>(n, held - static_cast<int64_t>(Octets(within)));
        }
        return static_cast<UINT>(std::max<int64_t>(0, n));
    }
};

void Build(CChain& c, std::mt19937_64& rng)
{
    const size_t n = rng() % 24;
    c.bytes.resize(n);
    for (auto& b : c.bytes)
        b = static_cast<uint8_t>(rng());
    c.root = CZuBitString(c.bytes.data(), static_cast<int>(n));
    c.rootBits = static_cast<UINT>(n * 8 - (n != 0 ? rng() % 8 : 0));
    c.root.SetBitLength(c.rootBits);
    c.bytes.resize(Octets(c.rootBits));
    const size_t depth = 1 + rng() % 4;
    CZuBitString* parent = &c.root;
    for (size_t k = 0; k < depth; ++k) {
        const UINT held = k == 0 ? c.rootBits : c.Length(k - 1);
        UINT offset = static_cast<UINT>(rng() % (held + 17));
        if (rng() % 3 == 0) offset &= ~7u;
        const UINT room = held > offset ? held - offset : 0;
        const UINT length = static_cast<UINT>(rng() % (room + 1));
        c.views.push_back(std::make_unique<CZuBitString>(parent, static_cast<int>(offset)));
        c.views.back()->SetBitLength(length);
        c.offsets.push_back(offset);
        c.lengths.push_back(length);
        parent = c.views.back().get();
    }
    // Sometimes the root shrinks afterwards: the views follow it.
    if (rng() % 3 == 0) {
        c.rootBits = c.rootBits != 0 ? static_cast<UINT>(rng() % (c.rootBits + 1)) : 0;
        c.root.SetBitLength(c.rootBits);
        c.bytes.resize(Octets(c.rootBits));
    }
}

// Every reader of view k against the model.
void CheckReaders(CChain& c, size_t k, std::mt19937_64& rng)
{
    CZuBitString& v = *c.views[k];
    const uint64_t a = c.Start(k);
    const UINT e = c.Length(k);
    const UINT octets = c.OctetCount(k);
    const std::vector<uint8_t>& b = c.bytes;

    ASSERT_EQ(v.GetLengthInBits(), e);
    ASSERT_EQ(v.GetLengthInBytes(), octets);
    ASSERT_EQ(AvailableProbe::Of(v),
              std::max<int64_t>(0, static_cast<int64_t>(b.size()) - static_cast<int64_t>(Octets(a))));

    // The data is the root's octet that holds the first bit; the first bit lies at the summed
    // offsets modulo 8 in it.
    const BYTE* rootData = c.root.GetData();
    const BYTE* expected = rootData != nullptr ? rootData + a / 8 : nullptr;
    ASSERT_EQ(v.GetData(), expected);
    UINT length = 12345;
    ASSERT_EQ(v.GetDataAndLength(length), expected);
    ASSERT_EQ(length, e);
    UINT firstBit = 99;
    length = 12345;
    ASSERT_EQ(v.GetDataAndLength(length, firstBit), expected);
    ASSERT_EQ(length, e);
    ASSERT_EQ(firstBit, a % 8);
    ASSERT_EQ(v.GetFirstBit(), a % 8);

    // Bit reads: every bit in both orders, random runs, and the end.
    for (UINT i = 0; i < e; ++i)
        for (int order : {0, 1})
            ASSERT_EQ(v.GetBits(i, 1, order), ModelGet(b, a + i, 1, order)) << "bit " << i;
    for (int r = 0; r < 20 && e != 0; ++r) {
        const UINT count = 1 + static_cast<UINT>(rng() % std::min<UINT>(e, 64));
        const UINT at = static_cast<UINT>(rng() % (e - count + 1));
        const int order = static_cast<int>(rng() % 2);
        ASSERT_EQ(v.GetBits(at, count, order), ModelGet(b, a + at, count, order)) << at << "+" << count;
    }
    EXPECT_THROW(v.GetBits(e, 1, 0), CZuExceptionBitOctStr);

    // Octets counted from the data.
    for (UINT i = 0; i < octets; ++i)
        ASSERT_EQ(v.GetOctetAt(i), b[a / 8 + i]);
    EXPECT_THROW(v.GetOctetAt(octets), CZuExceptionBitOctStr);

    // Texts: every bit, and the counted octets in hex.
    std::string digits;
    for (UINT i = 0; i < e; ++i)
        digits += ModelBit(b, a + i, 0) ? '1' : '0';
    ASSERT_EQ(std::string(v.Format(false, false).GetString()), digits);
    if (e != 0) {
        std::vector<char> hex(3 * static_cast<size_t>(octets) + 1, '\0');
        if (octets != 0) ZuBytesToHexBuf(b.data() + a / 8, octets, hex.data());
        ASSERT_EQ(std::string(v.Format(false, true).GetString()), std::string(hex.data()));
    }

    // Copies hold exactly the view's bits.
    const CZuBitString model = ModelString(b, a, e);
    CZuBitString copied(v);
    CZuBitString assigned;
    assigned = v;
    CZuBitString extracted;
    v.ExtractBits(0, extracted, e);
    CZuBitString stored = Load(Store(v));
    for (const CZuBitString* s : {&copied, &assigned, &extracted, &stored}) {
        ASSERT_EQ(s->GetParent(), nullptr);
        ASSERT_EQ(s->GetLengthInBits(), e);
        ASSERT_EQ(std::string(s->Format(false, false).GetString()), digits);
    }
    // A part, whole octets and not.
    if (e != 0) {
        UINT at = static_cast<UINT>(rng() % e);
        UINT count = static_cast<UINT>(rng() % (e - at + 1));
        if (rng() % 2 == 0) {
            at &= ~7u;
            count &= ~7u;
        }
        CZuBitString part;
        v.ExtractBits(at, part, count);
        ASSERT_TRUE(part.IsEqual(ModelString(b, a + at, count))) << at << "+" << count;
    }

    // Comparisons: with the model, with a view straight into the root at the same place, and a
    // string that differs in one bit.
    ASSERT_TRUE(v.IsEqual(model));
    ASSERT_TRUE(model.IsEqual(v));
    ASSERT_TRUE(v.BitsEqual(model, e));
    CZuBitString flat(&c.root, static_cast<int>(a));
    if (e != 0) flat.SetBitLength(e);
    ASSERT_TRUE(v.IsEqual(flat));
    ASSERT_TRUE(flat.IsEqual(v));
    if (e != 0) {
        const UINT flip = static_cast<UINT>(rng() % e);
        CZuBitString changed(model);
        changed.SetBits(flip, changed.GetBits(flip, 1, 0) ^ 1, 1, 0);
        ASSERT_FALSE(v.IsEqual(changed));
        ASSERT_TRUE(v.BitsEqual(changed, flip));
        ASSERT_FALSE(changed.BitsEqual(v, flip + 1));
    }

    // Appended behind a prefix of random bits (whole octets or not), in either order.
    const int order = static_cast<int>(rng() % 2);
    CZuBitString joined;
    const UINT prefix = rng() % 2 == 0 ? 8 * static_cast<UINT>(rng() % 3) : static_cast<UINT>(rng() % 20);
    std::vector<int> prefixBits;
    for (UINT i = 0; i < prefix; ++i) {
        prefixBits.push_back(static_cast<int>(rng() % 2));
        joined.AppendBits(static_cast<ULONGLONG>(prefixBits.back()), 1, order);
    }
    joined.Append(v, order);
    ASSERT_EQ(joined.GetLengthInBits(), prefix + e);
    for (UINT i = 0; i < prefix; ++i)
        ASSERT_EQ(joined.GetBits(i, 1, order), static_cast<ULONGLONG>(prefixBits[i]));
    for (UINT i = 0; i < e; ++i)
        ASSERT_EQ(joined.GetBits(prefix + i, 1, order), ModelGet(b, a + i, 1, order)) << "appended bit " << i;
}

} // namespace

TEST(BitStringViewChain, EveryReaderOfEveryViewMatchesTheBitModel)
{
    std::mt19937_64 rng(20261228);
    int unaligned = 0; // views below a view that starts inside an octet
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        CChain c;
        Build(c, rng);
        for (size_t k = 0; k < c.views.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "view " << k << " of " << c.views.size() << ", start " << c.Start(k)
                                            << ", length " << c.Length(k));
            if (k > 0 && c.Start(k - 1) % 8 != 0) ++unaligned;
            CheckReaders(c, k, rng);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    EXPECT_GT(unaligned, 300);
}

// Writes through any view of a chain land at the root's bits at the summed offsets, and touch no
// other bit; an assignment of as many bits to the innermost view does the same.
TEST(BitStringViewChain, WritesThroughEveryViewLandAtTheSummedOffset)
{
    std::mt19937_64 rng(77);
    int unaligned = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        CChain c;
        Build(c, rng);
        for (int op = 0; op < 30; ++op) {
            const size_t k = rng() % c.views.size();
            const UINT e = c.Length(k);
            if (e == 0) continue;
            if (k > 0 && c.Start(k - 1) % 8 != 0) ++unaligned;
            const UINT count = 1 + static_cast<UINT>(rng() % std::min<UINT>(e, 64));
            const UINT at = static_cast<UINT>(rng() % (e - count + 1));
            const int order = static_cast<int>(rng() % 2);
            const uint64_t value = rng();
            c.views[k]->SetBits(at, value, count, order);
            ModelSet(c.bytes, c.Start(k) + at, value, count, order);
            ASSERT_EQ(c.root.GetLengthInBits(), c.rootBits);
            for (UINT i = 0; i < c.rootBits; ++i)
                ASSERT_EQ(c.root.GetBits(i, 1, 0), ModelGet(c.bytes, i, 1, 0)) << "op " << op << ", root bit " << i;
        }
        const size_t last = c.views.size() - 1;
        const UINT e = c.Length(last);
        CZuBitString bits;
        for (UINT i = 0; i < e; ++i)
            bits.AppendBits(rng() % 2, 1, 0);
        *c.views[last] = bits;
        for (UINT i = 0; i < e; ++i)
            ModelSet(c.bytes, c.Start(last) + i, bits.GetBits(i, 1, 0), 1, 0);
        ASSERT_EQ(c.root.GetLengthInBits(), c.rootBits);
        for (UINT i = 0; i < c.rootBits; ++i)
            ASSERT_EQ(c.root.GetBits(i, 1, 0), ModelGet(c.bytes, i, 1, 0)) << "assigned, root bit " << i;
    }
    EXPECT_GT(unaligned, 400);
}
