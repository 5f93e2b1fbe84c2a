// The content check of whole value trees: the outcome (passes, or the failing value, its message
// and weakness) for values that pass and fail each kind of constraint the decoders use most (size
// of octet, bit and character strings, permitted alphabets, widths, named values, ranges, single
// values), nested in structures, arrays and unions, with raw data and stray data,
// and with types changed after a first check. The shortcuts the check takes for the common forms
// must answer exactly as the general walk of the constraint sets.
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/datatypes.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/text/ValueFromText.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CheckTypes
{
    // Names made at run time, kept for the types (which hold names as literals).
    std::deque<std::string> names;
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger s4{FALSE, 4, FALSE, 0};
    CZuDTDInteger named{TRUE, 16, TRUE, 0};   // confined to a few names (no index)
    CZuDTDInteger indexed{TRUE, 16, TRUE, 0}; // confined to many names (hashed look-up)
    CZuDTDInteger counted{TRUE, 16, TRUE, 0}; // confined to names of consecutive numbers
    CZuDTDInteger ranged{FALSE, 16, FALSE, 0};
    CZuDTDOctetStr addr;
    CZuDTDOctetStr sizes;
    CZuDTDBitStr bits;
    CZuDTDCharStr label;
    CZuDTDStruct inner;
    CZuDTDArray list{&inner};
    CZuDTDUnion choice;
    CZuDTDStruct root;

    CheckTypes()
    {
        named.AddNamedValStr(1, "one");
        named.AddNamedValStr(3, "three");
        for (int64_t i = 0; i < 40; i += 2)
            indexed.AddNamedValStr(i, names.emplace_back("n" + std::to_string(i)).c_str());
        for (int64_t i = 100; i < 130; ++i)
            counted.AddNamedValStr(i, ("c" + std::to_string(i)).c_str());
        CZuDCInteger* r = ranged.GetNewSetTyped();
        r->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, 10, 20));
        r->AddNumber(7);
        addr.GetNewSetTyped()->GetPart1().AddSize(4);
        auto* s = sizes.GetNewSetTyped();
        s->GetPart1().AddSize(2);
        s->GetPart1().AddSizeRange(CZuRangeSize(4, 6));
        bits.GetNewSetTyped()->GetPart1().AddSize(16);
        CZuDCCharStr* l = label.GetNewSetTyped();
        l->GetPart1().AddSizeRange(CZuRangeSize(1, 8));
        CZuDCAlphabetAlt alt;
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'z'});
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '0', '9'});
        alt.AddOwnedVal(std::make_unique<CZuDVCharStr>("-", CZuDTDCharStr::Default()));
        CZuDCCharStr* a = label.GetNewSetTyped();
        a->GetPart2().m_alphabets.push_back(alt);
        inner.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
        inner.AddMbr(CZuIdentified("b"), &named, TRUE, nullptr);
        inner.AddMbr(CZuIdentified("c"), &ranged, TRUE, nullptr);
        inner.AddMbr(CZuIdentified("d"), &s4, TRUE, nullptr);
        choice.AddAlt(CZuIdentified("x"), &addr);
        choice.AddAlt(CZuIdentified("y"), &inner);
        root.AddMbr(CZuIdentified("addr"), &addr, FALSE, nullptr);
        root.AddMbr(CZuIdentified("sizes"), &sizes, TRUE, nullptr);
        root.AddMbr(CZuIdentified("bits"), &bits, TRUE, nullptr);
        root.AddMbr(CZuIdentified("label"), &label, TRUE, nullptr);
        root.AddMbr(CZuIdentified("inner"), &inner, FALSE, nullptr);
        root.AddMbr(CZuIdentified("list"), &list, TRUE, nullptr);
        root.AddMbr(CZuIdentified("choice"), &choice, TRUE, nullptr);
        root.AddMbr(CZuIdentified("indexed"), &indexed, TRUE, nullptr);
        root.AddMbr(CZuIdentified("counted"), &counted, TRUE, nullptr);
    }
};

// One assignment: a path of names from the root and the text of the value there (none: the
// place is only made, as a raw-data or stray-data place is).
struct Assign
{
    std::vector<std::string> path;
    const char* text;
};

std::unique_ptr<CZuDV> Build(const CheckTypes& t, const std::vector<Assign>& assigns)
{
    std::unique_ptr<CZuDV> root(t.root.CreateDV(0, nullptr, -1));
    const std::vector<Assign> base = {{{"addr"}, "0A 00 00 01"}, {{"inner", "a"}, "1"}};
    for (const std::vector<Assign>* list : {&base, &assigns})
        for (const Assign& a : *list) {
            CZuValPath path;
            for (const std::string& step : a.path)
                path.AddStep(step.c_str());
            CZuDV* v = CZuDVRef(root.get(), 0).FindByPath(path);
            EXPECT_NE(v, nullptr) << a.path.back();
            if (!v || !a.text) continue;
            if (auto* s = ZuAsCharStrDV(v))
                s->SetChars(CZuCharString(a.text));
            else
                EXPECT_TRUE(ZuValFromStr(v, a.text)) << a.path.back() << " = " << a.text;
        }
    return root;
}

// The index path of a value below the root ("" for the root).
std::string PathOf(const CZuDV* v)
{
    std::string path;
    while (v && v->GetParent()) {
        path = std::to_string(v->GetIdxInParent()) + (path.empty() ? "" : "." + path);
        v = v->GetParent();
    }
    return path;
}

std::string Outcome(const CZuDV* root, DWORD flags)
{
    try {
        ZuValidate(root, flags);
        return "passes";
    } catch (const CZuExceptionConstraintViolation& e) {
        return PathOf(e.GetVal()) + ": " + std::string(e.GetPlainMessage()) + (e.IsWeak() ? " (weak)" : "");
    } catch (const CZuExceptionDV& e) {
        return "error " + std::to_string(e.GetCode());
    }
}

struct Case
{
    const char* name;
    std::vector<Assign> assigns;
    // Outcomes under the flags 0, extension rules, extension rules with every violation weak, and
    // without raw data.
    std::vector<std::string> expected;
    // A change of the types after the first check, and the outcomes after it.
    std::function<void(CheckTypes&)> change = nullptr;
    std::vector<std::string> expectedAfter = {};
};

const DWORD kFlags[] = {0, ZU_VALIDATE_EXT_RULES, ZU_VALIDATE_EXT_RULES | ZU_VALIDATE_ALL_WEAK, ZU_VALIDATE_NO_RAW};

// The outcomes of a violation under the four flag sets: weak only when every violation is.
std::vector<std::string> Fails(const std::string& failure)
{
    return {failure, failure, failure + " (weak)", failure};
}

// The outcomes of raw or stray data: weak always, and not reported without raw data.
std::vector<std::string> FailsWithPseudoData(const std::string& failure)
{
    return {failure + " (weak)", failure + " (weak)", failure + " (weak)", "passes"};
}

