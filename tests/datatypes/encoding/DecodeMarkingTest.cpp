// Decoding into a reused value tree marks every decoded value and leaves no cached encoding
// behind; a change guard passes a marking error on, except while an error unwinds its scope.
#include "datatypes/datatypes.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/bits/BitOctStrException.h"
#include "tests/datatypes/encoding/IpHeaderTypes.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

using iptypes::Ptr;

namespace {

const uint8_t kPacketA[] = {0x45, 0x00, 0x00, 0x21, 0xef, 0xc3, 0x40, 0x00, 0x40, 0x11, 0x4d, 0x06, 0x7f, 0x00,
                            0x00, 0x01, 0x7f, 0x00, 0x00, 0x01, 0x84, 0xcc, 0xb7, 0x99, 0x00, 0x0d, 0xfe, 0x20};
const uint8_t kPacketB[] = {0x45, 0x10, 0x00, 0x30, 0x12, 0x34, 0x00, 0x00, 0x20, 0x11, 0x00, 0x00, 0x0a, 0x00,
                            0x00, 0x02, 0x0a, 0x00, 0x00, 0x03, 0x00, 0x35, 0x10, 0x00, 0x00, 0x1c, 0x00, 0x00};

iptypes::CHeaderTypes& Types()
{
    static iptypes::CHeaderTypes t;
    return t;
}

template <class F> void ForEachValue(CZuDV* v, F&& f)
{
    f(v);
    if (!v->GetDTD()->AsStructured()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (CZuDV* s = v->GetSubValAt(i)) ForEachValue(s, f);
}

TEST(DecodeMarking, ReusedTreeIsMarkedAndNeverSendsStaleBytes)
{
    std::unique_ptr<CZuDV> v(Types().ipUdp.CreateDV(0, nullptr, -1));
    const CZuBitString a(kPacketA, sizeof kPacketA);
    const CZuBitString b(kPacketB, sizeof kPacketB);
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), a, pos, 0);
    CZuBitString out;
    const DWORD cacheAtThird = 0x03000000; // the third encoding of a value keeps a cache
    for (int i = 0; i < 3; ++i) {
        out.SetBitLength(0);
        ZuEncodeSpecific(Ptr(v), out, cacheAtThird);
    }
    EXPECT_TRUE(out.IsEqual(a));
    int cached = 0;
    ForEachValue(Ptr(v), [&](CZuDV* x) {
        cached += x->GetEncCache() != nullptr;
        x->ClearFlags(ZU_DV_CHANGED);
    });
    ASSERT_GT(cached, 0);

    for (const CZuBitString* next : {&b, &a, &b}) {
        pos = 0;
        ZuDecodeSpecific(Ptr(v), *next, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(next->GetLengthInBits()));
        ForEachValue(Ptr(v), [&](CZuDV* x) {
            EXPECT_EQ(x->GetEncCache(), nullptr);
            EXPECT_TRUE(x->IsChanged());
            EXPECT_FALSE(x->IsSuspended());
            EXPECT_TRUE(x->HasEncPos());
            x->ClearFlags(ZU_DV_CHANGED);
        });
        for (int i = 0; i < 4; ++i) {
            out.SetBitLength(0);
            ZuEncodeSpecific(Ptr(v), out, cacheAtThird);
            EXPECT_TRUE(out.IsEqual(*next));
        }
        EXPECT_NE(v->GetEncCache(), nullptr);
    }
}

// Fills the cache of every value of the tree: the third encoding of a value keeps one.
void FillCaches(CZuDV* v)
{
    CZuBitString out;
    for (int i = 0; i < 3; ++i) {
        out.SetBitLength(0);
        ZuEncodeSpecific(v, out, 0x03000000);
    }
}

CZuBitString Encoded(const CZuDV* v)
{
    CZuBitString out;
    ZuEncodeSpecific(v, out, 0x03000000);
    return out;
}

// Decoding marks a PDU once, when the decoding of each structured value ends, instead of once per
// field: a change made after decoding, a second decode into the same tree and a member decoded
// under someone else's suspension still leave no cached bytes of the old content anywhere up to
// the root.
TEST(DecodeMarking, ChangesAfterDecodingDropCachedBytesUpToTheRoot)
{
    std::unique_ptr<CZuDV> v(Types().ipUdp.CreateDV(0, nullptr, -1));
    const CZuBitString a(kPacketA, sizeof kPacketA);
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), a, pos, 0);
    FillCaches(Ptr(v));
    ASSERT_NE(v->GetEncCache(), nullptr);

    // A field changed after decoding: the new port is sent, never the cached bytes.
    CZuDV* udp = v->GetSubValAt(1);
    auto* port = static_cast<CZuDVInteger*>(udp->GetSubValAt(0));
    ASSERT_NE(udp->GetEncCache(), nullptr);
    port->SetVal(0x1234);
    EXPECT_EQ(v->GetEncCache(), nullptr);
    EXPECT_EQ(udp->GetEncCache(), nullptr);
    CZuBitString expected(kPacketA, sizeof kPacketA);
    expected.SetBits(160, 0x1234, 16, 0);
    EXPECT_TRUE(Encoded(Ptr(v)).IsEqual(expected));

    // Only the UDP header decoded again into the cached tree (its parent not being decoded):
    // the root's cache must go too.
    FillCaches(Ptr(v));
    ASSERT_NE(v->GetEncCache(), nullptr);
    pos = 160;
    ZuDecodeSpecific(udp, a, pos, 0);
    EXPECT_EQ(v->GetEncCache(), nullptr);
    EXPECT_TRUE(Encoded(Ptr(v)).IsEqual(a));

    // A field decoded while its parent is suspended by a guard that does not mark at its end.
    FillCaches(Ptr(v));
    {
        CZuChangeGuard quiet(udp, FALSE);
        const uint8_t two[] = {0xab, 0xcd};
        const CZuBitString bits(two, sizeof two);
        pos = 0;
        ZuDecodeSpecific(port, bits, pos, 0);
        EXPECT_EQ(udp->GetEncCache(), nullptr);
        EXPECT_EQ(v->GetEncCache(), nullptr);
    }
    expected = a;
    expected.SetBits(160, 0xabcd, 16, 0);
    EXPECT_TRUE(Encoded(Ptr(v)).IsEqual(expected));
}

// A 16-bit integer whose decoding first encodes the whole tree as it stands, keeping a cache at
// the first encoding: what a decoder that reads the encoding of the values decoded so far sees.
class CEncodingFirstInt : public CZuDTDInteger
{
public:
    CEncodingFirstInt() : CZuDTDInteger(FALSE, 16, TRUE, 0) {}
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        if (active) {
            CZuBitString out;
            ZuEncodeSpecific(val->GetRoot(), out, 0x01000000);
            seen.push_back(out);
        }
        CZuDTDInteger::DecodeValSpecific(val, bits, pos, opts);
    }
    bool active = true;
    mutable std::vector<CZuBitString> seen;
};

// Encodings made while a tree decodes read what is decoded by then, never bytes cached earlier in
// the same decoding (a field decoded later changes the structures above it, though their marking
// waits for their end); none of them stays cached, and after the decoding the tree sends what it
// decoded and caches again.
TEST(DecodeMarking, EncodingsDuringADecodeNeverReadBytesCachedBeforeALaterField)
{
    CEncodingFirstInt h;
    CZuDTDStruct pair;
    pair.AddMbr(CZuIdentified("a"), &h, FALSE, nullptr);
    pair.AddMbr(CZuIdentified("b"), &h, FALSE, nullptr);
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("first"), &pair, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("second"), &pair, FALSE, nullptr);
    const uint8_t x[] = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44};
    const uint8_t y[] = {0xa1, 0xa1, 0xb2, 0xb2, 0xc3, 0xc3, 0xd4, 0xd4};
    std::unique_ptr<CZuDV> v(outer.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    // The first decoding fills the tree without encoding (its fields are undefined until then).
    h.active = false;
    ZuDecodeSpecific(Ptr(v), CZuBitString(x, sizeof x), pos, 0);
    ASSERT_EQ(pos, 64);
    h.active = true;
    FillCaches(Ptr(v));
    ASSERT_NE(v->GetEncCache(), nullptr);

    for (int round = 0; round < 2; ++round) {
        h.seen.clear();
        pos = 0;
        ZuDecodeSpecific(Ptr(v), CZuBitString(y, sizeof y), pos, 0);
        ASSERT_EQ(h.seen.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            // Before field k decodes: the fields before it from y, the others as they were.
            CZuBitString expected(x, sizeof x);
            for (size_t f = 0; f < k; ++f)
                expected.SetBits(static_cast<UINT>(16 * f), y[2 * f] << 8 | y[2 * f + 1], 16, 0);
            if (round == 1) expected = CZuBitString(y, sizeof y);
            EXPECT_TRUE(h.seen[k].IsEqual(expected)) << "round " << round << ", field " << k;
        }
        ForEachValue(Ptr(v), [](CZuDV* e) { EXPECT_EQ(e->GetEncCache(), nullptr); });
        EXPECT_TRUE(Encoded(Ptr(v)).IsEqual(CZuBitString(y, sizeof y)));
        FillCaches(Ptr(v));
        EXPECT_NE(v->GetEncCache(), nullptr);
    }
}

