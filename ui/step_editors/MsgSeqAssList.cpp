#include "ui/step_editors/MsgSeqAssList.h"

#include "datatypes/paths/ValRef.h"
#include "operations/records/AssignmentRecords.h"
#include "operations/records/VariableRecords.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "ui/step_editors/FormulaDlg.h"
#include "ui/step_editors/MsgSeqVars.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/StepEditorWizard.h"
#include "ui/step_editors/model/AssignmentRules.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr UINT kTemplate = 372;
enum : int
{
    idFieldGroup = 1039,
    idChooserPlace = 1107,
    idField = 1035,
    idSelect = 1036,
    idVarGroup = 1040,
    idVar = 1034,
    idDescription = 1066,
    idVarsList = 1037,
    // The split button's menu commands; its drop-down part.
    idApplyFormula = 1121,
    idSearchAll = 1120,
    idSelectArrow = 1137,
};

std::function<void(CZuMsgSeqVarAss&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqVarAss&)> observer;
    return observer;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticBox(d, idFieldGroup, "PDU Field", wxPoint(8, 8), wxSize(468, 150));
    auto* place = new wxStaticBox(d, idChooserPlace, "PDU type will be here", wxPoint(16, 28), wxSize(452, 80));
    place->Hide();
    new wxStaticText(d, wxID_ANY, "PDU field:", wxPoint(16, 120));
    new wxTextCtrl(d, idField, "", wxPoint(96, 116), wxSize(226, 26));
    new CTAIButton(d, idSelect, "Select...", wxPoint(328, 116), wxSize(100, 26));
    new wxButton(d, idSelectArrow, wxString::FromUTF8("\xE2\x96\xBC"), wxPoint(428, 116), wxSize(40, 26));
    new wxStaticBox(d, idVarGroup, "Variable", wxPoint(8, 166), wxSize(468, 136));
    new wxStaticText(d, wxID_ANY, "Name:", wxPoint(16, 190));
    new CComboBoxExEx(d, idVar, wxPoint(96, 186), wxSize(226, 26), wxCB_DROPDOWN);
    new CTAIButton(d, idVarsList, "Variables List...", wxPoint(328, 186), wxSize(140, 26));
    new wxTextCtrl(d, idDescription, "", wxPoint(16, 220), wxSize(452, 74), wxTE_MULTILINE | wxTE_READONLY);
    new wxButton(d, IDOK, "OK", wxPoint(300, 312), wxSize(84, 26));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(392, 312), wxSize(84, 26));
}

void RegisterVarAssTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"Assignment", wxSize(484, 346), false, BuildTemplate});
}

// The variables the combo offers: the combined set name-sorted, else the own variables.
void FillVariableList(CZuEngineRecords::CUDVars& list)
{
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (CZuEngineRecords::CUDVars* all = s.flowchartAllVars ? s.flowchartAllVars() : nullptr)
        ZuAssignVars(list, ZuSortedVarsView(*all));
    else if (CZuEngineRecords::CUDVars* vars = s.flowchartVars ? s.flowchartVars() : nullptr)
        ZuAssignVars(list, *vars);
    else
        ZuAssignVars(list, CZuEngineRecords::CUDVars());
}

bool PathHasIndexOrWildcard(const CZuValPath& path)
{
    for (int64_t i = 0; i < path.GetSize(); ++i) {
        const CString& step = path[i];
        if (step == ".*" || step == ".+" || step == "*" || step == "+") return true;
        bool digits = !step.IsEmpty();
        for (int j = 0; j < step.GetLength() && digits; ++j)
            digits = step[j] >= '0' && step[j] <= '9';
        if (digits) return true;
    }
    return false;
}

bool PathHasWildcard(const CZuValPath& path)
{
    for (int64_t i = 0; i < path.GetSize(); ++i)
        if (path[i] == ".*" || path[i] == ".+" || path[i] == "*" || path[i] == "+") return true;
    return false;
}