TEST(CheckShortcuts, WholeTreesAnswerAsTheGeneralWalk)
{
    const std::string pass = "passes";
    const std::vector<std::string> allPass = {pass, pass, pass, pass};
    std::vector<Case> cases = {
        {"minimal", {}, allPass},
        {"sizes", {{{"sizes"}, "01 02"}, {{"bits"}, "0000111100001111"}}, allPass},
        {"size range", {{{"sizes"}, "01 02 03 04 05"}}, allPass},
        {"size between", {{{"sizes"}, "01 02 03"}}, Fails("1: value not in specified subset (size (4..6 | 2))")},
        {"size above",
         {{{"sizes"}, "01 02 03 04 05 06 07"}},
         Fails("1: value not in specified subset (size (4..6 | 2))")},
        {"short address", {{{"addr"}, "0A 00 01"}}, Fails("0: value not in specified subset (size 4)")},
        {"empty address", {{{"addr"}, ""}}, Fails("0: value not in specified subset (size 4)")},
        {"short bits", {{{"bits"}, "00001111"}}, Fails("2: value not in specified subset (size 16)")},
        {"label", {{{"label"}, "ab-9"}}, allPass},
        {"label letter outside",
         {{{"label"}, "ab_9"}},
         Fails("3: value not in specified subset (from (\"-\" | 'a'..'z' | '0'..'9'))")},
        {"label too long", {{{"label"}, "abcdefghi"}}, Fails("3: value not in specified subset (size 1..8)")},
        {"label empty", {{{"label"}, ""}}, Fails("3: value not in specified subset (size 1..8)")},
        {"width", {{{"inner", "a"}, "255"}, {{"inner", "d"}, "-8"}}, allPass},
        {"width above",
         {{{"inner", "a"}, "256"}},
         Fails("4.0: value not in specified subset (8 bits wide unsigned: 0..255)")},
        {"signed width below",
         {{{"inner", "d"}, "-9"}},
         Fails("4.3: value not in specified subset (4 bits wide: -8..7)")},
        {"signed width above",
         {{{"inner", "d"}, "8"}},
         Fails("4.3: value not in specified subset (4 bits wide: -8..7)")},
        {"named", {{{"inner", "b"}, "3"}, {{"indexed"}, "38"}}, allPass},
        {"not named",
         {{{"inner", "b"}, "2"}},
         Fails("4.1: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)")},
        {"not named hashed",
         {{{"indexed"}, "5"}},
         Fails("7: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)")},
        {"consecutive names", {{{"counted"}, "100"}, {{"inner", "b"}, "1"}}, allPass},
        {"consecutive names last", {{{"counted"}, "129"}}, allPass},
        {"below consecutive names",
         {{{"counted"}, "99"}},
         Fails("8: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)")},
        {"above consecutive names",
         {{{"counted"}, "130"}},
         Fails("8: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)")},
        {"order mark without order",
         {{{"inner", "b"}, "3"}},
         allPass,
         [](CheckTypes& t) { t.named.AddFlags(ZU_DTD_CONSECUTIVE); },
         allPass},
        {"order mark without order, not named",
         {{{"inner", "b"}, "2"}},
         Fails("4.1: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)"),
         [](CheckTypes& t) { t.named.AddFlags(ZU_DTD_CONSECUTIVE); },
         Fails("4.1: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)")},
        {"range and single value", {{{"inner", "c"}, "7"}}, allPass},
        {"range bound", {{{"inner", "c"}, "20"}}, allPass},
        {"outside range", {{{"inner", "c"}, "21"}}, Fails("4.2: value not in specified subset (= 7 | 10..20)")},
        {"array elements", {{{"list", "0", "a"}, "2"}, {{"list", "1", "c"}, "10"}}, allPass},
        {"array element fails",
         {{{"list", "0", "a"}, "2"}, {{"list", "1", "c"}, "9"}},
         Fails("5.1.2: value not in specified subset (= 7 | 10..20)")},
        {"union alternative", {{{"choice", "x"}, "01 02 03 04"}}, allPass},
        {"union alternative fails", {{{"choice", "x"}, "01 02"}}, Fails("6.0: value not in specified subset (size 4)")},
        {"union nested",
         {{{"choice", "y", "a"}, "3"}, {{"choice", "y", "b"}, "2"}},
         Fails("6.1.1: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)")},
        {"raw data",
         {{{"inner", "b", "raw_data_"}, nullptr}},
         FailsWithPseudoData("4.1: value not in specified subset (value is substituted with [raw data])")},
        {"raw data of a failing value",
         {{{"sizes"}, "01"}, {{"sizes", "raw_data_"}, nullptr}},
         FailsWithPseudoData("1: value not in specified subset (value is substituted with [raw data])")},
        {"stray data",
         {{{"inner", "trailing_stray_data_"}, nullptr}},
         FailsWithPseudoData("4: value not in specified subset (trailing stray data present)")},
        {"first failure wins",
         {{{"inner", "c"}, "99"}, {{"label"}, "A"}, {{"sizes"}, "01"}},
         Fails("1: value not in specified subset (size (4..6 | 2))")},
        {"size added later",
         {{{"sizes"}, "01 02"}},
         allPass,
         [](CheckTypes& t) { t.sizes.GetNewSetTyped()->GetPart1().AddSize(3); },
         Fails("1: value not in specified subset (size 3)")},
        {"size of a set changed later",
         {{{"sizes"}, "01 02 03"}},
         Fails("1: value not in specified subset (size (4..6 | 2))"),
         [](CheckTypes& t) { t.sizes.GetSetAt(0)->GetPart1().AddSize(3); },
         allPass},
        {"named value added later",
         {{{"inner", "b"}, "2"}},
         Fails("4.1: value not in specified subset (16 bits wide unsigned: 0..65535, enumerated values only)"),
         [](CheckTypes& t) { t.named.AddNamedValStr(2, "two"); },
         allPass},
        {"range behind a marker",
         {{{"inner", "c"}, "5"}},
         Fails("4.2: value not in specified subset (= 7 | 10..20)"),
         [](CheckTypes& t) { t.ranged.AddExtMarker(); },
         {"passes", "4.2: value not in specified subset (= 7 | 10..20) (weak)",
          "4.2: value not in specified subset (= 7 | 10..20) (weak)", "passes"}},
        {"alphabet widened later",
         {{{"label"}, "ab_9"}},
         Fails("3: value not in specified subset (from (\"-\" | 'a'..'z' | '0'..'9'))"),
         [](CheckTypes& t) {
             CZuDCAlphabetAlt& alt = t.label.GetSetAt(1)->GetPart2().m_alphabets.front();
             alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '_', '_'});
         },
         allPass},
    };
    for (Case& c : cases) {
        CheckTypes t;
        std::unique_ptr<CZuDV> v = Build(t, c.assigns);
        auto outcomes = [&v] {
            std::vector<std::string> got;
            for (DWORD flags : kFlags)
                got.push_back(Outcome(v.get(), flags));
            return got;
        };
        EXPECT_EQ(outcomes(), c.expected) << c.name;
        if (!c.change) continue;
        c.change(t);
        EXPECT_EQ(outcomes(), c.expectedAfter) << c.name << " (after the change)";
    }
}

} // namespace

