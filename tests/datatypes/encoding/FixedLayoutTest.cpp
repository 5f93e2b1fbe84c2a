// Fixed-layout records: a structure of plain fixed-width integers decodes without making its
// members, and whatever first reaches them sees exactly the members that the member decoding
// makes (numbers, positions, flags, text), whichever way it reaches them; structures with
// anything that acts while decoding, and data that end inside a record, decode as before.
#include "EncodingTestUtil.h"

#include "datatypes/datatypes.h"
#include "datatypes/encoding/FixedLayout.h"
#include "datatypes/values/Equality.h"
#include "tests/support/FixedLayoutSwitch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace enctest;

namespace {

// A record of 64 bits (two nibbles, a signed octet with a named value, 16 and 32 bits) inside a
// message that puts it at bit 8, after an octet string whose length the test chooses.
struct CTypes
{
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger s8{FALSE, 8, FALSE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDOctetStr blob;
    CZuDTDStruct rec;
    CZuDTDStruct msg;
    CTypes()
    {
        s8.AddNamedVal(-2, CZuIdentified("minus two"));
        for (auto [name, type] : std::initializer_list<std::pair<const char*, CZuDTD*>>{
                 {"A", &u4}, {"B", &u4}, {"C", &s8}, {"D", &u16}, {"E", &u32}})
            rec.AddMbr(CZuIdentified(name), type, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("blob"), &blob, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("pre"), &u8, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("rec"), &rec, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("post"), &u8, FALSE, nullptr);
        // Finished one by one: finishing the tree would finish the shared descriptors below it.
        rec.FinishDef(1);
        msg.FinishDef(1);
    }
};

CTypes& Types()
{
    static CTypes t;
    return t;
}

const std::vector<int> kMsg = {0x11, 0x3C, 0xFE, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x77};

// Everything a reader can see of a value and the values below it.
void Describe(const CZuDV* v, std::string& out, int depth = 0)
{
    const CZuDV::EncPos p = v->GetEncPos();
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(static_cast<int>(v->Kind())) + " " +
           std::to_string(reinterpret_cast<uintptr_t>(v->GetDTD())) + " [" + std::to_string(p.valuePos.first) + ".." +
           std::to_string(p.valuePos.last) + "] flags " + std::to_string(v->GetFlags()) + " " +
           v->GetDisplayText(TRUE).GetString() + "\n";
    if (!v->GetDTD()->AsMembered()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i))
            Describe(s, out, depth + 1);
        else
            out += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + "-\n";
}

std::string Describe(const CZuDV* v)
{
    std::string out;
    Describe(v, out);
    return out;
}

// A message value with a blob of the given length, decoded from that many zero octets and kMsg.
std::unique_ptr<CZuDV> Decoded(bool fixedLayouts, int32_t blobOctets = 0, std::vector<int> tail = kMsg,
                               DWORD creationFlags = 0)
{
    const CFixedLayoutSwitch s(fixedLayouts);
    std::unique_ptr<CZuDV> v(Types().msg.CreateDV(creationFlags, nullptr, -1));
    static_cast<CZuDVOctetStr*>(Mbr(v.get(), 0))->SetSize(blobOctets);
    std::vector<int> octets(static_cast<size_t>(blobOctets), 0);
    octets.insert(octets.end(), tail.begin(), tail.end());
    const CZuBitString bits = FromOctets(octets);
    int32_t pos = 0;
    ZuDecodeSpecific(v.get(), bits, pos, 0);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    return v;
}

CZuDVStruct* Rec(const std::unique_ptr<CZuDV>& v)
{
    // The message's own place (its members were made as it decoded).
    return static_cast<CZuDVStruct*>(Struct(v.get())->GetMbrPlace(2));
}

TEST(FixedLayout, TheRecordTypeHasItsFieldsAndTheMessageNone)
{
    const CZuFixedLayout* layout = Types().rec.GetFixedLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->totalBits, 64);
    ASSERT_EQ(layout->fields.size(), 5u);
    const int32_t offsets[] = {0, 4, 8, 16, 32};
    const int32_t widths[] = {4, 4, 8, 16, 32};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(layout->fields[i].offset, offsets[i]);
        EXPECT_EQ(layout->fields[i].width, widths[i]);
    }
    EXPECT_EQ(Types().msg.GetFixedLayout(), nullptr);
}

