// The operation editor's rules: the Type lists of both classes (with an edited Execute Script
// kept), the exchange of fields, the argument rows of API calls with enumerated arguments, the
// argument commands, the type and API changes, the default print format and OK's verdict.
#include "ui/step_editors/model/OperationEditorRules.h"

#include "datatypes/model/DTDKinds.h"
#include "engine/settings/NativeDTReg.h"
#include "operations/records/OperationsInstall.h"
#include "operations/records/VariableRecords.h"
#include "ui/step_editors/model/VariableRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Op = CZuEngineRecords::CUDVarOp;

class OperationEditorRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallOperations();
        AddVar("Var1", CZuDTDInteger::Default(), false);
        AddVar("text", CZuDTDCharStr::Default(), false);
        AddVar("K", CZuDTDInteger::Default(), true);
        AddVar("Acount", CZuDTDInteger::Default(), false);
        ZuSortVarsByName(vars);
        RegisterEnumCall();
    }
    void AddVar(const char* name, CZuDTD* type, bool constant)
    {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified(name);
        v.m_pDTD = type;
        if (constant) ZuVarSetScope(v, 2);
        vars.Add(v);
    }
    // A native of the tests: "colourCall" takes an enumerated "colour" and an optional text, and
    // returns nothing.
    static void RegisterEnumCall()
    {
        static bool done = false;
        if (done) return;
        done = true;
        static CZuDTDInteger colours(FALSE, 8, TRUE, 0);
        colours.AddNamedVal(1, CZuIdentified("red"));
        colours.AddNamedVal(2, CZuIdentified("dark green"));
        ZuFinishDTDTree(&colours);
        using F = CZuFunRegistry;
        const F::CRegFunArg none(CZuIdentified(), F::typeNone);
        const F::CRegFunArg colour(CZuIdentified("colour"), F::typeInteger, &colours);
        const F::CRegFunArg note(CZuIdentified("note"), F::typeString | F::argOptional);
        GetNativeDTRegSample()->RegisterFunction(CZuIdentified("colourCall"), nullptr, nullptr,
                                                 F::funCallableFromQDL | F::funPrimary, none, {&colour, &note});
    }
    CZuEngineRecords::CUDVars vars;
};

std::vector<std::string> Texts(const std::vector<int32_t>& kinds)
{
    std::vector<std::string> out;
    for (int32_t k : kinds)
        out.emplace_back(ZuOpTypeListText(k).GetString());
    return out;
}

TEST_F(OperationEditorRules, TypeListsOfBothClassesAndAnEditedScriptCall)
{
    EXPECT_EQ(ZuOpTypeListKinds(true, 0), (std::vector<int32_t>{0, 1, 2, 3, 4, 6, 13, 15}));
    EXPECT_EQ(ZuOpTypeListKinds(false, 7), (std::vector<int32_t>{7, 8, 9, 10, 11, 12, 14}));
    // An Execute Script keeps its item, so reading the controls keeps kind 5.
    EXPECT_EQ(ZuOpTypeListKinds(true, 5), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 13, 15}));
    EXPECT_EQ(
        Texts(ZuOpTypeListKinds(true, 0)),
        (std::vector<std::string>{"X := Y", "X := X + Y", "X := X - Y", "Print", "Execute Procedure",
                                  "Execute API Call", "Stop execution", "Remove optional field or array element"}));
    EXPECT_EQ(Texts(ZuOpTypeListKinds(false, 7)),
              (std::vector<std::string>{"X == Y", "X <> Y", "X > Y", "X >= Y", "X < Y", "X <= Y",
                                        "Generic logical expression"}));
    Op op;
    op.m_nKind = 5;
    op.m_strY = "other.qdl";
    CZuOpEditorFields f = ZuOpLoadFields(op);
    Op back;
    ZuOpSaveFields(f, back);
    EXPECT_EQ(back.m_nKind, 5);
    f.kind = -1; // no item selected
    ZuOpSaveFields(f, back);
    EXPECT_EQ(back.m_nKind, 0);
}