namespace {

// An integer set whose own test admits odd numbers only: a member constraint of a derived class
// is asked through its own test, never answered by its numbers.
class COddNumbers : public CZuDCInteger
{
public:
    BOOL Check(const CZuDV* val, DWORD) const override
    {
        const auto* iv = ZuAsIntegerDV(val);
        return iv && iv->GetVal() % 2 != 0;
    }
};

CZuDCInnerMultiple::CEntry Entry(const char* name, int32_t presence, std::shared_ptr<CZuDC> constraint = nullptr)
{
    CZuDCInnerMultiple::CEntry e;
    e.strName = name;
    e.nPresence = presence;
    e.pConstraint = std::move(constraint);
    return e;
}

// Component lists over structures with more members than fit in place, and over unions (whose
// only present member is the chosen alternative), with the member constraint forms.
TEST(CheckShortcuts, ComponentListsOverWideStructuresAndUnions)
{
    std::deque<std::string> names;
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct wide;
    for (int i = 0; i < 300; ++i)
        wide.AddMbr(CZuIdentified(names.emplace_back("f" + std::to_string(i)).c_str()), &u8, TRUE, nullptr);
    CZuDTDUnion choice;
    for (const char* name : {"x", "y", "z"})
        choice.AddAlt(CZuIdentified(name), &u8);
    using IM = CZuDCInnerMultiple;
    struct Case
    {
        const char* name;
        const CZuDTD* type;
        int32_t mode;
        std::vector<IM::CEntry> entries;
        std::vector<std::pair<int32_t, int64_t>> members; // union: the chosen alternative
        bool accepted;
    };
    const auto five = std::make_shared<CZuDCInteger>(5);
    const auto range = std::make_shared<CZuDCIntRange>(CZuRangeInt(ZU_RANGE_CLOSED, 1, 3));
    const auto odd = std::make_shared<COddNumbers>();
    odd->AddNumber(4); // its numbers would admit 4, its own test does not
    const std::vector<Case> cases = {
        {"listed first", &wide, 0, {Entry("f0", IM::optional), Entry("f299", IM::optional, five)}, {{0, 1}}, true},
        {"listed last", &wide, 0, {Entry("f0", IM::optional), Entry("f299", IM::optional, five)}, {{299, 5}}, true},
        {"last value", &wide, 0, {Entry("f0", IM::optional), Entry("f299", IM::optional, five)}, {{299, 6}}, false},
        {"unlisted", &wide, 0, {Entry("f0", IM::optional), Entry("f299", IM::optional)}, {{150, 1}}, false},
        {"unlisted partial", &wide, 1, {Entry("f0", IM::optional)}, {{150, 1}}, true},
        {"absent", &wide, 1, {Entry("f7", IM::absent)}, {{7, 1}}, false},
        {"present", &wide, 1, {Entry("f7", IM::present)}, {{8, 1}}, false},
        {"range", &wide, 1, {Entry("f7", IM::optional, range)}, {{7, 3}}, true},
        {"outside range", &wide, 1, {Entry("f7", IM::optional, range)}, {{7, 4}}, false},
        {"derived set", &wide, 1, {Entry("f7", IM::optional, odd)}, {{7, 4}}, false},
        {"derived set odd", &wide, 1, {Entry("f7", IM::optional, odd)}, {{7, 3}}, true},
        {"chosen listed", &choice, 0, {Entry("x", IM::optional, five)}, {{0, 5}}, true},
        {"chosen listed value", &choice, 0, {Entry("x", IM::optional, five)}, {{0, 6}}, false},
        {"chosen unlisted", &choice, 0, {Entry("x", IM::optional)}, {{2, 1}}, false},
        {"chosen unlisted partial", &choice, 1, {Entry("x", IM::optional)}, {{2, 1}}, true},
        {"none chosen", &choice, 0, {Entry("x", IM::optional)}, {}, true},
        {"chosen absent", &choice, 0, {Entry("x", IM::optional), Entry("z", IM::absent)}, {{2, 1}}, false},
    };
    for (const Case& c : cases) {
        IM::CComponents list(c.mode);
        for (const IM::CEntry& e : c.entries)
            list.Entries().push_back(e);
        IM dc;
        dc.AddComponents(list);
        std::unique_ptr<CZuDV> v(c.type->CreateDV(0, nullptr, -1));
        for (const auto& [idx, number] : c.members) {
            CZuDV* m = nullptr;
            if (auto* s = ZuAsStructuredDV(v.get()))
                m = s->GetOrCreateSubVal(idx, 0);
            else
                m = ZuAsUnionDV(v.get())->SelectAlt(idx, 0);
            ASSERT_NE(m, nullptr) << c.name;
            static_cast<CZuDVInteger*>(m)->SetVal(number);
        }
        EXPECT_EQ(dc.Check(v.get(), 0) != FALSE, c.accepted) << c.name;
    }
}

} // namespace

#include "datatypes/checking/TextConstraints.h"

#include <random>

namespace {

// The alphabet test over strings answers as the character-by-character test of each alternative:
// alternatives of code ranges alone (open, closed and excluded bounds) and alternatives with
// permitted strings or nested sets, over fitting and garbled strings (codes beyond every range,
// wide codes, the empty string).
TEST(CheckShortcuts, AlphabetsAnswerAsTheirCharacterTest)
{
    using Range = CZuDCAlphabetAlt::CCodeRange;
    CZuDCCharStrSet nested;
    CZuDCAlphabetAlt nestedAlt;
    nestedAlt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'A', 'F'});
    nested.GetPart2().m_alphabets.push_back(nestedAlt);
    const std::vector<std::vector<Range>> rangeLists = {
        {},
        {{ZU_RANGE_CLOSED, 'a', 'z'}},
        {{ZU_RANGE_CLOSED, 'a', 'z'}, {ZU_RANGE_CLOSED, '0', '9'}, {ZU_RANGE_CLOSED, '-', '-'}},
        {{ZU_RANGE_MIN | ZU_RANGE_MAX | ZU_RANGE_MIN_EXCL, 'a', 'f'}},
        {{ZU_RANGE_MIN | ZU_RANGE_MAX | ZU_RANGE_MAX_EXCL, 'a', 'f'}},
        {{ZU_RANGE_MIN, 0x100, 0}},
        {{ZU_RANGE_MAX, 0, ' '}},
        {{ZU_RANGE_CLOSED, 'z', 'a'}}, // empty: its bounds reversed
    };
    std::vector<CZuDCAlphabet> alphabets;
    for (const std::vector<Range>& ranges : rangeLists) {
        for (int form = 0; form < 3; ++form) {
            CZuDCAlphabetAlt alt;
            alt.m_codeRanges = ranges;
            if (form == 1) alt.AddOwnedVal(std::make_unique<CZuDVCharStr>("_.", CZuDTDCharStr::Default()));
            if (form == 2) alt.m_nestedSets.push_back(&nested);
            CZuDCAlphabet one;
            one.m_alphabets.push_back(alt);
            alphabets.push_back(one);
            // The same alternative behind one that refuses everything, and before one of digits.
            CZuDCAlphabet two;
            CZuDCAlphabetAlt none;
            none.m_codeRanges.push_back({ZU_RANGE_CLOSED, 1, 0});
            two.m_alphabets.push_back(none);
            two.m_alphabets.push_back(alt);
            CZuDCAlphabetAlt digits;
            digits.m_codeRanges.push_back({ZU_RANGE_CLOSED, '0', '9'});
            two.m_alphabets.push_back(digits);
            alphabets.push_back(two);
        }
    }
    std::vector<std::vector<DWORD>> texts = {{},        {'a'},      {'a', 'f'},  {'b', 'c', '9'}, {'-', 'z', '0'},
                                             {'_'},     {'A', 'b'}, {' ', 0x1F}, {0x100, 0x2603}, {'z', 0x7F},
                                             {'9', '8'}};
    std::mt19937 rng(7);
    const DWORD pool[] = {'a', 'f', 'g', 'z', '0', '9',  '-',  '_',   '.',
                          'A', 'F', 'G', ' ', 0,   0x7F, 0xFF, 0x100, 0x2603};
    for (int i = 0; i < 200; ++i) {
        std::vector<DWORD> t(rng() % 7);
        for (DWORD& c : t)
            c = pool[rng() % std::size(pool)];
        texts.push_back(t);
    }
    for (size_t a = 0; a < alphabets.size(); ++a)
        for (const std::vector<DWORD>& t : texts) {
            CZuCharString chars;
            for (DWORD c : t)
                chars.AppendChar(static_cast<int32_t>(c));
            const CZuDVCharStr val(chars, CZuDTDCharStr::Default());
            bool expected = t.empty() && !alphabets[a].m_alphabets.empty();
            for (const CZuDCAlphabetAlt& alt : alphabets[a].m_alphabets) {
                bool all = true;
                for (DWORD c : t)
                    all = all && ZuIsCharPermitted(alt, c);
                expected = expected || all;
            }
            EXPECT_EQ(ZuCheckAlphabet(alphabets[a], &val) != FALSE, expected)
                << "alphabet " << a << ", " << t.size() << " codes";
        }
}

