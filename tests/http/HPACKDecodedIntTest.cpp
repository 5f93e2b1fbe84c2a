// The setting of a decoded number against SetVal: two trees of the same shape (a root, a parent
// structure, an integer member) in the same state get one number each, one through
// SetDecodedHPACKInt and one through SetVal, and must then be alike in the number, every flag and
// every cached encoding from the integer up to the root. The states combine: the integer new,
// set to the same number or to another, suspended or not, with a pending recalculation or not;
// the parent suspended or not, its decoding the innermost marking one, another value's, or none;
// the integer, the parent and the root holding cached encodings or not; an integer of a derived
// class; a parentless integer.
#include "fieldtypes/http2/HPACKPrefixInt.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using fieldtypes::SetDecodedHPACKInt;

namespace {

// An integer of a class of its own (the setting must not take it for the plain class).
class CDerivedInt final : public CZuDVInteger
{
public:
    using CZuDVInteger::CZuDVInteger;
};

class CDerivedIntType final : public CZuDTDInteger
{
public:
    CDerivedIntType() : CZuDTDInteger(FALSE, 8, TRUE, 0) {}
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return std::make_unique<CDerivedInt>(const_cast<CDerivedIntType*>(this), creationFlags, parent, idx);
    }
};

struct CTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CDerivedIntType derived;
    CZuDTDStruct parent, root;
    CTypes()
    {
        parent.AddMbr(CZuIdentified("N"), &u8, FALSE, nullptr);
        parent.AddMbr(CZuIdentified("D"), &derived, FALSE, nullptr);
        root.AddMbr(CZuIdentified("P"), &parent, FALSE, nullptr);
        root.AddMbr(CZuIdentified("Q"), &parent, FALSE, nullptr);
    }
};

CTypes& Types()
{
    static CTypes t;
    return t;
}

struct CCase
{
    int number = 0; // 0: new, 1: the same number set before, 2: another number set before
    bool derived = false;
    bool suspended = false;
    bool pending = false;
    bool parentSuspended = false;
    int scope = 0;  // 0: none, 1: the parent's, 2: another value's
    int caches = 0; // bit 0: the integer's, bit 1: the parent's, bit 2: the root's
};

std::string Name(const CCase& c)
{
    return "number " + std::to_string(c.number) + (c.derived ? " derived" : "") + (c.suspended ? " suspended" : "") +
           (c.pending ? " pending" : "") + (c.parentSuspended ? " parent suspended" : "") + " scope " +
           std::to_string(c.scope) + " caches " + std::to_string(c.caches);
}

void Cache(const CZuDV* v)
{
    auto c = std::make_unique<CZuEncCacheBitStr>(1, 0);
    c->Bits().AppendBits(5, 8, 0);
    v->SetEncCache(std::move(c));
}

// The state after the setting, as text: the number and the flags and cached encodings of the
// integer, the parent and the root.
std::string Outcome(const CCase& c, bool decoded)
{
    std::unique_ptr<CZuDV> root = Types().root.CreateDV(0, nullptr, -1);
    auto* rs = ZuAsStructuredDV(root.get());
    auto* parent = ZuAsStructuredDV(rs->GetOrCreateSubVal(0, 0));
    CZuDV* other = rs->GetOrCreateSubVal(1, 0);
    auto* iv = ZuAsIntegerDV(parent->GetOrCreateSubVal(c.derived ? 1 : 0, 0));
    if (c.number) iv->SetVal(7);
    iv->ClearFlags(ZU_DV_CHANGED);
    if (c.caches & 1) Cache(iv);
    if (c.caches & 2) Cache(parent);
    if (c.caches & 4) Cache(root.get());
    if (c.pending) iv->AddFlags(ZU_DV_RECALC_PENDING);
    if (c.suspended) iv->AddFlags(ZU_DV_SUSPENDED);
    if (c.parentSuspended) parent->AddFlags(ZU_DV_SUSPENDED);
    {
        const CZuMarkedDecodeScope scope(c.scope == 1 ? static_cast<CZuDV*>(parent) : c.scope == 2 ? other : nullptr);
        const int64_t number = c.number == 2 ? 9 : 7;
        if (decoded)
            SetDecodedHPACKInt(iv, number);
        else
            iv->SetVal(number);
    }
    auto state = [](const CZuDV* v) {
        return std::to_string(v->GetFlags()) + (v->GetEncCache() ? " cached" : " -") + "; ";
    };
    std::string out = std::to_string(iv->IsUndefined() ? -1 : iv->GetVal()) + ": " + state(iv) + state(parent) +
                      state(root.get()) + state(other);
    iv->ClearFlags(ZU_DV_SUSPENDED);
    parent->ClearFlags(ZU_DV_SUSPENDED);
    return out;
}

TEST(HPACKDecodedInt, SetsWhatSetValSetsInEveryState)
{
    int cases = 0;
    for (int number = 0; number < 3; ++number)
        for (int bits = 0; bits < 16; ++bits)
            for (int scope = 0; scope < 3; ++scope)
                for (int caches = 0; caches < 8; ++caches) {
                    CCase c;
                    c.number = number;
                    c.derived = bits & 1;
                    c.suspended = bits & 2;
                    c.pending = bits & 4;
                    c.parentSuspended = bits & 8;
                    c.scope = scope;
                    c.caches = caches;
                    EXPECT_EQ(Outcome(c, true), Outcome(c, false)) << Name(c);
                    ++cases;
                }
    EXPECT_EQ(cases, 3 * 16 * 3 * 8);
}

TEST(HPACKDecodedInt, ParentlessIntegerIsSetAsSetValSetsIt)
{
    for (int number = 0; number < 3; ++number) {
        CZuDVInteger a(&Types().u8, 0, nullptr, -1), b(&Types().u8, 0, nullptr, -1);
        if (number) {
            a.SetVal(7);
            b.SetVal(7);
        }
        Cache(&a);
        Cache(&b);
        SetDecodedHPACKInt(&a, number == 2 ? 9 : 7);
        b.SetVal(number == 2 ? 9 : 7);
        EXPECT_EQ(a.GetVal(), b.GetVal());
        EXPECT_EQ(a.GetFlags(), b.GetFlags());
        EXPECT_EQ(a.GetEncCache() != nullptr, b.GetEncCache() != nullptr);
    }
}

} // namespace
