// The Receive and Send editors' windows on a private display over the small stack of the
// sequence tests: rows as the working copy holds them, buttons enabled as the rules say, the
// handlers' edits with their change records, the ambiguity question on OK, and the view a packet
// opens in.
#include "GuiTestApp.h"

#include "flowchart/edit/BlockEdit.h"
#include "tests/flowchart/sequence/SmallStackFixture.h"
#include "ui/step_editors/MsgSeqAssList.h"
#include "ui/step_editors/MsgSeqReceive.h"
#include "ui/step_editors/MsgTypeList.h"
#include "ui/step_editors/MulLaEditor.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/ReceiveAssEditorHook.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"
#include "ui/widgets/controls/ListCtrlEx.h"

#include <wx/clipbrd.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <string>

namespace {

CZuEngineRecords::CUDVars* g_vars = nullptr;
bool g_checkAmbiguities = false;

std::string RowText(CListCtrlEx* list, long row, int column)
{
    return list->GetItemText(row, column).utf8_string();
}

void Press(wxWindow& dialog, int id)
{
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(dialog.FindWindow(id));
    dialog.FindWindow(id)->ProcessWindowEvent(e);
}

// The assignment editor of these tests: gives the record the variable "v" and the field "x".
bool FakeAssignmentEditor(const ZuRecordEditRequest& request)
{
    request.record->m_strVarName = "v";
    request.record->m_path = CZuValPath("x");
    return true;
}

class ReceiveSendGui : public flowtest::CSmallStackTest
{
public:
    static void SetUpTestSuite() { GuiTest::SetUpTestSuite(); }

protected:
    void SetUp() override
    {
        flowtest::CSmallStackTest::SetUp();
        g_vars = &vars;
        ZuStepEditorServices services;
        services.flowchartAllVars = [] { return g_vars; };
        m_oldServices = ZuSetStepEditorServices(services);
        ZuBlockEditHooks hooks = ZuSetBlockEditHooks(ZuBlockEditHooks());
        m_oldHooks = hooks;
        hooks.checkAllReceiveAmbiguities = [] { return g_checkAmbiguities; };
        ZuSetBlockEditHooks(hooks);
        m_oldEditor = ZuSetAssignmentEditor(FakeAssignmentEditor);
    }
    void TearDown() override
    {
        GuiTest::App().ProcessIdle();
        CZuMsgSeqReceive::SetOpenedObserver(nullptr);
        CZuMulLaEditor::SetOpenedObserver(nullptr);
        CZuMsgSeqReceive::ChooserRunner() = nullptr;
        ZuSetAssignmentEditor(m_oldEditor);
        ZuSetBlockEditHooks(m_oldHooks);
        ZuSetStepEditorServices(m_oldServices);
        g_checkAmbiguities = false;
        flowtest::CSmallStackTest::TearDown();
    }
    ZuStepEditorServices m_oldServices;
    ZuBlockEditHooks m_oldHooks;
    ZuEditAssignmentFn m_oldEditor = nullptr;
};

TEST_F(ReceiveSendGui, ReceiveEditorEditsTypesAndAssignmentsAndSettlesTheAmbiguity)
{
    CZuMSActionReceive action(CZuGnrlzdPDUTypes(Type(D, &query)));
    CZuMSChanges changes;
    int32_t changed = 1, onSheet = 0;
    g_checkAmbiguities = true;
    CZuMsgSeqReceive editor;
    editor.Setup(action, nullptr, 0, &changes, 1, &changed, &onSheet, 0);
    int32_t questions = 0;
    editor.m_ask = [&](const CString& q) {
        ++questions;
        EXPECT_NE(q.Find("Add \"U\" to the additional PCO list?"), -1) << q.GetString();
        return true;
    };
    editor.m_confirm = [](const CString&) { return true; };
    CZuMsgSeqReceive::ChooserRunner() = [this](CZuMsgSeqMsgType& chooser) {
        chooser.SelectType(Whole(T));
        return true;
    };
    CZuMsgSeqReceive::SetOpenedObserver([&](CZuMsgSeqReceive& e) {
        e.CallAfter([&e, &questions] {
            auto* types = dynamic_cast<CZuMsgTypeList*>(e.FindWindow(CZuMsgSeqReceive::idTypes));
            ASSERT_NE(types, nullptr);
            ASSERT_EQ(types->GetItemCount(), 1);
            EXPECT_EQ(RowText(types, 0, 0), "D");
            EXPECT_EQ(RowText(types, 0, 1), "Query");
            EXPECT_FALSE(e.IsCommandEnabled(CZuMsgSeqReceive::idTypeDelete)); // the only one
            // Enter in an empty list does nothing.
            EXPECT_TRUE(e.HandleKey(CZuMsgSeqReceive::idAss, WXK_RETURN, false, false));
            EXPECT_EQ(e.Work().m_Assignments.GetSize(), 0);
            // Add a type: the chooser answers T as any PDU; the refresh asked about the set.
            e.EditType(1);
            ASSERT_EQ(types->GetItemCount(), 2);
            EXPECT_EQ(RowText(types, 1, 1), "--- any PDU ---");
            e.SelectRows(CZuMsgSeqReceive::idTypes, {1});
            EXPECT_TRUE(e.IsCommandEnabled(CZuMsgSeqReceive::idTypeDelete));
            e.DeleteType();
            EXPECT_EQ(types->GetItemCount(), 1);
            // An assignment through the assignment editor, then disabled and enabled.
            e.EditRecord(ZuReceiveList::assignments, 0);
            auto* ass = dynamic_cast<CListCtrlEx*>(e.FindWindow(CZuMsgSeqReceive::idAss));
            ASSERT_EQ(ass->GetItemCount(), 1);
            EXPECT_EQ(RowText(ass, 0, 0), "v");
            e.SelectRows(CZuMsgSeqReceive::idAss, {0});
            EXPECT_EQ(e.FindWindow(CZuMsgSeqReceive::idAssDisable)->GetLabel(), "Disable");
            e.ToggleDisabled(ZuReceiveList::assignments);
            EXPECT_EQ(RowText(ass, 0, 0), "// v");
            EXPECT_EQ(e.FindWindow(CZuMsgSeqReceive::idAssDisable)->GetLabel(), "Enable");
            e.ToggleDisabled(ZuReceiveList::assignments);
            EXPECT_EQ(RowText(ass, 0, 0), "v");
            // The same record again: refused.
            CString told;
            e.m_tell = [&told](const CString& t) { told = t; };
            e.EditRecord(ZuReceiveList::assignments, 1);
            EXPECT_EQ(told, "Such assignment already exists");
            EXPECT_EQ(ass->GetItemCount(), 1);
            // With the option on, changing the types settled the set without a question.
            EXPECT_EQ(questions, 0);
            EXPECT_EQ(flowtest::Ids(e.Work().m_AdditionalPCOs), "U");
            // Changes to like steps are recorded; without apply-to-all OK drops them.
            EXPECT_GE(e.GetChangeList()->m_Items.size(), 3u);
            Press(e, IDOK);
        });
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction();
    auto* edited = dynamic_cast<CZuMSActionReceive*>(work.get());
    ASSERT_NE(edited, nullptr);
    ASSERT_EQ(edited->m_ExpectedTypes.GetSize(), 1);
    EXPECT_EQ(flowtest::Ids(edited->m_AdditionalPCOs), "U"); // the proposal, added with the type change
    ASSERT_EQ(edited->m_Assignments.GetSize(), 1);
    EXPECT_EQ(edited->m_Assignments[0].m_strVarName, "v");
    EXPECT_EQ(action.m_AdditionalPCOs.GetSize(), 0); // the block's own action is the caller's to replace
    EXPECT_EQ(changed, 0);
}

TEST_F(ReceiveSendGui, OKOnAnAmbiguousSetAsksAndAddsTheProposal)
{
    CZuMSActionReceive action(CZuGnrlzdPDUTypes(Type(D, &query)));
    CZuMSChanges changes;
    int32_t changed = 0;
    g_checkAmbiguities = true;
    for (bool answer : {false, true}) {
        CZuMsgSeqReceive editor;
        editor.Setup(action, nullptr, 0, &changes, 1, &changed, nullptr, 0);
        int32_t questions = 0;
        editor.m_ask = [&](const CString&) {
            ++questions;
            return answer;
        };
        CZuMsgSeqReceive::SetOpenedObserver([answer](CZuMsgSeqReceive& e) {
            e.CallAfter([&e, answer] {
                Press(e, IDOK);
                if (!answer) {
                    // Cancel in the question keeps the dialog open.
                    EXPECT_TRUE(e.IsShown());
                    Press(e, IDCANCEL);
                }
            });
        });
        const int result = editor.DoModal();
        EXPECT_EQ(questions, 1) << answer;
        EXPECT_EQ(result, answer ? IDOK : IDCANCEL);
        if (answer) {
            const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction();
            EXPECT_EQ(flowtest::Ids(dynamic_cast<CZuMSActionReceive&>(*work).m_AdditionalPCOs), "U");
        }
    }
}

TEST_F(ReceiveSendGui, ReceiveEditorWithoutTheOptionNeverAsks)
{
    CZuMSActionReceive action(CZuGnrlzdPDUTypes(Type(D, &query)));
    CZuMSChanges changes;
    int32_t changed = 0;
    CZuMsgSeqReceive editor;
    editor.Setup(action, nullptr, 0, &changes, 1, &changed, nullptr, 0);
    editor.m_ask = [](const CString&) {
        ADD_FAILURE() << "asked";
        return false;
    };
    CZuMsgSeqReceive::SetOpenedObserver([](CZuMsgSeqReceive& e) { e.CallAfter([&e] { Press(e, IDOK); }); });
    ASSERT_EQ(editor.DoModal(), IDOK);
}

TEST_F(ReceiveSendGui, SendEditorShowsAChainAsAListAndDeletesALayer)
{
    CZuMSActionSend action;
    action.m_PDUTree.SetValue(Value(&frame));
    auto* u = new CZuPDUNode(Value(&seg));
    action.m_PDUTree.InsertChild(u);
    u->InsertChild(new CZuPDUNode(Value(&query)));
    action.m_Assignments.Add(Ass(Type(D, &query), -1, "v"));
    action.m_Assignments.Add(Ass(Type(U, &seg), -1, "v"));
    CZuMSChanges changes;
    int32_t changed = 0;
    CZuMulLaEditor editor;
    editor.Setup(action, nullptr, 0, &changes, 1, &changed, nullptr, 0);
    CZuMulLaEditor::SetOpenedObserver([](CZuMulLaEditor& e) {
        e.CallAfter([&e] {
            EXPECT_FALSE(e.IsTreeView());
            CZuMsgTypeList* list = e.LayerList();
            ASSERT_GE(list->GetItemCount(), 3);
            EXPECT_EQ(RowText(list, 0, 1), "Query");
            EXPECT_EQ(RowText(list, 1, 1), "Seg");
            EXPECT_EQ(RowText(list, 2, 1), "Frame");
            EXPECT_TRUE(e.IsCommandEnabled(CZuMulLaEditor::idView));
            EXPECT_FALSE(e.IsCommandEnabled(CZuMulLaEditor::idUp)); // list view
            e.SelectRow(0);
            EXPECT_TRUE(e.IsCommandEnabled(CZuMulLaEditor::idDelete));
            EXPECT_TRUE(e.IsCommandEnabled(CZuMulLaEditor::idSafeDelete));
            e.DeleteLayer(false);
            EXPECT_EQ(RowText(list, 0, 1), "Seg");
            auto* ass = dynamic_cast<CListCtrlEx*>(e.FindWindow(CZuMulLaEditor::idAss));
            ASSERT_EQ(ass->GetItemCount(), 1); // the deleted layer's assignment went with it
            // Switch to the tree and back.
            e.SwitchView();
            EXPECT_TRUE(e.IsTreeView());
            EXPECT_TRUE(e.LayerTree()->IsShown());
            EXPECT_FALSE(e.LayerList()->IsShown());
            EXPECT_EQ(e.FindWindow(CZuMulLaEditor::idView)->GetLabel(), "List");
            EXPECT_EQ(e.LayerTree()->GetCount(), 2u);
            e.SwitchView();
            EXPECT_FALSE(e.IsTreeView());
            Press(e, IDOK);
        });
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction();
    auto* edited = dynamic_cast<CZuMSActionSend*>(work.get());
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->m_PDUTree.GetNodeCount(), 2);
    EXPECT_EQ(edited->m_Assignments.GetSize(), 1);
}

TEST_F(ReceiveSendGui, SendEditorShowsATreeAndMovesAPDU)
{
    CZuMSActionSend action;
    action.m_PDUTree.SetValue(Value(&frame));
    action.m_PDUTree.InsertChild(new CZuPDUNode(Value(&seg)));
    action.m_PDUTree.InsertChild(new CZuPDUNode(Value(&seg)));
    action.m_Assignments.Add(Ass(Type(U, &seg), 1, "v"));
    CZuMSChanges changes;
    int32_t changed = 0;
    CZuMulLaEditor editor;
    editor.Setup(action, nullptr, 0, &changes, 1, &changed, nullptr, 0);
    CZuMulLaEditor::SetOpenedObserver([](CZuMulLaEditor& e) {
        e.CallAfter([&e] {
            EXPECT_TRUE(e.IsTreeView());
            EXPECT_FALSE(e.IsCommandEnabled(CZuMulLaEditor::idView)); // not a chain
            EXPECT_EQ(e.LayerTree()->GetCount(), 3u);
            CZuPDUNode* second = e.Work().m_PDUTree.GetChild(1);
            e.SelectNode(second);
            EXPECT_EQ(e.SelectedNode(), second);
            EXPECT_TRUE(e.IsCommandEnabled(CZuMulLaEditor::idUp));
            EXPECT_FALSE(e.IsCommandEnabled(CZuMulLaEditor::idDown));
            e.MoveLayer(true);
            EXPECT_EQ(e.Work().m_PDUTree.GetChild(0), second);
            EXPECT_EQ(e.SelectedNode(), second);
            EXPECT_EQ(e.Work().m_Assignments[0].m_nSameTypeIdx, 0);
            Press(e, IDCANCEL);
        });
    });
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_EQ(action.m_Assignments[0].m_nSameTypeIdx, 1); // Cancel leaves the block as it was
}

// Both editors ask every half second whether the clipboard holds their records. Asking waits for
// the selection's owner with the toolkit's loop running, so another window's timer can come while
// the clipboard is still open: the editors then keep their last answer instead of opening it again
// (the toolkit refuses with an assertion).
TEST_F(ReceiveSendGui, ClipboardChecksWaitWhileTheClipboardIsOpen)
{
    // Opens the clipboard as a waiting question would and cancels the editor past two rounds of
    // its own timer.
    auto holdOpenThenCancel = [](wxDialog& e, wxTimer& timer) {
        ASSERT_TRUE(wxTheClipboard->Open());
        timer.Bind(wxEVT_TIMER, [&e](wxTimerEvent&) {
            wxTheClipboard->Close();
            Press(e, IDCANCEL);
        });
        timer.StartOnce(1200);
    };
    CZuMSChanges changes;
    int32_t changed = 0;
    {
        wxTimer timer;
        CZuMSActionReceive receive(CZuGnrlzdPDUTypes(Type(D, &query)));
        CZuMsgSeqReceive editor;
        editor.Setup(receive, nullptr, 0, &changes, 1, &changed, nullptr, 0);
        CZuMsgSeqReceive::SetOpenedObserver([&](CZuMsgSeqReceive& e) { holdOpenThenCancel(e, timer); });
        EXPECT_EQ(editor.DoModal(), IDCANCEL);
    }
    {
        wxTimer timer;
        CZuMSActionSend send;
        send.m_PDUTree.SetValue(Value(&frame));
        CZuMulLaEditor editor;
        editor.Setup(send, nullptr, 0, &changes, 1, &changed, nullptr, 0);
        CZuMulLaEditor::SetOpenedObserver([&](CZuMulLaEditor& e) { holdOpenThenCancel(e, timer); });
        EXPECT_EQ(editor.DoModal(), IDCANCEL);
    }
    EXPECT_FALSE(wxTheClipboard->IsOpened());
}

// The records' rows of both editors open the assignment editor window itself (as the program
// installs it) in its face for the step, and the lists show the type icon, the kind icon and the
// disabled look of the assignment list.
TEST_F(ReceiveSendGui, RecordRowsOpenTheAssignmentEditorAndTheListsShowItsMarks)
{
    ZuInstallReceiveSendAssignmentEditor();
    std::vector<std::string> opened;
    CZuMsgSeqVarAss::SetOpenedObserver([&opened](CZuMsgSeqVarAss& d) {
        opened.push_back(d.GetTitle().utf8_string());
        EXPECT_EQ(d.IsSendFace(), d.NodeChooser() != nullptr);
        EXPECT_EQ(d.IsSendFace(), d.TypeChooser() == nullptr);
        d.CallAfter([&d] { Press(d, IDOK); });
    });

    CZuMSActionReceive receive(CZuGnrlzdPDUTypes(Type(D, &query)));
    receive.m_AdditionalPCOs.Add(U);
    CZuMSChanges changes;
    int32_t changed = 0;
    CZuMsgSeqReceive editor;
    editor.Setup(receive, nullptr, 0, &changes, 1, &changed, nullptr, 0);
    CZuMsgSeqReceive::SetOpenedObserver([](CZuMsgSeqReceive& e) {
        e.CallAfter([&e] {
            EXPECT_TRUE(e.IsCommandEnabled(CZuMsgSeqReceive::idAssAdd));
            EXPECT_TRUE(e.IsCommandEnabled(CZuMsgSeqReceive::idKeyAdd));
            e.EditRecord(ZuReceiveList::assignments, 0);
            e.EditRecord(ZuReceiveList::instanceKey, 0);
            for (int id : {int(CZuMsgSeqReceive::idAss), int(CZuMsgSeqReceive::idKey)}) {
                auto* list = dynamic_cast<CZuMsgSeqAssList*>(e.FindWindow(id));
                ASSERT_NE(list, nullptr) << id;
                EXPECT_TRUE(list->m_bReceiveSide);
                EXPECT_EQ(list->m_bComparisonList, id == CZuMsgSeqReceive::idKey);
                ASSERT_EQ(list->GetItemCount(), 1) << id;
                EXPECT_EQ(RowText(list, 0, 0), "v");
                EXPECT_GT(list->VariableImage("v"), 0); // the integer's icon
                EXPECT_EQ(list->GetItemImage(0, 0), list->VariableImage("v"));
                EXPECT_EQ(list->GetItemImage(0, 1), list->m_nKindImage);
                EXPECT_TRUE(list->IsItemEnabled(0));
            }
            e.SelectRows(CZuMsgSeqReceive::idAss, {0});
            e.ToggleDisabled(ZuReceiveList::assignments);
            auto* ass = dynamic_cast<CZuMsgSeqAssList*>(e.FindWindow(CZuMsgSeqReceive::idAss));
            EXPECT_EQ(RowText(ass, 0, 0), "// v");
            EXPECT_FALSE(ass->IsItemEnabled(0));
            Press(e, IDOK);
        });
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], kZuAssCaptionReceive);
    EXPECT_EQ(opened[1], kZuAssCaptionCompare);
    {
        const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction();
        auto& edited = dynamic_cast<CZuMSActionReceive&>(*work);
        ASSERT_EQ(edited.m_Assignments.GetSize(), 1);
        EXPECT_EQ(edited.m_Assignments[0].m_strVarName, "v");
        EXPECT_TRUE(edited.m_Assignments[0].IsDisabled());
        EXPECT_EQ(edited.m_InstanceKey.GetSize(), 1);
    }

    opened.clear();
    CZuMSActionSend send;
    send.m_PDUTree.SetValue(Value(&frame));
    send.m_PDUTree.InsertChild(new CZuPDUNode(Value(&seg)));
    CZuMulLaEditor sendEditor;
    sendEditor.Setup(send, nullptr, 0, &changes, 1, &changed, nullptr, 0);
    CZuMulLaEditor::SetOpenedObserver([](CZuMulLaEditor& e) {
        e.CallAfter([&e] {
            EXPECT_TRUE(e.IsCommandEnabled(CZuMulLaEditor::idAssAdd));
            e.EditRecord(0);
            auto* list = dynamic_cast<CZuMsgSeqAssList*>(e.FindWindow(CZuMulLaEditor::idAss));
            ASSERT_NE(list, nullptr);
            EXPECT_FALSE(list->m_bReceiveSide);
            ASSERT_EQ(list->GetItemCount(), 1);
            // "PDU field" first, the variable with its type icon second.
            EXPECT_EQ(RowText(list, 0, 1), "v");
            EXPECT_EQ(list->GetItemImage(0, 1), list->VariableImage("v"));
            EXPECT_EQ(list->GetItemImage(0, 0), list->m_nKindImage);
            e.SelectAssRows({0});
            e.ToggleDisabled();
            EXPECT_EQ(RowText(list, 0, 0).rfind("// ", 0), 0u);
            EXPECT_FALSE(list->IsItemEnabled(0));
            Press(e, IDOK);
        });
    });
    ASSERT_EQ(sendEditor.DoModal(), IDOK);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], kZuAssCaptionSend);
    const std::unique_ptr<CZuMSAction> work = sendEditor.TakeEditedAction();
    auto& edited = dynamic_cast<CZuMSActionSend&>(*work);
    ASSERT_EQ(edited.m_Assignments.GetSize(), 1);
    EXPECT_EQ(edited.m_Assignments[0].m_strVarName, "v");
    CZuMsgSeqVarAss::SetOpenedObserver({});
}

// Add on a packet without layers opens the assignment editor on the empty message; Cancel adds
// nothing.
TEST_F(ReceiveSendGui, AddOnAnEmptyPacketOpensTheAssignmentEditorAndCancelAddsNothing)
{
    ZuInstallReceiveSendAssignmentEditor();
    int opened = 0;
    CZuMsgSeqVarAss::SetOpenedObserver([&opened](CZuMsgSeqVarAss& d) {
        ++opened;
        EXPECT_TRUE(d.IsSendFace());
        d.CallAfter([&d] { Press(d, IDCANCEL); });
    });
    CZuMSActionSend send;
    CZuMSChanges changes;
    int32_t changed = 0;
    CZuMulLaEditor editor;
    editor.Setup(send, nullptr, 0, &changes, 1, &changed, nullptr, 0);
    CZuMulLaEditor::SetOpenedObserver([](CZuMulLaEditor& e) {
        e.CallAfter([&e] {
            e.EditRecord(0);
            EXPECT_EQ(e.Work().m_Assignments.GetSize(), 0);
            EXPECT_EQ(dynamic_cast<CZuMsgSeqAssList*>(e.FindWindow(CZuMulLaEditor::idAss))->GetItemCount(), 0);
            Press(e, IDCANCEL);
        });
    });
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_EQ(opened, 1);
    CZuMsgSeqVarAss::SetOpenedObserver({});
}

} // namespace