TEST_F(OperationEditorRules, KindTraitsLabelsAndTips)
{
    struct Case
    {
        int32_t kind;
        bool hasX, xOptional, xMandatory, hasY, second, formula, args;
        const char* xLabel;
        const char* yLabel;
    };
    const Case cases[] = {
        {0, true, false, true, true, true, true, false, "X:", "Y:"},
        {3, false, false, false, false, false, false, true, "", ""},
        {4, false, false, false, false, false, false, false, "Proc.:", ""},
        {5, true, true, false, false, true, false, true, "X:", "Script:"},
        {6, true, true, false, false, true, false, true, "X:", "Call:"},
        {9, true, false, true, true, true, true, false, "X:", "Y:"},
        {13, false, false, false, false, true, true, false, "", "Code:"},
        {14, false, false, false, false, true, true, false, "", "Exp.:"},
        {15, true, false, true, false, false, false, false, "X:", ""},
    };
    for (const Case& c : cases) {
        const ZuOpKindTraits t = ZuOpKindTraitsOf(c.kind);
        EXPECT_EQ(t.hasX, c.hasX) << c.kind;
        EXPECT_EQ(t.xOptional, c.xOptional) << c.kind;
        EXPECT_EQ(t.xMandatory, c.xMandatory) << c.kind;
        EXPECT_EQ(t.hasY, c.hasY) << c.kind;
        EXPECT_EQ(t.secondField, c.second) << c.kind;
        EXPECT_EQ(t.formulaButton, c.formula) << c.kind;
        EXPECT_EQ(t.hasArgs, c.args) << c.kind;
        EXPECT_STREQ(ZuOpXLabel(c.kind).GetString(), c.xLabel) << c.kind;
        EXPECT_STREQ(ZuOpYLabel(c.kind).GetString(), c.yLabel) << c.kind;
    }
    EXPECT_STREQ(ZuOpEditorCaption(false, true).GetString(), "'Decision' step - specify condition");
    EXPECT_STREQ(ZuOpEditorCaption(true, true).GetString(), "New Operation");
    EXPECT_STREQ(ZuOpEditorCaption(true, false).GetString(), "Edit Operation");
    EXPECT_STREQ(ZuOpEditorToolTip(kZuOpIdX, 4).GetString(), "Procedure name");
    EXPECT_STREQ(ZuOpEditorToolTip(kZuOpIdY, 5).GetString(), "Script path");
    EXPECT_STREQ(ZuOpEditorToolTip(kZuOpIdY, 6).GetString(), "API Call");
    EXPECT_STREQ(ZuOpEditorToolTip(kZuOpIdY, 0).GetString(), "'Y' variable or formula");
    EXPECT_TRUE(ZuOpEditorToolTip(kZuOpIdArgs, 0).IsEmpty());
    EXPECT_STREQ(ZuOpVariablesButtonText(4).GetString(), "Procedures List...");
    EXPECT_FALSE(ZuOpControlShown(kZuOpIdY, 6));
    EXPECT_TRUE(ZuOpControlShown(kZuOpIdApi, 6));
    EXPECT_TRUE(ZuOpControlShown(kZuOpIdX, 4));
    EXPECT_FALSE(ZuOpControlShown(kZuOpIdElement, 4));
}

TEST_F(OperationEditorRules, FieldsRoundTripAndUnstoredResults)
{
    Op print;
    print.m_nKind = 3;
    print.m_args.Add("Var1");
    print.SetWatch(1);
    print.m_strPrintFormat = "%d";
    CZuOpEditorFields f = ZuOpLoadFields(print);
    EXPECT_TRUE(f.formatOn);
    EXPECT_TRUE(f.watch);
    f.formatOn = false;
    ZuOpSaveFields(f, print);
    EXPECT_TRUE(print.m_strPrintFormat.IsEmpty());

    // An API call whose function returns nothing: "Do NOT store result" in a disabled X box,
    // stored as an empty X.
    Op call;
    call.m_nKind = 6;
    call.m_strY = "randomFill";
    call.m_strX = "Var1";
    f = ZuOpLoadFields(call);
    EXPECT_STREQ(f.x.GetString(), kZuDoNotStoreResult);
    EXPECT_STREQ(f.api.GetString(), "randomFill");
    EXPECT_TRUE(f.y.IsEmpty());
    EXPECT_FALSE(ZuOpXEnabled(call));
    ZuOpSaveFields(f, call);
    EXPECT_TRUE(call.m_strX.IsEmpty());
    EXPECT_STREQ(call.m_strY.GetString(), "randomFill");
    call.m_strY = "getDir";
    EXPECT_TRUE(ZuOpXEnabled(call));
    EXPECT_STREQ(ZuOpLoadFields(call).x.GetString(), kZuDoNotStoreResult); // empty X of a call
}

