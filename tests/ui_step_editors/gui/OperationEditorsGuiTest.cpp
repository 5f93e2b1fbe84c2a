// The Operation, operations list / trigger and Delay dialogs on a private display, opened the
// way blocks open them (the block-edit dispatch): the Decision's Type list and its condition, a
// kept Execute Script, the switch to Print and to an API call, several rows moved and enabled,
// the "Activate" choices, and the Delay's marks kept.
#include "GuiTestApp.h"

#include "datatypes/model/DTDKinds.h"
#include "operations/records/OperationsInstall.h"
#include "ui/step_editors/MsgSeqDelay.h"
#include "ui/step_editors/MsgSeqProcess.h"
#include "ui/step_editors/MsgSeqVarOp.h"
#include "ui/step_editors/StepEditorHooks.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/widgets/controls/ListCtrlEx.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/odcombo.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>

namespace {

CZuEngineRecords::CUDVars& FlowchartVars()
{
    static CZuEngineRecords::CUDVars vars;
    return vars;
}

void Click(wxWindow* d, int id)
{
    wxWindow* w = d->FindWindow(id);
    ASSERT_NE(w, nullptr) << id;
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
        radio->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, id);
        e.SetEventObject(radio);
        radio->ProcessWindowEvent(e);
        return;
    }
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

std::string Value(wxWindow* d, int id)
{
    if (auto* c = dynamic_cast<wxOwnerDrawnComboBox*>(d->FindWindow(id))) return c->GetValue().utf8_string();
    if (auto* t = dynamic_cast<wxTextCtrl*>(d->FindWindow(id))) return t->GetValue().utf8_string();
    return "?";
}

void SetValue(wxWindow* d, int id, const char* text)
{
    if (auto* c = dynamic_cast<wxOwnerDrawnComboBox*>(d->FindWindow(id))) c->SetValue(text);
    if (auto* t = dynamic_cast<wxTextCtrl*>(d->FindWindow(id))) t->SetValue(text);
}

CZuEngineRecords::CUDVarOp Op(int32_t kind, const char* x, const char* y)
{
    CZuEngineRecords::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

class OperationEditorsGui : public GuiTest
{
protected:
    void SetUp() override
    {
        ZuInstallOperations();
        FlowchartVars().RemoveAll();
        for (const char* name : {"a", "b", "c"}) {
            CZuEngineRecords::CUDVar v;
            v.m_ident = CZuIdentified(name);
            v.m_pDTD = CZuDTDInteger::Default();
            FlowchartVars().Add(v);
        }
        ZuStepEditorServices services;
        services.flowchartVars = [] { return &FlowchartVars(); };
        ZuSetStepEditorServices(services);
        m_before = ZuSetBlockEditHooks(ZuBlockEditHooks());
        ZuSetBlockEditHooks(m_before);
        ZuInstallStepEditorHooks();
        ZuRegisterOperationEditors();
        m_hooks = ZuSetBlockEditHooks(m_before);
        ZuSetBlockEditHooks(m_hooks);
    }
    void TearDown() override
    {
        CZuMsgSeqVarOp::SetOpenedObserver({});
        CZuMsgSeqProcess::SetOpenedObserver({});
        CZuMsgSeqDelay::SetOpenedObserver({});
        ZuSetBlockEditHooks(m_before);
        ZuSetStepEditorServices({});
        GuiTest::TearDown();
    }
    bool Edit(ZuContentDialog dialog, CZuMSAction& work, CString* name = nullptr)
    {
        CZuMSChanges changes;
        bool likeSteps = false, currentSheet = false;
        return m_hooks.editContent(dialog, work, name, changes, &likeSteps, &currentSheet, false);
    }
    ZuBlockEditHooks m_before;
    ZuBlockEditHooks m_hooks;
};

TEST_F(OperationEditorsGui, DecisionOffersComparisonsAndStoresTheCondition)
{
    CZuMSActionOperations decision;
    decision.m_Ops.Add(Op(7, "a", "1"));
    CZuMsgSeqVarOp::SetOpenedObserver([](CZuMsgSeqVarOp& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "'Decision' step - specify condition");
        auto* type = dynamic_cast<wxChoice*>(d.FindWindow(kZuOpIdType));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetCount(), 7u);
        EXPECT_EQ(type->GetStringSelection().utf8_string(), "X == Y");
        EXPECT_EQ(Value(&d, kZuOpIdY), "1");
        d.SelectKind(10); // "X >= Y": the Y text stays
        EXPECT_EQ(Value(&d, kZuOpIdY), "1");
        SetValue(&d, kZuOpIdY, "b + 2");
        Click(&d, IDOK);
    });
    ASSERT_TRUE(Edit(ZuContentDialog::VarOp, decision));
    ASSERT_EQ(decision.m_Ops.GetSize(), 1);
    EXPECT_EQ(decision.m_Ops[0].m_nKind, 10);
    EXPECT_STREQ(decision.m_Ops[0].m_strX.GetString(), "a");
    EXPECT_STREQ(decision.m_Ops[0].m_strY.GetString(), "b + 2");
}

