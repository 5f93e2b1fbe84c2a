#include "ui/flowchart_editor/LogFilterEditor.h"

#include "datatypes/model/DTDKinds.h"
#include "ui/flowchart_editor/DialogOpened.h"
#include "ui/panes/model/InstanceFilter.h"
#include "ui/step_editors/FormulaDlg.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/model/HistoryRules.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

namespace {

constexpr UINT kTemplate = 505;
enum : int
{
    idCombo = 1108,
    idFormula = 1039,
    idApply = 1124,
    idLabel = 1503,
};

std::function<bool(wxWindow*, CString&)>& FormulaRunner()
{
    static std::function<bool(wxWindow*, CString&)> runner;
    return runner;
}

std::function<void(CZuLogFilterEditor&)>& OpenedObserver()
{
    static std::function<void(CZuLogFilterEditor&)> observer;
    return observer;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticText(d, idLabel, "Instance ID:", wxPoint(8, 14));
    new wxComboBox(d, idCombo, "", wxPoint(90, 10), wxSize(250, -1), 0, nullptr, wxCB_DROPDOWN);
    new wxButton(d, idFormula, "Formula...", wxPoint(348, 8), wxSize(96, 26));
    new wxCheckBox(d, idApply, "Apply to current log contents", wxPoint(8, 48));
    // Enter in the filter text is OK.
    (new wxButton(d, wxID_OK, "OK", wxPoint(268, 78), wxSize(84, 26)))->SetDefault();
    new wxButton(d, wxID_CANCEL, "Cancel", wxPoint(360, 78), wxSize(84, 26));
}

UINT RegisterLogFilterTemplate()
{
    if (!CDialogEx2::HasTemplate(kTemplate))
        CDialogEx2::RegisterTemplate(kTemplate,
                                     CDialogTemplate{"Output Filter", wxSize(452, 112), false, BuildTemplate});
    return kTemplate;
}

// The formula editor on a set that holds only the variable Instance.
bool RunFormulaEditor(wxWindow* parent, CString& text)
{
    if (FormulaRunner()) return FormulaRunner()(parent, text);
    CZuEngineRecords::CUDVars vars;
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(CString(kZuInstanceName), CString(), CString(), CZuDocReference());
    v.m_pDTD = CZuDTDInteger::Default();
    vars.Add(v);
    CFormulaDlg dlg(&vars, nullptr, nullptr, parent);
    dlg.m_strFormula = text;
    dlg.m_bEmptyAllowed = 1;
    if (dlg.DoModal() != wxID_OK) return false;
    text = dlg.m_strFormula;
    return true;
}

} // namespace

void CZuLogFilterEditor::SetFormulaRunner(std::function<bool(wxWindow*, CString&)> runner)
{
    FormulaRunner() = std::move(runner);
}

void CZuLogFilterEditor::SetOpenedObserver(std::function<void(CZuLogFilterEditor&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuLogFilterEditor::CZuLogFilterEditor(wxWindow* parent) : CDialogEx2(RegisterLogFilterTemplate(), parent) {}

BOOL CZuLogFilterEditor::OnInitDialog()
{
    CDialogEx2::OnInitDialog();
    m_pCombo = dynamic_cast<wxComboBox*>(FindWindow(idCombo));
    m_pCombo->Append("");
    for (const CString& h : ZuLoadHistory(kZuInstanceFilterHistory, ZuReadUserProfile))
        m_pCombo->Append(ZuWx(h));
    m_pCombo->ChangeValue(ZuWx(m_strFilter));
    if (auto* apply = dynamic_cast<wxCheckBox*>(FindWindow(idApply))) apply->SetValue(ZuLogFilterApplyToCurrent());
    m_pCombo->SetFocus();
    m_pCombo->SelectAll();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFormula(); }, idFormula);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    ZuNotifyWhenShown(*this, OpenedObserver());
    return TRUE;
}

bool CZuLogFilterEditor::Validate(bool showMessage)
{
    CString text = ZuText(m_pCombo->GetValue());
    CFormula formula;
    CString error;
    if (!CheckFilterText(text, formula, error)) {
        if (showMessage) {
            const CString message = "Invalid filter string: " + error;
            AppMessageBox(this, nullptr, message.GetString(), MB_ICONWARNING, 0);
            m_pCombo->SetFocus();
        }
        return false;
    }
    m_strFilter = text;
    return true;
}

void CZuLogFilterEditor::OnFormula()
{
    // The check runs first (its message shows); the editor opens with the text as typed.
    CString text = ZuText(m_pCombo->GetValue());
    Validate(true);
    if (!RunFormulaEditor(this, text)) return;
    m_strFilter = text;
    m_pCombo->ChangeValue(ZuWx(text));
}

void CZuLogFilterEditor::OnOK()
{
    CString text = ZuText(m_pCombo->GetValue());
    std::vector<CString> history;
    for (unsigned i = 1; i < m_pCombo->GetCount(); ++i)
        history.push_back(ZuText(m_pCombo->GetString(i)));
    const CString error = ZuLogFilterEditorOk(text, history);
    if (!error.IsEmpty()) {
        // An invalid text never enters the history.
        AppMessageBox(this, nullptr, error.GetString(), MB_ICONWARNING, 0);
        m_pCombo->SetFocus();
        return;
    }
    ZuSaveHistory(kZuInstanceFilterHistory, history, ZuWriteUserProfile);
    // Entries of a longer history saved before are dropped, so a shortened history stays short.
    for (size_t i = history.size(); i < static_cast<size_t>(kZuHistorySize); ++i)
        ZuWriteUserProfile(kZuInstanceFilterHistory, ZuFormat("%d", static_cast<int>(i)), CString());
    m_strFilter = text;
    if (auto* apply = dynamic_cast<wxCheckBox*>(FindWindow(idApply))) ZuLogFilterApplyToCurrent() = apply->GetValue();
    EndModal(wxID_OK);
}

bool ZuEditInstanceFilter(wxWindow* parent, CString& filter, bool& applyToCurrent)
{
    CZuLogFilterEditor dlg(parent);
    dlg.m_strFilter = filter;
    if (dlg.DoModal() != wxID_OK) return false;
    filter = dlg.m_strFilter;
    applyToCurrent = ZuLogFilterApplyToCurrent();
    return true;
}
