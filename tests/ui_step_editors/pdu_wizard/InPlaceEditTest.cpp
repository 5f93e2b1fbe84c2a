// In-place editing of field values: which editor opens, the check while typing, taking the text
// over, refusing it (go on editing or restore), quiet ends, the combo of enumerable values and
// the place of a multi-line edit.
#include "tests/ui_step_editors/pdu_wizard/PacketTreeFixture.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"

using namespace wizardtest;
using End = CZuPacketParasiticCore::ZuEndAnswer;

TEST_F(PacketTree, TypedTextTurnsRedWhileItDoesNotParse)
{
    Open("Query");
    HTREEITEM id = Row({"ID"});
    CZuInPlaceEditor editor = core.BeginEdit(id);
    ASSERT_EQ(editor.kind, ZuInPlaceKind::Edit);
    EXPECT_FALSE(editor.multiLine);
    EXPECT_EQ(std::string(editor.text.GetString()), "0");
    struct Case
    {
        const char* text;
        bool red;
    };
    for (const Case& c : {Case{"zz", true}, Case{"4660", false}, Case{"70000", true}, Case{"65535", false},
                          Case{"", true}, Case{"-1", true}}) {
        core.OnEditTextChanged(c.text);
        EXPECT_EQ(core.GetEditTextColor(), c.red ? kZuWzInvalidText : 0) << c.text;
    }
    // Typing never changes the value.
    EXPECT_EQ(dnstest::Num(value, "ID"), 0);
}

TEST_F(PacketTree, RefusedTextAsksAndNoKeepsEditing)
{
    Open("Query");
    HTREEITEM id = Row({"ID"});
    core.BeginEdit(id);
    host.answers = {IDNO};
    EXPECT_EQ(core.EndEdit(true, false, "zz"), End::KeepEditing);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].rfind("Can't set value to \"ID\".\nCause: ", 0), 0u) << host.boxes[0];
    EXPECT_NE(host.boxes[0].find(".\nRestore previous value?"), std::string::npos);
    EXPECT_EQ(host.styles[0], static_cast<UINT>(MB_ICONERROR | MB_YESNO));
    EXPECT_TRUE(core.IsEditing());
    // Yes closes the editor and keeps the old value.
    host.answers = {IDYES};
    EXPECT_EQ(core.EndEdit(true, false, "zz"), End::Refused);
    EXPECT_FALSE(core.IsEditing());
    EXPECT_EQ(dnstest::Num(value, "ID"), 0);
    EXPECT_EQ(Hex().substr(0, 4), "0000");
    // A valid text is taken over and re-encoded.
    core.BeginEdit(Row({"ID"}));
    EXPECT_EQ(core.EndEdit(true, false, "4660"), End::Closed);
    EXPECT_EQ(dnstest::Num(value, "ID"), 4660);
    EXPECT_EQ(Hex().substr(0, 4), "1234");
    // Dropping the text (Escape) changes nothing.
    core.BeginEdit(Row({"ID"}));
    EXPECT_EQ(core.EndEdit(false, false, "1"), End::Closed);
    EXPECT_EQ(dnstest::Num(value, "ID"), 4660);
}

TEST_F(PacketTree, QuietEndOfARefusedTextBeepsAndKeepsTheValue)
{
    Open("Query");
    core.BeginEdit(Row({"ID"}));
    EXPECT_EQ(core.EndEdit(true, true, "zz"), End::Closed);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_FALSE(core.IsEditing());
    EXPECT_EQ(dnstest::Num(value, "ID"), 0);
}

TEST_F(PacketTree, EnumeratedFieldOpensAReadOnlyComboAndAChoiceIsTakenOver)
{
    Open("Query");
    HTREEITEM opcode = Row({"OPCODE"});
    CZuInPlaceEditor editor = core.BeginEdit(opcode);
    ASSERT_EQ(editor.kind, ZuInPlaceKind::Combo);
    ASSERT_GT(editor.entries.size(), 2u);
    EXPECT_EQ(std::string(editor.entries[editor.selection].GetString()), "QUERY (0)");
    EXPECT_EQ(std::string(editor.text.GetString()), "QUERY (0)");
    // Choose STATUS (2): the value changes at once, the refresh comes with OK.
    int status = -1;
    for (size_t i = 0; i < editor.entries.size(); ++i)
        if (editor.entries[i].Find("STATUS") >= 0) status = static_cast<int>(i);
    ASSERT_GE(status, 0);
    const int before = core.m_nRefreshCount;
    EXPECT_NE(core.OnComboSelChange(status).Find("STATUS"), -1);
    EXPECT_EQ(dnstest::Num(value, "OPCODE"), 2);
    EXPECT_EQ(core.m_nRefreshCount, before);
    EXPECT_TRUE(core.OnComboCloseUp(true));
    EXPECT_FALSE(core.IsEditing());
    EXPECT_EQ(Hex().substr(4, 4), "1100"); // opcode 2 in bits 1-4 of the third octet, RD kept
    EXPECT_EQ(Text(Row({"OPCODE"}), 1).find("STATUS"), 0u);
}

