// The step editor windows on a private display: the step editor base (boxes, read-only, OK with
// the question, Cancel), the PCO and PDU type list's rows and columns, the formula editor's
// keypad, list, colours and tips; and the block-edit dispatch (headless).
#include "GuiTestApp.h"

#include "datatypes/model/DTDKinds.h"
#include "tests/ui_step_editors/TwoLayerRegistry.h"
#include "ui/step_editors/FormulaDlg.h"
#include "ui/step_editors/MsgSeqActionEditor.h"
#include "ui/step_editors/MsgTypeList.h"
#include "ui/step_editors/StepEditorHooks.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/FormulaKeypad.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <string>

namespace {

constexpr UINT kTestTemplate = 9701;

void AddIntVar(CZuEngineRecords::CUDVars& vars, const char* name)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(name);
    v.m_pDTD = CZuDTDInteger::Default();
    vars.Add(v);
}

void BuildTestEditor(wxWindow* d)
{
    new wxCheckBox(d, kZuApplyToAllFlowchart, "Apply to all", wxPoint(10, 10));
    new wxCheckBox(d, kZuApplyToAllSheet, "Apply on this sheet", wxPoint(10, 40));
    new wxButton(d, IDOK, "OK", wxPoint(10, 80), wxSize(80, 28));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(100, 80), wxSize(80, 28));
}

// A step editor of Operations actions with the boxes; every run makes one change record that
// like steps may repeat.
class CTestEditor : public CZuMsgSeqActionEditor
{
public:
    CTestEditor() : CZuMsgSeqActionEditor(kTestTemplate) {}
    std::unique_ptr<CZuMSAction> CloneAction(const CZuMSAction& action) override
    {
        return std::make_unique<CZuMSActionOperations>(static_cast<const CZuMSActionOperations&>(action));
    }
    BOOL OnInitDialog() override
    {
        CZuMsgSeqActionEditor::OnInitDialog();
        if (GetChangeList()) GetChangeList()->Add(std::make_unique<CZuMSChangeMsgType>());
        if (m_pWork) m_pWork->m_Tag = 42; // the edit
        if (m_script) CallAfter([this] { m_script(*this); });
        return TRUE;
    }
    bool GetApplyToAll(int32_t& sheetScope, CString& kind) override
    {
        return GetApplyToAllFromBoxes("'Send'", sheetScope, kind);
    }
    std::function<void(CTestEditor&)> m_script;
};

void Click(wxWindow* d, int id)
{
    wxWindow* w = d->FindWindow(id);
    ASSERT_NE(w, nullptr) << id;
    if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
        check->SetValue(!check->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, id);
        e.SetEventObject(check);
        e.SetInt(check->GetValue());
        check->ProcessWindowEvent(e);
        return;
    }
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

bool Checked(wxWindow* d, int id)
{
    auto* c = dynamic_cast<wxCheckBox*>(d->FindWindow(id));
    return c && c->GetValue();
}

class StepEditorGui : public GuiTest
{
protected:
    void SetUp() override
    {
        CDialogEx2::RegisterTemplate(kTestTemplate,
                                     CDialogTemplate{"Test step", wxSize(200, 120), true, BuildTestEditor});
        ZuVarEditFlags::Global() = {};
    }
};

TEST_F(StepEditorGui, SheetBoxWithTheQuestionComesBackWithTheSheetScope)
{
    CZuMSActionOperations action;
    CZuMSChanges changes;
    int32_t changed = 1, onSheet = 1;
    CTestEditor editor;
    editor.Setup(action, nullptr, 0, &changes, 1, &changed, &onSheet, 0);
    CString asked;
    editor.m_confirm = [&](const CString& q) {
        asked = q;
        return true;
    };
    editor.m_script = [](CTestEditor& e) {
        Click(&e, kZuApplyToAllFlowchart);
        Click(&e, kZuApplyToAllSheet); // clears the other
        EXPECT_FALSE(Checked(&e, kZuApplyToAllFlowchart));
        Click(&e, IDOK);
    };
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_STREQ(asked.GetString(), "Are you sure to apply these changes to ALL 'Send' steps on this sheet?");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(onSheet, 1);
    EXPECT_EQ(changes.m_Items.size(), 1u);
    const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction();
    ASSERT_TRUE(work);
    EXPECT_EQ(work->m_Tag, 42);
    EXPECT_EQ(action.m_Tag, -1); // the caller's action is untouched until it takes the copy
}

