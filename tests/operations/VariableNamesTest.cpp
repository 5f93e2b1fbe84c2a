#include "operations/names/VariableNames.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kUsedInList =
    "Variable name \"%s\" is already used.\nUsing this name for a variable can cause errors in your code.";
constexpr const char* kUsedByVariable = "Variable name \"%s\" is already used.";
constexpr const char* kGeneratorWord =
    "\"%s\" is a reserved word for VNQ code generation.\nUsing this name for a variable can cause errors in your code.";
constexpr const char* kReserved =
    "\"%s\" is a reserved word.\nUsing this name for a variable can cause errors in your code.";
constexpr const char* kInvalid =
    "\"%s\" is not a valid identifier.\nOnly Latin letters ('A'-'Z', 'a'-'z'), digits ('0'-'9') and underscore "
    "characters ('_') are allowed. First character shall always be a letter.";

CString Expect(const char* format, const char* name)
{
    if (!format) return CString();
    CString out;
    out.Format(format, name);
    return out;
}

CZuEngineRecords::CUDVars Vars(std::initializer_list<const char*> names)
{
    CZuEngineRecords::CUDVars vars;
    for (const char* n : names) {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified(n);
        vars.Add(v);
    }
    return vars;
}

TEST(ZuCheckVariableName, Messages)
{
    CArrayEx<CString> names;
    names.Add(CString("taken"));
    names.Add(CString("both"));
    ZuVarNameList used{names};
    const CZuEngineRecords::CUDVars vars = Vars({"Source Port", "both", "counter"});
    struct CCase
    {
        const char* name;
        const char* message;
    };
    const CCase cases[] = {
        {"a_1", nullptr},
        {"fresh", nullptr},
        {"taken", kUsedInList},
        {"TAKEN", nullptr}, // the caller's list compares exactly
        {"both", kUsedInList},
        {"counter", kUsedByVariable},
        {"COUNTER", kUsedByVariable},
        {"source_port", kUsedByVariable},
        {"pduTree", kGeneratorWord},
        {"PDUTREE", kGeneratorWord},
        {"oldcheckconstraints", kGeneratorWord},
        {"DIM", kReserved},
        {"null", kReserved},
        {"2nd", kInvalid},
        {"_x", kInvalid},
        {"a b", kInvalid},
        {"", kInvalid},
        {"a\xe9", kInvalid},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(ZuCheckVariableName(c.name, used, nullptr, 7, &vars), Expect(c.message, c.name)) << c.name;
    // Without the variables only the caller's list and the identifier count.
    EXPECT_EQ(ZuCheckVariableName("counter", used, nullptr, 7), "");
}

TEST(ZuCheckVariableName, IndexIsUsedWhenPresent)
{
    CArrayEx<CString> names;
    std::unordered_set<std::string> index{"indexed"};
    ZuVarNameList used{names, &index};
    EXPECT_EQ(ZuCheckVariableName("indexed", used, nullptr, 7), Expect(kUsedInList, "indexed"));
    used.Append(CString("more"));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(index.count("more"), 1u);
    EXPECT_EQ(ZuCheckVariableName("more", used, nullptr, 7), Expect(kUsedInList, "more"));
}

TEST(ZuProposeNumberedName, Candidates)
{
    struct CCase
    {
        std::vector<const char*> taken;
        const char* base;
        const char* prefix;
        const char* suffix;
        const char* expected;
    };
    const std::vector<CCase> cases = {
        {{}, "count", "", "", "count"},
        {{"count"}, "count", "", "", "count1"},
        {{"count", "count1"}, "count", "", "", "count2"},
        {{"v_count_x"}, "count", "v_", "_x", "v_count1_x"},
        {{}, "Source Port", "", "", "Source_Port"},
        {{}, "pduTree", "", "", "pduTree1"},
        {{}, "dim", "", "", "dim1"},
        // A prefix that never forms an identifier: the search stops with no name.
        {{}, "count", "9", "", ""},
    };
    for (const CCase& c : cases) {
        CArrayEx<CString> names;
        for (const char* t : c.taken)
            names.Add(CString(t));
        ZuVarNameList used{names};
        const int64_t before = names.GetSize();
        const CString got = ZuProposeNumberedName(used, nullptr, nullptr, 7, c.base, c.prefix, c.suffix);
        EXPECT_EQ(got, c.expected) << c.base;
        if (got.IsEmpty()) {
            EXPECT_EQ(names.GetSize(), before);
        } else {
            ASSERT_EQ(names.GetSize(), before + 1);
            EXPECT_EQ(names[before], got);
        }
    }
}

TEST(ZuProposeVariableName, Candidates)
{
    struct CCase
    {
        std::vector<const char*> taken;
        std::vector<const char*> vars;
        const char* base;
        const char* shortAlt;
        const char* prefix;
        const char* suffix;
        const char* expected;
    };
    const std::vector<CCase> cases = {
        // The short alternative comes first when it is shorter than the base.
        {{}, {}, "sourcePortNumber", "port", "", "", "Port"},
        // Not shorter: never tried; a long base goes straight to its abbreviations.
        {{}, {}, "sourcePortNumber", "sourcePortNumbers", "", "", "SPN"},
        {{"sourcePortNumbers"}, {}, "sourcePortNumber", "sourcePortNumbers", "", "", "SPN"},
        // A base of up to 5 characters is tried unchanged before any abbreviation.
        {{}, {}, "plen", "", "", "", "Plen"},
        {{}, {}, "len", "", "", "", "Len1"}, // "Len" is a built-in function
        {{}, {}, "x", "", "", "", "x"},
        {{"Count"}, {}, "count", "", "", "", "Count1"},
        // Initials, then the cut before the second run of vowels, then numbers on the last one.
        {{"SPN"}, {}, "sourcePortNumber", "", "", "", "Sourc"},
        {{"SPN", "Sourc"}, {}, "sourcePortNumber", "", "", "", "Sourc1"},
        {{}, {}, "counter", "", "", "", "Count"},
        {{}, {"count"}, "counter", "", "", "", "Count1"},
        {{"Count", "Count1", "Count2"}, {}, "counter", "", "", "", "Count3"},
        {{}, {}, "Source Port", "", "", "", "SP"},
        {{}, {}, "counter", "", "m_", "Var", "m_CountVar"},
        // Reserved words are passed over.
        {{}, {}, "null", "", "", "", "Null1"},
        // No candidate can ever pass: an empty name after the bound.
        {{}, {}, "counter", "", "1", "", ""},
    };
    for (const CCase& c : cases) {
        CArrayEx<CString> names;
        for (const char* t : c.taken)
            names.Add(CString(t));
        std::unordered_set<std::string> index(c.taken.begin(), c.taken.end());
        ZuVarNameList used{names, &index};
        CZuEngineRecords::CUDVars vars;
        for (const char* v : c.vars) {
            CZuEngineRecords::CUDVar var;
            var.m_ident = CZuIdentified(v);
            vars.Add(var);
        }
        const int64_t before = names.GetSize();
        const CString got = ZuProposeVariableName(used, &vars, nullptr, 7, c.base, c.shortAlt, c.prefix, c.suffix);
        EXPECT_EQ(got, c.expected) << c.base << " / " << c.shortAlt;
        EXPECT_EQ(names.GetSize(), before + (got.IsEmpty() ? 0 : 1));
        if (!got.IsEmpty()) {
            EXPECT_EQ(index.count(got.GetString()), 1u);
        }
    }
}

} // namespace