// An integer whose marking fails.
class CFailingMarkInt : public CZuDVInteger
{
public:
    using CZuDVInteger::CZuDVInteger;
    void MarkChanged(BOOL deep) override
    {
        CZuDVInteger::MarkChanged(deep);
        if (fail) throw std::runtime_error("marking failed");
    }
    bool fail = false;
};

class TestCache : public CZuDV::CEncCache
{
public:
    TestCache() : CEncCache(1) {}
    const CZuBitString* GetBits() const override { return nullptr; }
    std::unique_ptr<CEncCache> Clone() const override { return std::make_unique<TestCache>(); }
};

TEST(DecodeMarking, GuardPassesMarkingErrorsOnOnlyOutsideUnwinding)
{
    std::unique_ptr<CZuDV> root(Types().udp.CreateDV(0, nullptr, -1));
    CFailingMarkInt v(&Types().u16, 0, root.get(), 0);
    v.fail = true;
    EXPECT_THROW({ CZuChangeGuard g(&v, TRUE); }, std::runtime_error);
    EXPECT_FALSE(v.IsSuspended());

    root->SetEncCache(std::make_unique<TestCache>());
    bool caught = false;
    try {
        CZuChangeGuard g(&v, TRUE);
        throw 7;
    } catch (int) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_FALSE(v.IsSuspended());
    EXPECT_EQ(root->GetEncCache(), nullptr);

    // A guard that does not mark never reaches the marking.
    EXPECT_NO_THROW({ CZuChangeGuard g(&v, FALSE); });
    v.fail = false;
}

TEST(DecodeMarking, FastCastsAgreeWithDynamicCast)
{
    std::unique_ptr<CZuDV> octets(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> bits(CZuDTDBitStr::Default()->CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> st(Types().ip.CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> num(Types().u8.CreateDV(0, nullptr, -1));
    for (CZuDV* x : {octets.get(), bits.get(), st.get(), num.get(), static_cast<CZuDV*>(nullptr)}) {
        EXPECT_EQ(ZuAsStructuredDV(x), dynamic_cast<CZuDVStructured*>(x));
        EXPECT_EQ(ZuAsSizedDV(x), dynamic_cast<CZuDVSized*>(x));
        EXPECT_EQ(ZuAsFieldedDV(x), dynamic_cast<CZuDVFielded*>(x));
        EXPECT_EQ(ZuAsOctetStrDV(x), dynamic_cast<CZuDVOctetStr*>(x));
        EXPECT_EQ(ZuAsBitStrDV(x), dynamic_cast<CZuDVBitStr*>(x));
    }
}

} // namespace

// The bit range recorded for each decoded value, wherever the data puts it: ranges whose bounds
// fit the packed position word and ranges past it (a field at or beyond bit 65,535 of a frame
// larger than 8 KiB), for fields read straight into a fresh tree, into the same tree again and
// into a tree that earlier kept full records.
TEST(DecodeMarking, DecodedPositionsHoldAcrossThePackedLimit)
{
    std::unique_ptr<CZuDV> reused(Types().udp.CreateDV(0, nullptr, -1));
    const int32_t starts[] = {0, 8, 3, 65472, 65503, 65519, 65520, 65521, 65535, 65536, 70001, 0, 65504};
    for (const int32_t start : starts) {
        SCOPED_TRACE(start);
        CZuBitString bits;
        bits.SetBitLength(static_cast<UINT>(start) + 64 + 5);
        for (UINT k = 0; k < 4; ++k)
            bits.SetBits(static_cast<UINT>(start) + 16 * k, 0x1111u * (k + 1) + 0x0100u, 16, 0);
        std::unique_ptr<CZuDV> fresh(Types().udp.CreateDV(0, nullptr, -1));
        for (CZuDV* v : {fresh.get(), reused.get()}) {
            int32_t pos = start;
            ZuDecodeSpecific(v, bits, pos, 0);
            EXPECT_EQ(pos, start + 64);
            EXPECT_TRUE(v->HasEncPos());
            const CZuEncRange whole = v->GetEncPos().valuePos;
            EXPECT_EQ(whole.kind, 3u);
            EXPECT_EQ(whole.first, start);
            EXPECT_EQ(whole.last, start + 63);
            for (int32_t k = 0; k < 4; ++k) {
                const CZuDV* f = v->GetSubValAt(k);
                ASSERT_NE(f, nullptr);
                EXPECT_TRUE(f->HasEncPos());
                const CZuDV::EncPos p = f->GetEncPos();
                EXPECT_EQ(p.valuePos.kind, 3u);
                EXPECT_EQ(p.valuePos.first, start + 16 * k);
                EXPECT_EQ(p.valuePos.last, start + 16 * k + 15);
                EXPECT_TRUE(p.tagPos.empty());
                EXPECT_TRUE(p.lenPos.empty());
                EXPECT_EQ(ZuAsIntegerDV(f)->DoGetVal(), 0x1111 * (k + 1) + 0x0100);
            }
        }
    }
    // An empty structure records no range, packed or not.
    CZuDTDStruct none;
    std::unique_ptr<CZuDV> e(none.CreateDV(0, nullptr, -1));
    const CZuBitString bits(kPacketA, sizeof kPacketA);
    int32_t pos = 8;
    ZuDecodeSpecific(Ptr(e), bits, pos, 0);
    EXPECT_EQ(pos, 8);
    const CZuEncRange r = e->GetEncPos().valuePos;
    EXPECT_EQ(r.first, 8);
    EXPECT_EQ(r.last, 7);
}

// Decoding a value marks it once at the end: a marking error reaches the caller after a good
// decode, while a decoding error passes over a failed marking; the value is never left
// suspended and no cached bytes survive up to the root.
TEST(DecodeMarking, DecodePassesMarkingErrorsOnOnlyWhenNoErrorPasses)
{
    struct CCase
    {
        int octets;
        bool failMark;
        bool throwsDecoding;
        bool throwsMarking;
    };
    const CCase cases[] = {
        {2, false, false, false},
        {2, true, false, true},
        {1, false, true, false},
        {1, true, true, false},
    };
    const uint8_t data[] = {0xab, 0xcd};
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.octets << " octets, failing mark " << c.failMark);
        std::unique_ptr<CZuDV> root(Types().udp.CreateDV(0, nullptr, -1));
        CFailingMarkInt v(&Types().u16, 0, root.get(), 0);
        root->SetEncCache(std::make_unique<TestCache>());
        v.SetEncCache(std::make_unique<TestCache>());
        v.fail = c.failMark;
        const CZuBitString bits(data, c.octets);
        int32_t pos = 0;
        bool decoding = false;
        bool marking = false;
        try {
            ZuDecodeSpecific(&v, bits, pos, 0);
        } catch (const CExceptionEx&) {
            decoding = true;
        } catch (const std::runtime_error&) {
            marking = true;
        }
        v.fail = false;
        EXPECT_EQ(decoding, c.throwsDecoding);
        EXPECT_EQ(marking, c.throwsMarking);
        EXPECT_FALSE(v.IsSuspended());
        EXPECT_EQ(v.GetEncCache(), nullptr);
        EXPECT_EQ(root->GetEncCache(), nullptr);
        if (!c.throwsDecoding) {
            EXPECT_EQ(v.DoGetVal(), 0xabcd);
            EXPECT_EQ(pos, 16);
            EXPECT_TRUE(v.IsChanged());
        }
    }
}