// The first PDU of the tree in pre-order whose value has the type; else its first leaf.
const CZuDV* StartPDUOf(const CZuPDUNode* root, const CZuDTD* type)
{
    std::vector<const CZuPDUNode*> stack{root};
    while (!stack.empty()) {
        const CZuPDUNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (n->GetValue() && type && n->GetValue()->GetDTD() == type) return n->GetValue();
        for (int64_t i = n->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(n->GetChild(i));
    }
    const CZuPDUNode* leaf = root;
    while (leaf && leaf->GetChildCount() > 0)
        leaf = leaf->GetChild(0);
    return leaf ? leaf->GetValue() : nullptr;
}

} // namespace

void CZuMsgSeqVarAss::SetOpenedObserver(std::function<void(CZuMsgSeqVarAss&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuMsgSeqVarAss::CZuMsgSeqVarAss(int32_t flowchartMode, CZuEngineRecords::CUDVarAss& ass, CZuMSChanges& changes,
                                 void* wizardContext, const CArrayEx<CString>& reservedNames,
                                 const CZuPCOTypeSubset* allowed, CZuPDUNode* tree, bool anyPDU, const CString& caption,
                                 const CString& fieldLabel, const CString& varLabel, bool comparison, wxWindow* parent)
    : CDialogEx2((RegisterVarAssTemplate(), kTemplate), parent), m_ass(ass), m_changes(changes),
      m_pWizardContext(wizardContext), m_bFlowchart(flowchartMode), m_bComparison(comparison),
      m_allowed(allowed ? *allowed : CZuPCOTypeSubset()), m_bHasAllowed(allowed != nullptr), m_pTree(tree),
      m_bAnyPDU(anyPDU), m_strCaption(caption), m_strFieldLabel(fieldLabel), m_strVarLabel(varLabel)
{
    m_reserved.Copy(reservedNames);
}

CZuMsgSeqVarAss::~CZuMsgSeqVarAss() = default;

BOOL CZuMsgSeqVarAss::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    FillVariableList(m_list);
    if (m_ass.m_strVarName.IsEmpty() && m_list.GetCount() > 0) m_ass.m_strVarName = ZuFirstNonConstVar(m_list);

    CDialogEx2::OnInitDialog();
    EnableToolTips(TRUE);
    if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(idSelect))) b->SetImage(203, SIZE{16, 16});
    if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(idVarsList))) b->SetImage(157, SIZE{16, 16});
    m_pField = dynamic_cast<wxTextCtrl*>(FindWindow(idField));
    m_pVar = dynamic_cast<CComboBoxExEx*>(FindWindow(idVar));
    m_pDescription = dynamic_cast<wxTextCtrl*>(FindWindow(idDescription));
    m_pMenuArrow = dynamic_cast<wxButton*>(FindWindow(idSelectArrow));

    // The chooser takes the place of the hidden group.
    if (m_pTree) {
        m_nodeChooser = std::make_unique<CZuMsgSeqMsgNode>(m_pTree, nullptr, this);
        m_nodeChooser->CreateAsChild(this, idChooserPlace);
    } else {
        m_typeChooser = std::make_unique<CZuMsgSeqMsgType>(m_bAnyPDU, false, 0, m_bHasAllowed ? &m_allowed : nullptr,
                                                           m_ass.m_pduType, nullptr, this);
        m_typeChooser->CreateAsChild(this, idChooserPlace);
    }
    if (wxWindow* panel = FindWindow(idChooserPlace)) panel->Show();

    if (!m_strCaption.IsEmpty()) SetTitle(ZuWx(m_strCaption));
    if (!m_strFieldLabel.IsEmpty()) FindWindow(idFieldGroup)->SetLabel(ZuWx(m_strFieldLabel));
    if (!m_strVarLabel.IsEmpty()) FindWindow(idVarGroup)->SetLabel(ZuWx(m_strVarLabel));
    CreateDataTypeImageList(m_ilTypes, true);
    m_pVar->SetImageList(&m_ilTypes);
    m_pDescription->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    FillVariables();
    Load();

    Bind(ZU_EVT_CHOOSER_SELECTION, [this](wxCommandEvent&) { OnChooserChanged(); });
    m_pField->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (IsShown()) CallAfter([this] { OnFieldEdited(); });
    });
    Bind(
        wxEVT_COMBOBOX,
        [this](wxCommandEvent&) {
            Save();
            Load();
        },
        idVar);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&) {
            if (m_bLoading) return;
            Save();
            Load();
        },
        idVar);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectField(); }, idSelect);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ShowSelectMenu(); }, idSelectArrow);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnVariablesList(); }, idVarsList);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    if (OpenedObserver())
        CallAfter([this] {
            if (OpenedObserver()) OpenedObserver()(*this);
        });
    return TRUE;
}