// Longer narrow strings read their codes from a table of the ranges' byte codes: ranges whose
// bounds sit at and around the table's word edges, below 0, past 255 and at the top of the code
// space, open, closed and excluded, answer as the character test does for every byte.
TEST(CheckShortcuts, ByteCodeTablesAnswerAsTheRanges)
{
    const DWORD bounds[] = {0, 1, 62, 63, 64, 65, 126, 127, 128, 129, 191, 192, 200, 254, 255, 256, 300, 0xFFFFFFFF};
    const DWORD kinds[] = {ZU_RANGE_CLOSED,
                           ZU_RANGE_MIN,
                           ZU_RANGE_MAX,
                           0,
                           ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL,
                           ZU_RANGE_CLOSED | ZU_RANGE_MAX_EXCL,
                           ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL | ZU_RANGE_MAX_EXCL,
                           ZU_RANGE_MIN | ZU_RANGE_MIN_EXCL,
                           ZU_RANGE_MAX | ZU_RANGE_MAX_EXCL};
    std::mt19937 rng(11);
    int checked = 0, passed = 0;
    for (int round = 0; round < 300; ++round) {
        CZuDCAlphabetAlt alt;
        for (size_t n = 1 + rng() % 3; n > 0; --n)
            alt.m_codeRanges.push_back({kinds[rng() % std::size(kinds)], bounds[rng() % std::size(bounds)],
                                        bounds[rng() % std::size(bounds)]});
        CZuDCAlphabet alphabet;
        alphabet.m_alphabets.push_back(alt);
        for (int t = 0; t < 20; ++t) {
            // Bytes drawn from around the chosen bounds, so that strings pass as well as fail.
            CString text;
            const size_t length = 4 + rng() % 13;
            for (size_t i = 0; i < length; ++i) {
                const DWORD b = bounds[rng() % std::size(bounds)];
                const int64_t near = static_cast<int64_t>(b > 255 ? 255 : b) + static_cast<int64_t>(rng() % 3) - 1;
                text += static_cast<char>(std::clamp<int64_t>(near, 1, 255));
            }
            const CZuDVCharStr val(CZuCharString(text), CZuDTDCharStr::Default());
            bool expected = true;
            for (int32_t i = 0; i < text.GetLength(); ++i)
                expected = expected && ZuIsCharPermitted(alt, static_cast<unsigned char>(text[i]));
            EXPECT_EQ(ZuCheckAlphabet(alphabet, &val) != FALSE, expected) << "round " << round << ", string " << t;
            ++checked;
            passed += expected;
        }
    }
    // Both outcomes were met often enough to mean something.
    EXPECT_GT(passed, checked / 20);
    EXPECT_LT(passed, checked - checked / 20);
}

// The width, sign and named-value test of integer types over the bounds of every width, signed
// and unsigned, confined to a few names (walked) or many (hashed) and not: what the type's own
// bounds and named-value look-up say.
TEST(CheckShortcuts, IntegerWidthsAndNamesAnswerAsTheTypeSays)
{
    std::deque<std::string> names;
    for (int32_t width : {1, 2, 7, 8, 15, 16, 31, 32, 33, 63, 64}) {
        for (BOOL isUnsigned : {FALSE, TRUE}) {
            for (int names_ = 0; names_ < 3; ++names_) {
                CZuDTDInteger type(names_ > 0, width, isUnsigned, 0);
                std::vector<int64_t> named;
                if (names_ == 1) named = {0, 1, -1, 5};
                if (names_ == 2)
                    for (int64_t n = -40; n < 40; n += 3)
                        named.push_back(n);
                for (int64_t n : named)
                    type.AddNamedValStr(n, names.emplace_back("v" + std::to_string(n)).c_str());
                // 64 bits wide: every stored number fits.
                int64_t lower = INT64_MIN;
                int64_t upper = INT64_MAX;
                if (width < 64) {
                    lower = isUnsigned ? 0 : -(int64_t{1} << (width - 1));
                    upper =
                        isUnsigned ? static_cast<int64_t>((uint64_t{1} << width) - 1) : (int64_t{1} << (width - 1)) - 1;
                }
                std::vector<int64_t> numbers = {0, 1, -1, 2, 5, -7, 37, INT64_MIN, INT64_MAX, -40, 38};
                for (int64_t b : {lower, upper})
                    for (int64_t d : {-1, 0, 1})
                        if (!((d < 0 && b == INT64_MIN) || (d > 0 && b == INT64_MAX))) numbers.push_back(b + d);
                for (int64_t n : numbers) {
                    CZuDVInteger v(n, &type);
                    bool expected = n >= lower && n <= upper;
                    if (names_ > 0) expected = expected && type.FindNamedVal(&v) != nullptr;
                    EXPECT_EQ(ZuCheckIntegerImplicit(&type, &v) != FALSE, expected)
                        << "width " << width << (isUnsigned ? " unsigned" : " signed") << ", names " << names_
                        << ", number " << n;
                }
            }
        }
    }
}

} // namespace

namespace {

// Several component lists: any one that holds admits the value, a full list after a partial one
// still refuses unnamed members, and a value without members or a constraint without lists
// admits nothing.
TEST(CheckShortcuts, ComponentListsAnyOneHolds)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct rec;
    for (const char* name : {"a", "b", "c"})
        rec.AddMbr(CZuIdentified(name), &u8, TRUE, nullptr);
    using IM = CZuDCInnerMultiple;
    const auto one = std::make_shared<CZuDCInteger>(1);
    const auto two = std::make_shared<CZuDCInteger>(2);
    auto list = [](int32_t mode, std::vector<IM::CEntry> entries) {
        IM::CComponents c(mode);
        for (IM::CEntry& e : entries)
            c.Entries().push_back(std::move(e));
        return c;
    };
    struct Case
    {
        const char* name;
        std::vector<IM::CComponents> lists;
        std::vector<std::pair<int32_t, int64_t>> members;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"no lists", {}, {{0, 1}}, false},
        {"second holds",
         {list(1, {Entry("a", IM::optional, two)}), list(1, {Entry("a", IM::optional, one)})},
         {{0, 1}},
         true},
        {"none holds", {list(1, {Entry("a", IM::optional, two)}), list(1, {Entry("b", IM::present)})}, {{0, 1}}, false},
        {"full refuses unnamed",
         {list(1, {Entry("a", IM::absent)}), list(0, {Entry("a", IM::optional)})},
         {{0, 1}, {2, 1}},
         false},
        {"full names all",
         {list(1, {Entry("a", IM::absent)}), list(0, {Entry("a", IM::optional), Entry("c", IM::optional)})},
         {{0, 1}, {2, 1}},
         true},
        {"unknown member absent", {list(0, {Entry("zz", IM::absent)})}, {{0, 1}}, true},
        {"unknown member present",
         {list(1, {Entry("zz", IM::present)}), list(1, {Entry("b", IM::absent)})},
         {{0, 1}},
         true},
    };
    for (const Case& c : cases) {
        IM dc;
        for (const IM::CComponents& l : c.lists)
            dc.AddComponents(l);
        std::unique_ptr<CZuDV> v(rec.CreateDV(0, nullptr, -1));
        for (const auto& [idx, number] : c.members)
            static_cast<CZuDVInteger*>(ZuAsStructuredDV(v.get())->GetOrCreateSubVal(idx, 0))->SetVal(number);
        EXPECT_EQ(dc.Check(v.get(), 0) != FALSE, c.accepted) << c.name;
        // A value without members satisfies no list.
        CZuDVInteger plain(int64_t{1}, &u8);
        EXPECT_FALSE(dc.Check(&plain, 0)) << c.name;
    }
}

} // namespace