TEST(FixedLayout, ARecordDecodesWithoutMembersAndKeepsItsPosition)
{
    const std::unique_ptr<CZuDV> v = Decoded(true);
    CZuDVStruct* rec = Rec(v);
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(rec->HasDeferredMbrs());
    EXPECT_EQ(rec->GetEncPos().valuePos.first, 8);
    EXPECT_EQ(rec->GetEncPos().valuePos.last, 71);
    EXPECT_TRUE(rec->IsChanged());
    EXPECT_EQ(Int(Mbr(v.get(), 3))->GetVal(), 0x77);
    // Off, the members are there as it decodes.
    EXPECT_FALSE(Rec(Decoded(false))->HasDeferredMbrs());
}

// Every way of reaching the members makes them first, and sees what the member decoding made.
TEST(FixedLayout, EveryAccessSeesTheMembersTheMemberDecodingMakes)
{
    const std::unique_ptr<CZuDV> reference = Decoded(false);
    const std::string expected = Describe(reference.get());
    using FAccess = std::function<std::string(CZuDV * msg, CZuDVStruct * rec)>;
    const std::vector<std::pair<const char*, FAccess>> accesses = {
        {"GetSubValAt", [](CZuDV*, CZuDVStruct* r) { return Describe(r->GetSubValAt(2)); }},
        {"GetSubVal", [](CZuDV*, CZuDVStruct* r) { return Describe(r->GetSubVal(4)); }},
        {"GetMbrPlace", [](CZuDV*, CZuDVStruct* r) { return Describe(r->GetMbrPlace(0)); }},
        {"GetOrCreateSubVal", [](CZuDV*, CZuDVStruct* r) { return Describe(r->GetOrCreateSubVal(1, 0)); }},
        {"GetSubValByName", [](CZuDV*, CZuDVStruct* r) { return Describe(r->GetSubValByName("D")); }},
        {"compare", [&](CZuDV* m, CZuDVStruct*) { return std::to_string(ZuIsEqual(m, reference.get(), 0)); }},
        {"hash", [](CZuDV* m, CZuDVStruct*) { return std::to_string(m->GetHash()); }},
        {"clone", [](CZuDV* m, CZuDVStruct*) { return Describe(m->Clone(0, ZU_COPY_EXACT).get()); }},
        {"copy",
         [](CZuDV* m, CZuDVStruct*) {
             std::unique_ptr<CZuDV> to(Types().msg.CreateDV(0, nullptr, -1));
             to->CopyFrom(m, 0);
             return Describe(to.get());
         }},
        {"copy onto",
         [](CZuDV* m, CZuDVStruct*) {
             std::unique_ptr<CZuDV> from = Decoded(false, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
             m->CopyFrom(from.get(), 0);
             return Describe(m);
         }},
        {"wire encoding",
         [](CZuDV* m, CZuDVStruct*) {
             CZuBitString out;
             ZuEncodeSpecific(m, out, 0);
             std::string t;
             for (int o : Octets(out))
                 t += std::to_string(o) + ",";
             return t + Describe(m);
         }},
        {"generic encoding",
         [](CZuDV* m, CZuDVStruct*) {
             std::string t;
             for (int o : Generic(m))
                 t += std::to_string(o) + ",";
             return t;
         }},
        {"skeleton",
         [](CZuDV* m, CZuDVStruct*) {
             CZuDV::CSkeletonNode root;
             m->BuildSkeleton(root);
             return std::to_string(root.children.size()) + "/" + std::to_string(root.children[2]->children.size());
         }},
        {"delete",
         [](CZuDV* m, CZuDVStruct* r) {
             r->DeleteSubVal(3);
             return Describe(m);
         }},
        {"set",
         [](CZuDV* m, CZuDVStruct* r) {
             const CZuDVInteger seven(7, &Types().u4);
             r->SetSubVal(0, &seven);
             return Describe(m);
         }},
        {"decode a member again",
         [](CZuDV* m, CZuDVStruct* r) {
             const CZuBitString bits = FromOctets({0x80});
             int32_t pos = 0;
             ZuDecodeSpecific(r->GetMbrPlace(2), bits, pos, 0);
             return Describe(m);
         }},
    };
    // The display text of a structure does not reach its members.
    EXPECT_EQ(Rec(Decoded(true))->GetDisplayText(TRUE), Rec(Decoded(false))->GetDisplayText(TRUE));
    for (const auto& [name, access] : accesses) {
        SCOPED_TRACE(name);
        const std::unique_ptr<CZuDV> before = Decoded(false);
        const std::string want = access(before.get(), Rec(before));
        const std::unique_ptr<CZuDV> v = Decoded(true);
        ASSERT_TRUE(Rec(v)->HasDeferredMbrs());
        EXPECT_EQ(access(v.get(), Rec(v)), want);
        EXPECT_FALSE(Rec(v)->HasDeferredMbrs());
        EXPECT_EQ(Describe(v.get()), Describe(before.get()));
    }
    EXPECT_EQ(Describe(Decoded(true).get()), expected);
}

// Readers that want only the numbers of a record's members (the content check, component lists
// over its members or over the message's) answer from its kept bits as they answer over the
// members, and leave it deferred; where the numbers do not tell (another form of constraint) the
// members are made, with the same answer.
TEST(FixedLayout, NumberReadersAnswerFromTheKeptBits)
{
    using IM = CZuDCInnerMultiple;
    const auto list = [](const char* name, int32_t presence, std::shared_ptr<CZuDC> constraint) {
        IM::CComponents c(1);
        c.AddEntry(name, presence, std::move(constraint));
        return std::make_shared<IM>(c);
    };
    struct CCase
    {
        const char* name;
        std::shared_ptr<CZuDC> constraint; // over the record, or over the message when nested
        bool nested = false;
        bool staysDeferred = true;
    };
    const std::vector<CCase> cases = {
        {"validate", nullptr},
        {"validate the message", nullptr, true},
        {"number that holds", std::make_shared<IM>("D", 0x1234)},
        {"number that fails", std::make_shared<IM>("D", 5)},
        {"signed number", std::make_shared<IM>("C", -2)},
        {"signed number read unsigned", std::make_shared<IM>("C", 0xFE)},
        {"32-bit number", std::make_shared<IM>("E", 0x89ABCDEF)},
        {"member said absent", list("A", IM::absent, nullptr)},
        {"member said present", list("B", IM::present, nullptr)},
        {"unknown member", list("Z", IM::present, nullptr)},
        {"over the message", std::make_shared<IM>("rec.B", 0xC), true},
        {"over the message, failing", std::make_shared<IM>("rec.A", 0xC), true},
        {"range", list("E", IM::present, std::make_shared<CZuDCIntRange>(CZuRangeInt(ZU_RANGE_CLOSED, 1, 0x7FFFFFFF))),
         false, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string answers[2];
        for (bool on : {false, true}) {
            const std::unique_ptr<CZuDV> v = Decoded(on);
            CZuDV* over = c.nested ? v.get() : static_cast<CZuDV*>(Rec(v));
            if (c.constraint) {
                answers[on] = std::to_string(c.constraint->Check(over, 0));
            } else {
                const std::unique_ptr<CZuExceptionDV> e = CZuDVRef(over, 1).Validate(0);
                answers[on] = e ? e->GetDescription().GetString() : "valid";
            }
            if (on) {
                EXPECT_EQ(Rec(v)->HasDeferredMbrs(), c.staysDeferred);
            }
            answers[on] += "\n" + Describe(v.get());
        }
        EXPECT_EQ(answers[1], answers[0]);
    }
}

// The content check of a record whose members have checks of their own: numbers that pass leave
// the record deferred, a number that fails has the members made and raises the violation that
// the member decoding's values raise.
TEST(FixedLayout, TheContentCheckOfConstrainedMembersFailsAsTheMembersFail)
{
    CZuDTDInteger small{FALSE, 8, TRUE, 0};
    small.GetNewSetTyped()->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, 0, 3));
    CZuDTDInteger named{TRUE, 8, TRUE, 0};
    named.AddNamedVal(7, CZuIdentified("seven"));
    CZuDTDStruct rec;
    rec.AddMbr(CZuIdentified("S"), &small, FALSE, nullptr);
    rec.AddMbr(CZuIdentified("N"), &named, FALSE, nullptr);
    rec.FinishDef(1);
    ASSERT_NE(rec.GetFixedLayout(), nullptr);
    const struct
    {
        std::vector<int> octets;
        bool valid;
    } cases[] = {{{2, 7}, true}, {{5, 7}, false}, {{3, 8}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.octets[0]) + "," + std::to_string(c.octets[1]));
        std::string answers[2];
        for (bool on : {false, true}) {
            const CFixedLayoutSwitch s(on);
            std::unique_ptr<CZuDV> v(rec.CreateDV(0, nullptr, -1));
            const CZuBitString bits = FromOctets(c.octets);
            int32_t pos = 0;
            ZuDecodeSpecific(v.get(), bits, pos, 0);
            ASSERT_EQ(Struct(v.get())->HasDeferredMbrs(), on);
            const std::unique_ptr<CZuExceptionDV> e = CZuDVRef(v.get(), 1).Validate(0);
            EXPECT_EQ(e == nullptr, c.valid);
            answers[on] = e ? std::string(e->GetDescription().GetString()) + " at " +
                                  std::to_string(e->GetVal() == Struct(v.get())->GetSubValAt(0)) +
                                  std::to_string(e->GetVal() == Struct(v.get())->GetSubValAt(1))
                            : "valid";
            if (on && c.valid) {
                EXPECT_TRUE(Struct(v.get())->HasDeferredMbrs());
            }
            answers[on] += "\n" + Describe(v.get());
        }
        EXPECT_EQ(answers[1], answers[0]);
    }
}

