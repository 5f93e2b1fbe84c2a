// A header block encoded again unchanged is coded from the plan that its earlier encodings left
// in the headers PDU value. Coding from the plan must write what encoding the tree writes, octet
// for octet, and leave every value as that encoding leaves it (positions, flags, sender flags):
// over the Appendix C blocks and blocks with size updates, repeats, never-indexed fields, new
// names and long indexes; the block alone and in its frame (padded too); at the start of the
// output and after other bits; with the received coding kept and with sender options. Every change
// between encodings (an IE, a member, pattern bits, a literal's text or kept coding, IEs added or
// removed, a grammar-typed value, the frame's flags, the dynamic table) gives the octets of the
// changed tree at once: no stale octets are ever written. The reference is a second decoding of
// the same blocks, changed alike and encoded with plans off.
#include "tests/http/HTTP2BlockFixture.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/paths/ValRef.h"
#include "fieldtypes/http2/HTTP2EncodePlan.h"

#include <functional>
#include <gtest/gtest.h>

using namespace h2test;
using fieldtypes::HasHTTP2EncodePlan;

namespace {

CDefinitions& D()
{
    return CDefinitions::Get();
}

// Never keep wire bits (the threshold at which plans serve).
constexpr DWORD kNoWireCache = 0xFF000000u;

struct CPlansOff
{
    CPlansOff() { fieldtypes::SetHTTP2EncodePlans(false); }
    ~CPlansOff() { fieldtypes::SetHTTP2EncodePlans(true); }
};

// A connection's frames decoded with the received form kept; blockOnly drops the frame's own
// members, as an encoding of the block alone has them.
struct CConnection
{
    std::unique_ptr<CZuDV> ctx = D().NewContext();
    std::vector<std::unique_ptr<CZuDV>> frames;

    CConnection(const std::vector<Bytes>& blocks, bool blockOnly, int padLen)
    {
        CSegment seg(1, 40000, 2, 80);
        for (const Bytes& b : blocks) {
            frames.push_back(DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders | (padLen ? kPadded : 0), b, padLen), 0,
                                         nullptr, ZU_CODE_PRESERVE));
            auto* sv = ZuAsStructuredDV(frames.back().get());
            if (blockOnly)
                for (const char* m : {"Flags", "Stream Identifier", "Pad Length", "Padding"})
                    if (const int32_t i = D().MbrIdx(m); i >= 0 && sv->GetSubVal(i)) sv->DeleteSubVal(i);
        }
    }
};

// The octets of every frame encoded after the lead bits, with the detailed dump of its tree.
std::vector<std::string> EncodeAll(const CConnection& c, DWORD opts, int leadBits)
{
    std::vector<std::string> out;
    for (const auto& f : c.frames) {
        CZuBitString bits;
        if (leadBits) bits.AppendBits(0x5A, static_cast<UINT>(leadBits), 0);
        D().headers.Encode(f.get(), bits, opts);
        out.push_back(ToHex(OctetsOf(bits)) + "\n" + Dump(f.get(), true));
    }
    return out;
}

std::vector<std::string> EncodeAllWithoutPlans(const CConnection& c, DWORD opts, int leadBits)
{
    CPlansOff off;
    return EncodeAll(c, opts, leadBits);
}

size_t PlansHeld(const CConnection& c)
{
    size_t n = 0;
    for (const auto& f : c.frames)
        n += HasHTTP2EncodePlan(f.get()) ? 1 : 0;
    return n;
}

