// The variable editors' rules: stored and listed descriptions, the name check of OK, the
// warning texts and question, and the Variables dialog's working list (edits, deletions of
// included names, copy and paste, renames followed back, read-only states, text includes).
#include "datatypes/model/DTDKinds.h"
#include "operations/records/VariableRecords.h"
#include "ui/step_editors/model/AssignmentRules.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/step_editors/model/VarsClipboard.h"
#include "ui/step_editors/model/VarsListModel.h"

#include <gtest/gtest.h>

namespace {

using CUDVar = CZuEngineRecords::CUDVar;
using CUDVars = CZuEngineRecords::CUDVars;

CUDVar Var(const char* name, CZuDTD* type = CZuDTDInteger::Default(), DWORD flags = 0)
{
    CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = type;
    v.m_dwFlags = flags;
    return v;
}

CUDVar Included(const char* name, int32_t source = 0)
{
    CUDVar v = Var(name);
    v.m_defSrc = CZuSDLDefSrc(source);
    return v;
}

std::vector<CString> Names(const CUDVars& vars)
{
    std::vector<CString> n;
    for (int32_t i = 0; i < vars.GetCount(); ++i)
        n.push_back(vars.GetAt(i).GetName());
    return n;
}

TEST(VariableRules, DescriptionIsTrimmedLinesJoinedWithCrLf)
{
    const struct
    {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"word\n\n  two words  ", "word\r\ntwo words"},
        {"a\r\n\r\n\tb\r\n", "a\r\nb"},
        {"   \n \n", ""},
        {"one", "one"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ZuNormalizeVarDescription(c.typed).GetString(), c.stored) << c.typed;
    EXPECT_STREQ(ZuVarDescriptionListText("a\r\nb\nc").GetString(), "a b c");
}

TEST(VariableRules, WarningBecomesAQuestionWithOneFullStop)
{
    CString q;
    ASSERT_TRUE(ZuWarningQuestion("warning: Type mismatch", q));
    EXPECT_STREQ(q.GetString(), "Type mismatch.\nReturn to editing?");
    ASSERT_TRUE(ZuWarningQuestion("warning: Done.", q));
    EXPECT_STREQ(q.GetString(), "Done.\nReturn to editing?");
    EXPECT_FALSE(ZuWarningQuestion("Warning: capital", q));
    EXPECT_FALSE(ZuWarningQuestion("Unknown variable", q));
    CString text;
    EXPECT_EQ(ZuAssCheckOutcomeOf("", text), ZuAssCheckOutcome::accept);
    EXPECT_EQ(ZuAssCheckOutcomeOf("warning: x", text), ZuAssCheckOutcome::askWarning);
    EXPECT_STREQ(text.GetString(), "x.\nReturn to editing?");
    EXPECT_EQ(ZuAssCheckOutcomeOf("bad", text), ZuAssCheckOutcome::error);
    EXPECT_STREQ(text.GetString(), "bad");
}

TEST(VariableRules, DeleteWarningNamesFirstAndLast)
{
    EXPECT_STREQ(ZuVarsDeleteWarning({"a"}).GetString(),
                 "All assignments and operations involving variable 'a' throughout the script will be deleted!");
    EXPECT_STREQ(ZuVarsSubject({"a", "b", "c"}).GetString(), "variables 'a', ..., 'c'");
    EXPECT_STREQ(ZuVarsSubject({"a", "b"}).GetString(), "variables 'a', ..., 'b'");
}

TEST(VariableRules, NameCheckOfOwnAndIncludedNames)
{
    CUDVars shown;
    shown.Add(Var("mine"));
    shown.Add(Included("inc"));
    EXPECT_TRUE(ZuCheckEditedVarName(shown, -1, Var("fresh")).IsEmpty());
    EXPECT_TRUE(ZuCheckEditedVarName(shown, 0, Var("MINE")).IsEmpty()) << "the variable itself";
    EXPECT_STREQ(ZuCheckEditedVarName(shown, -1, Var("mine")).GetString(), "Variable name \"mine\" is already used.");
    // An included name: only the identical definition passes.
    CUDVar same = shown.GetAt(1);
    same.m_defSrc = CZuSDLDefSrc(-1);
    EXPECT_TRUE(ZuCheckEditedVarName(shown, -1, same).IsEmpty());
    EXPECT_STREQ(ZuCheckEditedVarName(shown, -1, Var("inc", CZuDTDCharStr::Default())).GetString(),
                 "Variable name \"inc\" is used in one of included files (QDL or .txt).\nSpecify it here with FULLY "
                 "identical definition or select another name.");
}

TEST(VariableRules, TypeChangeNeedsAnIncompatibleType)
{
    EXPECT_FALSE(ZuVarTypeChanged(Var("a"), Var("a")));
    EXPECT_TRUE(ZuVarTypeChanged(Var("a"), Var("a", CZuDTDCharStr::Default())));
    EXPECT_FALSE(ZuVarTypeChanged(Var("a"), Var("a", CZuDTDAny::Default()))) << "any accepts an integer";
}

TEST(VariableRules, DefinitionSourceNamesTheIncludesThatDefineAVariable)
{
    CArrayEx<CString> names;
    names.Add("lib/a.qdl");
    names.Add("lib/b.qdl");
    const struct
    {
        int32_t first;
        std::vector<int32_t> further;
        const char* text;
    } cases[] = {
        {-1, {}, ""},                         // the document's own
        {-1, {1}, ""},                        // own, also in an include: still the document's
        {0, {}, "lib/a.qdl"},                 // one include
        {0, {1}, "lib/a.qdl, lib/b.qdl"},     // defined alike by two includes
        {7, {}, "???"},                       // an index without a name
        {1, {-1, 0}, "lib/b.qdl, lib/a.qdl"}, // an own entry among the further ones is left out
    };
    for (const auto& c : cases) {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified("x");
        v.m_defSrc = CZuSDLDefSrc(c.first);
        for (int32_t f : c.further)
            v.m_defSrcs.Add(CZuSDLDefSrc(f));
        EXPECT_STREQ(ZuVarDefSourceText(v, names).GetString(), c.text) << c.first;
    }
}

TEST(VariableRules, TheEditedInitialTextParsesBackToTheSameValue)
{
    // The field shows the display line between edits; the user edits, and the end of the edit
    // parses, the text form: a display line parsed again would become another value.
    const struct
    {
        CZuDTD* type;
        const char* typed;
    } cases[] = {{CZuDTDCharStr::Default(), "127.0.0.1"},
                 {CZuDTDCharStr::Default(), "say \"hi\" twice"},
                 {CZuDTDInteger::Default(), "-17"},
                 {CZuDTDOctetStr::Default(), "0A FF 10"}};
    for (const auto& c : cases) {
        CUDVar var = Var("v", c.type);
        ASSERT_TRUE(ZuVarSetInitialValueFromText(var, 1, c.typed)) << c.typed;
        const CString edit = ZuVarInitialEditText(var);
        CUDVar again = Var("v", c.type);
        ASSERT_TRUE(ZuVarSetInitialValueFromText(again, 1, edit)) << c.typed;
        EXPECT_EQ(again.GetValueText(), var.GetValueText()) << c.typed;
    }
    CUDVar text = Var("v", CZuDTDCharStr::Default());
    ASSERT_TRUE(ZuVarSetInitialValueFromText(text, 1, "127.0.0.1"));
    EXPECT_EQ(ZuVarInitialEditText(text), "127.0.0.1");
    EXPECT_EQ(ZuVarInitialEditText(Var("none", CZuDTDCharStr::Default())), "");
}

TEST(VariableRules, ScopeText)
{
    EXPECT_STREQ(ZuVarScopeText(Var("a")).GetString(), "Instance");
    EXPECT_STREQ(ZuVarScopeText(Var("a", CZuDTDInteger::Default(), 2)).GetString(), "Global");
    EXPECT_STREQ(ZuVarScopeText(Var("a", CZuDTDInteger::Default(), 6)).GetString(), "Const");
}

struct ListFixture
{
    CUDVars own;
    CUDVars all;
    CArrayEx<CZuTextInclude> texts;
    CZuMSChanges changes;
    ListFixture()
    {
        for (const char* n : {"alpha", "beta", "gamma"})
            own.Add(Var(n));
        ZuAssignVars(all, own);
        // beta is also defined by an include; "zeta" comes from it alone.
        all.GetAt(1).m_defSrcs.Add(CZuSDLDefSrc(0));
        all.Add(Included("zeta"));
    }
};

TEST(VarsListModel, DeletingIncludeDefinedVariablesAsksOnlyForTheOthers)
{
    ListFixture f;
    CZuVarsListModel m(f.own, &f.texts, &f.all, f.changes, false);
    CString asked;
    std::vector<int32_t> select;
    ASSERT_TRUE(m.DeleteRows(
        {0, 1, 2},
        [&](const CString& w) {
            asked = w;
            return true;
        },
        select));
    EXPECT_STREQ(asked.GetString(),
                 "All assignments and operations involving variables 'alpha', ..., 'gamma' throughout the script will "
                 "be deleted!");
    // beta stays through its include and is selected.
    EXPECT_EQ(Names(m.Own()), std::vector<CString>{});
    ASSERT_EQ(select.size(), 1u);
    EXPECT_STREQ(m.Shown().GetAt(select[0]).GetName().GetString(), "beta");
    EXPECT_EQ(m.deleted, 1);

    // Cancel deletes nothing; a delete of only include-defined rows asks nothing.
    ListFixture g;
    CZuVarsListModel n(g.own, &g.texts, &g.all, g.changes, false);
    EXPECT_FALSE(n.DeleteRows(
        {0}, [](const CString&) { return false; }, select));
    EXPECT_EQ(n.Own().GetCount(), 3);
    bool askedAgain = false;
    EXPECT_TRUE(n.DeleteRows(
        {1}, [&](const CString&) { return askedAgain = true; }, select));
    EXPECT_FALSE(askedAgain);
}

TEST(VarsListModel, RenameIsRecordedAndFindBlocksSearchesTheOldName)
{
    ListFixture f;
    CZuVarsListModel m(f.own, &f.texts, &f.all, f.changes, false);
    CUDVar renamed = m.Own().GetAt(0);
    renamed.m_ident = CZuIdentified(CString("omega"), CString(), CString(), CZuDocReference());
    const int32_t row = m.ApplyEdit(0, renamed, nullptr);
    ASSERT_GE(row, 0);
    EXPECT_STREQ(m.Shown().GetAt(row).GetName().GetString(), "omega");
    EXPECT_EQ(Names(m.Own()), (std::vector<CString>{"beta", "gamma", "omega"})) << "sorted by name";
    ASSERT_EQ(f.changes.m_Items.size(), 1u);
    const CUDVars set = m.SearchSet({row}, f.own);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_STREQ(set.GetAt(0).GetName().GetString(), "alpha");
    EXPECT_EQ(m.changed, 1);
    EXPECT_EQ(m.added, 0);
    // The combined set follows: own ones first, then the include's own name.
    EXPECT_EQ(Names(m.Combined()), (std::vector<CString>{"beta", "gamma", "omega", "zeta"}));
}

TEST(VarsListModel, CancelledTypeChangeDropsTheEdit)
{
    ListFixture f;
    CZuVarsListModel m(f.own, &f.texts, &f.all, f.changes, false);
    CUDVar edited = m.Own().GetAt(0);
    edited.m_pDTD = CZuDTDCharStr::Default();
    CString warning;
    EXPECT_EQ(m.ApplyEdit(0, edited,
                          [&](const CString& w) {
                              warning = w;
                              return false;
                          }),
              -1);
    EXPECT_EQ(m.Own().GetAt(0).m_pDTD, CZuDTDInteger::Default());
    EXPECT_STREQ(warning.GetString(),
                 "Due to variable type change, all assignments and operations involving variable 'alpha' may become "
                 "disabled!");
    EXPECT_FALSE(m.HasChanges());
}

TEST(VarsListModel, PasteRoundTripsAndNumbersTakenNames)
{
    ListFixture f;
    CZuVarsListModel m(f.own, &f.texts, &f.all, f.changes, false);
    const std::vector<BYTE> payload = m.CopyRows({0, 3});
    CUDVars read;
    ASSERT_TRUE(ZuLoadVarsPayload(payload.data(), payload.size(), read));
    EXPECT_EQ(ZuStoreVarsPayload(read), payload) << "a payload pastes back identically";
    const std::vector<int32_t> rows = m.Paste(payload.data(), payload.size());
    EXPECT_EQ(Names(m.Own()), (std::vector<CString>{"alpha", "alpha1", "beta", "gamma", "zeta1"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(m.Own().GetAt(rows[0]).GetName().GetString(), "alpha1");
    EXPECT_TRUE(m.Own().GetAt(4).IsOwn()) << "a pasted included variable becomes own";
    EXPECT_EQ(m.added, 1);
    // Pasted again: the next free numbers.
    m.Paste(payload.data(), payload.size());
    EXPECT_EQ(m.Own().Find("alpha2"), 2);
}

TEST(VarsListModel, JunkPastesNothing)
{
    ListFixture f;
    CZuVarsListModel m(f.own, &f.texts, &f.all, f.changes, false);
    const std::vector<std::vector<BYTE>> junk = {
        {}, {0x05}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x00, 0x08, 0x41}, {0x00, 0x00, 0x01}};
    for (const auto& j : junk) {
        EXPECT_TRUE(m.Paste(j.data(), j.size()).empty());
        EXPECT_EQ(m.Own().GetCount(), 3);
    }
    EXPECT_FALSE(m.HasChanges());
}

TEST(VarsListModel, ReadOnlyDisablesEveryEditButKeepsSearching)
{
    ListFixture f;
    CZuVarsListModel ro(f.own, &f.texts, &f.all, f.changes, true);
    const ZuVarsButtonStates s = ro.ButtonStates({0}, 0, true);
    EXPECT_FALSE(s.add || s.edit || s.del || s.copy || s.paste || s.textAdd || s.textEditDelete);
    EXPECT_TRUE(s.findBlocks && s.findUnused);
    std::vector<int32_t> select;
    EXPECT_FALSE(ro.DeleteRows(
        {0}, [](const CString&) { return true; }, select));
    EXPECT_EQ(ro.ApplyEdit(0, Var("x"), nullptr), -1);

    CZuVarsListModel rw(f.own, &f.texts, &f.all, f.changes, false);
    const ZuVarsButtonStates t = rw.ButtonStates({0, 3}, -1, false);
    EXPECT_FALSE(t.edit) << "two rows";
    EXPECT_FALSE(t.del) << "an included row";
    EXPECT_TRUE(t.copy);
    EXPECT_FALSE(t.paste);
    EXPECT_FALSE(t.textEditDelete);
}

TEST(VarsListModel, TextIncludesProposeTheLastAndSetEveryMark)
{
    ListFixture f;
    f.texts.Add(CZuTextInclude{"defs.txt", "parse.qdl"});
    CZuVarsListModel m(f.own, &f.texts, &f.all, f.changes, false);
    const CZuTextInclude next = m.TextIncludeToEdit(1);
    EXPECT_STREQ(next.strFile.GetString(), "defs.txt");
    EXPECT_STREQ(next.strParser.GetString(), "parse.qdl");
    m.ApplyTextInclude(1, CZuTextInclude{"more.txt", ""});
    EXPECT_EQ(m.TextIncludes().GetSize(), 2);
    EXPECT_TRUE(m.added && m.changed && m.deleted);
    m.DeleteTextInclude(0);
    ASSERT_EQ(m.TextIncludes().GetSize(), 1);
    EXPECT_STREQ(m.TextIncludes()[0].strFile.GetString(), "more.txt");
    CArrayEx<CZuTextInclude> none;
    CZuVarsListModel empty(f.own, &none, &f.all, f.changes, false);
    EXPECT_TRUE(empty.TextIncludeToEdit(0).strFile.IsEmpty());
}

TEST(VarsListModel, NewVariableGetsAFreeProposedName)
{
    ListFixture f;
    CZuVarsListModel m(f.own, nullptr, nullptr, f.changes, false);
    const CString first = m.NewVariable().GetName();
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_LT(m.Own().Find(first.GetString()), 0);
    m.ApplyEdit(m.Own().GetCount(), m.NewVariable(), nullptr);
    EXPECT_EQ(m.added, 1);
    EXPECT_FALSE(m.HasCombined());
    EXPECT_STRNE(m.NewVariable().GetName().GetString(), first.GetString());
}

TEST(AssignmentRules, ChoicesFormulaAndReplacement)
{
    CUDVars vars;
    vars.Add(Var("c", CZuDTDInteger::Default(), 6));
    vars.Add(Var("b"));
    vars.Add(Var("A"));
    const CUDVars sorted = ZuSortedVarsView(vars);
    EXPECT_EQ(Names(sorted), (std::vector<CString>{"A", "b", "c"}));
    EXPECT_EQ(ZuAssVariableChoices(sorted, true, false), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(ZuAssVariableChoices(sorted, true, true).size(), 3u);
    EXPECT_EQ(ZuAssVariableChoices(sorted, false, false).size(), 3u);

    CZuEngineRecords::CUDVarAss rec;
    rec.m_strFormula = "Packet_field";
    EXPECT_STREQ(ZuAssLoadFieldText(rec, true, "IP.ttl").GetString(), "IP.ttl");
    EXPECT_TRUE(rec.m_strFormula.IsEmpty());
    rec.m_strFormula = "packet_FIELD + 1";
    EXPECT_STREQ(ZuAssLoadFieldText(rec, true, "IP.ttl").GetString(), "IP.ttl + 1");
    EXPECT_STREQ(ZuAssLoadFieldText(rec, false, "IP.ttl").GetString(), "IP.ttl");
    EXPECT_TRUE(rec.m_strFormula.IsEmpty());

    // A rename follows; a deleted variable is replaced by the first one that is not constant.
    CZuMSChanges renames;
    renames.Add(std::make_unique<CZuMSChangeVarId>("b", "B2"));
    rec.m_strVarName = "b";
    CUDVars after;
    after.Add(Var("c", CZuDTDInteger::Default(), 6));
    after.Add(Var("B2"));
    ZuAssAfterVariablesList(rec, renames, true, after);
    EXPECT_STREQ(rec.m_strVarName.GetString(), "B2");
    rec.m_strVarName = "gone";
    ZuAssAfterVariablesList(rec, renames, true, after);
    EXPECT_STREQ(rec.m_strVarName.GetString(), "B2");
    EXPECT_STREQ(ZuAssToolTip(1034, true).GetString(), "Variable to copy to the PDU field");
    EXPECT_STREQ(ZuAssToolTip(1035, false).GetString(), "Path to PDU field to copy the variable from");
}

} // namespace
