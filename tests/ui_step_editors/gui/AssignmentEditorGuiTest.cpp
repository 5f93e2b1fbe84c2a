// The assignment editor's two faces and the assignment list on a private display, and the
// Variable dialog's field-typed types: the embedded choosers adapting the record, the variables
// each face offers, the field path check, the wizard runs (a stand-in answers for the PDU
// wizard) and the examples of the type list.
#include "GuiTestApp.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/paths/ValRef.h"
#include "operations/records/VariableRecords.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"
#include "ui/step_editors/MsgSeqAssList.h"
#include "ui/step_editors/MsgSeqVar.h"
#include "ui/step_editors/MsgSeqVars.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/StepEditorWizard.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

namespace {

using CUDVar = CZuEngineRecords::CUDVar;
using CUDVars = CZuEngineRecords::CUDVars;
using CUDVarAss = CZuEngineRecords::CUDVarAss;

// Layers "IP" (type "Datagram") and "IPv4" (type "Frame"), each with the member "opt" of a small
// integer that has the named values "low" and "high"; the frame also has "Source Address", the
// datagram a structure "hdr".
struct CAssRegistry
{
    CAssRegistry() : m_old(ZuGetCurrentRegistry())
    {
        ZuSetCurrentRegistry(&reg);
        u8.AddNamedValStr(1, "low");
        u8.AddNamedValStr(200, "high");
        datagram.AddMbr(CZuIdentified("opt"), &u8, FALSE, nullptr);
        header.AddMbr(CZuIdentified("len"), &u8, FALSE, nullptr);
        datagram.AddMbr(CZuIdentified("hdr"), &header, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("opt"), &u8, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("Source Address"), &u8, FALSE, nullptr);
        ip = stacktest::AddTestPCO(reg, "IP");
        reg.RegisterType(CZuIdentified("Datagram"), &datagram, 0x30, ip);
        ipv4 = stacktest::AddTestPCO(reg, "IPv4");
        reg.RegisterType(CZuIdentified("Frame"), &frame, 0x30, ipv4);
        reg.Finish(0);
    }
    ~CAssRegistry() { ZuSetCurrentRegistry(m_old); }
    CAssRegistry(const CAssRegistry&) = delete;
    CAssRegistry& operator=(const CAssRegistry&) = delete;

    CZuDataTypeRegistry* m_old;
    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct header, datagram, frame;
    CZuPCO* ip = nullptr;
    CZuPCO* ipv4 = nullptr;
};

CUDVars& TestVars()
{
    static CUDVars vars;
    return vars;
}

CUDVar IntVar(const char* name, DWORD flags = 0, const char* description = "")
{
    CUDVar v;
    v.m_ident = CZuIdentified(name, nullptr, description);
    v.m_pDTD = CZuDTDInteger::Default();
    v.m_dwFlags = flags;
    if (flags & CUDVar::flagReadOnly) ZuVarSetInitialValueFromText(v, 1, nullptr);
    return v;
}

// What the wizard stand-in was asked and what it answers.
struct CWizardCall
{
    int count = 0;
    CString title, typeLabel;
    DWORD flags = 0;
    bool preselected = false;
    CString preselect;
    const CZuDTD* valueType = nullptr;
    CZuValPath answer;
    bool ok = true;
};
CWizardCall& Wizard()
{
    static CWizardCall call;
    return call;
}

bool StandInWizard(wxWindow*, const CString& title, DWORD flags, const CString& typeLabel, CString*,
                   std::unique_ptr<CZuDV>& value, const CZuValPath* preselect, CZuValPath* selected, IWZControl*,
                   const CString&)
{
    CWizardCall& w = Wizard();
    ++w.count;
    w.title = title;
    w.flags = flags;
    w.typeLabel = typeLabel;
    w.preselected = preselect != nullptr;
    w.preselect = preselect ? preselect->ToStr() : CString();
    w.valueType = value ? value->GetDTD() : nullptr;
    if (selected) *selected = w.answer;
    return w.ok;
}

// Answers each message box with its last button and keeps its text.
class CBoxAnswerer : public wxTimer
{
public:
    CBoxAnswerer() { Start(20); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<CAppMessageDialog*>(w);
            if (!box || !box->IsModal() || box->GetClientData() == this) continue;
            box->SetClientData(this);
            std::string text;
            for (wxWindow* child : box->GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child)) text += label->GetLabel().utf8_string();
            texts.push_back(text);
            box->EndModal(box->GetPlan().buttons.back().answer);
        }
    }
    std::vector<std::string> texts;
};