namespace {

// An integer type of another class: checked the general way.
class CDerivedInteger : public CZuDTDInteger
{
public:
    using CZuDTDInteger::CZuDTDInteger;
};

// An integer type that checks its own way: odd numbers fail its first set.
class COwnCheckInteger : public CZuDTDInteger
{
public:
    using CZuDTDInteger::CZuDTDInteger;
    BOOL Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const override
    {
        const auto* iv = ZuAsIntegerDV(val);
        if (iv && !iv->IsUndefined() && iv->GetVal() % 2 != 0) {
            if (failIdx) *failIdx = 0;
            return FALSE;
        }
        return CZuDTDInteger::Check(val, flags, failIdx);
    }
};

// The outcome of one check of a value: the index path of the failing value, its message and
// weakness, or the error raised.
template <class F> std::string OutcomeOf(F&& check)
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

// Integer members of random types (every width, signed and unsigned, confined to names or not,
// with sets of their own or behind an extension marker, of the plain class or derived ones, one
// of which checks its own way)
// holding random numbers around their bounds, unset numbers, raw data and stray data: the
// check of the whole structure answers as the base steps of each member in turn followed by the
// structure's own, and each member's check as its base steps, under every flag set.
TEST(CheckShortcuts, IntegerMembersAnswerAsTheirBaseSteps)
{
    std::mt19937 rng(11);
    std::deque<std::string> names;
    const int32_t widths[] = {1, 2, 7, 8, 15, 16, 31, 32, 33, 63, 64};
    for (int round = 0; round < 60; ++round) {
        std::vector<std::unique_ptr<CZuDTDInteger>> types;
        CZuDTDStruct rec;
        std::vector<const char*> mbrNames;
        const int members = 1 + static_cast<int>(rng() % 6);
        for (int m = 0; m < members; ++m) {
            const int32_t width = widths[rng() % std::size(widths)];
            const BOOL isUnsigned = rng() % 2;
            const BOOL confined = rng() % 4 == 0;
            std::unique_ptr<CZuDTDInteger> type;
            const int kind = static_cast<int>(rng() % 6);
            if (kind == 0)
                type = std::make_unique<CDerivedInteger>(confined, width, isUnsigned, 0);
            else if (kind == 1)
                type = std::make_unique<COwnCheckInteger>(confined, width, isUnsigned, 0);
            else
                type = std::make_unique<CZuDTDInteger>(confined, width, isUnsigned, 0);
            for (int64_t n : {0, 1, 3, -1})
                if (rng() % 2) type->AddNamedValStr(n, names.emplace_back("v" + std::to_string(n)).c_str());
            if (rng() % 5 == 0) {
                type->GetNewSetTyped()->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, 0, 5));
                if (rng() % 2) type->AddExtMarker();
            }
            mbrNames.push_back(names.emplace_back("m" + std::to_string(m)).c_str());
            rec.AddMbr(CZuIdentified(mbrNames.back()), type.get(), TRUE, nullptr);
            types.push_back(std::move(type));
        }
        std::unique_ptr<CZuDV> v(rec.CreateDV(0, nullptr, -1));
        auto* s = ZuAsStructuredDV(v.get());
        for (int m = 0; m < members; ++m) {
            const int form = static_cast<int>(rng() % 10);
            if (form == 0) continue; // absent
            auto* iv = static_cast<CZuDVInteger*>(s->GetOrCreateSubVal(m, 0));
            ASSERT_NE(iv, nullptr);
            if (form == 1) continue; // unset
            const int32_t w = types[static_cast<size_t>(m)]->GetBitWidth();
            const bool u = types[static_cast<size_t>(m)]->IsUnsigned() != 0;
            int64_t lower = INT64_MIN;
            int64_t upper = INT64_MAX;
            if (w < 64) {
                lower = u ? 0 : -(int64_t{1} << (w - 1));
                upper = u ? static_cast<int64_t>((uint64_t{1} << w) - 1) : (int64_t{1} << (w - 1)) - 1;
            }
            const int64_t picks[] = {0, 1, 3, -1, 5, 6, lower, upper};
            int64_t n = picks[rng() % std::size(picks)];
            if (rng() % 3 == 0 && n > INT64_MIN) n -= 1;
            if (rng() % 3 == 0 && n < INT64_MAX) n += 1;
            iv->SetVal(n);
            const char* pseudo = form == 2 ? "raw_data_" : form == 3 ? "trailing_stray_data_" : nullptr;
            if (pseudo) {
                CZuValPath path;
                path.AddStep(mbrNames[static_cast<size_t>(m)]);
                path.AddStep(pseudo);
                EXPECT_NE(CZuDVRef(v.get(), 0).FindByPath(path), nullptr);
            }
        }
        for (DWORD flags : kFlags) {
            const std::string whole = OutcomeOf([&] { ZuValidate(v.get(), flags); });
            const std::string steps = OutcomeOf([&] {
                for (int m = 0; m < members; ++m)
                    if (const CZuDV* mv = s->GetSubValAt(m)) ZuValidateBase(mv, flags);
                ZuValidateBase(v.get(), flags);
            });
            EXPECT_EQ(whole, steps) << "round " << round << ", flags " << flags;
            for (int m = 0; m < members; ++m) {
                const CZuDV* mv = s->GetSubValAt(m);
                if (!mv) continue;
                EXPECT_EQ(OutcomeOf([&] { ZuValidate(mv, flags); }), OutcomeOf([&] { ZuValidateBase(mv, flags); }))
                    << "round " << round << ", member " << m << ", flags " << flags;
            }
        }
    }
}

} // namespace

namespace {

using IM = CZuDCInnerMultiple;

// The meaning of a component list, written out plainly: every entry by its member's name, then,
// for a full list, no member it does not name.
bool ListHolds(const IM::CComponents& list, const CZuDV* val, DWORD flags)
{
    const CZuDTDMembered* dtd = val->GetDTD()->AsMembered();
    if (!dtd) return false;
    std::vector<bool> named(static_cast<size_t>(dtd->GetMbrCount()), false);
    for (const IM::CEntry& e : list.Entries()) {
        const int32_t idx = dtd->GetMbrIdxByName(e.strName);
        if (idx < 0) return e.nPresence == IM::absent;
        named[static_cast<size_t>(idx)] = true;
        int32_t code = e.nPresence;
        if (code == IM::unconstrained) code = list.GetMode() == 1 ? IM::optional : IM::present;
        if (const CZuDV* mv = ZuGetMbrVal(val, idx)) {
            if (code == IM::absent) return false;
            if (e.pConstraint && !e.pConstraint->Check(mv, flags)) return false;
        } else if (code == IM::present) {
            return false;
        }
    }
    if (list.GetMode() == 1) return true;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i)
        if (!named[static_cast<size_t>(i)] && ZuGetMbrVal(val, i)) return false;
    return true;
}