TEST_F(OperationEditorsGui, OperationKindsSwitchArgumentsAndKeepAScriptCall)
{
    CZuEngineRecords::CUDVarOp script = Op(5, "", "other.qdl");
    {
        CZuMsgSeqVarOp editor(script, false, nullptr, nullptr);
        CZuMsgSeqVarOp::SetOpenedObserver([](CZuMsgSeqVarOp& d) {
            EXPECT_EQ(d.GetTitle().utf8_string(), "Edit Operation");
            auto* type = dynamic_cast<wxChoice*>(d.FindWindow(kZuOpIdType));
            EXPECT_EQ(type->GetCount(), 9u);
            EXPECT_EQ(type->GetStringSelection().utf8_string(),
                      "Execute Script"); // the kind's name: its syntax names no Y
            EXPECT_EQ(Value(&d, kZuOpIdX), kZuDoNotStoreResult);
            Click(&d, IDOK);
        });
        ASSERT_EQ(editor.DoModal(), IDOK);
    }
    EXPECT_EQ(script.m_nKind, 5); // not turned into an assignment
    EXPECT_STREQ(script.m_strY.GetString(), "other.qdl");
    EXPECT_TRUE(script.m_strX.IsEmpty());

    CZuEngineRecords::CUDVarOp op = Op(3, "", "");
    op.m_args.Add("a");
    op.m_args.Add("a+1");
    CZuMsgSeqVarOp editor(op, true, nullptr, nullptr);
    CZuMsgSeqVarOp::SetOpenedObserver([](CZuMsgSeqVarOp& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "New Operation");
        auto* list = dynamic_cast<CListCtrlEx*>(d.FindWindow(kZuOpIdArgs));
        EXPECT_EQ(list->GetItemCount(), 2);
        // "Format:" fills the default format.
        auto* format = dynamic_cast<wxCheckBox*>(d.FindWindow(kZuOpIdFormatOn));
        format->SetValue(true);
        wxCommandEvent e(wxEVT_CHECKBOX, kZuOpIdFormatOn);
        e.SetEventObject(format);
        format->ProcessWindowEvent(e);
        EXPECT_EQ(Value(&d, kZuOpIdFormat), "%FLQs, %s");
        // To an API call: the first function with one empty row per argument.
        d.SelectKind(6);
        EXPECT_TRUE(d.FindWindow(kZuOpIdApi)->IsShown());
        EXPECT_FALSE(d.FindWindow(kZuOpIdY)->IsShown());
        const CZuFunRegistry::CRegisteredFun* fun = ZuFindApiFunction(d.GetOperation()->m_strY);
        ASSERT_NE(fun, nullptr);
        EXPECT_EQ(list->GetItemCount(), fun->GetArgCount());
        EXPECT_FALSE(d.FindWindow(kZuOpIdArgAdd)->IsEnabled());
        // To Print: the arguments go.
        d.SelectKind(3);
        EXPECT_EQ(list->GetItemCount(), 0);
        d.SelectKind(0);
        SetValue(&d, kZuOpIdX, "c");
        SetValue(&d, kZuOpIdY, "a * 3");
        Click(&d, IDOK);
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(op.m_nKind, 0);
    EXPECT_STREQ(op.m_strX.GetString(), "c");
    EXPECT_STREQ(op.m_strY.GetString(), "a * 3");
    EXPECT_EQ(op.m_args.GetSize(), 0);
}

// "Procedures List..." of an Execute Procedure shows the procedure chooser through the services
// and leaves the operation and the variables alone; other kinds open the variables list.
int g_procedureViews = 0;
int g_variableEdits = 0;

TEST_F(OperationEditorsGui, ProceduresListOfAProcedureCallShowsTheProcedureChooser)
{
    g_procedureViews = g_variableEdits = 0;
    ZuStepEditorServices services = ZuGetStepEditorServices();
    services.showProcedures = [] { ++g_procedureViews; };
    services.editVariables = [](wxWindow*, CZuMSChanges&) {
        ++g_variableEdits;
        return int32_t(0);
    };
    ZuSetStepEditorServices(services);
    CZuEngineRecords::CUDVarOp op = Op(4, "Cleanup", "");
    CZuMsgSeqVarOp editor(op, false, nullptr, nullptr);
    CZuMsgSeqVarOp::SetOpenedObserver([](CZuMsgSeqVarOp& d) {
        EXPECT_EQ(d.FindWindow(kZuOpIdVariables)->GetLabel().utf8_string(), "Procedures List...");
        // The button's command runs after the click's event; the checks after it.
        Click(&d, kZuOpIdVariables);
        d.CallAfter([&d] {
            EXPECT_EQ(g_procedureViews, 1);
            EXPECT_EQ(g_variableEdits, 0);
            // An assignment's button is the variables list again.
            d.SelectKind(0);
            EXPECT_EQ(d.FindWindow(kZuOpIdVariables)->GetLabel().utf8_string(), "Variables List...");
            Click(&d, kZuOpIdVariables);
            d.CallAfter([&d] {
                EXPECT_EQ(g_procedureViews, 1);
                EXPECT_EQ(g_variableEdits, 1);
                Click(&d, IDCANCEL);
            });
        });
    });
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_EQ(g_variableEdits, 1);
}

TEST_F(OperationEditorsGui, ApiArgumentsAreEditedInPlaceAndPrintShowsTheWatchNote)
{
    CZuEngineRecords::CUDVarOp op = Op(6, "", "seedRandom");
    op.m_args.Add("");
    CZuMsgSeqVarOp editor(op, false, nullptr, nullptr);
    CZuMsgSeqVarOp::SetOpenedObserver([](CZuMsgSeqVarOp& d) {
        auto* list = dynamic_cast<CListCtrlEx*>(d.FindWindow(kZuOpIdArgs));
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 0).utf8_string(), "seed  ");
        EXPECT_EQ(Value(&d, kZuOpIdX), kZuDoNotStoreResult); // returns nothing
        EXPECT_FALSE(d.FindWindow(kZuOpIdX)->IsEnabled());
        list->SelectOnly(0);
        d.UpdateControls(true);
        // The seed is an integer: the in-place list of values of its type.
        auto* cell = dynamic_cast<wxOwnerDrawnComboBox*>(d.FindWindow(kZuOpIdCellCombo));
        ASSERT_TRUE(cell->IsShown());
        EXPECT_FALSE(d.FindWindow(kZuOpIdCellEdit)->IsShown());
        cell->SetValue("42");
        EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), "42");
        EXPECT_STREQ(d.GetOperation()->m_args[0].GetString(), "42");
        Click(&d, kZuOpIdArgDelete); // empties the argument and keeps its row
        EXPECT_EQ(list->GetItemCount(), 1);
        EXPECT_TRUE(d.GetOperation()->m_args[0].IsEmpty());
        // A Print with Watch and Format shows the note on the Watch pane's formats.
        d.SelectKind(3);
        for (int id : {int(kZuOpIdWatch), int(kZuOpIdFormatOn)}) {
            auto* box = dynamic_cast<wxCheckBox*>(d.FindWindow(id));
            box->SetValue(true);
            wxCommandEvent e(wxEVT_CHECKBOX, id);
            e.SetEventObject(box);
            box->ProcessWindowEvent(e);
        }
        EXPECT_TRUE(d.FindWindow(kZuOpIdWatchNote)->IsShown());
        EXPECT_FALSE(d.FindWindow(kZuOpIdInColumn)->IsEnabled());
        EXPECT_FALSE(d.FindWindow(kZuOpIdCellCombo)->IsShown());
        Click(&d, IDCANCEL);
    });
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
}