TEST_F(StepEditorGui, NoBoxDropsTheChangeAndCancelInTheQuestionKeepsTheDialog)
{
    CZuMSActionOperations action;
    CZuMSChanges changes;
    int32_t changed = 1, onSheet = 1;
    CTestEditor editor;
    editor.Setup(action, nullptr, 0, &changes, 1, &changed, &onSheet, 0);
    int questions = 0;
    editor.m_confirm = [&](const CString&) { return ++questions > 1; };
    editor.m_script = [](CTestEditor& e) {
        Click(&e, kZuApplyToAllFlowchart);
        Click(&e, IDOK); // Cancel in the question: still open
        EXPECT_TRUE(e.IsShown());
        Click(&e, kZuApplyToAllFlowchart); // clear the box: the change is dropped
        Click(&e, IDOK);
    };
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(changes.m_Items.empty());
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(onSheet, 0);
}

TEST_F(StepEditorGui, ReadOnlyDisablesOKAndTheBoxes)
{
    CZuMSActionOperations action;
    CZuMSChanges changes;
    int32_t changed = 1;
    CTestEditor editor;
    editor.Setup(action, nullptr, 0, &changes, 1, &changed, nullptr, 1);
    editor.m_script = [](CTestEditor& e) {
        EXPECT_FALSE(e.FindWindow(IDOK)->IsEnabled());
        EXPECT_FALSE(e.FindWindow(kZuApplyToAllFlowchart)->IsEnabled());
        EXPECT_TRUE(e.FindWindow(kZuApplyToAllFlowchart)->IsShown());
        EXPECT_FALSE(e.FindWindow(kZuApplyToAllSheet)->IsShown()); // no on-sheet flag
        Click(&e, IDOK);                                           // nothing happens
        EXPECT_TRUE(e.IsShown());
        Click(&e, IDCANCEL);
    };
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_FALSE(editor.TakeEditedAction()); // freed by Cancel
}

TEST_F(StepEditorGui, ChangedFlagZeroHidesBothBoxes)
{
    CZuMSActionOperations action;
    int32_t changed = 0, onSheet = 0;
    CTestEditor editor;
    editor.Setup(action, nullptr, 0, nullptr, 1, &changed, &onSheet, 0);
    editor.m_script = [](CTestEditor& e) {
        EXPECT_FALSE(e.FindWindow(kZuApplyToAllFlowchart)->IsShown());
        EXPECT_FALSE(e.FindWindow(kZuApplyToAllSheet)->IsShown());
        Click(&e, IDCANCEL);
    };
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
}

class MsgTypeListGui : public GuiTest
{
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "types", wxPoint(0, 0), wxSize(500, 300)); }
    void TearDown() override
    {
        frame->Destroy();
        GuiTest::TearDown();
    }
    static std::string Cell(CZuMsgTypeList& l, int row, int col) { return l.GetItemText(row, col).utf8_string(); }
    CTwoLayerRegistry types;
    CZuPCO* ip = types.ip;
    CZuPCO* udp = types.udp;
    CZuDTDStruct& datagram = types.datagram;
    wxFrame* frame = nullptr;
};