// Random component lists (partial and full, every presence, member constraints of numbers,
// ranges, a derived set that checks its own way and nested lists, names the type lacks) over
// random structures of a few and of many members and over unions: the check answers as the
// plain meaning of the lists.
TEST(CheckShortcuts, ComponentListsAnswerAsTheirMeaning)
{
    std::mt19937 rng(5);
    std::deque<std::string> names;
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct inner;
    for (const char* name : {"p", "q"})
        inner.AddMbr(CZuIdentified(name), &u8, TRUE, nullptr);
    CZuDTDStruct small;
    CZuDTDStruct wide;
    CZuDTDUnion choice;
    for (int i = 0; i < 300; ++i) {
        const char* name = names.emplace_back("f" + std::to_string(i)).c_str();
        CZuDTD* type = i % 5 == 4 ? static_cast<CZuDTD*>(&inner) : &u8;
        if (i < 6) small.AddMbr(CZuIdentified(name), type, TRUE, nullptr);
        if (i < 4) choice.AddAlt(CZuIdentified(name), type);
        wide.AddMbr(CZuIdentified(name), type, TRUE, nullptr);
    }
    const CZuDTD* types[] = {&small, &wide, &choice};
    auto constraint = [&](int depth) -> std::shared_ptr<CZuDC> {
        switch (rng() % 6) {
        case 0: return std::make_shared<CZuDCInteger>(static_cast<int64_t>(rng() % 4));
        case 1: return std::make_shared<CZuDCIntRange>(CZuRangeInt(ZU_RANGE_CLOSED, 1, 2));
        case 2: {
            auto odd = std::make_shared<COddNumbers>();
            odd->AddNumber(2);
            return odd;
        }
        case 3:
            if (depth == 0) {
                IM::CComponents nested(static_cast<int32_t>(rng() % 2));
                nested.Entries().push_back(Entry(rng() % 2 ? "p" : "q", static_cast<int32_t>(rng() % 4),
                                                 std::make_shared<CZuDCInteger>(static_cast<int64_t>(rng() % 3))));
                auto dc = std::make_shared<IM>();
                dc->AddComponents(nested);
                return dc;
            }
            return nullptr;
        default: return nullptr;
        }
    };
    for (int round = 0; round < 400; ++round) {
        const CZuDTD* type = types[rng() % std::size(types)];
        const auto* membered = type->AsMembered();
        const int32_t count = membered->GetMbrCount();
        const int32_t span = count > 8 ? count : count + 1; // one name past the members: unknown
        IM dc;
        const int lists = 1 + static_cast<int>(rng() % 3);
        for (int l = 0; l < lists; ++l) {
            IM::CComponents list(static_cast<int32_t>(rng() % 2));
            const int entries = static_cast<int>(rng() % 4);
            for (int e = 0; e < entries; ++e) {
                const int32_t idx = static_cast<int32_t>(rng() % static_cast<uint32_t>(span));
                const char* name = idx < count ? names[static_cast<size_t>(idx)].c_str() : "zz";
                list.Entries().push_back(Entry(name, static_cast<int32_t>(rng() % 4), constraint(0)));
            }
            dc.AddComponents(list);
        }
        std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
        const int present = static_cast<int>(rng() % 4);
        for (int p = 0; p < present; ++p) {
            const int32_t idx =
                static_cast<int32_t>(rng() % static_cast<uint32_t>(count > 8 ? 8 + rng() % 2 * 290 : count));
            CZuDV* m = nullptr;
            if (auto* s = ZuAsStructuredDV(v.get()))
                m = s->GetOrCreateSubVal(idx, 0);
            else
                m = ZuAsUnionDV(v.get())->SelectAlt(idx, 0);
            ASSERT_NE(m, nullptr);
            if (auto* iv = ZuAsIntegerDV(m)) {
                iv->SetVal(static_cast<int64_t>(rng() % 4));
            } else if (auto* s = ZuAsStructuredDV(m)) {
                for (int32_t k = 0; k < 2; ++k)
                    if (rng() % 2) static_cast<CZuDVInteger*>(s->GetOrCreateSubVal(k, 0))->SetVal(rng() % 3);
            }
        }
        auto answer = [](auto&& holds) -> std::string {
            try {
                return holds() ? "holds" : "refused";
            } catch (const CZuExceptionDV& e) {
                return "error " + std::to_string(e.GetCode());
            }
        };
        const std::string expected = answer([&] {
            for (int32_t l = 0; l < dc.GetListCount(); ++l)
                if (ListHolds(dc.GetListAt(l), v.get(), 0)) return true;
            return false;
        });
        const std::string got = answer([&] { return dc.Check(v.get(), 0) != FALSE; });
        EXPECT_EQ(got, expected) << "round " << round;
    }
}

} // namespace

namespace {

// A range whose own test also refuses 2: a member constraint of a derived range class is asked
// through its own test.
class CRangeWithoutTwo : public CZuDCIntRange
{
public:
    using CZuDCIntRange::CZuDCIntRange;
    BOOL Check(const CZuDV* val, DWORD flags) const override
    {
        const auto* iv = ZuAsIntegerDV(val);
        return iv && !iv->IsUndefined() && iv->GetVal() != 2 && CZuDCIntRange::Check(val, flags);
    }
};

// A nested inner constraint that refuses every value its lists would admit.
class CInvertedInner : public CZuDCInnerMultiple
{
public:
    BOOL CheckComponents(const CZuDV* val, DWORD flags) const override
    {
        return !CZuDCInnerMultiple::CheckComponents(val, flags);
    }
};

// One inner constraint checked over and over against values of many descriptors (more than it
// binds member indices for), while its lists grow, the member sets gain numbers, the descriptors
// gain members in front of the named ones (which moves their indices), and copies are checked
// after their source is gone: every check answers as the plain meaning of the lists
// at that moment. Members hold numbers, unset numbers or nested structures; the member
// constraints are sets of several numbers (with unset and missing values among them), ranges,
// empty sets, derived sets and ranges and nested lists of the plain and of a derived class.
TEST(CheckShortcuts, RepeatedChecksFollowTheirListsAndTypes)
{
    std::mt19937 rng(23);
    std::deque<std::string> names;
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct inner;
    for (const char* name : {"p", "q"})
        inner.AddMbr(CZuIdentified(name), &u8, TRUE, nullptr);
    const char* mbrNames[] = {"a", "b", "c", "d", "e"};
    std::vector<std::unique_ptr<CZuDTDStruct>> structs;
    std::vector<std::unique_ptr<CZuDTDUnion>> unions;
    std::vector<const CZuDTD*> types;
    for (int t = 0; t < 7; ++t) {
        auto s = std::make_unique<CZuDTDStruct>();
        auto u = std::make_unique<CZuDTDUnion>();
        const int count = 1 + t % 5;
        for (int m = 0; m < count; ++m) {
            // Members named in another order per type, some of them nested structures.
            const char* name = mbrNames[(m + t) % 5];
            CZuDTD* type = (m + t) % 4 == 3 ? static_cast<CZuDTD*>(&inner) : &u8;
            s->AddMbr(CZuIdentified(name), type, TRUE, nullptr);
            u->AddAlt(CZuIdentified(name), type);
        }
        types.push_back(s.get());
        types.push_back(u.get());
        structs.push_back(std::move(s));
        unions.push_back(std::move(u));
    }
    std::vector<std::shared_ptr<CZuDCInteger>> sets; // grown during the rounds
    auto constraint = [&](int depth) -> std::shared_ptr<CZuDC> {
        switch (rng() % 10) {
        case 0:
        case 1: {
            auto set = std::make_shared<CZuDCInteger>();
            const int numbers = static_cast<int>(rng() % 4);
            for (int i = 0; i < numbers; ++i)
                set->AddNumber(static_cast<int64_t>(rng() % 5));
            if (rng() % 4 == 0) set->AddOwnedVal(u8.CreateDV(0, nullptr, -1)); // an unset number
            if (rng() % 6 == 0) set->AddVal(nullptr);
            if (rng() % 3 == 0) set->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, 3, 4));
            sets.push_back(set);
            return set;
        }
        case 2: return std::make_shared<CZuDCIntRange>(CZuRangeInt(ZU_RANGE_CLOSED, 1, 2));
        case 3: return std::make_shared<CRangeWithoutTwo>(CZuRangeInt(ZU_RANGE_CLOSED, 1, 3));
        case 4: {
            auto odd = std::make_shared<COddNumbers>();
            odd->AddNumber(2);
            return odd;
        }
        case 5:
        case 6:
            if (depth == 0) {
                IM::CComponents nested(1);
                nested.Entries().push_back(Entry(rng() % 2 ? "p" : "q", static_cast<int32_t>(rng() % 4),
                                                 std::make_shared<CZuDCInteger>(static_cast<int64_t>(rng() % 3))));
                std::shared_ptr<IM> dc;
                if (rng() % 3 == 0)
                    dc = std::make_shared<CInvertedInner>();
                else
                    dc = std::make_shared<IM>();
                dc->AddComponents(nested);
                return dc;
            }
            return nullptr;
        default: return nullptr;
        }
    };
    auto randomList = [&] {
        IM::CComponents list(rng() % 4 == 0 ? 0 : 1);
        const int entries = static_cast<int>(rng() % 4);
        for (int e = 0; e < entries; ++e) {
            const char* name = rng() % 8 == 0 ? "zz" : mbrNames[rng() % 5];
            list.Entries().push_back(Entry(name, static_cast<int32_t>(rng() % 4), constraint(0)));
        }
        return list;
    };
    auto randomValue = [&](const CZuDTD* type) {
        std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
        const int32_t count = type->AsMembered()->GetMbrCount();
        const int present = static_cast<int>(rng() % 4);
        for (int p = 0; p < present; ++p) {
            const int32_t idx = static_cast<int32_t>(rng() % static_cast<uint32_t>(count));
            CZuDV* m = nullptr;
            if (auto* s = ZuAsStructuredDV(v.get()))
                m = s->GetOrCreateSubVal(idx, 0);
            else
                m = ZuAsUnionDV(v.get())->SelectAlt(idx, 0);
            if (auto* iv = ZuAsIntegerDV(m)) {
                if (rng() % 5 != 0) iv->SetVal(static_cast<int64_t>(rng() % 5)); // else left unset
            } else if (auto* s = ZuAsStructuredDV(m)) {
                for (int32_t k = 0; k < 2; ++k)
                    if (rng() % 2) static_cast<CZuDVInteger*>(s->GetOrCreateSubVal(k, 0))->SetVal(rng() % 3);
            }
        }
        return v;
    };
    auto answer = [](auto&& holds) -> std::string {
        try {
            return holds() ? "holds" : "refused";
        } catch (const CZuExceptionDV& e) {
            return "error " + std::to_string(e.GetCode());
        }
    };
    auto compare = [&](const IM& dc, const CZuDV* v, const std::string& where) {
        const std::string expected = answer([&] {
            for (int32_t l = 0; l < dc.GetListCount(); ++l)
                if (ListHolds(dc.GetListAt(l), v, 0)) return true;
            return false;
        });
        EXPECT_EQ(answer([&] { return dc.Check(v, 0) != FALSE; }), expected) << where;
    };
    for (int round = 0; round < 40; ++round) {
        auto dc = std::make_unique<IM>();
        dc->AddComponents(randomList());
        for (int step = 0; step < 60; ++step) {
            const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step);
            const CZuDTD* type = types[rng() % types.size()];
            compare(*dc, randomValue(type).get(), where);
            switch (rng() % 12) {
            case 0: dc->AddComponents(randomList()); break;
            case 1:
                if (!sets.empty()) sets[rng() % sets.size()]->AddNumber(static_cast<int64_t>(rng() % 5));
                break;
            case 2: {
                // A member in front: the named members move up one place.
                auto* s = structs[rng() % structs.size()].get();
                s->InsertMbr(CZuDTDMembered::CMbr(CZuIdentified(names.emplace_back("x" + std::to_string(step)).c_str()),
                                                  &u8, TRUE, static_cast<CZuDV*>(nullptr)),
                             0);
                break;
            }
            case 3: {
                auto copy = std::make_unique<IM>(*dc);
                dc.reset();
                dc = std::move(copy);
                break;
            }
            default: break;
            }
        }
    }
}

} // namespace

