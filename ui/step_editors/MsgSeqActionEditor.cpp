#include "ui/step_editors/MsgSeqActionEditor.h"

#include "ui/step_editors/StepEditorIcons.h"

#include "ui/widgets/controls/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>

CZuMsgSeqActionEditor::CZuMsgSeqActionEditor(UINT nIDTemplate)
    : CResizableDialog(nIDTemplate, nullptr), m_nTemplate(nIDTemplate)
{
}

CZuMsgSeqActionEditor::~CZuMsgSeqActionEditor() = default;

void CZuMsgSeqActionEditor::Setup(const CZuMSAction& action, wxWindow* parent, UINT iconId, CZuMSChanges* changes,
                                  int32_t flowchartMode, int32_t* changed, int32_t* onSheet, int32_t readOnly)
{
    m_pWork = CloneAction(action);
    m_pParent = parent;
    m_nIconID = iconId;
    m_pChanges = changes;
    m_bFlowchart = flowchartMode;
    m_pChanged = changed;
    m_pOnSheet = onSheet;
    m_bReadOnly = readOnly;
}

int CZuMsgSeqActionEditor::DoModal()
{
    if (!Create(m_nTemplate, m_pParent)) return -1;
    return ShowModal();
}

BOOL CZuMsgSeqActionEditor::OnInitDialog()
{
    CResizableDialog::OnInitDialog();
    EnableSaveRestore(nullptr, nullptr);
    if (m_nIconID) ZuSetSmallIcon(this, m_nIconID);
    if (m_bReadOnly)
        if (wxWindow* ok = FindWindow(IDOK)) ok->Enable(false);
    m_flags.emplace();
    InitApplyToAllBoxes();
    EnableToolTips(TRUE);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDCANCEL);
    for (int id : {kZuApplyToAllFlowchart, kZuApplyToAllSheet})
        Bind(
            wxEVT_CHECKBOX,
            [this, id](wxCommandEvent&) {
                ExchangeApplyToAllBoxes(true);
                ZuToggleApplyToAll(id, m_nApplyFlowchart, m_nApplySheet);
                ExchangeApplyToAllBoxes(false);
            },
            id);
    return TRUE;
}

void CZuMsgSeqActionEditor::InitApplyToAllBoxes()
{
    const ZuApplyToAllBoxes b =
        ZuApplyToAllBoxStates(m_pChanged ? *m_pChanged : 0, m_pOnSheet != nullptr, m_bReadOnly != 0);
    if (wxWindow* w = FindWindow(kZuApplyToAllFlowchart)) {
        w->Show(b.flowchartShown);
        w->Enable(b.flowchartEnabled);
    }
    if (wxWindow* w = FindWindow(kZuApplyToAllSheet)) {
        w->Show(b.sheetShown);
        w->Enable(b.sheetEnabled);
    }
}

void CZuMsgSeqActionEditor::ExchangeApplyToAllBoxes(bool save)
{
    auto* all = dynamic_cast<wxCheckBox*>(FindWindow(kZuApplyToAllFlowchart));
    auto* sheet = dynamic_cast<wxCheckBox*>(FindWindow(kZuApplyToAllSheet));
    if (save) {
        m_nApplyFlowchart = all && all->IsShown() && all->GetValue() ? 1 : 0;
        m_nApplySheet = sheet && sheet->IsShown() && sheet->GetValue() ? 1 : 0;
        return;
    }
    if (all) all->SetValue(m_nApplyFlowchart != 0);
    if (sheet) sheet->SetValue(m_nApplySheet != 0);
}

bool CZuMsgSeqActionEditor::DoDataExchange(bool save)
{
    ExchangeApplyToAllBoxes(save);
    return true;
}

bool CZuMsgSeqActionEditor::GetApplyToAll(int32_t&, CString&)
{
    return false;
}

bool CZuMsgSeqActionEditor::GetApplyToAllFromBoxes(const char* kind, int32_t& sheetScope, CString& kindText)
{
    return ZuApplyToAllFromBoxes(m_nApplyFlowchart, m_nApplySheet, kind, sheetScope, kindText);
}

void CZuMsgSeqActionEditor::OnOK()
{
    if (m_bReadOnly) return;
    if (!UpdateData(true)) return;
    CZuMSChanges none;
    CZuMSChanges& changes = m_pChanges ? *m_pChanges : none;
    auto confirm = [this](const CString& question) {
        if (m_confirm) return m_confirm(question);
        return AppMessageBox(this, nullptr, question.GetString(), MB_OKCANCEL | MB_ICONWARNING, 0) == IDOK;
    };
    if (!m_flags) m_flags.emplace();
    if (!ZuActionEditorOK(
            *m_flags, changes, [this](int32_t& sheetScope, CString& kind) { return GetApplyToAll(sheetScope, kind); },
            confirm, m_pChanged, m_pOnSheet))
        return;
    m_flags.reset();
    EndDialogWith(IDOK);
}

void CZuMsgSeqActionEditor::OnCancel()
{
    m_pWork.reset();
    if (m_flags && !m_flags->Finished()) m_flags->Abandon();
    m_flags.reset();
    EndDialogWith(IDCANCEL);
}

void CZuMsgSeqActionEditor::EndDialogWith(int code)
{
    if (IsModal()) {
        EndModal(code);
        return;
    }
    SetReturnCode(code);
    Hide();
}