Bytes Joined(std::initializer_list<const char*> hex)
{
    Bytes out;
    for (const char* h : hex) {
        const Bytes b = Hex(h);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

const std::vector<std::pair<const char*, std::vector<Bytes>>>& Corpora()
{
    static const std::vector<std::pair<const char*, std::vector<Bytes>>> corpora = {
        {"C.3 requests",
         {Hex("8286 8441 0f77 7777 2e65 7861 6d70 6c65 2e63 6f6d"), Hex("8286 84be 5808 6e6f 2d63 6163 6865"),
          Hex("8287 85bf 400a 6375 7374 6f6d 2d6b 6579 0c63 7573 746f 6d2d 7661 6c75 65")}},
        {"C.4 requests",
         {Hex("8286 8441 8cf1 e3c2 e5f2 3a6b a0ab 90f4 ff"), Hex("8286 84be 5886 a8eb 1064 9cbf"),
          Hex("8287 85bf 4088 25a8 49e9 5ba9 7d7f 8925 a849 e95b b8e8 b4bf")}},
        {"C.6 responses",
         {Hex("4882 6402 5885 aec3 771a 4b61 96d0 7abe 9410 54d4 44a8 2005 9504 0b81 66e0 82a6 2d1b ff6e 919d "
              "29ad 1718 63c7 8f0b 97c8 e9ae 82ae 43d3"),
          Hex("4883 640e ffc1 c0bf"),
          Hex("88c1 6196 d07a be94 1054 d444 a820 0595 040b 8166 e084 a62d 1bff c05a 839b d9ab 77ad 94e7 821d "
              "d7f2 e6c7 b335 dfdf cd5b 3960 d5af 2708 7f36 72c1 ab27 0fb5 291f 9587 3160 65c0 03ed 4ee5 b106 "
              "3d50 07")}},
        // A size update, repeated static entries (the elements of "other"), a never-indexed
        // literal with a new name, a literal without indexing of an indexed name, an index past
        // the 7-bit prefix (a dynamic reference), a raw value after a Huffman one.
        {"updates, repeats, never indexed, long index",
         {Joined({"3fe1 1f", "8282 8484", "1003 6b65 7903 7661 6c", "0f2b 0161", "4401 2f 4401 2f",
                  "40 0463 7573 7401 76", "be"})}},
    };
    return corpora;
}

TEST(HTTP2EncodePlan, EncodingsFromThePlanEqualThoseFromTheTree)
{
    struct CMode
    {
        const char* what;
        bool blockOnly;
        int padLen;
        int leadBits;
        DWORD opts;
    };
    const CMode modes[] = {
        {"block", true, 0, 0, ZU_CODE_PRESERVE | kNoWireCache},
        {"block after other octets", true, 0, 8, ZU_CODE_PRESERVE | kNoWireCache},
        {"block with sender options", true, 0, 0, ZU_CODE_PRESERVE | 0x200},
        {"frame", false, 0, 0, ZU_CODE_PRESERVE | kNoWireCache},
        {"padded frame", false, 3, 16, ZU_CODE_PRESERVE | kNoWireCache},
    };
    for (const auto& [name, blocks] : Corpora()) {
        for (const CMode& m : modes) {
            SCOPED_TRACE(std::string(name) + ", " + m.what);
            CConnection ours(blocks, m.blockOnly, m.padLen);
            CConnection twin(blocks, m.blockOnly, m.padLen);
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                const auto a = EncodeAll(ours, m.opts, m.leadBits);
                const auto b = EncodeAllWithoutPlans(twin, m.opts, m.leadBits);
                ASSERT_EQ(a, b);
                // Plans from the second encoding on.
                if (round >= 1) {
                    EXPECT_EQ(PlansHeld(ours), ours.frames.size());
                }
                EXPECT_EQ(PlansHeld(twin), 0u);
            }
            // A plan serves only the start and options it was made for.
            EXPECT_EQ(EncodeAll(ours, m.opts, m.leadBits + 8), EncodeAllWithoutPlans(twin, m.opts, m.leadBits + 8));
            EXPECT_EQ(EncodeAll(ours, ZU_CODE_PRESERVE | 0x400, m.leadBits),
                      EncodeAllWithoutPlans(twin, ZU_CODE_PRESERVE | 0x400, m.leadBits));
            EXPECT_EQ(EncodeAll(ours, m.opts, m.leadBits), EncodeAllWithoutPlans(twin, m.opts, m.leadBits));
        }
    }
}

// Thresholds that keep wire bits, and fresh encodings, make no plan.
TEST(HTTP2EncodePlan, OnlyEncodingsThatKeepNoWireBitsArePlanned)
{
    const auto& blocks = Corpora()[1].second;
    for (const DWORD opts : {DWORD{ZU_CODE_PRESERVE}, DWORD{ZU_CODE_PRESERVE | 0x01000000u},
                             DWORD{ZU_CODE_PRESERVE | 0xFE000000u}, DWORD{kNoWireCache}}) {
        SCOPED_TRACE(opts);
        CConnection ours(blocks, true, 0);
        CConnection twin(blocks, true, 0);
        for (int round = 0; round < 4; ++round) {
            ASSERT_EQ(EncodeAll(ours, opts, 0), EncodeAllWithoutPlans(twin, opts, 0)) << round;
        }
        EXPECT_EQ(PlansHeld(ours), 0u);
    }
    // After planned encodings, an encoding that keeps wire bits keeps them for the frame as it
    // does without plans.
    CConnection ours(blocks, true, 0);
    for (int round = 0; round < 3; ++round)
        EncodeAll(ours, ZU_CODE_PRESERVE | kNoWireCache, 0);
    ASSERT_EQ(PlansHeld(ours), ours.frames.size());
    const DWORD keepAtOnce = ZU_CODE_PRESERVE | 0x01000000u;
    const auto kept = EncodeAll(ours, keepAtOnce, 0);
    EXPECT_EQ(PlansHeld(ours), 0u);
    for (const auto& f : ours.frames) {
        const auto* cache = dynamic_cast<const CZuEncCacheBitStr*>(f->GetEncCache());
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->GetStart(), 0);
        EXPECT_GT(cache->GetBits()->GetLengthInBits(), 0u);
    }
    EXPECT_EQ(EncodeAll(ours, keepAtOnce, 0), kept);
}