namespace {

// A descriptor whose members move while their count stays (one removed, another added) or that
// gains an alias: the member indices an inner constraint bound for it are bound again, and every
// check answers as the plain meaning of the list over the members as they stand.
TEST(CheckShortcuts, BoundMemberIndicesFollowMovesThatKeepTheMemberCount)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    struct CEdit
    {
        const char* what;
        std::function<void(CZuDTDStruct&)> apply;
    };
    const CEdit edits[] = {
        {"first member removed, one appended",
         [&](CZuDTDStruct& s) {
             s.RemoveMbr(0);
             s.AddMbr(CZuIdentified("z"), &u8, TRUE, nullptr);
         }},
        {"named member moved to the front",
         [&](CZuDTDStruct& s) {
             s.RemoveMbr(s.GetMbrIdxByName("c"));
             s.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("c"), &u8, TRUE, static_cast<CZuDV*>(nullptr)), 0);
         }},
        {"last member removed, one put in front",
         [&](CZuDTDStruct& s) {
             s.RemoveMbr(s.GetMbrCount() - 1);
             s.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("y"), &u8, TRUE, static_cast<CZuDV*>(nullptr)), 0);
         }},
    };
    for (const CEdit& edit : edits) {
        SCOPED_TRACE(edit.what);
        CZuDTDStruct s;
        for (const char* name : {"a", "b", "c", "d"})
            s.AddMbr(CZuIdentified(name), &u8, TRUE, nullptr);
        IM dc;
        IM::CComponents list(1);
        list.Entries().push_back(Entry("c", IM::present, std::make_shared<CZuDCInteger>(int64_t{1})));
        dc.AddComponents(list);
        // Every member set, c to 1 and the others to 2: the check holds while it reads c.
        auto check = [&] {
            std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
            auto* sv = ZuAsStructuredDV(v.get());
            for (int32_t i = 0; i < s.GetMbrCount(); ++i) {
                auto* iv = ZuAsIntegerDV(sv->GetOrCreateSubVal(i, 0));
                iv->SetVal(std::strcmp(s.GetMbr(i).GetId(), "c") == 0 ? 1 : 2);
            }
            const bool plain = ListHolds(dc.GetListAt(0), v.get(), 0);
            EXPECT_EQ(dc.Check(v.get(), 0) != FALSE, plain);
            return plain;
        };
        EXPECT_TRUE(check());
        const int32_t count = s.GetMbrCount();
        edit.apply(s);
        ASSERT_EQ(s.GetMbrCount(), count);
        EXPECT_EQ(check(), s.GetMbrIdxByName("c") >= 0);
        s.AddMbrAlias("c", "see");
        check();
    }
}

} // namespace

namespace {

// Integer values of types of the plain integer class with several sets of their own (numbers,
// ranges, both, empty sets), some behind extension markers, confined to names or not: the check
// of the value and of a structure holding it answer as the base steps of the value, with the same
// failing set and weakness, under every flag set; also after a set is added to a type already
// checked.
TEST(CheckShortcuts, IntegerSetsAnswerAsTheirBaseSteps)
{
    std::mt19937 rng(1229);
    auto pick = [&](uint32_t n) { return static_cast<int64_t>(rng() % n); };
    std::deque<std::string> names;
    for (int round = 0; round < 150; ++round) {
        CZuDTDInteger type(pick(4) == 0, static_cast<int32_t>(1 + pick(16)), pick(2) == 0, 0);
        for (int64_t i = 0, n = pick(4); i < n; ++i)
            type.AddNamedValStr(pick(24) - 4, names.emplace_back("n" + std::to_string(names.size())).c_str());
        auto addSet = [&] {
            CZuDCInteger* set = type.GetNewSetTyped();
            const int64_t form = pick(4);
            if (form != 1)
                for (int64_t i = 0, n = 1 + pick(3); i < n; ++i)
                    set->AddNumber(pick(30) - 5);
            if (form != 0) {
                const int64_t lo = pick(30) - 5;
                set->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, lo, lo + pick(12)));
            }
            if (pick(3) == 0) type.AddExtMarker();
        };
        for (int64_t i = 0, n = 1 + pick(3); i < n; ++i)
            addSet();
        CZuDTDStruct rec;
        rec.AddMbr(CZuIdentified("m"), &type, TRUE, nullptr);
        for (int step = 0; step < 12; ++step) {
            std::unique_ptr<CZuDV> v(rec.CreateDV(0, nullptr, -1));
            auto* iv = static_cast<CZuDVInteger*>(ZuAsStructuredDV(v.get())->GetOrCreateSubVal(0, 0));
            ASSERT_NE(iv, nullptr);
            if (pick(8) != 0) iv->SetVal(pick(3) == 0 ? pick(200) - 100 : pick(30) - 5);
            for (DWORD flags : kFlags) {
                const std::string base = OutcomeOf([&] { ZuValidateBase(iv, flags); });
                const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step) +
                                          ", value " + ZuValToStr(iv, 0).GetString() + ", flags " +
                                          std::to_string(flags);
                ASSERT_EQ(base, OutcomeOf([&] { ZuValidate(iv, flags); })) << where;
                ASSERT_EQ(base, OutcomeOf([&] { ZuValidate(v.get(), flags); })) << where;
            }
            if (pick(6) == 0) addSet();
        }
    }
}

} // namespace