TEST_F(OperationEditorsGui, OpeningOnFiveThousandVariables)
{
    FlowchartVars().RemoveAll();
    std::deque<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified(names.emplace_back("var" + std::to_string((i * 7919) % 5000)).c_str());
        v.m_pDTD = CZuDTDInteger::Default();
        FlowchartVars().Add(v);
    }
    // The first opening in the process also pays for the toolkit's first dialog; both are shown.
    for (const char* which : {"first", "second"}) {
        CZuEngineRecords::CUDVarOp op = Op(0, "var4999", "var17 + 1");
        const auto start = std::chrono::steady_clock::now();
        double openedMs = 0;
        CZuMsgSeqVarOp editor(op, false, nullptr, nullptr);
        CZuMsgSeqVarOp::SetOpenedObserver([&](CZuMsgSeqVarOp& d) {
            openedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            EXPECT_GT(dynamic_cast<wxOwnerDrawnComboBox*>(d.FindWindow(kZuOpIdX))->GetCount(), 5000u);
            Click(&d, IDCANCEL);
        });
        EXPECT_EQ(editor.DoModal(), IDCANCEL);
        // Debug build with sanitizers: the figure of the release build is the benchmark's.
        std::printf("operation editor opened on 5,000 variables (%s) in %.1f ms\n", which, openedMs);
        EXPECT_LT(openedMs, 5000);
    }
}