bool CZuMsgSeqVarAss::IsFormulaPossible() const
{
    if (!m_bComparison) return false;
    const CZuDTD* type = m_ass.FindPDUTypeDTD();
    if (!type) return false;
    std::unique_ptr<CZuDV> value = type->CreateDV(16, nullptr, -1);
    return value && m_ass.IsFieldIn(value.get());
}

void CZuMsgSeqVarAss::FillVariables()
{
    m_bLoading = true;
    m_pVar->Clear();
    m_choices = ZuAssVariableChoices(m_list, !IsSendFace(), m_bComparison);
    for (int32_t i : m_choices) {
        const CZuEngineRecords::CUDVar& v = m_list.GetAt(i);
        m_pVar->AddItem(v.GetName().GetString(), m_ilTypes.GetImageIndex(ZuVarGetDTD(v)));
    }
    m_bLoading = false;
}

void CZuMsgSeqVarAss::Load()
{
    m_bLoading = true;
    if (ZuText(m_pVar->GetValue()) != m_ass.m_strVarName) m_pVar->ChangeValue(ZuWx(m_ass.m_strVarName));
    m_pVar->SyncEditImage();
    if (m_nodeChooser)
        m_nodeChooser->SelectByType(m_ass.m_pduType, m_ass.m_nSameTypeIdx);
    else if (m_typeChooser && m_typeChooser->GetChosenType() != m_ass.m_pduType)
        m_typeChooser->SelectType(m_ass.m_pduType);
    const CString text = ZuAssLoadFieldText(m_ass, IsFormulaPossible(), m_ass.m_path.ToStr());
    m_pField->ChangeValue(ZuWx(text));
    const int32_t at = m_list.Find(m_ass.m_strVarName.GetString());
    CString desc = at >= 0 ? m_list.GetAt(at).m_ident.GetDescription() : CString();
    desc.Replace("\r\n", "\n");
    m_pDescription->ChangeValue(ZuWx(desc));

    // The split button's menu.
    m_menu.clear();
    const bool formula = IsFormulaPossible();
    const bool indexed = PathHasIndexOrWildcard(m_ass.m_path);
    if (formula || indexed) m_menu.push_back(idSelect);
    if (formula) m_menu.push_back(idApplyFormula);
    if (indexed) m_menu.push_back(idSearchAll);
    m_pMenuArrow->Enable(!m_menu.empty());
    m_bLoading = false;
}

void CZuMsgSeqVarAss::Save()
{
    m_ass.m_strVarName = ZuText(m_pVar->GetValue()).Trim();
}

void CZuMsgSeqVarAss::ShowSelectMenu()
{
    if (m_menu.empty()) return;
    wxMenu menu;
    for (int id : m_menu) {
        switch (id) {
        case idSelect: menu.Append(idSelect, "Select Element..."); break;
        case idApplyFormula: menu.Append(idApplyFormula, "Apply Formula..."); break;
        case idSearchAll:
            menu.AppendCheckItem(idSearchAll, "Search through all array indices");
            menu.Check(idSearchAll, PathHasWildcard(m_ass.m_path));
            break;
        default: break;
        }
    }
    const wxRect r = m_pMenuArrow->GetRect();
    const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(r.GetLeft(), r.GetBottom()));
    if (chosen == idSelect) OnSelectField();
    if (chosen == idApplyFormula) OnApplyFormula();
    if (chosen == idSearchAll) OnToggleWildcards();
}

