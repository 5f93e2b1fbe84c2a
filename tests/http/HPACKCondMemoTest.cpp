// The remembered answers for conditional members against the general update: two values of one
// structure get the same controlling values in turn, one brought in line through the memo, the
// other through ZuUpdateCondMbrs, and must then hold the same members. The conditions cover a
// plain value, a list of values, a named value above the memo's slots (so that unnamed values
// must not share one answer), a negation, always and never, a condition of another kind, and
// a condition replaced or a member added after the answers were learnt. Each case runs through
// both entries of the memo: the one that finds the value's type and reads its members through
// GetSubVal, and the one given the type that reads the member places directly.
#include "fieldtypes/http2/HPACKCondMemo.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using fieldtypes::CHPACKCondMemo;

namespace {

// A controlling integer "A" and members controlled by it.
struct CCondType
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct type;
    CZuDVInteger zero{0}, five{5}, forty{40};
    CZuDCSingleVal two{};
    CZuDCNot notTwo{&two};
    CZuDCSingleVal zeroOrFive{};
    CZuDCOr* other = nullptr;

    CCondType()
    {
        two.AddOwnedVal(std::make_unique<CZuDVInteger>(2));
        zeroOrFive.AddVal(&zero);
        zeroOrFive.AddVal(&five);
        type.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
        type.AddCondMbrIfVal(CZuIdentified("two"), &u8, "A", 2, nullptr);
        type.AddCondMbr(CZuIdentified("zeroOrFive"), &u8, "A", &zeroOrFive, nullptr);
        type.AddCondMbrIfOneOf(CZuIdentified("forty"), &u8, "A", {&forty});
        type.AddCondMbr(CZuIdentified("notTwo"), &u8, "A", &notTwo, nullptr);
        type.AddCondMbr(CZuIdentified("always"), &u8, "A", CZuDCTrue::Default(), nullptr);
        type.AddCondMbr(CZuIdentified("never"), &u8, "A", CZuDCFalse::Default(), nullptr);
    }
};

// The members present, as text.
std::string Present(const CZuDVStructured* sv)
{
    std::string out;
    for (int32_t i = 0; i < sv->GetMemberedDTD()->GetMbrCount(); ++i)
        if (sv->GetSubVal(i) != nullptr) out += sv->GetMemberedDTD()->GetMbr(i).ident.GetIdText() + std::string(" ");
    return out;
}

// Sets "A" (nullopt: absent, -1: undefined) on both values and updates each its own way.
void Step(const CHPACKCondMemo& memo, bool placed, CZuDVStructured* a, CZuDVStructured* b, std::optional<int64_t> value)
{
    for (CZuDVStructured* sv : {a, b}) {
        if (!value) {
            if (sv->GetSubVal(0)) sv->DeleteSubVal(0);
            continue;
        }
        // A member made anew holds no number.
        if (*value < 0 && sv->GetSubVal(0)) sv->DeleteSubVal(0);
        auto* iv = ZuAsIntegerDV(sv->GetOrCreateSubVal(0, 0));
        ASSERT_NE(iv, nullptr);
        if (*value >= 0) iv->SetVal(*value);
    }
    if (placed)
        memo.Update(a, a->GetMemberedDTD(), 0, true);
    else
        memo.Update(a, 0);
    ZuUpdateCondMbrs(b, 0, b->GetFlags() & ~ZU_DV_SAMPLE & ZU_DV_CHILD_FLAGS);
}

void ExpectSameThrough(CCondType& t, const CHPACKCondMemo& memo, bool placed, const std::string& what)
{
    auto a = t.type.CreateDV(0, nullptr, -1);
    auto b = t.type.CreateDV(0, nullptr, -1);
    auto* sa = ZuAsStructuredDV(a.get());
    auto* sb = ZuAsStructuredDV(b.get());
    // Each value twice (learnt, then answered), unnamed values above and below the slots, a
    // named value above them, then back.
    const std::optional<int64_t> values[] = {
        2, 2, 0, 5, 7, 7, 15, 16, 40, 40, 41, 17, 255, std::nullopt, std::nullopt, 3, -1, 2, 40, 0, 5, 41, 2};
    for (const auto& v : values) {
        Step(memo, placed, sa, sb, v);
        ASSERT_EQ(Present(sa), Present(sb))
            << what << (placed ? " (member places)" : "") << ", A = " << (v ? std::to_string(*v) : "absent");
    }
}

TEST(HPACKCondMemo, AnswersAsTheGeneralUpdate)
{
    for (bool placed : {false, true}) {
        CCondType t;
        CHPACKCondMemo memo;
        ExpectSameThrough(t, memo, placed, "learnt");
        ExpectSameThrough(t, memo, placed, "remembered");
        ExpectSameThrough(t, memo, !placed, "remembered, the other entry");
    }
}

TEST(HPACKCondMemo, FollowsAReplacedConditionAndAnAddedMember)
{
    for (bool placed : {false, true}) {
        CCondType t;
        CHPACKCondMemo memo;
        ExpectSameThrough(t, memo, placed, "before");
        // "two" now holds for 5 only.
        CZuDCSingleVal onlyFive;
        onlyFive.AddVal(&t.five);
        t.type.GetMbr(1).GetOrMakeAttrs().pCond = &onlyFive;
        ExpectSameThrough(t, memo, placed, "replaced condition");
        t.type.AddCondMbrIfVal(CZuIdentified("seven"), &t.u8, "A", 7, nullptr);
        ExpectSameThrough(t, memo, placed, "added member");
    }
}

TEST(HPACKCondMemo, OtherConditionKindsTakeTheGeneralUpdate)
{
    for (bool placed : {false, true}) {
        CCondType t;
        // A disjunction is not remembered: the general update answers each time.
        CZuDCOr either(&t.two, &t.zeroOrFive);
        t.type.AddCondMbr(CZuIdentified("either"), &t.u8, "A", &either, nullptr);
        CHPACKCondMemo memo;
        ExpectSameThrough(t, memo, placed, "disjunction");
        ExpectSameThrough(t, memo, placed, "disjunction again");
    }
}

} // namespace