void Press(wxWindow* d, int id)
{
    wxWindow* w = d->FindWindow(id);
    ASSERT_NE(w, nullptr) << id;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

std::vector<std::string> ComboItems(wxWindow* d, int id)
{
    std::vector<std::string> items;
    auto* combo = dynamic_cast<wxItemContainer*>(d->FindWindow(id));
    if (!combo) return items;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        items.push_back(combo->GetString(i).utf8_string());
    return items;
}

std::string FieldText(wxWindow* d)
{
    return dynamic_cast<wxTextCtrl*>(d->FindWindow(1035))->GetValue().utf8_string();
}

class AssignmentEditorGui : public GuiTest
{
protected:
    void SetUp() override
    {
        ZuAssignVars(TestVars(), CUDVars());
        TestVars().Add(IntVar("beta", 0, "second"));
        TestVars().Add(IntVar("Alpha", 0, "first\r\nline"));
        TestVars().Add(IntVar("konst", CUDVar::flagReadOnly));
        ZuStepEditorServices services;
        // The combined set is shown name-sorted.
        services.flowchartVars = [] { return &TestVars(); };
        services.flowchartAllVars = [] { return &TestVars(); };
        ZuSetStepEditorServices(services);
        Wizard() = CWizardCall();
        ZuResetPDUDefaults();
        m_oldWizard = ZuSetStepWizard(StandInWizard);
    }
    void TearDown() override
    {
        CZuMsgSeqVarAss::SetOpenedObserver({});
        CZuMsgSeqVar::SetOpenedObserver({});
        CZuMsgSeqVars::SetOpenedObserver({});
        ZuSetStepWizard(m_oldWizard);
        ZuSetStepEditorServices({});
        ZuResetPDUDefaults();
        GuiTest::TearDown();
    }
    CUDVarAss Record(const char* var, const char* path)
    {
        CUDVarAss r;
        r.m_strVarName = var;
        r.m_pduType = CZuGnrlzdPDUType(types.ip, &types.datagram);
        if (*path) r.m_path.AddStep(path);
        return r;
    }
    CAssRegistry types;
    ZuStepWizardFn m_oldWizard = nullptr;
};

TEST_F(AssignmentEditorGui, ReceiveFaceOffersNoConstantsAndTheChooserAdaptsTheRecordBeforeOK)
{
    CUDVarAss record = Record("", "opt");
    CZuMSChanges changes;
    CZuMsgSeqVarAss::SetOpenedObserver([&](CZuMsgSeqVarAss& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "Assignment:  Variable := PDU field");
        // The name-sorted list without the constant; the record took the first non-constant.
        EXPECT_EQ(ComboItems(&d, 1034), (std::vector<std::string>{"Alpha", "beta"}));
        EXPECT_STREQ(record.m_strVarName.GetString(), "Alpha");
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d.FindWindow(1066))->GetValue().utf8_string(), "first\nline");
        EXPECT_EQ(FieldText(&d), "opt");
        EXPECT_TRUE(d.MenuCommands().empty());
        // Another type in the embedded chooser reaches the record through the posted change.
        ASSERT_NE(d.TypeChooser(), nullptr);
        d.TypeChooser()->SelectType(CZuGnrlzdPDUType(types.ipv4, &types.frame));
        wxCommandEvent changed(ZU_EVT_CHOOSER_SELECTION, 1107);
        wxPostEvent(&d, changed);
        d.CallAfter([&d, &record, this] {
            d.CallAfter([&d, &record, this] {
                EXPECT_EQ(record.m_pduType.GetDTD(), &types.frame);
                EXPECT_EQ(record.m_nSameTypeIdx, -1);
                Press(&d, IDOK);
            });
        });
    });
    ZuAssEditRequest request;
    ASSERT_EQ(ZuEditAssignments(nullptr, record, changes, request), IDOK);
    EXPECT_EQ(record.m_pduType.GetDTD(), &types.frame);
    EXPECT_TRUE(changes.m_Items.empty());
}