TEST_F(OperationEditorsGui, AWarningAnsweredNoClosesWithTheOperationKept)
{
    CZuEngineRecords::CUDVar text;
    text.m_ident = CZuIdentified("s");
    text.m_pDTD = CZuDTDCharStr::Default();
    FlowchartVars().Add(text);
    CZuEngineRecords::CUDVarOp op = Op(0, "a", "s");
    CZuMsgSeqVarOp editor(op, false, nullptr, nullptr);
    std::string asked;
    editor.m_askKeepEditing = [&asked](const CString& q) {
        asked = q.GetString();
        return false;
    };
    CZuMsgSeqVarOp::SetOpenedObserver([](CZuMsgSeqVarOp& d) { Click(&d, IDOK); });
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(asked, "Type mismatch in Y-Formula.\nReturn to editing?");
    EXPECT_STREQ(op.m_strY.GetString(), "s");
}

TEST_F(OperationEditorsGui, OperationsListMovesTogglesAndDeletesSeveralRows)
{
    CZuMSActionProcess work;
    for (const char* y : {"1", "2", "3", "4", "5"})
        work.m_Ops.Add(Op(0, "a", y));
    work.m_Ops[2].SetDisabled(1);
    CZuMsgSeqProcess::SetOpenedObserver([](CZuMsgSeqProcess& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "'Operations' step - add operations to be performed");
        EXPECT_FALSE(d.FindWindow(1046)->IsShown());
        CListCtrlEx* list = d.GetList();
        ASSERT_EQ(list->GetItemCount(), 5);
        EXPECT_FALSE(list->IsItemEnabled(2));
        CArrayEx<int> rows;
        rows.Add(1);
        rows.Add(2);
        list->SelectItems(rows);
        d.UpdateButtons();
        EXPECT_EQ(d.FindWindow(1056)->GetLabel().utf8_string(), "Enable");
        Click(&d, 1054); // Up: both move and stay selected
        CArrayEx<int> selected;
        list->GetSelectedItems(selected);
        ASSERT_EQ(selected.GetSize(), 2);
        EXPECT_EQ(selected[0], 0);
        EXPECT_EQ(selected[1], 1);
        EXPECT_FALSE(d.FindWindow(1054)->IsEnabled());
        Click(&d, 1056); // Enable both
        EXPECT_TRUE(list->IsItemEnabled(1));
        EXPECT_EQ(d.FindWindow(1056)->GetLabel().utf8_string(), "Disable");
        list->SelectItems(CArrayEx<int>());
        rows.RemoveAll();
        rows.Add(4);
        list->SelectItems(rows);
        Click(&d, 1051);
        EXPECT_EQ(list->GetItemCount(), 4);
        Click(&d, IDOK);
    });
    ASSERT_TRUE(Edit(ZuContentDialog::Operations, work));
    ASSERT_EQ(work.m_Ops.GetSize(), 4);
    std::string order;
    for (int32_t i = 0; i < work.m_Ops.GetSize(); ++i)
        order += work.m_Ops[i].m_strY.GetString();
    EXPECT_EQ(order, "2314");
    EXPECT_FALSE(work.m_Ops[1].IsDisabled());
}