TEST_F(MsgTypeListGui, FillsRowsAndRemovesSurplusOnes)
{
    auto* list = new CZuMsgTypeList;
    ASSERT_TRUE(list->Create(frame, 1001, wxPoint(0, 0), wxSize(480, 260)));
    ASSERT_EQ(list->GetColumnCount(), 2);
    CZuGnrlzdPDUTypes five;
    for (int i = 0; i < 5; ++i)
        five.Add(CZuGnrlzdPDUType(ip, &datagram));
    list->FillFromTypes(five, FALSE);
    EXPECT_EQ(list->GetItemCount(), 5);
    CZuGnrlzdPDUTypes three;
    three.Add(CZuGnrlzdPDUType(ip, &datagram));
    three.Add(CZuGnrlzdPDUType(udp));
    three.Add(CZuGnrlzdPDUType(ip, &datagram));
    const std::vector<CString> suffixes = {CString(" (1)"), CString(), CString(" (2)")};
    list->FillFromTypes(three, FALSE, nullptr, nullptr, TRUE, -1, &suffixes);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Cell(*list, 0, 1), "Datagram (1)");
    EXPECT_EQ(Cell(*list, 1, 0), "UDP");
    EXPECT_EQ(Cell(*list, 1, 1), "--- any PDU ---");
    EXPECT_EQ(Cell(*list, 2, 1), "Datagram (2)");
    list->FillFromTypes(five, FALSE);
    list->FillFromTypes(three, TRUE);
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(Cell(*list, 3, 0), "");
    list->FillFromTypes(CZuGnrlzdPDUTypes(), FALSE);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(MsgTypeListGui, PcosOnlyAndFurtherColumns)
{
    auto* pcos = new CZuMsgTypeList;
    pcos->m_layout.showTypeColumn = 0;
    ASSERT_TRUE(pcos->Create(frame, 1002));
    EXPECT_EQ(pcos->GetColumnCount(), 1);
    CArrayEx<CZuPCO*> list;
    list.Add(ip);
    list.Add(udp);
    pcos->FillFromPCOs(list, TRUE);
    EXPECT_EQ(pcos->GetItemCount(), 3);
    EXPECT_EQ(Cell(*pcos, 1, 0), "UDP");

    auto* extra = new CZuMsgTypeList;
    extra->m_layout.extraTitles = {CString("Use"), CString("Field")};
    extra->m_layout.imageColumn = 0;
    ASSERT_TRUE(extra->Create(frame, 1003));
    ASSERT_EQ(extra->GetColumnCount(), 4);
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT);
    extra->GetColumn(2, col);
    EXPECT_EQ(col.GetText().utf8_string(), "Use");
    EXPECT_EQ(extra->GetImageColumnPosition(), 2);
    CZuGnrlzdPDUTypes one;
    one.Add(CZuGnrlzdPDUType(udp));
    const std::vector<std::vector<CString>> texts = {{CString("yes"), CString("x")}};
    extra->FillFromTypes(one, FALSE, &texts);
    EXPECT_EQ(Cell(*extra, 0, 2), "yes");
    EXPECT_EQ(Cell(*extra, 0, 3), "x");
}

class FormulaDlgGui : public GuiTest
{
protected:
    void TearDown() override
    {
        CFormulaDlg::SetObserver({});
        ZuSetStepEditorServices({});
        GuiTest::TearDown();
    }
    static std::string Text(CFormulaDlg& d) { return d.GetEdit()->GetValue().utf8_string(); }
};

TEST_F(FormulaDlgGui, KeypadInsertsAtTheCaretAndOKAcceptsACompilingText)
{
    CZuEngineRecords::CUDVars vars;
    AddIntVar(vars, "total");
    CFormulaDlg dlg(&vars, nullptr, nullptr, nullptr);
    dlg.m_strFormula = "total";
    CFormulaDlg::Observer observer;
    std::vector<std::string> texts;
    observer.text = [&](const CString& t) { texts.emplace_back(t.GetString()); };
    observer.opened = [](CFormulaDlg& d) {
        d.CallAfter([&d] {
            EXPECT_FALSE(d.FindWindow(ZuFormulaIds::VariablesList)->IsShown()); // own variable set
            EXPECT_EQ(d.GetNameList()->GetCount(), 1u);
            d.GetEdit()->SetInsertionPointEnd();
            for (int id : {1176, 1048, 1161, 1174, 1094, 1058, 1089})
                Click(&d, id);
            EXPECT_EQ(Text(d), "total=Left(1Rnd ");
            Click(&d, ZuFormulaIds::Clear);
            EXPECT_EQ(Text(d), "");
            d.GetEdit()->ChangeValue("Max(total,(2");
            Click(&d, ZuFormulaIds::BracketRepair);
            EXPECT_EQ(Text(d), "Max(total,(2))");
            Click(&d, IDOK);
        });
    };
    CFormulaDlg::SetObserver(observer);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.m_strFormula.GetString(), "Max(total,(2))");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Max(total,(2))");
}