TEST_F(AssignmentEditorGui, ComparisonDropsTheBareFormulaAndOffersConstants)
{
    CUDVarAss record = Record("konst", "opt");
    record.m_strFormula = "Packet_field";
    CZuMSChanges changes;
    CZuMsgSeqVarAss::SetOpenedObserver([&](CZuMsgSeqVarAss& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "Comparison:  Variable = PDU field");
        EXPECT_TRUE(record.m_strFormula.IsEmpty());
        EXPECT_EQ(ComboItems(&d, 1034), (std::vector<std::string>{"Alpha", "beta", "konst"}));
        // A formula is possible: Select Element and Apply Formula in the button's menu.
        EXPECT_EQ(d.MenuCommands(), (std::vector<int>{1036, 1121}));
        Press(&d, IDCANCEL);
    });
    ZuAssEditRequest request;
    request.comparison = true;
    EXPECT_EQ(ZuEditAssignments(nullptr, record, changes, request), IDCANCEL);
}

TEST_F(AssignmentEditorGui, AnInvalidPathIsRefusedAndSelectTakesTheWizardsField)
{
    CUDVarAss record = Record("beta", "opt");
    CZuMSChanges changes;
    CBoxAnswerer boxes;
    Wizard().answer = CZuValPath("opt");
    CZuMsgSeqVarAss::SetOpenedObserver([&](CZuMsgSeqVarAss& d) {
        auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(1035));
        field->ChangeValue("opt[");
        EXPECT_FALSE(d.OnFieldEdited());
        EXPECT_EQ(record.m_path.ToStr(), CString("opt"));
        field->ChangeValue("x.0");
        EXPECT_TRUE(d.OnFieldEdited());
        EXPECT_EQ(record.m_path.ToStr(), CString("x[0]"));
        // An index in the path brings the menu with Select Element and the wildcard switch.
        EXPECT_EQ(d.MenuCommands(), (std::vector<int>{1036, 1120}));
        d.OnToggleWildcards();
        EXPECT_TRUE(record.HasWildcards());
        Press(&d, 1036);
        EXPECT_EQ(FieldText(&d), "opt");
        Press(&d, IDOK);
    });
    ZuAssEditRequest request;
    ASSERT_EQ(ZuEditAssignments(nullptr, record, changes, request), IDOK);
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts[0], "Invalid path starting from 'opt['");
    EXPECT_EQ(Wizard().count, 1);
    EXPECT_STREQ(Wizard().title.GetString(), "select source PDU field");
    EXPECT_EQ(Wizard().flags, 0u);
    EXPECT_STREQ(Wizard().typeLabel.GetString(), "IP.Datagram");
    EXPECT_EQ(Wizard().valueType, &types.datagram);
    EXPECT_STREQ(record.m_path.ToStr().GetString(), "opt");
}

TEST_F(AssignmentEditorGui, ARefusedRecordKeepsTheDialogOpen)
{
    CUDVarAss record = Record("beta", "opt");
    CZuMSChanges changes;
    CBoxAnswerer boxes;
    CZuMsgSeqVarAss::SetOpenedObserver([&](CZuMsgSeqVarAss& d) {
        dynamic_cast<CComboBoxExEx*>(d.FindWindow(1034))->SetValue("nobody");
        d.OnOK();
        EXPECT_TRUE(d.IsShown());
        EXPECT_STREQ(record.m_strVarName.GetString(), "nobody");
        Press(&d, IDCANCEL);
    });
    ZuAssEditRequest request;
    EXPECT_EQ(ZuEditAssignments(nullptr, record, changes, request), IDCANCEL);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("nobody"), std::string::npos) << boxes.texts[0];
}