namespace {

// An integer descriptor of a class of its own that changes nothing: its values decode through
// the descriptor's own decoding, the general path.
class CGeneralPathInt : public CZuDTDInteger
{
public:
    CGeneralPathInt(int32_t width, BOOL isUnsigned, int32_t order) : CZuDTDInteger(FALSE, width, isUnsigned, order) {}
};

// A structure class of its own that changes nothing, and its descriptor: its members are made,
// read and spanned through the general path (the virtual member access and creation).
class CGeneralPathStructDV : public CZuDVStruct
{
public:
    using CZuDVStruct::CZuDVStruct;
};
class CGeneralPathStruct : public CZuDTDStruct
{
public:
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return std::make_unique<CGeneralPathStructDV>(const_cast<CGeneralPathStruct*>(this), creationFlags, parent,
                                                      idx);
    }
};

// An integer value class of its own that changes nothing, and a descriptor whose values are of
// it: its positions are cleared and stored through the value's own SetEncPos.
class COwnPosIntDV : public CZuDVInteger
{
public:
    using CZuDVInteger::CZuDVInteger;
};
class COwnPosInt : public CZuDTDInteger
{
public:
    COwnPosInt(int32_t width, BOOL isUnsigned, int32_t order) : CZuDTDInteger(FALSE, width, isUnsigned, order) {}
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return std::make_unique<COwnPosIntDV>(const_cast<COwnPosInt*>(this), creationFlags, parent, idx);
    }
};

// The classes a random layout is built of: plain integers and structures; the general path's
// (descriptors and structure values of classes of their own); built-in values under integer
// descriptors of their own (integers decoded through the value-level decoding); and values of
// classes of their own throughout (positions stored through the value's SetEncPos).
enum class ELayoutClasses
{
    plain,
    general,
    builtinValues,
    ownValues,
};

// One random layout of integer members (any width, both bit orders, signed or not) and nested
// structures of them, built twice: first with the classes `first`, then with `second` (by
// default plain integers and structures, and the general path's).
struct CRandomLayout
{
    std::vector<std::unique_ptr<CZuDTD>> owned;
    std::vector<std::unique_ptr<CZuDV>> defaults;
    CZuDTDStruct* plain = nullptr;
    CZuDTDStruct* general = nullptr;
    uint32_t bits = 0;

    explicit CRandomLayout(uint32_t seed, ELayoutClasses first = ELayoutClasses::plain,
                           ELayoutClasses second = ELayoutClasses::general)
    {
        std::mt19937 rng(seed);
        plain = Build(rng, 0, first, true);
        // The same draws again for the twin.
        std::mt19937 again(seed);
        general = Build(again, 0, second, false);
    }

private:
    CZuDTDStruct* Build(std::mt19937& rng, int depth, ELayoutClasses classes, bool count)
    {
        std::unique_ptr<CZuDTDStruct> s;
        if (classes == ELayoutClasses::general || classes == ELayoutClasses::ownValues)
            s = std::make_unique<CGeneralPathStruct>();
        else
            s = std::make_unique<CZuDTDStruct>();
        CZuDTDStruct* st = s.get();
        owned.push_back(std::move(s));
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) {
            CZuDTD* m = nullptr;
            CZuDV* def = nullptr;
            if (depth < 2 && rng() % 6 == 0) {
                m = Build(rng, depth + 1, classes, count);
            } else {
                const int32_t width = 1 + static_cast<int32_t>(rng() % 64);
                const BOOL isUnsigned = rng() % 2 ? TRUE : FALSE;
                const int32_t order = rng() % 4 == 0 ? 1 : 0;
                if (count) bits += static_cast<uint32_t>(width);
                std::unique_ptr<CZuDTD> d;
                if (classes == ELayoutClasses::ownValues)
                    d = std::make_unique<COwnPosInt>(width, isUnsigned, order);
                else if (classes != ELayoutClasses::plain)
                    d = std::make_unique<CGeneralPathInt>(width, isUnsigned, order);
                else
                    d = std::make_unique<CZuDTDInteger>(FALSE, width, isUnsigned, order);
                m = d.get();
                owned.push_back(std::move(d));
                // Some members have a default (what values made with member defaults start with).
                if (rng() % 4 == 0) {
                    defaults.push_back(m->CreateDV(0, nullptr, -1));
                    ZuAsIntegerDV(defaults.back().get())->SetVal(0);
                    def = defaults.back().get();
                }
            }
            // Member names are literal texts (kept, not copied).
            static const char* const kNames[] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"};
            st->AddMbr(CZuIdentified(kNames[i]), m, FALSE, def);
        }
        return st;
    }
};

// What a decoded tree holds, value by value: presence, number, definedness, position, change
// mark and cached encoding.
void ExpectSameTree(const CZuDV* a, const CZuDV* b)
{
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) return;
    EXPECT_EQ(a->GetFlags(), b->GetFlags());
    EXPECT_EQ(a->HasEncPos(), b->HasEncPos());
    const CZuDV::EncPos pa = a->GetEncPos();
    const CZuDV::EncPos pb = b->GetEncPos();
    EXPECT_EQ(pa.valuePos.first, pb.valuePos.first);
    EXPECT_EQ(pa.valuePos.last, pb.valuePos.last);
    EXPECT_EQ(a->GetEncCache() == nullptr, b->GetEncCache() == nullptr);
    EXPECT_EQ(a->GetParent() == nullptr, b->GetParent() == nullptr);
    EXPECT_EQ(a->GetIdxInParent(), b->GetIdxInParent());
    if (a->IsIntegerKind()) {
        ASSERT_TRUE(b->IsIntegerKind());
        const auto* ia = ZuAsIntegerDV(a);
        const auto* ib = ZuAsIntegerDV(b);
        EXPECT_EQ(ia->IsUndefined(), ib->IsUndefined());
        if (!ia->IsUndefined()) {
            EXPECT_EQ(ia->DoGetVal(), ib->DoGetVal());
        }
        return;
    }
    ASSERT_EQ(a->GetSubValCount(), b->GetSubValCount());
    for (int32_t i = 0; i < a->GetSubValCount(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameTree(a->GetSubValAt(i), b->GetSubValAt(i));
    }
}

// Random data read from a root string, from a view of it at an octet offset, or from a view in
// that one at any bit offset (cut short by a few bits).
struct CNestedViews
{
    CZuBitString root;
    CZuBitString outer;
    CZuBitString inner;
    CNestedViews(const std::vector<uint8_t>& bytes, std::mt19937& rng)
        : root(bytes.data(), static_cast<int>(bytes.size())), outer(&root, 8)
    {
        outer.SetBitLength(root.GetLengthInBits() > 8 ? root.GetLengthInBits() - 8 : 0);
        const int inner0 = static_cast<int>(rng() % 8);
        inner.SetView(&outer, inner0);
        const UINT cut = static_cast<UINT>(inner0) + static_cast<UINT>(rng() % 9);
        inner.SetBitLength(outer.GetLengthInBits() > cut ? outer.GetLengthInBits() - cut : 0);
    }
    CNestedViews(const CNestedViews&) = delete;
    CNestedViews& operator=(const CNestedViews&) = delete;
    const CZuBitString& Pick(int shape) const { return shape == 0 ? root : shape == 1 ? outer : inner; }
};

// Decodes twin values from the same position and expects the same end, error and tree.
template <class Decode>
void ExpectTwinsDecodeAlike(CZuDV* plain, const CZuDTDStruct* plainDTD, CZuDV* general, const CZuDTDStruct* generalDTD,
                            int32_t start, const Decode& decode)
{
    int32_t posP = start;
    int32_t posG = start;
    CString errP;
    CString errG;
    auto run = [&](CZuDV* v, const CZuDTDStruct* dtd, int32_t& pos, CString& err) {
        try {
            decode(v, dtd, pos);
        } catch (const CExceptionEx& e) {
            err = e.GetDescription();
        }
    };
    run(plain, plainDTD, posP, errP);
    run(general, generalDTD, posG, errG);
    EXPECT_EQ(posP, posG);
    EXPECT_STREQ(static_cast<const char*>(errP), static_cast<const char*>(errG));
    ExpectSameTree(plain, general);
}

} // namespace

