// The content check of value trees of every kind that holds other values (structures, arrays,
// unions, ANY values, fielded octet and bit strings) with integers, strings and object identifiers
// below them, some holding raw or stray data: the check of every node of the tree answers as the
// plain walk of the kinds (each kind's contained values first, then the base steps, then the
// fields of a fielded string), with the same failing value, message and weakness, under every
// flag set.
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/datatypes.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/text/ObjIdText.h"
#include "datatypes/text/ValueFromText.h"
#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The walk of the kinds written out plainly over the public steps.
void PlainWalk(const CZuDV* val, DWORD flags)
{
    if (val->IsIntegerKind()) {
        ZuValidateBase(val, flags);
        return;
    }
    if (const auto* any = ZuAsAnyDV(val)) {
        if (!any->GetContained()) ZuThrowViolation(val, "empty ANY", 0, flags);
        PlainWalk(any->GetContained(), flags);
        return;
    }
    if (const auto* o = ZuAsObjIdDV(val)) {
        ZuObjIdValidate(o, flags);
        return;
    }
    if (!val->HoldsRawData()) {
        if (const auto* arr = ZuAsArrayDV(val)) {
            for (int32_t i = 0; i < arr->GetSize(); ++i)
                PlainWalk(arr->GetElement(i), flags);
        } else if (const auto* u = ZuAsUnionDV(val)) {
            if (const CZuDV* chosen = u->GetChosenVal()) PlainWalk(chosen, flags);
        } else if (const auto* s = ZuAsStructuredDV(val); s && !ZuAsFieldedDV(val)) {
            for (int32_t i = 0; i < s->GetMemberedDTD()->GetMbrCount(); ++i)
                if (const CZuDV* m = s->GetSubValAt(i)) PlainWalk(m, flags);
        }
    }
    ZuValidateBase(val, flags);
    ZuStringKindValidate(val, flags);
}

std::string PathOf(const CZuDV* v)
{
    std::string path;
    while (v && v->GetParent()) {
        path = std::to_string(v->GetIdxInParent()) + (path.empty() ? "" : "." + path);
        v = v->GetParent();
    }
    return path;
}

std::string OutcomeOf(const std::function<void()>& check)
{
    try {
        check();
        return "passes";
    } catch (const CZuExceptionConstraintViolation& e) {
        return PathOf(e.GetVal()) + ": " + std::string(e.GetPlainMessage()) + (e.IsWeak() ? " (weak)" : "");
    } catch (const CZuExceptionDV& e) {
        return "error " + std::to_string(e.GetCode());
    }
}

struct WalkTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger named{TRUE, 16, TRUE, 0};
    CZuDTDInteger ranged{FALSE, 16, FALSE, 0};
    CZuDTDInteger digit{FALSE, 8, TRUE, 0};
    CZuDTDOctetStr addr;
    CZuDTDOctetStr fielded;
    CZuDTDBitStr bits;
    CZuDTDCharStr label;
    CZuDTDStruct inner;
    CZuDTDArray list{&inner};
    CZuDTDUnion choice;
    CZuDTDStruct root;

    WalkTypes()
    {
        named.AddNamedValStr(1, "one");
        named.AddNamedValStr(3, "three");
        CZuDCInteger* r = ranged.GetNewSetTyped();
        r->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, 10, 20));
        r->AddNumber(7);
        digit.GetNewSetTyped()->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, 0, 99));
        addr.GetNewSetTyped()->GetPart1().AddSize(4);
        fielded.AddField(CZuIdentified("f"), &digit);
        fielded.AddField(CZuIdentified("g"), &u8);
        bits.GetNewSetTyped()->GetPart1().AddSize(16);
        bits.AddField(CZuIdentified("h"), &digit);
        CZuDCCharStr* l = label.GetNewSetTyped();
        l->GetPart1().AddSizeRange(CZuRangeSize(1, 8));
        CZuDCAlphabetAlt alt;
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'z'});
        label.GetNewSetTyped()->GetPart2().m_alphabets.push_back(alt);
        inner.AddMbr(CZuIdentified("a"), &u8, TRUE, nullptr);
        inner.AddMbr(CZuIdentified("b"), &named, TRUE, nullptr);
        inner.AddMbr(CZuIdentified("c"), &ranged, TRUE, nullptr);
        inner.AddMbr(CZuIdentified("o"), CZuDTDObjId::Default(), TRUE, nullptr);
        choice.AddAlt(CZuIdentified("x"), &addr);
        choice.AddAlt(CZuIdentified("y"), &inner);
        choice.AddAlt(CZuIdentified("z"), &fielded);
        root.AddMbr(CZuIdentified("addr"), &addr, TRUE, nullptr);
        root.AddMbr(CZuIdentified("fielded"), &fielded, TRUE, nullptr);
        root.AddMbr(CZuIdentified("bits"), &bits, TRUE, nullptr);
        root.AddMbr(CZuIdentified("label"), &label, TRUE, nullptr);
        root.AddMbr(CZuIdentified("inner"), &inner, TRUE, nullptr);
        root.AddMbr(CZuIdentified("list"), &list, TRUE, nullptr);
        root.AddMbr(CZuIdentified("choice"), &choice, TRUE, nullptr);
        root.AddMbr(CZuIdentified("any"), CZuDTDAny::Default(), TRUE, nullptr);
        root.AddMbr(CZuIdentified("n"), &named, TRUE, nullptr);
        ZuFinishDTDTree(&root);
    }
};

