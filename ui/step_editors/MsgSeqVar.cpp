#include "ui/step_editors/MsgSeqVar.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "datatypes/paths/ValRef.h"
#include "operations/records/VariableRecords.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorWizard.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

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
    new CComboBoxExEx(d, idType, wxPoint(90, 40), wxSize(260, 26), wxCB_DROPDOWN | wxCB_READONLY);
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

// The registered type of that name at the PCO, or null.
const CZuPCO::CRegisteredType* FindRegType(const CZuPCO* pco, const char* name)
{
    if (!pco) return nullptr;
    for (const auto& reg : pco->GetRegisteredTypes())
        if (reg->GetId() == name) return reg;
    return nullptr;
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
    m_pType = dynamic_cast<CComboBoxExEx*>(FindWindow(idType));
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

    // The built-in types in their order without the empty type, then the any type, then the
    // two field-typed examples; each with the icon of its type.
    CreateDataTypeImageList(m_ilTypes, true);
    m_pType->SetImageList(&m_ilTypes);
    for (CZuDTD* t : CZuDTDAny::Default()->GetRegisteredDTDs()) {
        if (t->Kind() == ZuDTDKind::empty) continue;
        m_types.push_back(t);
        m_pType->AddItem(t->GetKindName().GetString(), m_ilTypes.GetImageIndex(t));
    }
    m_types.push_back(CZuDTDAny::Default());
    m_pType->AddItem(CZuDTDAny::Default()->GetKindName().GetString(), m_ilTypes.GetImageIndex(CZuDTDAny::Default()));
    MakeExample(m_ipv4, "IPv4", m_bHasIPv4);
    MakeExample(m_ipv6, "IPv6", m_bHasIPv6);
    m_pType->m_pfnImageForText = [this](const CString&) { return m_ilTypes.GetImageIndex(ZuVarGetDTD(m_var)); };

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
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnTypeChosen(); }, idType);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMore(); }, idMore);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnInitialize(); }, idInitialize);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnScopeChosen(); }, idScope);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnInitialClicked(); }, idInitial);
    Bind(
        wxEVT_COMBOBOX,
        [this](wxCommandEvent&) {
            // A named value shows its display text; the end of the edit takes it.
            const int sel = m_pValue->GetSelection();
            if (sel >= 0) m_pValue->ChangeValue(m_pValue->GetString(unsigned(sel)));
            m_bValueTyped = true;
            CommitInitialText();
        },
        idValue);
    Bind(
        wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOK(); }, idValue);
    // Only text the user typed is parsed, once: the field shows the value's display line between
    // edits, which is no input (a character string's names its length and quotes).
    m_pValue->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        e.Skip();
        m_bValueTyped = true;
    });
    m_pValue->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        BeginValueEdit();
    });
    m_pValue->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (IsShown() && !m_bGuard)
            CallAfter([this] {
                if (IsShown()) EndValueEdit();
            });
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
    const wxString text = m_pValue->GetValue();
    m_pValue->Clear();
    // One item per named value of the type, shown as the list shows initial values.
    if (const CZuDTD* type = ZuVarGetDTD(m_var))
        for (int32_t i = 0; i < type->GetNamedValCount(); ++i)
            if (const CZuDV* v = type->GetNamedVal(i).GetVal()) {
                CString shown;
                v->ToStr(shown, 0x1060);
                m_pValue->Append(ZuWx(shown));
            }
    m_pValue->ChangeValue(text);
}

void CZuMsgSeqVar::MakeExample(CZuEngineRecords::CUDVar& example, const char* pcoName, bool& made)
{
    made = false;
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    const CZuPCO::CRegisteredType* reg = registry ? FindRegType(registry->FindPCO(pcoName), "Frame") : nullptr;
    if (!reg || !reg->GetType()) return;
    std::unique_ptr<CZuDV> frame = reg->GetType()->CreateDV(16, nullptr, -1);
    const CZuDV* field = frame ? CZuDVRef(frame.get(), 0).FindByPath(CZuValPath("Source Address")) : nullptr;
    if (!field) return;
    ZuVarDeclareLikeField(example, field);
    const CString text = example.GetTypeText(TRUE);
    if (text.IsEmpty()) return;
    made = true;
    m_pType->AddItem(text.GetString(), m_ilTypes.GetImageIndex(ZuVarGetDTD(example)));
}