TEST_F(FormulaDlgGui, ColoursTipsAndTheValueList)
{
    const std::vector<ZuFormulaValuePair> values = {{CString("1"), CString("one")}, {CString("2"), CString("two")}};
    static CZuEngineRecords::CUDVars flowchart;
    flowchart.RemoveAll();
    for (const char* n : {"b", "a"})
        AddIntVar(flowchart, n);
    ZuStepEditorServices services;
    services.flowchartVars = [] { return &flowchart; };
    ZuSetStepEditorServices(services);
    CFormulaDlg dlg(nullptr, nullptr, &values, nullptr);
    dlg.m_strFormula = "2";
    CFormulaDlg::SetObserver({[](CFormulaDlg& d) {
                                  d.CallAfter([&d] {
                                      wxListBox* list = d.GetNameList();
                                      EXPECT_EQ(list->GetCount(), 7u);
                                      if (list->GetCount() == 7) {
                                          EXPECT_EQ(list->GetString(1), "two");
                                          EXPECT_EQ(list->GetString(3), "a");
                                          EXPECT_EQ(list->GetString(5), " ");
                                          EXPECT_EQ(list->GetString(6), "Settings");
                                      }
                                      EXPECT_EQ(list->GetSelection(), 1);
                                      // Inserting a value inserts its script text.
                                      d.GetEdit()->ChangeValue("");
                                      list->SetSelection(0);
                                      Click(&d, ZuFormulaIds::InsertElement);
                                      EXPECT_EQ(Text(d), "1");
                                      auto* left = dynamic_cast<CTAIButton*>(d.FindWindow(1048));
                                      auto* seven = dynamic_cast<CTAIButton*>(d.FindWindow(1167));
                                      auto* plus = dynamic_cast<CTAIButton*>(d.FindWindow(1179));
                                      EXPECT_TRUE(left && seven && plus);
                                      if (left && seven && plus) {
                                          EXPECT_EQ(left->m_crCaption, 0xFF00F0u);
                                          EXPECT_EQ(seven->m_crCaption, 0xFF0000u);
                                          EXPECT_EQ(plus->m_crCaption, 0x0000FFu);
                                      }
                                      auto* insert = dynamic_cast<CTAIButton*>(d.FindWindow(1141));
                                      EXPECT_TRUE(insert && insert->GetShownList()); // icon 201
                                      EXPECT_STREQ(d.GetToolTipText(1185).GetString(),
                                                   "Check and validate all brackets in the formula");
                                      EXPECT_STREQ(d.GetToolTipText(1174).GetString(),
                                                   "AND sign. Can be used with logical expressions (i.e. "
                                                   "Var>2 && Var<5 )");
                                      Click(&d, IDCANCEL);
                                  });
                              },
                              {},
                              {}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(FormulaDlgGui, EmptyFormulaClosesWhenAllowed)
{
    CZuEngineRecords::CUDVars vars;
    CFormulaDlg dlg(&vars, nullptr, nullptr, nullptr);
    dlg.m_bEmptyAllowed = 1;
    CFormulaDlg::SetObserver({[](CFormulaDlg& d) { d.CallAfter([&d] { Click(&d, IDOK); }); }, {}, {}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_strFormula.IsEmpty());
}

TEST_F(FormulaDlgGui, EditFormulaTextNormalisesOnlyAnAcceptedText)
{
    static CZuEngineRecords::CUDVars flowchart;
    flowchart.RemoveAll();
    for (const char* n : {"x", "y"})
        AddIntVar(flowchart, n);
    ZuStepEditorServices services;
    services.flowchartVars = [] { return &flowchart; };
    ZuSetStepEditorServices(services);
    bool accept = false;
    CFormulaDlg::SetObserver(
        {[&accept](CFormulaDlg& d) { d.CallAfter([&d, &accept] { Click(&d, accept ? IDOK : IDCANCEL); }); }, {}, {}});
    CString text("x = \"a=b\" & y # 2");
    EXPECT_FALSE(ZuEditFormulaText(nullptr, text, nullptr, nullptr, false, nullptr));
    EXPECT_STREQ(text.GetString(), "x = \"a=b\" & y # 2");
    accept = true;
    EXPECT_TRUE(ZuEditFormulaText(nullptr, text, nullptr, nullptr, false, nullptr));
    EXPECT_STREQ(text.GetString(), "x == \"a=b\" & y <> 2");
}

// The block edit's dispatch needs no display.
bool g_ran = false;
bool FakeEditor(CZuMSAction& work, CString*, CZuMSChanges&, int32_t* changed, int32_t* onSheet, bool readOnly)
{
    g_ran = true;
    work.m_Tag = readOnly ? 1 : 2;
    *changed = 0;
    if (onSheet) *onSheet = 1;
    return true;
}

TEST(StepEditorHooks, DialogsOpenTheirRegisteredEditorsAndKeepTheOtherHooks)
{
    ZuBlockEditHooks before = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuBlockEditHooks mine = before;
    mine.beep = [] {};
    ZuSetBlockEditHooks(mine);
    ZuInstallStepEditorHooks();
    const ZuBlockEditHooks installed = ZuSetBlockEditHooks(before);
    EXPECT_EQ(installed.beep, mine.beep);
    ASSERT_NE(installed.editContent, nullptr);

    CZuMSActionReceive work;
    CZuMSChanges changes;
    bool likeSteps = true, currentSheet = true;
    // Nothing registered: Cancel.
    const ZuStepEditorFn old = ZuRegisterStepEditor(ZuContentDialog::Receive, nullptr);
    EXPECT_FALSE(
        installed.editContent(ZuContentDialog::Receive, work, nullptr, changes, &likeSteps, &currentSheet, false));
    ZuRegisterStepEditor(ZuContentDialog::Receive, FakeEditor);
    EXPECT_TRUE(
        installed.editContent(ZuContentDialog::Receive, work, nullptr, changes, &likeSteps, &currentSheet, true));
    EXPECT_TRUE(g_ran);
    EXPECT_EQ(work.m_Tag, 1);
    EXPECT_FALSE(likeSteps);
    EXPECT_TRUE(currentSheet);
    // A dialog without the sheet box never answers the sheet scope.
    ZuRegisterStepEditor(ZuContentDialog::Delay, FakeEditor);
    likeSteps = currentSheet = true;
    EXPECT_TRUE(
        installed.editContent(ZuContentDialog::Delay, work, nullptr, changes, &likeSteps, &currentSheet, false));
    EXPECT_FALSE(currentSheet);
    ZuRegisterStepEditor(ZuContentDialog::Delay, nullptr);
    ZuRegisterStepEditor(ZuContentDialog::Receive, old);
}

} // namespace

namespace {

int g_fallbackCalls = 0;
int g_editorCalls = 0;

bool Fallback(ZuContentDialog, CZuMSAction&, CString*, CZuMSChanges&, bool*, bool*, bool)
{
    ++g_fallbackCalls;
    return false;
}

bool SendEditor(CZuMSAction&, CString*, CZuMSChanges&, int32_t*, int32_t*, bool)
{
    ++g_editorCalls;
    return true;
}

} // namespace

// The dispatch answers with a registered step editor; a dialog without one goes to the content
// dialog installed before it (the flowchart editor's note that the editor is missing), also after
// a second install.
TEST(StepEditorHooks, DialogsWithoutAnEditorGoToTheDialogInstalledBefore)
{
    const ZuBlockEditHooks saved = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuBlockEditHooks before = saved;
    before.editContent = Fallback;
    ZuSetBlockEditHooks(before);
    ZuInstallStepEditorHooks();
    ZuInstallStepEditorHooks();
    const ZuStepEditorFn old = ZuRegisterStepEditor(ZuContentDialog::Send, SendEditor);
    CZuMSActionOperations action;
    CZuMSChanges changes;
    const ZuBlockEditHooks hooks = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuSetBlockEditHooks(hooks);
    ASSERT_NE(hooks.editContent, nullptr);
    EXPECT_FALSE(hooks.editContent(ZuContentDialog::Delay, action, nullptr, changes, nullptr, nullptr, false));
    EXPECT_TRUE(hooks.editContent(ZuContentDialog::Send, action, nullptr, changes, nullptr, nullptr, false));
    EXPECT_EQ(1, g_fallbackCalls);
    EXPECT_EQ(1, g_editorCalls);
    ZuRegisterStepEditor(ZuContentDialog::Send, old);
    ZuSetBlockEditHooks(saved);
}