TEST_F(AssignmentEditorGui, SendFacePicksThePDUInTheMessageAndSelectsADestination)
{
    // A message of two Datagrams: the second one is index 1 of its type.
    std::unique_ptr<CZuDV> first = types.datagram.CreateDV(16, nullptr, -1);
    std::unique_ptr<CZuDV> second = types.datagram.CreateDV(16, nullptr, -1);
    CZuPDUNode tree(first.get());
    auto* child = new CZuPDUNode(second.get());
    tree.InsertChild(child);
    CUDVarAss record = Record("konst", "opt");
    CZuMSChanges changes;
    Wizard().answer = CZuValPath("opt");
    CZuMsgSeqVarAss::SetOpenedObserver([&](CZuMsgSeqVarAss& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "Assignment: PDU field := Variable");
        EXPECT_EQ(ComboItems(&d, 1034), (std::vector<std::string>{"Alpha", "beta", "konst"}));
        ASSERT_NE(d.NodeChooser(), nullptr);
        d.NodeChooser()->SelectNode(child);
        d.OnChooserChanged();
        EXPECT_EQ(record.m_nSameTypeIdx, 1);
        Press(&d, 1036);
        Press(&d, IDOK);
    });
    ZuAssEditRequest request;
    request.tree = &tree;
    ASSERT_EQ(ZuEditAssignments(nullptr, record, changes, request), IDOK);
    EXPECT_STREQ(Wizard().title.GetString(), "select destination PDU field");
    EXPECT_EQ(Wizard().flags, 2u);
    EXPECT_EQ(record.m_pduType.GetDTD(), &types.datagram);
}

// Where the embedded chooser of either face shows: the type or node dialog's controls, attached in
// the place of the hidden "PDU type will be here" group (left 16, top 28, width 452), shrunk to
// the visible ones; the dialog itself stays hidden and its OK and Cancel are gone.
TEST_F(AssignmentEditorGui, EitherFacesChooserIsItsDialogsControlsAttachedInTheGroupsPlace)
{
    std::unique_ptr<CZuDV> pdu = types.datagram.CreateDV(16, nullptr, -1);
    CZuPDUNode tree(pdu.get());
    for (bool sendFace : {false, true}) {
        SCOPED_TRACE(sendFace ? "send face" : "receive face");
        CUDVarAss record = Record("beta", "opt");
        CZuMSChanges changes;
        CZuMsgSeqVarAss::SetOpenedObserver([&](CZuMsgSeqVarAss& d) {
            CResizableDialog* chooser = sendFace ? static_cast<CResizableDialog*>(d.NodeChooser())
                                                 : static_cast<CResizableDialog*>(d.TypeChooser());
            ASSERT_NE(chooser, nullptr);
            wxWindow* host = GetAttachedHost(chooser);
            ASSERT_NE(host, nullptr);
            EXPECT_EQ(host, d.FindWindow(1107));
            EXPECT_EQ(host->GetParent(), &d);
            EXPECT_TRUE(host->IsShown());
            EXPECT_FALSE(chooser->IsShown());
            for (int id : {1087, 1088}) {
                wxWindow* combo = d.FindWindow(id);
                ASSERT_NE(combo, nullptr) << id;
                EXPECT_EQ(combo->GetParent(), host) << id;
                // The combos reach the chooser's right edge.
                EXPECT_EQ(combo->GetRect().GetRight() + 1, host->GetSize().x) << id;
            }
            EXPECT_EQ(host->FindWindow(IDOK), nullptr);
            EXPECT_EQ(host->FindWindow(IDCANCEL), nullptr);
            const wxRect place = host->GetRect();
            EXPECT_EQ(place.x, 16);
            EXPECT_EQ(place.y, 28);
            EXPECT_EQ(place.width, 452);
            const RECT shown = GetVisibleChildrenRect(host);
            EXPECT_EQ(shown.left, 0);
            EXPECT_EQ(shown.top, 0);
            EXPECT_EQ(shown.Height(), place.height);
            Press(&d, IDCANCEL);
        });
        ZuAssEditRequest request;
        if (sendFace) request.tree = &tree;
        EXPECT_EQ(ZuEditAssignments(nullptr, record, changes, request), IDCANCEL);
    }
}