void CZuMsgSeqVar::Load()
{
    const CZuDTD* type = ZuVarGetDTD(m_var);
    int sel = wxNOT_FOUND;
    if (!m_var.IsDeclaredLikeField())
        for (size_t i = 0; i < m_types.size(); ++i)
            if (m_types[i] == m_var.m_pDTD) sel = int(i);
    // A variable declared like a field shows its type text: the example's item when it is one,
    // else an item of its own at the end (a read-only combo shows only item texts).
    if (sel == wxNOT_FOUND) {
        const wxString text = ZuWx(m_var.GetTypeText(TRUE));
        sel = m_pType->FindString(text, true);
        if (sel == wxNOT_FOUND && !text.empty())
            sel = m_pType->AddItem(m_var.GetTypeText(TRUE).GetString(), m_ilTypes.GetImageIndex(type));
    }
    m_pType->SetSelection(sel);
    m_pType->SyncEditImage();
    WidenForTypes();
    const int32_t scope = (m_var.m_dwFlags & CZuEngineRecords::CUDVar::flagReadOnly) ? 2
                          : (m_var.m_dwFlags & CZuEngineRecords::CUDVar::flagGlobal) ? 1
                                                                                     : 0;
    m_pScope->SetSelection(scope);
    const bool initialOn = m_var.m_pVal != nullptr || scope == 2;
    m_pInitial->SetValue(initialOn);
    ShowInitialValue();
    m_pInitial->Enable(type && (IsSimple(type) || m_var.IsDeclaredLikeField()) && scope != 2);
    m_pValue->Enable(initialOn && IsSimple(type));
    FindWindow(idInitialize)->Enable(initialOn && type && !IsSimple(type));
}

void CZuMsgSeqVar::WidenForTypes()
{
    // The toolkit's read-only combo asks for the width of its widest item and, given less, shows
    // the chosen item cut at its left: the dialog grows (within the screen) until the combo has
    // the width its types ask, and keeps that as its least width.
    m_pType->InvalidateBestSize();
    const int need = m_pType->GetBestSize().x - m_pType->GetSize().x;
    if (need <= 0 || !m_bInitDone) return;
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const wxSize size = GetSize();
    const int grow = std::min(need, area.width - size.x);
    if (grow <= 0) return;
    SetMinTrackSize(SIZE{std::max(m_ptMinTrackSize.cx, size.x + grow), m_ptMinTrackSize.cy});
    SetSize(size.x + grow, size.y);
    ArrangeLayout();
}

void CZuMsgSeqVar::ShowInitialValue()
{
    const bool initialOn = m_var.m_pVal != nullptr || ZuVarGetScope(m_var) == 2;
    if (IsSimple(ZuVarGetDTD(m_var)))
        m_pValue->ChangeValue(ZuWx(m_var.m_pVal ? m_var.GetValueText() : CString()));
    else
        m_pValue->ChangeValue(initialOn ? "Press 'Initialize...' button ->" : "");
    m_bValueTyped = false;
}

void CZuMsgSeqVar::BeginValueEdit()
{
    // The user edits the value's text form, not its display line.
    if (m_bGuard || m_bValueTyped || !m_pValue->IsEnabled() || !m_var.m_pVal) return;
    m_pValue->ChangeValue(ZuWx(ZuVarInitialEditText(m_var)));
    m_pValue->SelectAll();
}