TEST_F(OperationEditorRules, ApiRowsShowEnumeratedValuesAndStoreScriptForm)
{
    Op call;
    call.m_nKind = 6;
    call.m_strY = "colourCall";
    ZuOpApiFunctionChanged(call, vars);
    ASSERT_EQ(call.m_args.GetSize(), 2);
    EXPECT_TRUE(call.m_strX.IsEmpty());
    call.m_args[0] = "2";
    std::vector<CZuOpArgRow> rows = ZuOpArgumentRows(call);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].caption.GetString(), "colour  ");
    EXPECT_TRUE(rows[0].enumText);
    EXPECT_FALSE(rows[0].optional);
    EXPECT_TRUE(rows[0].valueImage);
    EXPECT_TRUE(rows[1].optional);
    EXPECT_FALSE(rows[1].valueImage); // optional and empty
    const CString shown = rows[0].value;
    EXPECT_NE(shown, "2");
    // The display text goes back in its script form; other texts stay as typed.
    ZuOpStoreArgumentRows({shown, "free text"}, call);
    EXPECT_NE(call.m_args[0], shown);
    EXPECT_TRUE(call.m_args[0].Find("green") >= 0 || call.m_args[0].Find("2") >= 0) << call.m_args[0].GetString();
    EXPECT_STREQ(call.m_args[1].GetString(), "free text");
    ZuOpStoreArgumentRows({"Var1", ""}, call);
    EXPECT_STREQ(call.m_args[0].GetString(), "Var1");
    // Rows read back from the stored script form show the display text again.
    ZuOpStoreArgumentRows({shown, ""}, call);
    EXPECT_EQ(ZuOpArgumentRows(call)[0].value, shown);

    // An unknown function: no rows beyond the arguments, marked "???".
    call.m_strY = "noSuchCall";
    ZuOpApiFunctionChanged(call, vars);
    EXPECT_EQ(call.m_args.GetSize(), 0);
    EXPECT_TRUE(ZuOpArgumentRows(call).empty());
}

TEST_F(OperationEditorRules, ApiChangeStoresResultsOfCallsWithoutSideEffects)
{
    Op call;
    call.m_nKind = 6;
    call.m_strY = "get_absolute_time"; // returns a value, no side effect: the result must be stored
    ZuOpApiFunctionChanged(call, vars);
    EXPECT_STREQ(call.m_strX.GetString(), "Acount"); // first non-constant by name
    call.m_strX = "Var1";
    ZuOpApiFunctionChanged(call, vars);
    EXPECT_STREQ(call.m_strX.GetString(), "Var1");
    call.m_strY = "randomFill";
    ZuOpApiFunctionChanged(call, vars);
    EXPECT_TRUE(call.m_strX.IsEmpty());
    EXPECT_EQ(call.m_args.GetSize(), 1);
}

