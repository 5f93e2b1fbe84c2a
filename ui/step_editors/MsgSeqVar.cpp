#include "ui/step_editors/MsgSeqVar.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "operations/records/VariableRecords.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <strings.h>

namespace {

constexpr UINT kTemplate = 371;
enum : int
{
    idName = 1031,
    idType = 1088,
    idMore = 1109,
    idScope = 1071,
    idScopeLabel = 1072,
    idInitial = 1042,
    idValue = 1033,
    idInitialize = 1110,
    idDescription = 1066,
};

std::function<void(CZuMsgSeqVar&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqVar&)> observer;
    return observer;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticText(d, wxID_ANY, "Name:", wxPoint(8, 12));
    new wxTextCtrl(d, idName, "", wxPoint(90, 8), wxSize(260, 26));
    new wxStaticText(d, wxID_ANY, "Type:", wxPoint(8, 44));
    new wxChoice(d, idType, wxPoint(90, 40), wxSize(260, 26));
    new CTAIButton(d, idMore, "More...", wxPoint(358, 40), wxSize(100, 26));
    new wxStaticText(d, idScopeLabel, "Scope:", wxPoint(8, 76));
    const wxString scopes[] = {"Instance", "Global", "Const"};
    new wxChoice(d, idScope, wxPoint(90, 72), wxSize(260, 26), 3, scopes);
    new wxCheckBox(d, idInitial, "Initial:", wxPoint(8, 108));
    new wxComboBox(d, idValue, "", wxPoint(90, 104), wxSize(260, 26), 0, nullptr, wxTE_PROCESS_ENTER);
    new CTAIButton(d, idInitialize, "Initialize...", wxPoint(358, 104), wxSize(100, 26));
    new wxStaticText(d, wxID_ANY, "Description:", wxPoint(8, 140));
    new wxTextCtrl(d, idDescription, "", wxPoint(8, 158), wxSize(450, 80), wxTE_MULTILINE);
    new wxButton(d, IDOK, "OK", wxPoint(282, 248), wxSize(84, 26));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(374, 248), wxSize(84, 26));
}

void RegisterMsgSeqVarTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"Variable", wxSize(466, 282), true, BuildTemplate});
}

bool IsSimple(const CZuDTD* t)
{
    return t && t->IsPrimitive();
}

} // namespace

void CZuMsgSeqVar::SetOpenedObserver(std::function<void(CZuMsgSeqVar&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuMsgSeqVar::CZuMsgSeqVar(CZuEngineRecords::CUDVar& var, const CArrayEx<CString>& reservedNames,
                           const CZuEngineRecords::CUDVars& vars, int32_t row, int32_t flowchartMode, wxWindow* parent,
                           bool isNew)
    : CResizableDialog((RegisterMsgSeqVarTemplate(), kTemplate), parent), m_var(var), m_vars(vars), m_nRow(row),
      m_bFlowchart(flowchartMode), m_bNew(isNew)
{
    m_reserved.Copy(reservedNames);
}

BOOL CZuMsgSeqVar::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_pName = dynamic_cast<wxTextCtrl*>(FindWindow(idName));
    m_pType = dynamic_cast<wxChoice*>(FindWindow(idType));
    m_pScope = dynamic_cast<wxChoice*>(FindWindow(idScope));
    m_pInitial = dynamic_cast<wxCheckBox*>(FindWindow(idInitial));
    m_pValue = dynamic_cast<wxComboBox*>(FindWindow(idValue));
    m_pDescription = dynamic_cast<wxTextCtrl*>(FindWindow(idDescription));

    for (int id : {int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorBottomRight);
    for (int id : {int(idMore), int(idInitialize)})
        AddAnchor(id, AnchorTopRight);
    for (int id : {int(idName), int(idType), int(idScope), int(idValue)})
        AddAnchor(id, AnchorTopLeft, AnchorTopRight);
    AddAnchor(idDescription, AnchorTopLeft, AnchorBottomRight);
    CResizableDialog::OnInitDialog();
    ZuSetSmallIcon(this, 157);
    EnableToolTips(TRUE);
    if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(idMore))) b->SetImage(203, SIZE{16, 16});
    if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(idInitialize))) b->SetImage(201, SIZE{16, 16});
    if (!m_bFlowchart) {
        FindWindow(idScope)->Hide();
        FindWindow(idScopeLabel)->Hide();
    }

    // The built-in types in their order without the empty type, then the any type.
    for (CZuDTD* t : CZuDTDAny::Default()->GetRegisteredDTDs()) {
        if (t->Kind() == ZuDTDKind::empty) continue;
        m_types.push_back(t);
        m_pType->Append(ZuWx(t->GetKindName()));
    }
    m_types.push_back(CZuDTDAny::Default());
    m_pType->Append(ZuWx(CZuDTDAny::Default()->GetKindName()));
    // The PDU wizard that declares a variable like a field and edits structured values is not
    // reachable from here.
    FindWindow(idMore)->Enable(false);

    FillInitialValues();
    if (!m_var.IsOwn()) FindWindow(IDOK)->Enable(false);
    SetTitle(m_bNew ? "New Variable" : "Edit Variable");
    EnableSaveRestore(nullptr, nullptr);
    m_pName->SetValue(ZuWx(m_var.GetName()));
    CString desc = m_var.m_ident.GetDescription();
    desc.Replace("\r\n", "\n");
    m_pDescription->SetValue(ZuWx(desc));
    Load();
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(IDOK))) ok->SetDefault();
    if (!m_bNew && m_var.m_pVal) m_pValue->SetFocus();

    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnTypeChosen(); }, idType);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnScopeChosen(); }, idScope);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnInitialClicked(); }, idInitial);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { CommitInitialText(); }, idValue);
    Bind(
        wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOK(); }, idValue);
    m_pValue->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (IsShown() && !m_bGuard) CallAfter([this] { CommitInitialText(); });
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    if (OpenedObserver())
        CallAfter([this] {
            if (OpenedObserver()) OpenedObserver()(*this);
        });
    return TRUE;
}