// Members made, read and spanned directly (plain integers and structures) agree with the general
// path, value by value, on random layouts and data: read from root strings and from views nested
// at bit offsets (whose data is asked of the chain once for a run of members), data long enough
// or too short, into fresh trees (with member defaults or without) and into the same trees
// again, through the value's decoding (its members marked without a call) and through the member
// loop alone on a value whose members are marked as they change.
TEST(DecodeMarking, DirectMembersAgreeWithTheGeneralPath)
{
    std::mt19937 rng(20260);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        CRandomLayout layout(static_cast<uint32_t>(rng()));
        // Values made with member defaults or without.
        const DWORD creation = rng() % 2 ? ZU_DV_MBR_DEFAULTS : 0;
        std::unique_ptr<CZuDV> reusedPlain(layout.plain->CreateDV(creation, nullptr, -1));
        std::unique_ptr<CZuDV> reusedGeneral(layout.general->CreateDV(creation, nullptr, -1));
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            // The data: random octets, sometimes too few for the layout.
            const uint32_t need = layout.bits + 24;
            uint32_t octets = (need + 7) / 8;
            if (rng() % 5 == 0) octets = static_cast<uint32_t>(rng() % (octets + 1));
            std::vector<uint8_t> bytes(octets + 2);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(rng());
            const int shape = static_cast<int>(rng() % 3);
            const CNestedViews views(bytes, rng);
            const CZuBitString& bits = views.Pick(shape);
            const int32_t start = static_cast<int32_t>(rng() % 17);
            const bool memberLoop = rng() % 3 == 0;
            std::unique_ptr<CZuDV> freshPlain(layout.plain->CreateDV(creation, nullptr, -1));
            std::unique_ptr<CZuDV> freshGeneral(layout.general->CreateDV(creation, nullptr, -1));
            const std::pair<CZuDV*, CZuDV*> trees[] = {{freshPlain.get(), freshGeneral.get()},
                                                       {reusedPlain.get(), reusedGeneral.get()}};
            for (const auto& [p, g] : trees)
                ExpectTwinsDecodeAlike(
                    p, layout.plain, g, layout.general, start, [&](CZuDV* v, const CZuDTDStruct* dtd, int32_t& pos) {
                        if (memberLoop)
                            ZuDecodeMbrs(dtd, ZuAsStructuredDV(v), 0, dtd->GetMbrCount(), bits, pos, 0);
                        else
                            ZuDecodeSpecific(v, bits, pos, 0);
                    });
        }
    }
}

// Members made directly (of plain structures, once the creation flags are read for the run) get
// the creation flags that members made through MakeSubVal get, on random layouts and values made
// with any mix of flags (some passed on to members, some not, some stored, some not), decoded
// from random data into fresh trees and again after some members were deleted.
TEST(DecodeMarking, MembersMadeDirectlyGetTheCreationFlagsOfTheGeneralPath)
{
    const DWORD kFlags[] = {0x1,
                            0x2,
                            ZU_DV_NOSAMPLE,
                            ZU_DV_SAMPLE | ZU_DV_NOSAMPLE,
                            ZU_DV_MBR_DEFAULTS,
                            ZU_DV_RANDOM,
                            ZU_DV_READONLY,
                            ZU_DV_FULL_ENCPOS,
                            ZU_DV_SENDER_OPTS};
    std::mt19937 rng(33071);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        CRandomLayout layout(static_cast<uint32_t>(rng()));
        DWORD creation = 0;
        for (DWORD f : kFlags)
            if (rng() % 3 == 0) creation |= f;
        SCOPED_TRACE(creation);
        std::unique_ptr<CZuDV> plain(layout.plain->CreateDV(creation, nullptr, -1));
        std::unique_ptr<CZuDV> general(layout.general->CreateDV(creation, nullptr, -1));
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint8_t> bytes((layout.bits + 7) / 8 + 1);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(rng());
            const CZuBitString bits(bytes.data(), static_cast<int>(bytes.size()));
            ExpectTwinsDecodeAlike(
                Ptr(plain), layout.plain, Ptr(general), layout.general, 0,
                [&](CZuDV* v, const CZuDTDStruct*, int32_t& pos) { ZuDecodeSpecific(v, bits, pos, 0); });
            // Some members of both deleted: the next decoding makes them again.
            for (int32_t i = 0; i < layout.plain->GetMbrCount(); ++i)
                if (rng() % 2) {
                    ZuAsStructuredDV(Ptr(plain))->DeleteSubVal(i);
                    ZuAsStructuredDV(Ptr(general))->DeleteSubVal(i);
                }
        }
    }
}

// Values of the built-in classes get their positions cleared and stored directly in the
// value-level decoding; values of classes of their own through their SetEncPos. Both agree,
// value by value, on random layouts and data read at offsets below, across and above the limit
// of the packed position word, into fresh trees and into the same trees again (which then may
// keep full records from an earlier decoding).
TEST(DecodeMarking, BuiltinValuesAgreeWithValuesOfOwnClasses)
{
    std::mt19937 rng(70331);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        CRandomLayout layout(static_cast<uint32_t>(rng()), ELayoutClasses::builtinValues, ELayoutClasses::ownValues);
        const DWORD creation = rng() % 2 ? ZU_DV_MBR_DEFAULTS : 0;
        std::unique_ptr<CZuDV> reusedBuiltin(layout.plain->CreateDV(creation, nullptr, -1));
        std::unique_ptr<CZuDV> reusedOwn(layout.general->CreateDV(creation, nullptr, -1));
        for (int pass = 0; pass < 4; ++pass) {
            SCOPED_TRACE(pass);
            // Starts near bit 0 or around the last packed bound (0xFFFE).
            const int32_t start = rng() % 2
                                      ? static_cast<int32_t>(rng() % 17)
                                      : 0xFFFE - static_cast<int32_t>(layout.bits) + static_cast<int32_t>(rng() % 97);
            // Random octets, sometimes too few for the layout.
            uint32_t octets = (static_cast<uint32_t>(start) + layout.bits + 7) / 8;
            if (rng() % 5 == 0) octets = static_cast<uint32_t>(rng() % (octets + 1));
            std::vector<uint8_t> bytes(octets + 1);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(rng());
            const CZuBitString bits(bytes.data(), static_cast<int>(bytes.size()));
            std::unique_ptr<CZuDV> freshBuiltin(layout.plain->CreateDV(creation, nullptr, -1));
            std::unique_ptr<CZuDV> freshOwn(layout.general->CreateDV(creation, nullptr, -1));
            const std::pair<CZuDV*, CZuDV*> trees[] = {{freshBuiltin.get(), freshOwn.get()},
                                                       {reusedBuiltin.get(), reusedOwn.get()}};
            for (const auto& [b, o] : trees) {
                int32_t posB = start;
                int32_t posO = start;
                CString errB;
                CString errO;
                auto decode = [&](CZuDV* v, int32_t& pos, CString& err) {
                    try {
                        ZuDecodeSpecific(v, bits, pos, 0);
                    } catch (const CExceptionEx& e) {
                        err = e.GetDescription();
                    }
                };
                decode(b, posB, errB);
                decode(o, posO, errO);
                EXPECT_EQ(posB, posO);
                EXPECT_STREQ(static_cast<const char*>(errB), static_cast<const char*>(errO));
                ExpectSameTree(b, o);
                // The first member decoded again on its own: its parent, not suspended, hears of
                // the change (and marks itself).
                b->ClearFlags(ZU_DV_CHANGED);
                o->ClearFlags(ZU_DV_CHANGED);
                CZuDV* mb = b->GetSubValAt(0);
                CZuDV* mo = o->GetSubValAt(0);
                ASSERT_EQ(mb == nullptr, mo == nullptr);
                if (!mb) continue;
                posB = start;
                posO = start;
                decode(mb, posB, errB);
                decode(mo, posO, errO);
                EXPECT_EQ(posB, posO);
                EXPECT_STREQ(static_cast<const char*>(errB), static_cast<const char*>(errO));
                EXPECT_TRUE(b->IsChanged());
                ExpectSameTree(b, o);
            }
        }
    }
}