// A chooser that goes before the dialog it sits in takes its controls back with it: nothing of it
// stays in that dialog, and a new chooser takes the same place again.
TEST_F(AssignmentEditorGui, AChooserThatGoesTakesItsControlsOutOfTheDialogItSatIn)
{
    std::unique_ptr<CZuDV> pdu = types.datagram.CreateDV(16, nullptr, -1);
    CZuPDUNode tree(pdu.get());
    auto* owner = new wxDialog(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(500, 300));
    int posted = 0;
    owner->Bind(ZU_EVT_CHOOSER_SELECTION, [&posted](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 1107);
        ++posted;
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        posted = 0;
        new wxStaticText(owner, 1107, "place", wxPoint(16, 28), wxSize(452, 80));
        auto chooser = std::make_unique<CZuMsgSeqMsgNode>(&tree, nullptr, owner);
        ASSERT_TRUE(chooser->CreateAsChild(owner, 1107));
        wxWindow* host = GetAttachedHost(chooser.get());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(owner->FindWindow(1107), host);
        wxWeakRef<wxWindow> combo(owner->FindWindow(1087));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->GetParent(), host);
        // A selection in the moved combo still reaches the chooser, which tells the dialog.
        wxCommandEvent chosen(wxEVT_CHOICE, 1087);
        chosen.SetEventObject(combo.get());
        combo->ProcessWindowEvent(chosen);
        wxYield();
        EXPECT_EQ(posted, 1);
        chooser.reset();
        EXPECT_EQ(owner->FindWindow(1107), nullptr);
        EXPECT_TRUE(owner->GetChildren().empty());
        EXPECT_FALSE(combo);
    }
    owner->Destroy();
}

TEST_F(AssignmentEditorGui, ListShowsTypeIconsKindIconAndTheDisabledRecords)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lists", wxPoint(0, 0), wxSize(500, 300));
    CZuEngineRecords::CUDVarAsses records;
    records.Add(Record("beta", "opt"));
    records.Add(Record("gone", "opt"));
    records[1].m_dwFlags |= 1;
    for (bool receive : {true, false}) {
        auto* list = new CZuMsgSeqAssList(frame, receive ? 1084 : 1085, wxPoint(0, 0), wxSize(480, 260));
        list->m_bReceiveSide = receive;
        list->m_pVars = &TestVars();
        list->Attach();
        ASSERT_EQ(list->GetColumnCount(), 2);
        const int var = receive ? 0 : 1, field = 1 - var;
        EXPECT_EQ(list->m_nVarColumn, var);
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(0, header);
        EXPECT_EQ(header.GetText().utf8_string(), receive ? "Variable" : "PDU field");
        list->FillRecords(records);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(1, var).utf8_string(), receive ? "// gone" : "gone");
        EXPECT_EQ(list->GetItemText(1, field).utf8_string().rfind("// ", 0) == 0, !receive);
        // beta's integer icon; the unknown variable has image 0, greyed in the disabled row.
        EXPECT_EQ(list->GetItemImage(0, var), list->VariableImage("beta"));
        EXPECT_GT(list->GetItemImage(0, var), list->m_nKindImage);
        EXPECT_EQ(list->GetItemImage(1, var), 1);
        EXPECT_FALSE(list->IsItemEnabled(1));
        EXPECT_EQ(list->GetItemImage(0, field), list->m_nKindImage);
        records.RemoveAt(1);
        list->FillRecords(records);
        EXPECT_EQ(list->GetItemCount(), 1);
        records.Add(Record("gone", "opt"));
        records[1].m_dwFlags |= 1;
    }
    frame->Destroy();
}