void CZuMsgSeqVarAss::OnChooserChanged()
{
    Save();
    if (m_nodeChooser) {
        CZuPDUNode* node = m_nodeChooser->GetChosenNode();
        const CZuDV* value = node ? node->GetValue() : nullptr;
        const CZuDTD* type = value ? value->GetDTD() : nullptr;
        CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
        CZuPCO::CRegisteredType* reg = registry && type ? registry->FindRegisteredType(type) : nullptr;
        m_ass.m_pduType = reg ? CZuGnrlzdPDUType(reg->GetType()) : CZuGnrlzdPDUType(type);
        // The PDU's index among those of its type in the message; -1 for the only one.
        int32_t index = -1, count = 0;
        std::vector<const CZuPDUNode*> stack{m_pTree};
        std::vector<const CZuPDUNode*> order;
        while (!stack.empty()) {
            const CZuPDUNode* n = stack.back();
            stack.pop_back();
            if (!n) continue;
            order.push_back(n);
            for (int64_t i = n->GetChildCount() - 1; i >= 0; --i)
                stack.push_back(n->GetChild(i));
        }
        for (const CZuPDUNode* n : order)
            if (n->GetValue() && type && n->GetValue()->GetDTD() == type) {
                if (n == node) index = count;
                ++count;
            }
        m_ass.m_nSameTypeIdx = count > 1 ? index : -1;
    } else if (m_typeChooser) {
        m_ass.m_pduType = m_typeChooser->GetChosenType();
        m_ass.m_nSameTypeIdx = -1;
    }
    Load();
}

bool CZuMsgSeqVarAss::OnFieldEdited()
{
    if (!m_pField) return false;
    const CString text = ZuText(m_pField->GetValue()).Trim();
    // With a formula shown the path is not edited here.
    if (text == ZuAssLoadFieldText(m_ass, IsFormulaPossible(), m_ass.m_path.ToStr())) return true;
    CArrayEx<CString> steps;
    if (!ZuSplitValPathText(text.GetString(), steps)) {
        CString message;
        message.Format("Invalid path starting from '%s'", text.GetString());
        AppMessageBox(this, nullptr, message.GetString(), MB_ICONERROR | MB_OK, 0);
        return false;
    }
    Save();
    CZuValPath path;
    for (int64_t i = 0; i < steps.GetSize(); ++i)
        path.AddStep(steps[i].GetString());
    m_ass.m_path = path;
    Load();
    return true;
}

std::unique_ptr<CZuDV> CZuMsgSeqVarAss::StartValue() const
{
    if (m_pTree) {
        const CZuDV* pdu = StartPDUOf(m_pTree, m_ass.m_pduType.GetDTD());
        return pdu ? pdu->Clone(16, 0) : nullptr;
    }
    const CZuDTD* type = m_ass.m_pduType.GetDTD();
    if (!type && m_ass.m_pduType.IsWholePCO()) {
        CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
        const int32_t pco = registry ? registry->FindPCOIndex(m_ass.m_pduType.GetPCO()->GetId().GetString()) : -1;
        const std::vector<int32_t>* types = m_bHasAllowed && pco >= 0 ? m_allowed.TypesOf(pco) : nullptr;
        const auto& regs = m_ass.m_pduType.GetPCO()->GetRegisteredTypes();
        if (types && !types->empty() && (*types)[0] < regs.GetSize())
            type = regs[(*types)[0]]->GetType();
        else if (regs.GetSize() > 0)
            type = regs[0]->GetType();
    }
    if (!type && m_bHasAllowed && !m_allowed.pcos.empty()) {
        CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
        const int32_t pco = m_allowed.pcos.front();
        if (registry && pco >= 0 && pco < registry->GetPCOCount()) {
            const auto& regs = registry->GetPCO(pco)->GetRegisteredTypes();
            const std::vector<int32_t>* types = m_allowed.TypesOf(pco);
            const int32_t first = types && !types->empty() ? (*types)[0] : 0;
            if (first < regs.GetSize()) type = regs[first]->GetType();
        }
    }
    if (!type) return nullptr;
    std::unique_ptr<CZuDV> value = type->CreateDV(16, nullptr, -1);
    // The record's path is made in the value.
    if (value) CZuDVRef(value.get(), 0).FindByPath(m_ass.GetConcretePath());
    return value;
}