// The first value of the frames in wire order whose path (from the IE) ends as given, in the
// IE that has a member of that name.
CZuDV* FindIn(const CConnection& c, size_t frame, size_t ie, const char* member)
{
    const auto ies = WireOrder(c.frames[frame].get());
    if (ie >= ies.size()) return nullptr;
    auto* sv = const_cast<CZuDVStructured*>(ies[ie]);
    return member ? sv->GetSubValByName(member) : sv;
}

TEST(HTTP2EncodePlan, ChangesBetweenEncodingsNeverLeaveStaleOctets)
{
    struct CCase
    {
        const char* what;
        size_t corpus;
        bool blockOnly;
        bool changesOctets;
        std::function<void(CConnection&)> change;
    };
    auto setChars = [](size_t frame, size_t ie, const char* member, const char* text) {
        return [=](CConnection& c) {
            auto* cs = ZuAsCharStrDV(FindIn(c, frame, ie, member));
            ASSERT_NE(cs, nullptr);
            cs->SetChars(CZuCharString(CString(text)));
        };
    };
    auto setInt = [](size_t frame, size_t ie, const char* member, int64_t n) {
        return [=](CConnection& c) {
            auto* iv = ZuAsIntegerDV(FindIn(c, frame, ie, member));
            ASSERT_NE(iv, nullptr);
            iv->SetVal(n);
        };
    };
    const CCase cases[] = {
        {"an indexed IE's index", 1, true, true, setInt(0, 1, "Index", 7)},
        {"a literal name's text", 1, true, true, setChars(2, 4, "Name", "other-key")},
        {"a literal value's text", 1, true, true, setChars(2, 4, "Value", "v")},
        {"a literal value's kept coding (no change marking)", 1, true, true,
         [](CConnection& c) {
             CZuDV* v = FindIn(c, 2, 4, "Value");
             ASSERT_NE(v, nullptr);
             v->SetOptFlags((v->GetSenderFlags() << 4) ^ 0x400u);
         }},
        {"pattern bits (never indexed to without indexing)", 3, true, true,
         setInt(0, 5, "Further indexing permission", 0)},
        {"a size update's value", 3, true, true, setInt(0, 0, "Value", 100)},
        {"an IE removed as a script removes it", 1, true, true,
         [](CConnection& c) {
             auto* sv = ZuAsStructuredDV(c.frames[0].get());
             const int32_t idx = D().MbrIdx(":method = GET");
             ASSERT_NE(sv->GetSubVal(idx), nullptr);
             sv->DeleteSubVal(idx);
             sv->OnSubValChanged(idx);
         }},
        {"an element of other dropped", 3, true, true,
         [](CConnection& c) {
             auto* arr = ZuAsArrayDV(ZuAsStructuredDV(c.frames[0].get())->GetSubValByName("other"));
             ASSERT_NE(arr, nullptr);
             ASSERT_GT(arr->GetSize(), 1);
             arr->SetSize(arr->GetSize() - 1);
         }},
        {"an IE added", 1, true, true,
         [](CConnection& c) {
             auto* sv = ZuAsStructuredDV(c.frames[1].get());
             CZuDV* m = sv->GetOrCreateSubVal(D().MbrIdx(":status = 404"), fieldtypes::MbrCreationFlags(sv));
             CZuDVRef(m, 0).GetSubValByName("Presentation").SetVal(1);
             CZuDVRef(m, 0).GetSubValByName("Index").SetVal(13);
         }},
        {"a grammar-typed value set as text", 2, true, true,
         [](CConnection& c) {
             CZuDV* v = FindIn(c, 0, 2, "Value");
             ASSERT_NE(v, nullptr);
             ASSERT_TRUE(ZuGetHTTP2Services()->DecodeText(v, "Tue, 22 Oct 2013 20:13:25 GMT", 0));
         }},
        {"the frame's flags", 1, false, true,
         [](CConnection& c) {
             CZuDV* flags = ZuAsStructuredDV(c.frames[0].get())->GetSubValByName("Flags");
             ASSERT_NE(flags, nullptr);
             CZuDVRef(flags, 0).GetSubValByName("End Stream").SetVal(1);
         }},
        {"the dynamic table", 1, true, false,
         [](CConnection& c) {
             auto* table = ZuAsArrayDV(Record(c.ctx.get())->GetSubValByName("Dynamic Table"));
             ASSERT_NE(table, nullptr);
             table->SetSize(0);
         }},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.what);
        const auto& blocks = Corpora()[k.corpus].second;
        CConnection ours(blocks, k.blockOnly, 0);
        CConnection twin(blocks, k.blockOnly, 0);
        const DWORD opts = ZU_CODE_PRESERVE | kNoWireCache;
        std::vector<std::string> before;
        for (int round = 0; round < 3; ++round)
            before = EncodeAll(ours, opts, 0);
        ASSERT_EQ(PlansHeld(ours), ours.frames.size());
        EncodeAllWithoutPlans(twin, opts, 0);
        k.change(ours);
        k.change(twin);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const auto a = EncodeAll(ours, opts, 0);
            ASSERT_EQ(a, EncodeAllWithoutPlans(twin, opts, 0));
            std::vector<std::string> octets, octetsBefore;
            for (size_t i = 0; i < a.size(); ++i) {
                octets.push_back(a[i].substr(0, a[i].find('\n')));
                octetsBefore.push_back(before[i].substr(0, before[i].find('\n')));
            }
            EXPECT_EQ(octets != octetsBefore, k.changesOctets);
        }
    }
}

// A copy of a planned frame holds no plan of its own values and encodes as its original does.
TEST(HTTP2EncodePlan, ACopyEncodesAsItsOriginal)
{
    CConnection ours(Corpora()[2].second, true, 0);
    const DWORD opts = ZU_CODE_PRESERVE | kNoWireCache;
    std::vector<std::string> encoded;
    for (int round = 0; round < 3; ++round)
        encoded = EncodeAll(ours, opts, 0);
    ASSERT_EQ(PlansHeld(ours), ours.frames.size());
    for (size_t i = 0; i < ours.frames.size(); ++i) {
        std::unique_ptr<CZuDV> copy = D().headers.CreateDV(0, nullptr, -1);
        copy->CopyFrom(ours.frames[i].get(), ZU_COPY_EXACT);
        EXPECT_FALSE(HasHTTP2EncodePlan(copy.get()));
        ours.frames[i].reset();
        for (int round = 0; round < 3; ++round) {
            CZuBitString bits;
            D().headers.Encode(copy.get(), bits, opts);
            EXPECT_EQ(ToHex(OctetsOf(bits)), encoded[i].substr(0, encoded[i].find('\n'))) << i << " " << round;
        }
    }
}

} // namespace