TEST_F(AssignmentEditorGui, TheRealWizardHandsBackThePreselectedFieldAndKeepsTheValue)
{
    ZuSetStepWizard(nullptr);
    // OK on the wizard once it shows.
    class COkPresser : public wxTimer
    {
    public:
        COkPresser() { Start(50); }
        void Notify() override
        {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* d = dynamic_cast<wxDialog*>(w);
                if (!d || !d->IsModal() || !d->IsShown() || d->GetClientData() == this) continue;
                d->SetClientData(this);
                ++shown;
                title = d->GetTitle().utf8_string();
                Press(d, IDOK);
            }
        }
        int shown = 0;
        std::string title;
    } presser;
    std::unique_ptr<CZuDV> value = types.datagram.CreateDV(16, nullptr, -1);
    const CZuValPath preselect("opt");
    CZuValPath selected;
    CString name = "x";
    ASSERT_TRUE(ZuRunStepWizard(nullptr, "select source PDU field", 0, "IP.Datagram", &name, value, &preselect,
                                &selected, nullptr, "read only"));
    EXPECT_EQ(presser.shown, 1);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetDTD(), &types.datagram);
    EXPECT_STREQ(selected.ToStr().GetString(), "opt");
}

TEST_F(AssignmentEditorGui, VariablesListRenamesReachTheRecordAndADeletedVariableGivesWay)
{
    CUDVarAss record = Record("beta", "opt");
    CZuMSChanges changes;
    int round = 0;
    CZuMsgSeqVars::SetOpenedObserver([&](CZuMsgSeqVars& vars) {
        const auto yes = [](const CString&) { return true; };
        const int32_t row = vars.Model().Shown().Find(round == 0 ? "beta" : "bravo");
        ASSERT_GE(row, 0);
        if (round++ == 0) {
            CUDVar renamed = vars.Model().Shown().GetAt(row);
            renamed.m_ident = CZuIdentified("bravo");
            vars.Model().ApplyEdit(row, renamed, yes);
        } else {
            std::vector<int32_t> select;
            vars.Model().DeleteRows({row}, yes, select);
        }
        vars.CallAfter([&vars] { Press(&vars, IDOK); });
    });
    CZuMsgSeqVarAss::SetOpenedObserver([&](CZuMsgSeqVarAss& d) {
        d.OnVariablesList();
        EXPECT_STREQ(record.m_strVarName.GetString(), "bravo");
        EXPECT_EQ(ComboItems(&d, 1034), (std::vector<std::string>{"Alpha", "bravo"}));
        d.OnVariablesList();
        // The first variable that is not a constant.
        EXPECT_STREQ(record.m_strVarName.GetString(), "Alpha");
        Press(&d, IDOK);
    });
    ZuAssEditRequest request;
    ASSERT_EQ(ZuEditAssignments(nullptr, record, changes, request), IDOK);
    EXPECT_EQ(round, 2);
    // The rename reached the opener's change list.
    ASSERT_EQ(changes.m_Items.size(), 1u);
    const auto* rename = dynamic_cast<const CZuMSChangeVarId*>(changes.m_Items[0].get());
    ASSERT_NE(rename, nullptr);
    EXPECT_STREQ(rename->m_Ids[0].m_Old.GetString(), "beta");
    EXPECT_STREQ(rename->m_Ids[0].m_New.GetString(), "bravo");
    CZuMsgSeqVars::SetOpenedObserver({});
}

class VariableDialogGui : public AssignmentEditorGui
{
};