// Positions that no longer fit the packed word are kept as the member decoding keeps them.
TEST(FixedLayout, RecordsFarIntoTheDataKeepFullPositions)
{
    const std::unique_ptr<CZuDV> off = Decoded(false, 9000);
    const std::unique_ptr<CZuDV> on = Decoded(true, 9000);
    ASSERT_TRUE(Rec(on)->HasDeferredMbrs());
    EXPECT_EQ(Describe(on.get()), Describe(off.get()));
    EXPECT_NE(Rec(on)->GetMbrPlace(4)->GetFlags() & ZU_DV_FULL_ENCPOS, 0u);
}

// Making the members changes nothing around the record: neither the message nor the record is
// marked changed, and their cached encodings stay.
TEST(FixedLayout, MakingTheMembersLeavesTheMessageAsItWas)
{
    const std::unique_ptr<CZuDV> v = Decoded(true);
    v->ClearFlags(ZU_DV_CHANGED);
    Rec(v)->ClearFlags(ZU_DV_CHANGED);
    v->SetEncCache(std::make_unique<CZuEncCacheBitStr>(ZU_ENC_SPECIFIC, 0));
    Rec(v)->SetEncCache(std::make_unique<CZuEncCacheBitStr>(ZU_ENC_SPECIFIC, 8));
    ASSERT_TRUE(Rec(v)->HasDeferredMbrs());
    EXPECT_EQ(Int(Rec(v)->GetSubValAt(2))->GetVal(), -2);
    EXPECT_FALSE(Rec(v)->HasDeferredMbrs());
    EXPECT_FALSE(v->IsChanged());
    EXPECT_FALSE(Rec(v)->IsChanged());
    EXPECT_NE(v->GetEncCache(), nullptr);
    EXPECT_NE(Rec(v)->GetEncCache(), nullptr);
}