TEST_F(OperationEditorsGui, CopyAndPasteThroughTheClipboardDropOperationsTheTargetCannotCarry)
{
    CZuMSActionProcess work;
    work.m_Ops.Add(Op(0, "a", "1"));
    CZuMsgSeqProcess::SetOpenedObserver([](CZuMsgSeqProcess& d) {
        CArrayEx<int> rows;
        rows.Add(0);
        d.GetList()->SelectItems(rows);
        Click(&d, 1112); // Copy
        bool copied = false;
        if (wxTheClipboard->Open()) {
            copied = wxTheClipboard->IsSupported(wxDataFormat("CZuEngineCUDVarOps"));
            wxTheClipboard->Close();
        }
        EXPECT_TRUE(copied);
        // Another list on the clipboard: "z" is no variable of this flowchart.
        CZuEngineRecords::CUDVarOps other;
        other.Add(Op(0, "z", "2"));
        other.Add(Op(0, "b", "a + 2"));
        const std::vector<BYTE> payload = ZuStoreOpsPayload(other);
        if (wxTheClipboard->Open()) {
            auto* data = new wxCustomDataObject(wxDataFormat("CZuEngineCUDVarOps"));
            data->SetData(payload.size(), payload.data());
            wxTheClipboard->SetData(data);
            wxTheClipboard->Close();
        }
        Click(&d, 1113); // Paste (after the click)
        d.CallAfter([&d] {
            CListCtrlEx* list = d.GetList();
            ASSERT_EQ(list->GetItemCount(), 2);
            CArrayEx<int> selected;
            list->GetSelectedItems(selected);
            ASSERT_EQ(selected.GetSize(), 1);
            EXPECT_EQ(selected[0], 1); // exactly the appended row
            Click(&d, IDOK);
        });
    });
    ASSERT_TRUE(Edit(ZuContentDialog::Operations, work));
    ASSERT_EQ(work.m_Ops.GetSize(), 2);
    EXPECT_STREQ(work.m_Ops[1].m_strX.GetString(), "b");
}

TEST_F(OperationEditorsGui, TriggerActivateChoicesAndTheName)
{
    CZuMSActionProcess work;
    work.m_Count = "-1";
    work.m_Delay = "0";
    work.m_Period = "100";
    CString name = "T1";
    CZuMsgSeqProcess::SetOpenedObserver([](CZuMsgSeqProcess& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "'Trigger' settings - edit parameters for new Instance creation");
        EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(1079))->GetValue()); // "Always"
        EXPECT_EQ(Value(&d, 1073), "T1");
        EXPECT_FALSE(d.FindWindow(1048)->IsEnabled());
        Click(&d, 1080); // "Exact number of times:" shows 1
        EXPECT_EQ(Value(&d, 1048), "1");
        EXPECT_TRUE(d.FindWindow(1048)->IsEnabled());
        SetValue(&d, 1048, "3");
        SetValue(&d, 1073, "Starter");
        Click(&d, IDOK);
    });
    ASSERT_TRUE(Edit(ZuContentDialog::Process, work, &name));
    EXPECT_STREQ(work.m_Count.GetString(), "3");
    EXPECT_STREQ(work.m_Period.GetString(), "100");
    EXPECT_STREQ(name.GetString(), "Starter");

    CZuMsgSeqProcess::SetOpenedObserver([](CZuMsgSeqProcess& d) {
        Click(&d, 1078); // "Never"
        Click(&d, IDOK);
    });
    ASSERT_TRUE(Edit(ZuContentDialog::Process, work, &name));
    EXPECT_STREQ(work.m_Count.GetString(), "0");
}

TEST_F(OperationEditorsGui, DelayKeepsItsMarks)
{
    CZuMSActionProcess work;
    work.m_Period = "271828";
    work.m_Count = "1";
    work.m_Delay = "1000";
    CString name;
    CZuMsgSeqDelay::SetOpenedObserver([](CZuMsgSeqDelay& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "'Delay' settings");
        EXPECT_EQ(Value(&d, 1046), "1000");
        EXPECT_EQ(Value(&d, 1073), "");
        SetValue(&d, 1046, "250");
        Click(&d, IDOK);
    });
    ASSERT_TRUE(Edit(ZuContentDialog::Delay, work, &name));
    EXPECT_STREQ(work.m_Delay.GetString(), "250");
    EXPECT_STREQ(work.m_Period.GetString(), "271828");
    EXPECT_STREQ(work.m_Count.GetString(), "1");
    EXPECT_TRUE(name.IsEmpty()); // an empty name is accepted
}

} // namespace