namespace {

// A random layout whose integer members share a few descriptors, built twice from the same
// draws: of the plain classes and of the general path's. Beside mandatory integers (some with a
// default) it has optional integers without a condition (left empty by a fresh tree), members
// present when a controlling two-bit integer holds a value, optional members tried with a
// constraint, nested structures and descriptors bound to a table, so that runs of plain
// integers are broken in every way.
struct CSharedLayout
{
    // Record type CODES {id key, val} with one row (1, 10), to which some descriptors are bound
    // (their values are marked through the change marking that looks up tables).
    CZuDTDInteger idDTD{FALSE, 8, TRUE, 0};
    CZuDTDInteger valDTD{FALSE, 8, TRUE, 0};
    CZuIOCFTFixedTypeValue idType{&idDTD};
    CZuIOCFTFixedTypeValue valType{&valDTD};
    CZuIOClass cls{CZuIdentified("CODES")};
    CZuIOSet set{&cls, "A"};
    std::vector<std::unique_ptr<CZuDTD>> owned;
    std::vector<std::unique_ptr<CZuDV>> defaults;
    CZuDTDStruct* plain = nullptr;
    CZuDTDStruct* general = nullptr;

    explicit CSharedLayout(uint32_t seed)
    {
        cls.AddField(CZuIdentified("id"), &idType, 0, 1);
        cls.AddField(CZuIdentified("val"), &valType, 0, 0);
        auto r = std::make_unique<CZuIO>(&cls, "row");
        r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(1, &idDTD), 0));
        r->SetCell(1, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(10, &valDTD), 0));
        set.AddRecord(std::move(r));
        std::mt19937 rng(seed);
        plain = Build(rng, 0, false);
        std::mt19937 again(seed);
        general = Build(again, 0, true);
    }

private:
    CZuDTD* NewInt(int32_t width, BOOL isUnsigned, int32_t order, bool generalPath, bool table = false)
    {
        std::unique_ptr<CZuDTDInteger> d;
        if (generalPath)
            d = std::make_unique<CGeneralPathInt>(width, isUnsigned, order);
        else
            d = std::make_unique<CZuDTDInteger>(FALSE, width, isUnsigned, order);
        if (table) {
            CZuDCInteger* bound = d->GetNewSetTyped();
            bound->SetTableBinding(&cls, 0);
            bound->CZuDCSimpleTable::AddSet(&set);
        }
        owned.push_back(std::move(d));
        return owned.back().get();
    }
    CZuDTDStruct* Build(std::mt19937& rng, int depth, bool generalPath)
    {
        std::unique_ptr<CZuDTDStruct> s;
        if (generalPath)
            s = std::make_unique<CGeneralPathStruct>();
        else
            s = std::make_unique<CZuDTDStruct>();
        CZuDTDStruct* st = s.get();
        owned.push_back(std::move(s));
        // The shared descriptors: mostly whole octets in bit order 0, some of any width or order.
        std::vector<CZuDTD*> pool;
        const int kinds = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < kinds; ++k) {
            const bool any = rng() % 3 == 0;
            const int32_t width = any ? 1 + static_cast<int32_t>(rng() % 64) : 8 << (rng() % 3);
            const BOOL isUnsigned = rng() % 2 ? TRUE : FALSE;
            const int32_t order = any && rng() % 3 == 0 ? 1 : 0;
            const bool table = rng() % 8 == 0;
            pool.push_back(NewInt(width, isUnsigned, order, generalPath, table));
        }
        CZuDTD* control = NewInt(2, TRUE, 0, generalPath);
        static const char* const kNames[] = {"m0", "m1", "m2",  "m3",  "m4",  "m5",  "m6",  "m7",
                                             "m8", "m9", "m10", "m11", "m12", "m13", "m14", "m15"};
        const int n = 1 + static_cast<int>(rng() % 16);
        int lastControl = -1;
        for (int i = 0; i < n; ++i) {
            const CZuIdentified id(kNames[i]);
            CZuDTD* t = pool[rng() % pool.size()];
            switch (rng() % 10) {
            case 0:
                if (depth < 2) {
                    st->AddMbr(id, Build(rng, depth + 1, generalPath), FALSE, nullptr);
                    break;
                }
                [[fallthrough]];
            case 1: st->AddMbr(id, t, TRUE, nullptr); break;
            case 2:
                st->AddMbr(id, control, FALSE, nullptr);
                lastControl = i;
                break;
            case 3:
                if (lastControl >= 0) {
                    st->AddCondMbrIfVal(id, t, kNames[lastControl], static_cast<int64_t>(rng() % 3), nullptr);
                    break;
                }
                [[fallthrough]];
            case 4: st->AddConstrainedMbr(id, t, CZuDCTrue::Default(), TRUE); break;
            case 5: {
                defaults.push_back(t->CreateDV(0, nullptr, -1));
                ZuAsIntegerDV(defaults.back().get())->SetVal(0);
                st->AddMbr(id, t, FALSE, defaults.back().get());
                break;
            }
            default: st->AddMbr(id, t, FALSE, nullptr); break;
            }
        }
        return st;
    }
};

} // namespace

// Plain integer members read directly agree with the general path, value by value, on random
// layouts whose members share descriptors and break runs of such members in every way: data of
// fewer and of more than eight octets (read with one eight-octet load, near the end of the data
// too), too short or not, read from root strings and from views at bit offsets, at positions
// below and across the limit of the packed position word, into fresh trees and into the same
// trees again (with cached encodings or without), through the value's decoding, inside an
// enclosing structure, and through the member loop of a value suspended by a change guard
// (which is not the value of the innermost marking decoding).
TEST(DecodeMarking, MembersOfSharedDescriptorsAgreeWithTheGeneralPath)
{
    std::mt19937 rng(41017);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        CSharedLayout layout(static_cast<uint32_t>(rng()));
        // An enclosing structure of each twin: an octet, then the layout.
        CZuDTDInteger octet(FALSE, 8, TRUE, 0);
        CGeneralPathInt octetGeneral(8, TRUE, 0);
        CZuDTDStruct outerPlain;
        outerPlain.AddMbr(CZuIdentified("lead"), &octet, FALSE, nullptr);
        outerPlain.AddMbr(CZuIdentified("inner"), layout.plain, FALSE, nullptr);
        CGeneralPathStruct outerGeneral;
        outerGeneral.AddMbr(CZuIdentified("lead"), &octetGeneral, FALSE, nullptr);
        outerGeneral.AddMbr(CZuIdentified("inner"), layout.general, FALSE, nullptr);
        const DWORD creation = rng() % 2 ? ZU_DV_MBR_DEFAULTS : 0;
        std::unique_ptr<CZuDV> reusedPlain(layout.plain->CreateDV(creation, nullptr, -1));
        std::unique_ptr<CZuDV> reusedGeneral(layout.general->CreateDV(creation, nullptr, -1));
        std::unique_ptr<CZuDV> reusedOuterPlain(outerPlain.CreateDV(creation, nullptr, -1));
        std::unique_ptr<CZuDV> reusedOuterGeneral(outerGeneral.CreateDV(creation, nullptr, -1));
        for (int pass = 0; pass < 4; ++pass) {
            SCOPED_TRACE(pass);
            const int32_t start =
                rng() % 4 ? static_cast<int32_t>(rng() % 17) : 0xFFFE - static_cast<int32_t>(rng() % 700);
            // Random octets: a few, or as many as the layout may need, sometimes too few.
            uint32_t octets = (static_cast<uint32_t>(start) + 8) / 8 + static_cast<uint32_t>(rng() % 90);
            if (rng() % 3 == 0) octets = (static_cast<uint32_t>(start) + 7) / 8 + static_cast<uint32_t>(rng() % 9);
            std::vector<uint8_t> bytes(octets);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(rng());
            const CNestedViews views(bytes, rng);
            const int shape = static_cast<int>(rng() % 3);
            const CZuBitString& bits = views.Pick(shape);
            // 0: the value's decoding; 1: inside the enclosing structure; 2: the member loop
            // under a change guard.
            const int how = static_cast<int>(rng() % 3);
            const bool encodeFirst = rng() % 2 == 0;
            std::unique_ptr<CZuDV> freshPlain(
                (how == 1 ? static_cast<CZuDTD&>(outerPlain) : *layout.plain).CreateDV(creation, nullptr, -1));
            std::unique_ptr<CZuDV> freshGeneral(
                (how == 1 ? static_cast<CZuDTD&>(outerGeneral) : *layout.general).CreateDV(creation, nullptr, -1));
            const std::pair<CZuDV*, CZuDV*> trees[] = {{freshPlain.get(), freshGeneral.get()},
                                                       {how == 1 ? reusedOuterPlain.get() : reusedPlain.get(),
                                                        how == 1 ? reusedOuterGeneral.get() : reusedGeneral.get()}};
            for (const auto& [p, g] : trees) {
                if (encodeFirst)
                    for (CZuDV* v : {p, g})
                        for (int k = 0; k < 3; ++k) {
                            CZuBitString out;
                            try {
                                ZuEncodeSpecific(v, out, 0x03000001);
                            } catch (const CExceptionEx&) {
                            }
                        }
                ExpectTwinsDecodeAlike(
                    p, layout.plain, g, layout.general, start, [&](CZuDV* v, const CZuDTDStruct* dtd, int32_t& pos) {
                        if (how == 2) {
                            CZuChangeGuard guard(v, FALSE);
                            ZuDecodeMbrs(dtd, ZuAsStructuredDV(v), 0, dtd->GetMbrCount(), bits, pos, 0);
                        } else {
                            ZuDecodeSpecific(v, bits, pos, 0);
                        }
                    });
            }
        }
    }
}