// A value decoded again takes the new data, whether its members were deferred or made.
TEST(FixedLayout, AValueDecodedAgainHoldsTheNewData)
{
    const std::vector<int> other = {0x22, 0x5A, 0x01, 0xFF, 0xFF, 0, 0, 0, 2, 0x33};
    const std::unique_ptr<CZuDV> expected = Decoded(false, 0, other);
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "members made in between" : "members never made");
        const std::unique_ptr<CZuDV> v = Decoded(true);
        if (touched) Rec(v)->GetSubValAt(0);
        const CFixedLayoutSwitch on(true);
        const CZuBitString bits = FromOctets(other);
        int32_t pos = 0;
        ZuDecodeSpecific(v.get(), bits, pos, 0);
        // Members made are decoded into, as a reused tree's are.
        EXPECT_EQ(Rec(v)->HasDeferredMbrs(), !touched);
        EXPECT_EQ(Describe(v.get()), Describe(expected.get()));
    }
}

// Data that end inside the record: the member decoding runs and reports what is missing.
TEST(FixedLayout, DataEndingInsideARecordReportTheMissingBitsAsBefore)
{
    const std::vector<int> cut(kMsg.begin(), kMsg.begin() + 6);
    std::string texts[2];
    for (bool on : {false, true}) {
        const CFixedLayoutSwitch s(on);
        std::unique_ptr<CZuDV> v(Types().msg.CreateDV(0, nullptr, -1));
        const CZuBitString bits = FromOctets(cut);
        int32_t pos = 0;
        CZuExceptions errors;
        ZuDecodeValue(v.get(), bits, pos, &errors, 0);
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_FALSE(Rec(v)->HasDeferredMbrs());
        texts[on] = std::string(errors[0]->GetDescription().GetString()) + "\n" + Describe(v.get());
    }
    EXPECT_EQ(texts[1], texts[0]);
}