TEST_F(VariableDialogGui, TheIPv4ExampleKeepsNameAndDescriptionAndResetsScopeAndValue)
{
    CUDVar var = IntVar("counter", CUDVar::flagGlobal);
    ZuVarSetInitialValueFromText(var, 1, "7");
    CZuMsgSeqVar::SetOpenedObserver([&](CZuMsgSeqVar& d) {
        auto* type = dynamic_cast<CComboBoxExEx*>(d.FindWindow(1088));
        std::vector<std::string> items = ComboItems(&d, 1088);
        ASSERT_GE(items.size(), 3u);
        // After the built-in types: "any", then the IPv4 example (no IPv6 layer here).
        EXPECT_EQ(items[items.size() - 2], "any");
        const std::string example = items.back();
        EXPECT_EQ(example.rfind("IPv4.Frame.Source Address", 0), 0u) << example;
        EXPECT_GE(type->GetItemImage(0), 0);
        dynamic_cast<wxTextCtrl*>(d.FindWindow(1066))->ChangeValue("  kept  ");
        type->SetSelection(int(items.size() - 1));
        wxCommandEvent chosen(wxEVT_COMBOBOX, 1088);
        chosen.SetEventObject(type);
        type->ProcessWindowEvent(chosen);
        EXPECT_TRUE(var.IsDeclaredLikeField());
        EXPECT_EQ(var.m_pVal, nullptr);
        EXPECT_EQ(ZuVarGetScope(var), 0);
        // The field's named values fill the initial-value list.
        EXPECT_EQ(ComboItems(&d, 1033).size(), 2u);
        d.OnOK();
    });
    CUDVars vars;
    CZuMsgSeqVar dlg(var, CArrayEx<CString>(), vars, -1, 1, nullptr, true);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(var.GetName().GetString(), "counter");
    EXPECT_STREQ(var.m_ident.GetDescription().GetString(), "kept");
    EXPECT_TRUE(var.IsDeclaredLikeField());
}

TEST_F(VariableDialogGui, MoreDeclaresTheVariableLikeTheFieldTheWizardSelects)
{
    CUDVar var = IntVar("x");
    Wizard().answer = CZuValPath("opt");
    CZuMsgSeqVar::SetOpenedObserver([&](CZuMsgSeqVar& d) {
        Press(&d, 1109);
        EXPECT_TRUE(var.IsDeclaredLikeField());
        EXPECT_STREQ(var.GetFieldPath().ToStr().GetString(), "opt");
        EXPECT_EQ(ZuVarGetDTD(var), &types.u8);
        // A second run starts from the variable's own PDU type with its field preselected.
        Press(&d, 1109);
        EXPECT_EQ(Wizard().valueType, var.m_likeType.GetDTD());
        EXPECT_STREQ(Wizard().preselect.GetString(), "opt");
        d.OnOK();
    });
    CUDVars vars;
    CZuMsgSeqVar dlg(var, CArrayEx<CString>(), vars, -1, 1, nullptr, true);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Wizard().count, 2);
    EXPECT_EQ(Wizard().flags, 0x840u);
    EXPECT_STREQ(Wizard().title.GetString(), "select a PDU field to use its type as the type of 'x' variable");
}

TEST_F(VariableDialogGui, InitializeEditsTheStructuredInitialValueOfAFieldTypedVariable)
{
    CUDVar var = IntVar("x");
    CZuMsgSeqVar::SetOpenedObserver([&](CZuMsgSeqVar& d) {
        // Declared like the structure "hdr": Initialize comes with the Initial box.
        std::unique_ptr<CZuDV> datagram = types.datagram.CreateDV(16, nullptr, -1);
        ZuVarDeclareLikeField(var, CZuDVRef(datagram.get(), 0).FindByPath(CZuValPath("hdr")));
        ASSERT_EQ(ZuVarGetDTD(var), &types.header);
        auto* initial = dynamic_cast<wxCheckBox*>(d.FindWindow(1042));
        initial->SetValue(true);
        wxCommandEvent clicked(wxEVT_CHECKBOX, 1042);
        clicked.SetEventObject(initial);
        initial->ProcessWindowEvent(clicked);
        ASSERT_NE(var.m_pVal, nullptr);
        EXPECT_TRUE(d.FindWindow(1110)->IsEnabled());
        EXPECT_FALSE(d.FindWindow(1033)->IsEnabled());
        Press(&d, 1110);
        d.OnOK();
    });
    CUDVars vars;
    CZuMsgSeqVar dlg(var, CArrayEx<CString>(), vars, -1, 1, nullptr, true);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Wizard().count, 1);
    EXPECT_EQ(Wizard().flags, 0x80u);
    EXPECT_STREQ(Wizard().title.GetString(), "specify initial value for variable 'x'");
    EXPECT_EQ(Wizard().valueType, &types.header);
    EXPECT_FALSE(Wizard().preselected);
    ASSERT_NE(var.m_pVal, nullptr);
    EXPECT_EQ(var.m_pVal->GetDTD(), &types.header);
}

} // namespace