TEST_F(OperationEditorRules, ArgumentCommands)
{
    struct Case
    {
        int32_t kind, selected, count;
        bool add, edit, del, up, down;
    };
    const Case cases[] = {
        {3, -1, 2, true, false, false, false, false}, {3, 0, 2, true, true, true, false, true},
        {3, 1, 2, true, true, true, true, false},     {6, 1, 3, false, true, true, false, false},
        {6, 3, 3, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const ZuOpArgButtons b = ZuOpArgButtonStates(c.kind, c.selected, c.count, c.count);
        EXPECT_EQ(b.add, c.add) << c.kind << "/" << c.selected;
        EXPECT_EQ(b.edit, c.edit) << c.kind << "/" << c.selected;
        EXPECT_EQ(b.del, c.del) << c.kind << "/" << c.selected;
        EXPECT_EQ(b.up, c.up) << c.kind << "/" << c.selected;
        EXPECT_EQ(b.down, c.down) << c.kind << "/" << c.selected;
    }
    Op print;
    print.m_nKind = 3;
    for (const char* a : {"a", "b", "c"})
        print.m_args.Add(a);
    EXPECT_EQ(ZuOpMoveArgument(print, 2, true), 1);
    EXPECT_STREQ(print.m_args[1].GetString(), "c");
    EXPECT_EQ(ZuOpMoveArgument(print, 0, true), -1);
    EXPECT_EQ(ZuOpDeleteArgument(print, 2), 1); // the last row goes: the new last is selected
    EXPECT_EQ(print.m_args.GetSize(), 2);
    EXPECT_EQ(ZuOpDeleteArgument(print, 0), 0);
    EXPECT_EQ(ZuOpDeleteArgument(print, 0), -1);

    // Deleting an API argument empties it and keeps its row.
    Op call;
    call.m_nKind = 6;
    call.m_strY = "colourCall";
    call.m_args.Add("1");
    call.m_args.Add("x");
    EXPECT_EQ(ZuOpDeleteArgument(call, 1), 1);
    EXPECT_EQ(call.m_args.GetSize(), 2);
    EXPECT_TRUE(call.m_args[1].IsEmpty());
    EXPECT_EQ(ZuOpMoveArgument(call, 1, true), -1);
}

TEST_F(OperationEditorRules, TypeChangesKeepOrClearTexts)
{
    // "X := Y" to "X == Y" keeps Y; to "Print" (no Y) it does not.
    EXPECT_TRUE(ZuOpKeepsYOnTypeChange(0, 7));
    EXPECT_TRUE(ZuOpKeepsYOnTypeChange(14, 7));
    EXPECT_FALSE(ZuOpKeepsYOnTypeChange(0, 13));
    EXPECT_FALSE(ZuOpKeepsYOnTypeChange(13, 0));
    const std::vector<CString> names{"Acount", "Var1"};
    EXPECT_STREQ(ZuOpXAfterTypeChange(0, "Var1", names, true).GetString(), "Var1");
    EXPECT_STREQ(ZuOpXAfterTypeChange(0, "Var1.x", names, true).GetString(), "Acount");
    EXPECT_TRUE(ZuOpXAfterTypeChange(0, "Var1.x", names, false).IsEmpty());
    EXPECT_TRUE(ZuOpXAfterTypeChange(6, "junk", names, true).IsEmpty());
    EXPECT_STREQ(ZuOpXAfterTypeChange(4, "none", {"Proc"}, false).GetString(), "Proc");
    EXPECT_STREQ(ZuOpXAtOpening(0, "", names, true).GetString(), "Acount");
    EXPECT_TRUE(ZuOpXAtOpening(3, "", names, true).IsEmpty());
    EXPECT_STREQ(ZuOpXAtOpening(0, "Var1", names, true).GetString(), "Var1");
}

TEST_F(OperationEditorRules, DefaultPrintFormatAndWarnings)
{
    Op print;
    print.m_nKind = 3;
    print.m_args.Add("Var1");
    print.m_args.Add("Var1+1");
    EXPECT_STREQ(ZuOpDefaultPrintFormat(print, vars).GetString(), "%FLQs, %s");
    print.m_args.Add("nope");
    EXPECT_TRUE(ZuOpDefaultPrintFormat(print, vars).IsEmpty());

    Op assign;
    assign.m_nKind = 0;
    assign.m_strX = "Var1";
    assign.m_strY = "5";
    EXPECT_EQ(ZuOpCheckForOK(assign, vars).action, 0);
    assign.m_strY = "text"; // a string into an integer: a warning the user may accept
    const ZuOpOKVerdict warn = ZuOpCheckForOK(assign, vars);
    EXPECT_EQ(warn.action, 1);
    EXPECT_STREQ(warn.text.GetString(), "Type mismatch in Y-Formula.\nReturn to editing?");
    assign.m_strX = "missing";
    const ZuOpOKVerdict error = ZuOpCheckForOK(assign, vars);
    EXPECT_EQ(error.action, 2);
    EXPECT_EQ(error.text.Find("Error in X-Formula: "), 0) << error.text.GetString();
    Op proc;
    proc.m_nKind = 4;
    EXPECT_STREQ(ZuOpCheckForOK(proc, vars).text.GetString(), "No Procedure specified");
}

TEST_F(OperationEditorRules, ElementOfStructuredVariables)
{
    static CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    static CZuDTDStruct header;
    static bool built = false;
    if (!built) {
        built = true;
        header.AddMbr(CZuIdentified("port"), &u8, FALSE, nullptr);
        ZuFinishDTDTree(&header);
    }
    AddVar("hdr", &header, false);
    EXPECT_TRUE(ZuOpElementEnabled("hdr", vars));
    EXPECT_FALSE(ZuOpElementEnabled("Var1", vars));
    EXPECT_FALSE(ZuOpElementEnabled("hdr +", vars));
    CString name;
    CArrayEx<CString> path;
    ZuOpSplitElement("hdr.port", vars, name, path);
    EXPECT_STREQ(name.GetString(), "hdr");
    ASSERT_EQ(path.GetSize(), 1);
    EXPECT_STREQ(path[0].GetString(), "port");
    ZuOpSplitElement("hdr.nope[2", vars, name, path);
    EXPECT_STREQ(name.GetString(), "hdr");
    EXPECT_EQ(path.GetSize(), 0);
}

} // namespace