namespace {

// What a short read of count bits at pos in bits raises: the bits it would need (at most
// INT32_MAX) and the bits there are.
void ExpectShortRead(const CZuExceptionBitOctStr* e, int64_t pos, uint64_t count, const CZuBitString& bits)
{
    ASSERT_NE(nullptr, e);
    const uint64_t need = static_cast<uint64_t>(pos) + count;
    EXPECT_EQ(CZuExceptionBitOctStr::insufficientBits, e->GetCode());
    EXPECT_EQ(need > INT32_MAX ? INT32_MAX : static_cast<int64_t>(need), e->m_nRequired);
    EXPECT_EQ(static_cast<int64_t>(bits.GetLengthInBits()), e->m_nPresent);
}

} // namespace

// An integer read by its descriptor (the decoding that size holders and the general path take)
// holds what CZuBitString::GetBits answers, sign-extended when signed, at the field's position;
// a field past the end of the data (or at a negative position) is a short read. A size holder's
// number sizes the octet string it governs, or is a short read when the string cannot follow.
// Integers of any width and both bit orders, at random positions in root strings and in views
// nested at bit offsets.
TEST(DecodeMarking, DescriptorIntegersReadWhatGetBitsAnswers)
{
    std::mt19937 rng(55117);
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        const int32_t width = 1 + static_cast<int32_t>(rng() % 64);
        const BOOL isUnsigned = rng() % 2 ? TRUE : FALSE;
        const int32_t order = rng() % 3 == 0 ? 1 : 0;
        CZuDTDInteger dtd(FALSE, width, isUnsigned, order);
        std::vector<uint8_t> bytes(rng() % 15);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        const CNestedViews views(bytes, rng);
        const CZuBitString& bits = views.Pick(static_cast<int>(rng() % 3));
        const UINT length = bits.GetLengthInBits();
        // Mostly inside the data; some fields run past its end or start before it.
        const int32_t start = static_cast<int32_t>(rng() % (length + 9)) - 3;
        std::unique_ptr<CZuDV> v(dtd.CreateDV(0, nullptr, -1));
        int32_t pos = start;
        try {
            dtd.DecodeValSpecific(Ptr(v), bits, pos, 0);
        } catch (const CZuExceptionBitOctStr& e) {
            EXPECT_TRUE(start < 0 || static_cast<int64_t>(start) + width > length);
            ExpectShortRead(&e, start, static_cast<uint64_t>(width), bits);
            EXPECT_EQ(start, pos);
            continue;
        }
        ASSERT_TRUE(start >= 0 && static_cast<int64_t>(start) + width <= length);
        uint64_t raw = bits.GetBits(static_cast<UINT>(start), static_cast<UINT>(width), order);
        if (!isUnsigned && width < 64 && (raw >> (width - 1)) & 1) raw |= ~0ull << width;
        EXPECT_EQ(static_cast<int64_t>(raw), ZuAsIntegerDV(Ptr(v))->DoGetVal());
        EXPECT_EQ(start + width, pos);
        const CZuDV::EncPos expected = ZuIntegerFieldPos(start, width, order == 1);
        EXPECT_EQ(expected.valuePos.first, v->GetEncPos().valuePos.first);
        EXPECT_EQ(expected.valuePos.last, v->GetEncPos().valuePos.last);

        // A size holder of up to 12 bits before the octet string it sizes.
        const int32_t holderWidth = 1 + width % 12;
        CZuDTDInteger holderDTD(FALSE, holderWidth, TRUE, order);
        CZuDTDOctetStr octets;
        CZuDTDStruct sized;
        sized.AddMbr(CZuIdentified("len"), &holderDTD, FALSE, nullptr);
        sized.AddSizedMbr(CZuIdentified("data"), &octets, "len",
                          sized.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
        ZuFinishDTDTree(&sized);
        std::unique_ptr<CZuDV> s(sized.CreateDV(0, nullptr, -1));
        pos = start;
        const CZuExceptionBitOctStr* shortRead = nullptr;
        CZuExceptionBitOctStr caught;
        try {
            ZuDecodeSpecific(Ptr(s), bits, pos, 0);
        } catch (const CZuExceptionBitOctStr& e) {
            caught = e;
            shortRead = &caught;
        }
        if (static_cast<int64_t>(start) + holderWidth > length) {
            ExpectShortRead(shortRead, start, static_cast<uint64_t>(holderWidth), bits);
            continue;
        }
        const uint64_t n = bits.GetBits(static_cast<UINT>(start), static_cast<UINT>(holderWidth), order);
        const int32_t after = start + holderWidth;
        if (n * 8 > length - static_cast<UINT>(after)) {
            ExpectShortRead(shortRead, after, n * 8, bits);
            continue;
        }
        ASSERT_EQ(nullptr, shortRead);
        const CZuDV* holder = ZuAsStructuredDV(Ptr(s))->GetSubVal(0);
        EXPECT_EQ(ZuDVKind::size, holder->Kind());
        const CZuDV::EncPos holderPos = ZuIntegerFieldPos(start, holderWidth, order == 1);
        EXPECT_EQ(holderPos.valuePos.first, holder->GetEncPos().valuePos.first);
        EXPECT_EQ(holderPos.valuePos.last, holder->GetEncPos().valuePos.last);
        const auto* data = ZuAsBitsDV(ZuAsStructuredDV(Ptr(s))->GetSubVal(1));
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(n * 8, data->GetLengthInBits());
        CZuBitString model;
        bits.ExtractBits(static_cast<UINT>(after), model, static_cast<UINT>(n * 8));
        EXPECT_TRUE(data->IsEqual(model));
        EXPECT_EQ(after + static_cast<int32_t>(n * 8), pos);
    }
}

namespace {

// An octet-string descriptor of a class of its own that changes nothing: its values (of the
// built-in class) decode through the descriptor's own decoding, the general path.
class CGeneralPathOctets : public CZuDTDOctetStr
{
};

// One random layout of octet strings (sized by a holder before them, or keeping the length they
// have), integers of any width and a nested structure of them, built twice from the same draws:
// with plain octet-string descriptors and with the general path's. The integers and structures
// are the plain classes in both.
struct COctetLayout
{
    std::vector<std::unique_ptr<CZuDTD>> owned;
    CZuDTDStruct* plain = nullptr;
    CZuDTDStruct* general = nullptr;