class CFiller
{
public:
    CFiller(const WalkTypes& t, uint32_t seed) : m_types(t), m_rng(seed) {}

    int Pick(uint32_t n) { return static_cast<int>(m_rng() % n); }

    // Random content for a value of any kind the types use, raw data and stray data at times.
    void Fill(CZuDV* v, int depth)
    {
        if (auto* iv = ZuAsIntegerDV(v)) {
            static const int64_t numbers[] = {0, 1, 2, 3, 7, 10, 20, 21, 99, 100, 255, 256, -1, 65535, 65536};
            if (Pick(8) != 0) iv->SetVal(numbers[Pick(std::size(numbers))]);
        } else if (auto* c = ZuAsCharStrDV(v)) {
            static const char* texts[] = {"", "ab", "abcdefgh", "abcdefghi", "aB", "z"};
            c->SetChars(CZuCharString(texts[Pick(std::size(texts))]));
        } else if (ZuAsObjIdDV(v)) {
            static const char* texts[] = {"1.2.840", "2.5", "1", "3.1.2", "0.39.1"};
            (void)ZuValFromStr(v, texts[Pick(std::size(texts))]);
        } else if (auto* any = ZuAsAnyDV(v)) {
            if (depth < 3 && Pick(3) != 0) {
                const CZuDTD* type = Pick(2) ? static_cast<const CZuDTD*>(&m_types.inner) : &m_types.named;
                std::unique_ptr<CZuDV> content(type->CreateDV(0, nullptr, -1));
                Fill(content.get(), depth + 1);
                try {
                    any->SetContainedCopy(content.get());
                } catch (const CZuExceptionDV&) {
                    // content with unset numbers is not copied: the value stays empty
                }
            }
        } else if (ZuAsOctetStrDV(v) || ZuAsBitStrDV(v)) {
            std::string text;
            for (int i = 0, n = Pick(6); i < n; ++i) {
                const int byte = Pick(3) == 0 ? 0x05 : Pick(256);
                if (ZuAsBitStrDV(v)) {
                    for (int b = 7; b >= 0; --b)
                        text += (byte >> b & 1) ? '1' : '0';
                } else {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%02X ", byte);
                    text += hex;
                }
            }
            EXPECT_TRUE(ZuValFromStr(v, text.c_str())) << text;
            if (auto* f = ZuAsFieldedDV(v); f && Pick(3) != 0)
                for (int32_t i = 0; i < f->GetMemberedDTD()->GetMbrCount(); ++i)
                    f->GetOrCreateSubVal(i, 0);
        } else if (auto* arr = ZuAsArrayDV(v)) {
            for (int i = 0, n = depth < 3 ? Pick(4) : 0; i < n; ++i) {
                CZuValPath path(std::to_string(i).c_str());
                if (CZuDV* e = CZuDVRef(v, 0).FindByPath(path)) Fill(e, depth + 1);
            }
            (void)arr;
        } else if (auto* u = ZuAsUnionDV(v)) {
            const int32_t alt = Pick(4) - 1;
            if (alt >= 0)
                if (CZuDV* chosen = u->SelectAlt(alt, 0)) Fill(chosen, depth + 1);
        } else if (auto* s = ZuAsStructuredDV(v)) {
            for (int32_t i = 0; i < s->GetMemberedDTD()->GetMbrCount(); ++i)
                if (Pick(4) != 0)
                    if (CZuDV* m = s->GetOrCreateSubVal(i, 0)) Fill(m, depth + 1);
        }
        if (Pick(14) == 0) CZuDVRef(v, 0).FindByPath(CZuValPath("raw_data_"));
        if (Pick(14) == 0) CZuDVRef(v, 0).FindByPath(CZuValPath("trailing_stray_data_"));
    }

private:
    const WalkTypes& m_types;
    std::mt19937 m_rng;
};