void CZuMsgSeqVar::EndValueEdit()
{
    if (m_bGuard || !m_pValue->IsEnabled()) return;
    if (m_bValueTyped)
        CommitInitialText();
    else
        ShowInitialValue();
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
    const CString text = sel >= 0 ? ZuText(m_pType->GetString(unsigned(sel))) : CString();
    // An example becomes the variable (scope Instance, no initial value); the typed name and
    // description stay in their controls and are taken at OK.
    for (auto [example, made] : {std::pair{&m_ipv4, m_bHasIPv4}, std::pair{&m_ipv6, m_bHasIPv6}})
        if (made && text == example->GetTypeText(TRUE)) {
            const CZuIdentified ident = m_var.m_ident;
            const CZuSDLDefSrc src = m_var.m_defSrc;
            const int32_t origin = m_var.m_nOrigin;
            m_var = *example;
            m_var.m_ident = ident;
            m_var.m_defSrc = src;
            m_var.m_nOrigin = origin;
            FillInitialValues();
            Load();
            return;
        }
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

void CZuMsgSeqVar::OnMore()
{
    Save();
    std::unique_ptr<CZuDV> start;
    CZuValPath path;
    if (m_var.IsDeclaredLikeField()) {
        start = m_var.MakeValueCopy();
        path = m_var.GetFieldPath();
    } else if (CZuPDUDefaults* defaults = ZuGetPDUDefaults()) {
        const CZuPCO* pco = defaults->GetLastLowerPCO(nullptr, 0);
        if (pco && pco->GetRegisteredTypes().GetSize() > 0 && pco->GetRegisteredTypes()[0]->GetType())
            start = pco->GetRegisteredTypes()[0]->GetType()->CreateDV(16, nullptr, -1);
    }
    if (!start) {
        wxBell();
        return;
    }
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    const CZuPCO::CRegisteredType* reg = registry ? registry->FindRegisteredType(start->GetDTD()) : nullptr;
    CString title;
    title.Format("select a PDU field to use its type as the type of '%s' variable",
                 ZuText(m_pName->GetValue()).GetString());
    CString name = ZuText(m_pName->GetValue());
    CZuValPath selected;
    if (!ZuRunStepWizard(this, title, ZU_WZ_CHANGE_TYPE | ZU_WZ_VALIDATE_ON_OK,
                         reg ? reg->GetQualifiedName() : CString(), &name, start, &path, &selected, &m_wizard,
                         CString()))
        return;
    const CZuDV* field = start ? CZuDVRef(start.get(), 1).FindByPathReadOnly(selected) : nullptr;
    if (!field) return;
    ZuVarDeclareLikeField(m_var, field);
    FillInitialValues();
    Load();
}

void CZuMsgSeqVar::OnInitialize()
{
    Save();
    // Only a variable declared like a field has a value the wizard can edit; an own structured
    // type is left as it is.
    if (!m_var.IsDeclaredLikeField()) return;
    const CZuDTD* type = ZuVarGetDTD(m_var);
    if (!type) return;
    std::unique_ptr<CZuDV> value = type->CreateDV(16, nullptr, -1);
    if (!value) return;
    if (m_var.m_pVal) value->CopyFrom(m_var.m_pVal.get(), ZU_COPY_EXACT);
    CString title;
    CString name = ZuText(m_pName->GetValue());
    title.Format("specify initial value for variable '%s'", name.GetString());
    if (!ZuRunStepWizard(this, title, ZU_WZ_ENCODING_PANEL, m_var.GetTypeText(FALSE), &name, value, nullptr, nullptr,
                         &m_wizard, CString()))
        return;
    if (value) ZuVarSetInitialValue(m_var, value.get());
    Load();
}

bool CZuMsgSeqVar::CommitInitialText()
{
    if (m_bGuard || !m_pValue->IsEnabled() || !m_bValueTyped) return true;
    Save();
    const CString typed = ZuText(m_pValue->GetValue());
    // The old value is kept as its text form: its display line would not parse back to it.
    const CString old = ZuVarInitialEditText(m_var);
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