    explicit COctetLayout(uint32_t seed)
    {
        std::mt19937 rng(seed);
        plain = Build(rng, 0, false);
        std::mt19937 again(seed);
        general = Build(again, 0, true);
    }

private:
    template <class T, class... A> T* Own(A&&... args)
    {
        auto made = std::make_unique<T>(std::forward<A>(args)...);
        T* t = made.get();
        owned.push_back(std::move(made));
        return t;
    }
    CZuDTD* NewOctets(bool generalPath)
    {
        if (generalPath) return Own<CGeneralPathOctets>();
        return Own<CZuDTDOctetStr>();
    }
    CZuDTDStruct* Build(std::mt19937& rng, int depth, bool generalPath)
    {
        CZuDTDStruct* st = Own<CZuDTDStruct>();
        static const char* const kNames[] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"};
        const int n = 1 + static_cast<int>(rng() % 9);
        for (int i = 0; i < n; ++i) {
            const CZuIdentified id(kNames[i]);
            switch (rng() % 6) {
            case 0:
                if (depth < 1) {
                    st->AddMbr(id, Build(rng, depth + 1, generalPath), FALSE, nullptr);
                    break;
                }
                [[fallthrough]];
            case 1: st->AddMbr(id, NewOctets(generalPath), FALSE, nullptr); break;
            case 2:
            case 3:
                // A holder of 1 to 8 bits, then the string it sizes (some numbers give no size).
                if (i + 1 < n) {
                    st->AddMbr(id, Own<CZuDTDInteger>(FALSE, 1 + static_cast<int32_t>(rng() % 8), TRUE, 0), FALSE,
                               nullptr);
                    ++i;
                    const int64_t add = rng() % 4 == 0 ? -1 : static_cast<int64_t>(rng() % 3);
                    st->AddSizedMbr(CZuIdentified(kNames[i]), NewOctets(generalPath), kNames[i - 1],
                                    st->Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, add)));
                    break;
                }
                [[fallthrough]];
            default:
                const int32_t width = rng() % 2 ? 8 : 1 + static_cast<int32_t>(rng() % 16);
                st->AddMbr(id, Own<CZuDTDInteger>(FALSE, width, TRUE, rng() % 4 == 0 ? 1 : 0), FALSE, nullptr);
                break;
            }
        }
        ZuFinishDTDTree(st);
        return st;
    }
};

// The octet strings of twin trees, in order (null where a twin lacks one).
void CollectStrings(CZuDV* v, std::vector<CZuDV*>& out)
{
    if (!v) return;
    if (v->Kind() == ZuDVKind::octetStr) {
        out.push_back(v);
        return;
    }
    if (v->IsIntegerKind()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        CollectStrings(v->GetSubValAt(i), out);
}

// Twin trees hold the same values, positions and marks, the same octets in their strings, and
// encode to the same bits.
void ExpectSameOctetTrees(CZuDV* a, CZuDV* b)
{
    ExpectSameTree(a, b);
    std::vector<CZuDV*> sa;
    std::vector<CZuDV*> sb;
    CollectStrings(a, sa);
    CollectStrings(b, sb);
    ASSERT_EQ(sa.size(), sb.size());
    for (size_t k = 0; k < sa.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(ZuAsBitsDV(sa[k])->IsEqual(*ZuAsBitsDV(sb[k])));
    }
    CZuBitString ea;
    CZuBitString eb;
    CString errA;
    CString errB;
    try {
        ZuEncodeSpecific(a, ea, 0);
    } catch (const CExceptionEx& e) {
        errA = e.GetDescription();
    }
    try {
        ZuEncodeSpecific(b, eb, 0);
    } catch (const CExceptionEx& e) {
        errB = e.GetDescription();
    }
    EXPECT_STREQ(static_cast<const char*>(errA), static_cast<const char*>(errB));
    EXPECT_TRUE(ea.IsEqual(eb));
}

} // namespace

// Plain octet strings read directly agree with the general path, value by value and octet by
// octet, on random layouts and data: strings sized by their holders or keeping the length they
// have (none, or one set before), data long enough or too short, read from root strings and from
// views at octet and bit offsets, at octet positions and others, into fresh trees and into the
// same trees again (with cached encodings or without), through the value's decoding, through the
// member loop of a value suspended by a change guard, and for one string on its own (whose
// parent hears of the change).
TEST(DecodeMarking, PlainOctetStringsAgreeWithTheGeneralPath)
{
    std::mt19937 rng(90210);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        COctetLayout layout(static_cast<uint32_t>(rng()));
        std::unique_ptr<CZuDV> reusedPlain(layout.plain->CreateDV(0, nullptr, -1));
        std::unique_ptr<CZuDV> reusedGeneral(layout.general->CreateDV(0, nullptr, -1));
        for (int pass = 0; pass < 4; ++pass) {
            SCOPED_TRACE(pass);
            const int32_t start = rng() % 2 ? 8 * static_cast<int32_t>(rng() % 3) : static_cast<int32_t>(rng() % 17);
            std::vector<uint8_t> bytes(2 + rng() % 40);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(rng() % 4 ? rng() % 6 : rng());
            const CNestedViews views(bytes, rng);
            const CZuBitString& bits = views.Pick(static_cast<int>(rng() % 3));
            const bool memberLoop = rng() % 3 == 0;
            const bool encodeFirst = rng() % 2 == 0;
            std::unique_ptr<CZuDV> freshPlain(layout.plain->CreateDV(0, nullptr, -1));
            std::unique_ptr<CZuDV> freshGeneral(layout.general->CreateDV(0, nullptr, -1));
            const std::pair<CZuDV*, CZuDV*> trees[] = {{freshPlain.get(), freshGeneral.get()},
                                                       {reusedPlain.get(), reusedGeneral.get()}};
            for (const auto& [p, g] : trees) {
                // Strings of the twins given the same length beforehand, now and then.
                std::vector<CZuDV*> sp;
                std::vector<CZuDV*> sg;
                CollectStrings(p, sp);
                CollectStrings(g, sg);
                ASSERT_EQ(sp.size(), sg.size());
                for (size_t k = 0; k < sp.size(); ++k)
                    if (rng() % 3 == 0) {
                        const int32_t size = static_cast<int32_t>(rng() % 5);
                        static_cast<CZuDVOctetStr*>(sp[k])->SetSize(size);
                        static_cast<CZuDVOctetStr*>(sg[k])->SetSize(size);
                    }
                if (encodeFirst)
                    for (CZuDV* v : {p, g}) {
                        CZuBitString out;
                        try {
                            ZuEncodeSpecific(v, out, 0x03000001);
                        } catch (const CExceptionEx&) {
                        }
                    }
                ExpectTwinsDecodeAlike(
                    p, layout.plain, g, layout.general, start, [&](CZuDV* v, const CZuDTDStruct* dtd, int32_t& pos) {
                        if (memberLoop) {
                            CZuChangeGuard guard(v, FALSE);
                            ZuDecodeMbrs(dtd, ZuAsStructuredDV(v), 0, dtd->GetMbrCount(), bits, pos, 0);
                        } else {
                            ZuDecodeSpecific(v, bits, pos, 0);
                        }
                    });
                ExpectSameOctetTrees(p, g);
                // One string decoded again on its own, its parent not suspended.
                sp.clear();
                sg.clear();
                CollectStrings(p, sp);
                CollectStrings(g, sg);
                ASSERT_EQ(sp.size(), sg.size());
                if (sp.empty()) continue;
                const size_t k = rng() % sp.size();
                p->ClearFlags(ZU_DV_CHANGED);
                g->ClearFlags(ZU_DV_CHANGED);
                int32_t posP = start;
                int32_t posG = start;
                CString errP;
                CString errG;
                try {
                    ZuDecodeSpecific(sp[k], bits, posP, 0);
                } catch (const CExceptionEx& e) {
                    errP = e.GetDescription();
                }
                try {
                    ZuDecodeSpecific(sg[k], bits, posG, 0);
                } catch (const CExceptionEx& e) {
                    errG = e.GetDescription();
                }
                EXPECT_EQ(posP, posG);
                EXPECT_STREQ(static_cast<const char*>(errP), static_cast<const char*>(errG));
                ExpectSameOctetTrees(p, g);
            }
        }
    }
}

namespace {

// An octet string that sizes its value (SetSize) to a fixed number of octets before reading
// them, as the strings of fixed or governed sizes of the protocol layers do while they decode.
class CSizingOctets : public CZuDTDOctetStr
{
public:
    explicit CSizingOctets(int32_t octets) : m_nOctets(octets) {}
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        ZuAsOctetStrDV(val)->SetSize(m_nOctets);
        CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
    }

private:
    int32_t m_nOctets;
};