// Every value below and including v (raw and stray data places left out).
void Collect(const CZuDV* v, std::vector<const CZuDV*>& out)
{
    out.push_back(v);
    if (const auto* any = ZuAsAnyDV(v)) {
        if (any->GetContained()) Collect(any->GetContained(), out);
    } else if (const auto* arr = ZuAsArrayDV(v)) {
        for (int32_t i = 0; i < arr->GetSize(); ++i)
            Collect(arr->GetElement(i), out);
    } else if (const auto* u = ZuAsUnionDV(v)) {
        if (u->GetChosenVal()) Collect(u->GetChosenVal(), out);
    } else if (const auto* s = ZuAsStructuredDV(v)) {
        for (int32_t i = 0; i < s->GetMemberedDTD()->GetMbrCount(); ++i)
            if (const CZuDV* m = s->GetSubValAt(i)) Collect(m, out);
    }
}

TEST(ValidationWalk, EveryNodeAnswersAsThePlainWalkOfTheKinds)
{
    WalkTypes t;
    const DWORD flagSets[] = {0, ZU_VALIDATE_EXT_RULES, ZU_VALIDATE_EXT_RULES | ZU_VALIDATE_ALL_WEAK,
                              ZU_VALIDATE_NO_RAW, ZU_VALIDATE_EXT_RULES | ZU_VALIDATE_NO_RAW};
    CFiller filler(t, 4242);
    int checks = 0, passes = 0;
    for (int round = 0; round < 300; ++round) {
        std::unique_ptr<CZuDV> root(t.root.CreateDV(0, nullptr, -1));
        filler.Fill(root.get(), 0);
        std::vector<const CZuDV*> nodes;
        Collect(root.get(), nodes);
        for (const CZuDV* node : nodes)
            for (DWORD flags : flagSets) {
                const std::string plain = OutcomeOf([&] { PlainWalk(node, flags); });
                const std::string where =
                    "round " + std::to_string(round) + ", node " + PathOf(node) + ", flags " + std::to_string(flags);
                ASSERT_EQ(OutcomeOf([&] { ZuValidate(node, flags); }), plain) << where;
                ASSERT_EQ(OutcomeOf([&] { node->Validate(flags); }), plain) << where;
                ++checks;
                passes += plain == "passes";
            }
        // The structured entry of a value reference: the members, then the base steps.
        for (DWORD flags : flagSets) {
            const std::string plain = OutcomeOf([&] {
                const auto* s = ZuAsStructuredDV(root.get());
                if (!s->HoldsRawData())
                    for (int32_t i = 0; i < s->GetMemberedDTD()->GetMbrCount(); ++i)
                        if (const CZuDV* m = s->GetSubValAt(i)) PlainWalk(m, flags);
                ZuValidateBase(root.get(), flags);
            });
            const std::unique_ptr<CZuExceptionDV> e = CZuDVRef(root.get(), 1).Validate(flags, TRUE);
            const std::string got = OutcomeOf([&] {
                if (e) e->Throw();
            });
            ASSERT_EQ(got, plain) << "round " << round << ", flags " << flags;
        }
    }
    // Both outcomes were met often enough to mean something.
    EXPECT_GT(passes, checks / 10);
    EXPECT_LT(passes, checks - checks / 10);
}

} // namespace