// Structures with anything that acts while decoding, or values that give their members defaults,
// make their members as they decode.
TEST(FixedLayout, StructuresThatActWhileDecodingMakeTheirMembers)
{
    struct CCase
    {
        const char* name;
        std::function<void(CZuDTDStruct&, CTypes&)> build;
        DWORD creationFlags = 0;
    };
    class CDerivedStruct : public CZuDTDStruct
    {
    };
    static CZuDTDInteger lsbFirst{FALSE, 8, TRUE, 1};
    static CZuDTDInteger wide{FALSE, 57, TRUE, 0};
    const std::vector<CCase> cases = {
        {"optional member", [](CZuDTDStruct& s, CTypes& t) { s.AddMbr(CZuIdentified("x"), &t.u8, TRUE, nullptr); }},
        {"conditional member",
         [](CZuDTDStruct& s, CTypes& t) {
             s.AddMbr(CZuIdentified("k"), &t.u8, FALSE, nullptr);
             s.AddCondMbrIfVal(CZuIdentified("x"), &t.u8, "k", 1, nullptr);
         }},
        {"size holder",
         [](CZuDTDStruct& s, CTypes& t) {
             s.AddMbr(CZuIdentified("n"), &t.u8, FALSE, nullptr);
             s.AddSizedMbr(CZuIdentified("x"), &t.blob, "n", s.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
         }},
        {"least significant bit first",
         [](CZuDTDStruct& s, CTypes&) { s.AddMbr(CZuIdentified("x"), &lsbFirst, FALSE, nullptr); }},
        {"wider than 56 bits", [](CZuDTDStruct& s, CTypes&) { s.AddMbr(CZuIdentified("x"), &wide, FALSE, nullptr); }},
        {"octet string", [](CZuDTDStruct& s, CTypes& t) { s.AddMbr(CZuIdentified("x"), &t.blob, FALSE, nullptr); }},
        {"nested structure", [](CZuDTDStruct& s, CTypes& t) { s.AddMbr(CZuIdentified("x"), &t.rec, FALSE, nullptr); }},
        {"extensible",
         [](CZuDTDStruct& s, CTypes& t) {
             s.AddMbr(CZuIdentified("x"), &t.u8, FALSE, nullptr);
             s.AddExtMarker(nullptr, CZuIdentified("..."));
         }},
        {"member defaults asked for",
         [](CZuDTDStruct& s, CTypes& t) { s.AddMbr(CZuIdentified("x"), &t.u8, FALSE, nullptr); }, ZU_DV_MBR_DEFAULTS},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZuDTDStruct s;
        s.AddMbr(CZuIdentified("first"), &Types().u8, FALSE, nullptr);
        c.build(s, Types());
        s.FinishDef(1);
        std::unique_ptr<CZuDV> v(s.CreateDV(c.creationFlags, nullptr, -1));
        const CZuBitString bits = FromOctets({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        int32_t pos = 0;
        const CFixedLayoutSwitch on(true);
        ZuDecodeSpecific(v.get(), bits, pos, 0);
        EXPECT_FALSE(Struct(v.get())->HasDeferredMbrs());
    }
    // A class of another layer, and a table changed after its definition was finished.
    CDerivedStruct derived;
    derived.AddMbr(CZuIdentified("x"), &Types().u8, FALSE, nullptr);
    derived.FinishDef(1);
    EXPECT_EQ(derived.GetFixedLayout(), nullptr);
    CZuDTDStruct changed;
    changed.AddMbr(CZuIdentified("x"), &Types().u8, FALSE, nullptr);
    changed.FinishDef(1);
    ASSERT_NE(changed.GetFixedLayout(), nullptr);
    changed.AddMbr(CZuIdentified("y"), &Types().u8, FALSE, nullptr);
    std::unique_ptr<CZuDV> v(changed.CreateDV(0, nullptr, -1));
    const CZuBitString bits = FromOctets({1, 2});
    int32_t pos = 0;
    ZuDecodeSpecific(v.get(), bits, pos, 0);
    EXPECT_FALSE(Struct(v.get())->HasDeferredMbrs());
    EXPECT_EQ(Int(Struct(v.get())->GetSubValAt(1))->GetVal(), 2);
}

} // namespace