TEST_F(PacketTree, EnumerableValuesAndTheEditorTooltip)
{
    Open("Query");
    // A field whose type lists values but is not closed gets an editable combo: its typing is
    // checked like an edit's, and a cancelled list keeps the editor open.
    // QR and OPCODE are closed lists, TC lists named values but takes any number, RD lists none.
    for (const char* field : {"QR", "TC", "RD", "OPCODE"}) {
        HTREEITEM row = Row({field});
        ASSERT_NE(row, nullptr) << field;
        CZuInPlaceEditor editor = core.BeginEdit(row);
        const CZuDTD* type = core.RowValue(row)->GetDTD();
        EXPECT_EQ(editor.kind, type->GetEnumValCount() > 0 ? ZuInPlaceKind::Combo : ZuInPlaceKind::Edit) << field;
        EXPECT_EQ(editor.enumerated, editor.kind == ZuInPlaceKind::Combo && type->IsEnumerated() != 0) << field;
        const std::string tip = editor.toolTip.GetString();
        EXPECT_EQ(
            tip.rfind("Specify a value of '" + std::string(type->GetKindName().GetString()) + "' type:\nenter ", 0), 0u)
            << tip;
        EXPECT_EQ(tip.find("\nAlternatively, you can select a value from the combobox.") != std::string::npos,
                  editor.kind == ZuInPlaceKind::Combo)
            << field;
        if (editor.kind == ZuInPlaceKind::Combo) {
            EXPECT_EQ(core.OnComboCloseUp(false), editor.enumerated) << field;
        }
        core.EndEdit(false, false, "");
    }
    EXPECT_EQ(core.BeginEdit(Row({"TC"})).kind, ZuInPlaceKind::Combo);
    EXPECT_FALSE(core.IsEditEnumerated());
    core.OnEditTextChanged("zz");
    EXPECT_EQ(core.GetEditTextColor(), kZuWzInvalidText);
    core.OnEditTextChanged("1");
    EXPECT_EQ(core.GetEditTextColor(), 0u);
    core.EndEdit(false, false, "");
    // Without tooltips the editor has none.
    core.m_bToolTips = false;
    EXPECT_TRUE(core.BeginEdit(Row({"ID"})).toolTip.IsEmpty());
}

TEST_F(PacketTree, StructuredValuesAreNotEditedTheirRowsToggle)
{
    Open("Query");
    HTREEITEM question = Row({"Question"});
    const bool expanded = (question->state & TVIS_EXPANDED) != 0;
    EXPECT_EQ(core.BeginEdit(question).kind, ZuInPlaceKind::None);
    EXPECT_NE((question->state & TVIS_EXPANDED) != 0, expanded);
    EXPECT_FALSE(core.IsEditing());
    // While not editable a field opens nothing and the reason is shown.
    core.SetEditable(false, false, "read only");
    EXPECT_EQ(core.BeginEdit(Row({"ID"})).kind, ZuInPlaceKind::None);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "read only");
}

TEST(FitMultiLineEdit, LinesGiveBorderHeightAndScrollBar)
{
    const RECT cell{100, 40, 300, 58}; // 18 pixels high
    struct Case
    {
        int lines;
        int clientBottom;
        RECT rect;
        bool border, scroll;
    };
    const Case cases[] = {
        {1, 400, {100, 40, 300, 58}, false, false},
        {2, 400, {99, 39, 301, 77}, true, false},
        {5, 400, {99, 39, 301, 131}, true, false},
        {6, 400, {99, 39, 301, 131}, true, true},
        {7, 400, {99, 39, 301, 131}, true, true},
        // The bottom below the client area moves the editor up by the difference.
        {7, 100, {99, 8, 301, 100}, true, true},
    };
    for (const Case& c : cases) {
        const CZuFittedEdit fit = ZuFitMultiLineEdit(cell, c.lines, c.clientBottom);
        EXPECT_EQ(fit.rect.left, c.rect.left) << c.lines;
        EXPECT_EQ(fit.rect.top, c.rect.top) << c.lines;
        EXPECT_EQ(fit.rect.right, c.rect.right) << c.lines;
        EXPECT_EQ(fit.rect.bottom, c.rect.bottom) << c.lines;
        EXPECT_EQ(fit.border, c.border) << c.lines;
        EXPECT_EQ(fit.vScroll, c.scroll) << c.lines;
    }
}

// A socket address whose optional Port has no default: ticking it makes an undefined number, and
// the text typed (or pasted) into it is checked and taken over like any other.
TEST_F(PacketTree, AFieldJustTickedTakesTypedText)
{
    static CZuDTDInteger port(FALSE, 16, TRUE, 0);
    static CZuDTDStruct address;
    if (address.GetMbrCount() == 0) address.AddMbr(CZuIdentified("Port"), &port, TRUE, nullptr);
    value = address.CreateDV(0, nullptr, -1).release();
    OpenValue(0, "Address");
    core.TogglePresence(Row({"Port"}));
    ASSERT_NE(core.RowValue(Row({"Port"})), nullptr);
    EXPECT_EQ(Text(Row({"Port"}), 1), "[undefined]");
    struct Case
    {
        const char* text;
        bool red;
    };
    ASSERT_EQ(core.BeginEdit(Row({"Port"})).kind, ZuInPlaceKind::Edit);
    for (const Case& c : {Case{"1", false}, Case{"zz", true}, Case{"70000", true}, Case{"53", false}}) {
        core.OnEditTextChanged(c.text);
        EXPECT_EQ(core.GetEditTextColor(), c.red ? kZuWzInvalidText : 0) << c.text;
    }
    // A refused text asks; Yes keeps the field undefined.
    host.answers = {IDYES};
    EXPECT_EQ(core.EndEdit(true, false, "zz"), End::Refused);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].rfind("Can't set value to \"Port\".\nCause: ", 0), 0u) << host.boxes[0];
    EXPECT_EQ(Text(Row({"Port"}), 1), "[undefined]");
    core.BeginEdit(Row({"Port"}));
    EXPECT_EQ(core.EndEdit(true, false, "1"), End::Closed);
    EXPECT_EQ(dnstest::Num(value, "Port"), 1);
}