void CZuMsgSeqVarAss::OnSelectField()
{
    Save();
    m_wizard.m_pAss = &m_ass;
    m_wizard.m_pTree = m_pTree;
    m_wizard.m_reservedNames.Copy(m_reserved);
    std::unique_ptr<CZuDV> value = StartValue();
    if (!value) {
        wxBell();
        return;
    }
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    const CZuPCO::CRegisteredType* reg = registry ? registry->FindRegisteredType(value->GetDTD()) : nullptr;
    const CString typeName = reg ? reg->GetQualifiedName() : CString();
    CString title;
    title.Format("select %s PDU field", m_pTree ? "destination" : "source");
    const CZuValPath preselect = m_ass.GetConcretePath();
    CZuValPath selected;
    CString name;
    const bool ok = ZuRunStepWizard(
        this, title, m_pTree ? ZU_WZ_SELECT_FIELD : 0, typeName, &name, value, &preselect, &selected, &m_wizard,
        "PDU Wizard is in field selection mode.\nThe right column with field values is disabled.");
    m_wizard.m_pAss = nullptr;
    if (!ok) return;
    m_ass.m_path = selected;
    Load();
}

void CZuMsgSeqVarAss::OnApplyFormula()
{
    Save();
    CZuEngineRecords::CUDVars placeholder;
    CZuEngineRecords::CUDVar field;
    field.m_ident = CZuIdentified("Packet_field");
    placeholder.Add(field);
    CFormulaDlg dlg(&placeholder, nullptr, nullptr, this);
    dlg.m_strFormula = m_ass.m_strFormula;
    dlg.m_bEmptyAllowed = 1;
    dlg.m_bWholeVariable = 1;
    if (dlg.DoModal() != IDOK) return;
    m_ass.m_strFormula = dlg.m_strFormula;
    m_ass.m_nValue1 = 0;
    Load();
}

void CZuMsgSeqVarAss::OnToggleWildcards()
{
    Save();
    ZuSwitchPathWildcards(m_ass.m_path, PathHasWildcard(m_ass.m_path) ? 0 : 1);
    Load();
}

void CZuMsgSeqVarAss::OnVariablesList()
{
    Save();
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    CZuEngineRecords::CUDVars* own = s.flowchartVars ? s.flowchartVars() : nullptr;
    CZuEngineRecords::CUDVars* all = s.flowchartAllVars ? s.flowchartAllVars() : nullptr;
    CZuSDL* model = s.flowchartModel ? s.flowchartModel() : nullptr;
    CZuMSChanges changes;
    int32_t bits = 0;
    {
        CZuMsgSeqVars dlg(changes, m_ass.m_strVarName, this, false, own, model, all);
        if (dlg.DoModal() != IDOK) return;
        bits = dlg.ChangeBits();
    }
    if (!bits) return;
    RefreshList();
    ZuAssAfterVariablesList(m_ass, changes, (bits & (kZuVarsChanged | kZuVarsDeleted)) != 0, m_list);
    for (auto& item : changes.m_Items)
        m_changes.m_Items.push_back(std::move(item));
    FillVariables();
    Load();
}

void CZuMsgSeqVarAss::RefreshList()
{
    FillVariableList(m_list);
}

const CZuEngineRecords::CUDVars& CZuMsgSeqVarAss::CheckSet() const
{
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (CZuEngineRecords::CUDVars* all = s.flowchartAllVars ? s.flowchartAllVars() : nullptr) return *all;
    if (CZuEngineRecords::CUDVars* own = s.flowchartVars ? s.flowchartVars() : nullptr) return *own;
    return m_list;
}

void CZuMsgSeqVarAss::OnOK()
{
    // A path typed last is taken first; a refused one keeps the dialog open.
    if (!OnFieldEdited()) return;
    Save();
    CString message;
    m_ass.Check(CheckSet(), m_pTree, m_bComparison ? TRUE : FALSE, &message, 0);
    CString text;
    switch (ZuAssCheckOutcomeOf(message, text)) {
    case ZuAssCheckOutcome::accept: EndModal(IDOK); return;
    case ZuAssCheckOutcome::askWarning:
        if (AppMessageBox(this, nullptr, text.GetString(), MB_ICONERROR | MB_YESNO, 0) == IDNO) EndModal(IDOK);
        return;
    case ZuAssCheckOutcome::error: AppMessageBox(this, nullptr, text.GetString(), MB_ICONERROR | MB_OK, 0); return;
    }
}