void CZuMsgSeqVar::FillInitialValues()
{
    m_pValue->Clear();
    // Named values of enumerated types come with the data-type system's named-value lists; a
    // built-in type has none.
}

void CZuMsgSeqVar::Load()
{
    const CZuDTD* type = ZuVarGetDTD(m_var);
    int sel = wxNOT_FOUND;
    if (!m_var.IsDeclaredLikeField())
        for (size_t i = 0; i < m_types.size(); ++i)
            if (m_types[i] == m_var.m_pDTD) sel = int(i);
    m_pType->SetSelection(sel);
    const int32_t scope = (m_var.m_dwFlags & CZuEngineRecords::CUDVar::flagReadOnly) ? 2
                          : (m_var.m_dwFlags & CZuEngineRecords::CUDVar::flagGlobal) ? 1
                                                                                     : 0;
    m_pScope->SetSelection(scope);
    const bool initialOn = m_var.m_pVal != nullptr || scope == 2;
    m_pInitial->SetValue(initialOn);
    if (IsSimple(type))
        m_pValue->ChangeValue(ZuWx(m_var.m_pVal ? m_var.GetValueText() : CString()));
    else
        m_pValue->ChangeValue(initialOn ? "Press 'Initialize...' button ->" : "");
    m_pInitial->Enable(type && (IsSimple(type) || m_var.IsDeclaredLikeField()) && scope != 2);
    m_pValue->Enable(initialOn && IsSimple(type));
    FindWindow(idInitialize)->Enable(false);
}

void CZuMsgSeqVar::Save()
{
    const int scope = m_pScope->GetSelection();
    ZuVarSetScope(m_var, scope < 0 ? 0 : scope);
}

void CZuMsgSeqVar::OnTypeChosen()
{
    Save();
    const int sel = m_pType->GetSelection();
    if (sel < 0 || sel >= int(m_types.size())) {
        FillInitialValues();
        return;
    }
    ZuVarSetType(m_var, 1, m_types[size_t(sel)]);
    FillInitialValues();
    Load();
}

void CZuMsgSeqVar::OnInitialClicked()
{
    Save();
    const CZuDTD* type = ZuVarGetDTD(m_var);
    if (IsSimple(type)) {
        ZuVarSetInitialValueFromText(m_var, m_pInitial->GetValue() ? 1 : 0, nullptr);
    } else if (type) {
        if (m_pInitial->GetValue())
            m_var.SetValue(type->CreateDV(16, nullptr, -1));
        else
            m_var.m_pVal.reset();
    }
    Load();
}

void CZuMsgSeqVar::OnScopeChosen()
{
    Save();
    if (m_pScope->GetSelection() == 2 && !m_var.m_pVal && IsSimple(ZuVarGetDTD(m_var)))
        ZuVarSetInitialValueFromText(m_var, 1, nullptr);
    Load();
}

bool CZuMsgSeqVar::CommitInitialText()
{
    if (m_bGuard || !m_pValue->IsEnabled()) return true;
    Save();
    const CString typed = ZuText(m_pValue->GetValue());
    const CString old = m_var.m_pVal ? m_var.GetValueText() : CString();
    const bool hadValue = m_var.m_pVal != nullptr;
    if (ZuVarSetInitialValueFromText(m_var, 1, typed.GetString())) {
        Load();
        return true;
    }
    m_bGuard = true;
    AppMessageBox(this, nullptr, "Invalid initial value", MB_ICONERROR | MB_OK, 0);
    if (hadValue)
        ZuVarSetInitialValueFromText(m_var, 1, old.GetString());
    else
        m_var.m_pVal.reset();
    m_pValue->ChangeValue(ZuWx(typed));
    m_pValue->SetFocus();
    m_bGuard = false;
    return false;
}

void CZuMsgSeqVar::OnOK()
{
    if (!FindWindow(IDOK)->IsEnabled()) return;
    // The value typed last is checked first; a refused one keeps the dialog open.
    if (m_pValue->IsEnabled() && !CommitInitialText()) return;
    Save();
    const CString name = ZuText(m_pName->GetValue()).Trim();
    m_var.m_ident =
        CZuIdentified(name, m_var.m_ident.GetAlias(), ZuNormalizeVarDescription(ZuText(m_pDescription->GetValue())),
                      m_var.m_ident.GetDocRef());
    const CString message = ZuCheckEditedVarName(m_vars, m_nRow, m_var);
    if (!message.IsEmpty()) {
        m_pName->SetFocus();
        AppMessageBox(this, nullptr, message.GetString(), MB_ICONERROR | MB_OK, 0);
        return;
    }
    EndModal(IDOK);
}

CString CZuMsgSeqVar::GetToolTipText(UINT nID)
{
    switch (nID) {
    case idName: return "Variable name";
    case idValue: return "Initial value which variable will take at the start of execution";
    case idInitial: return "Whether to use initial value for this variable";
    case idType: return m_var.GetTypeText(TRUE);
    case idMore: return "Select the PDU field to use its type as the type of this variable";
    default: return CString();
    }
}