// Its twin, whose values are of an octet-string class of their own that changes nothing: they are
// marked through their own MarkChanged.
class COwnMarkOctetsDV : public CZuDVOctetStr
{
public:
    using CZuDVOctetStr::CZuDVOctetStr;
    void MarkChanged(BOOL deep) override { CZuDVOctetStr::MarkChanged(deep); }
};
class COwnMarkSizingOctets : public CSizingOctets
{
public:
    using CSizingOctets::CSizingOctets;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return std::make_unique<COwnMarkOctetsDV>(const_cast<COwnMarkSizingOctets*>(this), creationFlags, parent, idx);
    }
};

// A random layout of plain integers, self-sizing octet strings, integers that encode the whole
// tree while they decode (so that encodings are counted and cached in the middle of a decoding)
// and nested structures of them, built twice: with built-in octet-string values and with values
// of the class of their own.
struct CSizingLayout
{
    std::vector<std::unique_ptr<CZuDTD>> owned;
    CZuDTDStruct* builtin = nullptr;
    CZuDTDStruct* own = nullptr;
    uint32_t bits = 0;
    CEncodingFirstInt encoding;

    explicit CSizingLayout(uint32_t seed)
    {
        std::mt19937 rng(seed);
        builtin = Build(rng, 0, false);
        std::mt19937 again(seed);
        own = Build(again, 0, true);
    }

private:
    CZuDTDStruct* Build(std::mt19937& rng, int depth, bool ownValues)
    {
        auto made = std::make_unique<CZuDTDStruct>();
        CZuDTDStruct* st = made.get();
        owned.push_back(std::move(made));
        const int n = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            CZuDTD* m = nullptr;
            const uint32_t pick = rng() % 8;
            if (depth < 2 && pick == 0) {
                m = Build(rng, depth + 1, ownValues);
            } else if (pick <= 3) {
                const int32_t octets = static_cast<int32_t>(rng() % 7);
                if (!ownValues) bits += 8 * static_cast<uint32_t>(octets);
                if (ownValues)
                    owned.push_back(std::make_unique<COwnMarkSizingOctets>(octets));
                else
                    owned.push_back(std::make_unique<CSizingOctets>(octets));
                m = owned.back().get();
            } else if (pick == 4) {
                if (!ownValues) bits += 16;
                m = &encoding;
            } else {
                const int32_t width = 1 + static_cast<int32_t>(rng() % 24);
                if (!ownValues) bits += static_cast<uint32_t>(width);
                owned.push_back(std::make_unique<CZuDTDInteger>(FALSE, width, TRUE, 0));
                m = owned.back().get();
            }
            static const char* const kNames[] = {"m0", "m1", "m2", "m3", "m4", "m5"};
            st->AddMbr(CZuIdentified(kNames[i]), m, FALSE, nullptr);
        }
        return st;
    }
};

// The values of a tree in walk order.
std::vector<CZuDV*> Values(CZuDV* v)
{
    std::vector<CZuDV*> out;
    ForEachValue(v, [&](CZuDV* x) { out.push_back(x); });
    return out;
}

} // namespace

// Octet strings sized while they decode (built-in values marked inline, values of a class of
// their own through their MarkChanged) agree value by value, encoding counts included, on random
// layouts and data, decoded into trees whose every value holds a cached encoding and whose
// encodings are counted and cached in the middle of the decoding: no cached bytes survive, and
// the tree sends what it decoded. Sized again after decoding, with caches filled, both drop them
// up to the root and send the new size.
TEST(DecodeMarking, StringsSizedWhileTheyDecodeAgreeWithTheirOwnMarking)
{
    std::mt19937 rng(51287);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        CSizingLayout layout(static_cast<uint32_t>(rng()));
        layout.encoding.active = false;
        std::unique_ptr<CZuDV> builtin(layout.builtin->CreateDV(0, nullptr, -1));
        std::unique_ptr<CZuDV> own(layout.own->CreateDV(0, nullptr, -1));
        bool complete = false;
        for (int pass = 0; pass < 4; ++pass) {
            SCOPED_TRACE(pass);
            const int32_t start = static_cast<int32_t>(rng() % 17);
            uint32_t octets = (static_cast<uint32_t>(start) + layout.bits + 7) / 8;
            if (rng() % 5 == 0) octets = static_cast<uint32_t>(rng() % (octets + 1));
            std::vector<uint8_t> bytes(octets + 1);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(rng());
            const CZuBitString bits(bytes.data(), static_cast<int>(bytes.size()));
            // Once a decoding went through, the trees hold cached encodings when they decode
            // again, and encode while they do.
            if (complete) {
                FillCaches(Ptr(builtin));
                FillCaches(Ptr(own));
            }
            layout.encoding.active = complete;
            int32_t end = start;
            bool failed = false;
            ExpectTwinsDecodeAlike(Ptr(builtin), layout.builtin, Ptr(own), layout.own, start,
                                   [&](CZuDV* v, const CZuDTDStruct*, int32_t& pos) {
                                       try {
                                           ZuDecodeSpecific(v, bits, pos, 0);
                                       } catch (...) {
                                           failed = true;
                                           end = pos;
                                           throw;
                                       }
                                       end = pos;
                                   });
            layout.encoding.active = false;
            complete = complete || !failed;
            const std::vector<CZuDV*> b = Values(Ptr(builtin));
            const std::vector<CZuDV*> o = Values(Ptr(own));
            ASSERT_EQ(b.size(), o.size());
            // A decoding cut short leaves the values it did not reach as they were.
            EXPECT_EQ(builtin->GetEncCache(), nullptr);
            for (size_t k = 0; k < b.size(); ++k) {
                EXPECT_EQ(b[k]->GetEncCache() == nullptr, o[k]->GetEncCache() == nullptr) << k;
                if (!failed) {
                    EXPECT_EQ(b[k]->GetEncCache(), nullptr) << k;
                }
                EXPECT_EQ(b[k]->GetEncCount(), o[k]->GetEncCount()) << k;
                EXPECT_FALSE(b[k]->IsSuspended()) << k;
            }
            if (!failed) {
                CZuBitString decoded;
                bits.ExtractBits(static_cast<UINT>(start), decoded, static_cast<UINT>(end - start));
                EXPECT_TRUE(Encoded(Ptr(builtin)).IsEqual(decoded));
                EXPECT_TRUE(Encoded(Ptr(own)).IsEqual(decoded));
            }
            // One string of each tree sized again after decoding, every value holding a cache.
            std::vector<size_t> strings;
            for (size_t k = 0; k < b.size(); ++k)
                if (ZuAsOctetStrDV(b[k])) strings.push_back(k);
            if (failed || strings.empty()) continue;
            const size_t k = strings[rng() % strings.size()];
            const int32_t size = static_cast<int32_t>(rng() % 5);
            const UINT before = Encoded(Ptr(builtin)).GetLengthInBits();
            const UINT had = ZuAsOctetStrDV(b[k])->GetLengthInBits();
            FillCaches(Ptr(builtin));
            FillCaches(Ptr(own));
            ASSERT_NE(builtin->GetEncCache(), nullptr);
            for (CZuDV* x : b)
                x->ClearFlags(ZU_DV_CHANGED);
            for (CZuDV* x : o)
                x->ClearFlags(ZU_DV_CHANGED);
            ZuAsOctetStrDV(b[k])->SetSize(size);
            ZuAsOctetStrDV(o[k])->SetSize(size);
            for (CZuDV* x = b[k]; x; x = x->GetParent())
                EXPECT_EQ(x->GetEncCache(), nullptr);
            for (CZuDV* x = o[k]; x; x = x->GetParent())
                EXPECT_EQ(x->GetEncCache(), nullptr);
            // The change is heard up to the root.
            for (CZuDV* x = b[k]; x; x = x->GetParent())
                EXPECT_TRUE(x->IsChanged());
            const CZuBitString sent = Encoded(Ptr(builtin));
            EXPECT_EQ(sent.GetLengthInBits(), before - had + 8 * static_cast<UINT>(size));
            EXPECT_TRUE(sent.IsEqual(Encoded(Ptr(own))));
            ExpectSameTree(Ptr(builtin), Ptr(own));
        }
    }
}