namespace {

// Octet and bit strings with fields (some failing their own sets), without fields, with a size
// set, with the flag that leaves an octet string's fields unchecked, holding raw data or stray
// data: the check of the value and of a structure holding it answer as the base steps followed
// by the string kind's own check of the fields, under every flag set.
TEST(CheckShortcuts, StringFieldsAnswerAsTheStringKindCheck)
{
    CZuDTDInteger digit(FALSE, 8, TRUE, 0);
    digit.GetNewSetTyped()->AddRange(CZuRangeInt(ZU_RANGE_CLOSED, 0, 99));
    CZuDTDInteger nibble(FALSE, 4, TRUE, 0);
    nibble.GetNewSetTyped()->AddNumber(5);
    CZuDTDOctetStr fielded;
    fielded.AddField(CZuIdentified("a"), &digit);
    fielded.AddField(CZuIdentified("b"), &nibble);
    CZuDTDOctetStr unchecked;
    unchecked.AddField(CZuIdentified("a"), &digit);
    unchecked.AddFlags(0x10);
    CZuDTDOctetStr sized;
    sized.GetNewSetTyped()->GetPart1().AddSize(2);
    CZuDTDBitStr bits;
    bits.AddField(CZuIdentified("a"), &digit);
    CZuDTDOctetStr plain;
    const CZuDTD* types[] = {&fielded, &unchecked, &sized, &bits, &plain};
    const DWORD flagSets[] = {0, ZU_VALIDATE_EXT_RULES, ZU_VALIDATE_EXT_RULES | ZU_VALIDATE_ALL_WEAK,
                              ZU_VALIDATE_NO_RAW, ZU_VALIDATE_EXT_RULES | ZU_VALIDATE_NO_RAW};
    std::mt19937 rng(1228);
    auto pick = [&](uint32_t n) { return static_cast<int>(rng() % n); };
    for (int round = 0; round < 400; ++round) {
        const CZuDTD* type = types[pick(5)];
        CZuDTDStruct rec;
        rec.AddMbr(CZuIdentified("s"), const_cast<CZuDTD*>(type), FALSE, nullptr);
        ZuFinishDTDTree(&rec);
        std::unique_ptr<CZuDV> v(rec.CreateDV(0, nullptr, -1));
        CZuDV* s = ZuAsStructuredDV(v.get())->GetOrCreateSubVal(0, 0);
        ASSERT_NE(s, nullptr);
        std::string text;
        for (int i = 0, n = pick(4); i < n; ++i) {
            const int byte = pick(3) == 0 ? 0x05 : pick(256);
            if (type == &bits) {
                for (int b = 7; b >= 0; --b)
                    text += (byte >> b & 1) ? '1' : '0';
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X ", byte);
                text += hex;
            }
        }
        ASSERT_TRUE(ZuValFromStr(s, text.c_str())) << text;
        // The fields are made as a decoding makes them (most of the time).
        if (const auto* f = ZuAsFieldedDV(s); f && pick(4) != 0)
            for (int32_t i = 0; i < f->GetMemberedDTD()->GetMbrCount(); ++i)
                ZuAsFieldedDV(s)->GetOrCreateSubVal(i, 0);
        if (pick(6) == 0) CZuDVRef(s, 0).FindByPath(CZuValPath("raw_data_"));
        if (pick(6) == 0) CZuDVRef(s, 0).FindByPath(CZuValPath("trailing_stray_data_"));
        for (DWORD flags : flagSets) {
            const std::string general = OutcomeOf([&] {
                ZuValidateBase(s, flags);
                ZuStringKindValidate(s, flags);
            });
            const std::string where =
                "round " + std::to_string(round) + ", value " + text + ", flags " + std::to_string(flags);
            ASSERT_EQ(general, OutcomeOf([&] { ZuValidate(s, flags); })) << where;
            ASSERT_EQ(general, OutcomeOf([&] { ZuValidate(v.get(), flags); })) << where;
        }
    }
}

} // namespace

namespace {

// A named value of a class of its own whose comparison raises an error, made by a type of its own.
class CRaisingInteger : public CZuDVInteger
{
public:
    using CZuDVInteger::CZuDVInteger;
    BOOL IsEqualTo(const CZuDV*, DWORD) const override { throw CZuExceptionDV(this, ZU_ERR_READ_ONLY); }
};

class CRaisingNamesInteger : public CZuDTDInteger
{
public:
    using CZuDTDInteger::CZuDTDInteger;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return std::make_unique<CRaisingInteger>(const_cast<CRaisingNamesInteger*>(this), creationFlags, parent, idx);
    }
};

// Plain integers of plain types confined to their names, whose lists of names are short, long and
// hashed, consecutive, or begin with named values of another class (shared from the type they
// were copied from) that the type's own check compares its own way: the check of the value and of
// a structure holding it answer as their base steps, under every flag set.
TEST(CheckShortcuts, ConfinedIntegersAnswerAsTheirBaseSteps)
{
    std::mt19937 rng(1230);
    auto pick = [&](uint32_t n) { return static_cast<int64_t>(rng() % n); };
    std::deque<std::string> names;
    auto name = [&] { return names.emplace_back("n" + std::to_string(names.size())).c_str(); };
    for (int round = 0; round < 200; ++round) {
        CRaisingNamesInteger source(TRUE, 8, TRUE, 0);
        for (int64_t i = 0, n = pick(3) == 0 ? 1 + pick(2) : 0; i < n; ++i)
            source.AddNamedValStr(pick(20), name());
        CZuDTDInteger type(source);
        const int64_t form = pick(3);
        for (int64_t i = 0, n = form == 0 ? pick(5) : 6 + pick(8), first = pick(10); i < n; ++i)
            type.AddNamedValStr(form == 1 ? first + i : pick(30), name());
        CZuDTDStruct rec;
        rec.AddMbr(CZuIdentified("m"), &type, TRUE, nullptr);
        for (int step = 0; step < 10; ++step) {
            std::unique_ptr<CZuDV> v(rec.CreateDV(0, nullptr, -1));
            auto* iv = static_cast<CZuDVInteger*>(ZuAsStructuredDV(v.get())->GetOrCreateSubVal(0, 0));
            ASSERT_NE(iv, nullptr);
            iv->SetVal(pick(8) == 0 ? 250 + pick(10) : pick(30));
            for (DWORD flags : kFlags) {
                const std::string base = OutcomeOf([&] { ZuValidateBase(iv, flags); });
                const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step) +
                                          ", value " + std::to_string(iv->GetVal()) + ", flags " +
                                          std::to_string(flags);
                ASSERT_EQ(base, OutcomeOf([&] { ZuValidate(iv, flags); })) << where;
                ASSERT_EQ(base, OutcomeOf([&] { ZuValidate(v.get(), flags); })) << where;
            }
        }
    }
}

} // namespace