CString CZuMsgSeqVarAss::GetToolTipText(UINT nID)
{
    return ZuAssToolTip(int32_t(nID), IsSendFace());
}

int ZuEditAssignments(wxWindow* parent, CZuEngineRecords::CUDVarAss& record, CZuMSChanges& changes,
                      const ZuAssEditRequest& request)
{
    const CArrayEx<CString> none;
    CString caption = request.caption;
    if (caption.IsEmpty())
        caption = request.tree ? kZuAssCaptionSend : request.comparison ? kZuAssCaptionCompare : kZuAssCaptionReceive;
    CZuMsgSeqVarAss dlg(1, record, changes, nullptr, request.reservedNames ? *request.reservedNames : none,
                        request.allowed, request.tree, request.anyPDU, caption, "PDU field", "Variable",
                        request.comparison, parent);
    return dlg.DoModal() == IDOK ? IDOK : IDCANCEL;
}

// The assignment list.

void CZuMsgSeqAssList::Attach()
{
    ZuRegisterStepEditorIcons();
    ZuRegisterPaneIcons();
    long style = GetWindowStyleFlag() | wxLC_HRULES | wxLC_VRULES;
    SetWindowStyleFlag(style);
    m_ilSmall.CreateSmall(TRUE);
    m_ilSmall.AddIconResource(148);
    m_nKindImage = m_ilSmall.AddIconResource(m_bComparisonList ? 346 : 345);
    m_ilSmall.LoadIcons();
    // The header icons come last in the small images (the header draws from them).
    const int varHeader = m_ilSmall.AddIconResource(157);
    const int fieldHeader = m_ilSmall.AddIconResource(141);
    SetImageList(&m_ilSmall, wxIMAGE_LIST_SMALL);
    // The send side shows "PDU field" first. The toolkit's list cannot reorder its columns, so
    // that side makes them in that order.
    m_nVarColumn = m_bReceiveSide ? 0 : 1;
    m_nFieldColumn = 1 - m_nVarColumn;
    for (int column = 0; column < 2; ++column) {
        const bool var = column == m_nVarColumn;
        AddColumn(var ? "Variable" : "PDU field");
        wxListItem item;
        item.SetMask(wxLIST_MASK_IMAGE);
        item.SetImage(var ? varHeader : fieldHeader);
        SetColumn(column, item);
    }
    if (!m_bReceiveSide) {
        m_ilState.CreateSmall(TRUE);
        m_nStateKindImage = m_ilState.AddIconResource(345);
        SetImageList(&m_ilState, wxIMAGE_LIST_STATE);
    }
    DeleteAllItems();
}

int CZuMsgSeqAssList::VariableImage(const CString& name) const
{
    if (!m_pVars) return 0;
    const int32_t at = m_pVars->Find(name.GetString());
    if (at < 0) return 0;
    const int image = m_ilSmall.GetImageIndex(ZuVarGetDTD(m_pVars->GetAt(at)));
    return image < 0 ? 0 : image;
}

void CZuMsgSeqAssList::FillRecords(const CZuEngineRecords::CUDVarAsses& records)
{
    const int count = int(records.GetSize());
    for (int i = 0; i < count; ++i) {
        const CZuEngineRecords::CUDVarAss& r = records[i];
        if (i >= GetItemCount()) InsertItem(i, wxString());
        const bool off = r.IsDisabled();
        CString var = r.GetVarName();
        CString field = r.GetFieldText();
        if (off && m_bReceiveSide) var = "// " + var;
        if (off && !m_bReceiveSide) field = "// " + field;
        SetItem(i, m_nVarColumn, ZuWx(var), VariableImage(r.GetVarName()));
        // The kind icon: on the field column on the receive side; the row's state image (and
        // the first column's image) on the send side.
        SetItem(i, m_nFieldColumn, ZuWx(field), m_bReceiveSide || m_nFieldColumn == 0 ? m_nKindImage : -1);
        if (!m_bReceiveSide) SetItemStateImage(i, 0, m_nStateKindImage + 1);
        SetItemEnabled(i, off ? FALSE : TRUE);
    }
    TruncateItems(count, FALSE);
    AutoSizeColumns();
}
