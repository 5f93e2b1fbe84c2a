#include "ui/step_editors/FormulaDlg.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "operations/formula/FormulaText.h"
#include "ui/step_editors/MsgSeqActionEditor.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/EditorRules.h"
#include "ui/step_editors/model/FormulaKeypad.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/listbox.h>
#include <wx/odcombo.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

#include <algorithm>

namespace {

namespace Id = ZuFormulaIds;
constexpr int kTimerId = 33;

CFormulaDlg::Observer& TheObserver()
{
    static CFormulaDlg::Observer observer;
    return observer;
}

wxString Wx(const CString& s)
{
    return wxString::FromUTF8(s.GetString());
}

CString Cs(const wxString& s)
{
    return CString(s.utf8_str().data());
}

// Where each keypad button stands: function buttons in three columns, digits in a block,
// operators below them, the editing buttons under the functions.
wxRect ButtonRect(const ZuFormulaButton& b, int index)
{
    switch (b.kind) {
    case ZuFormulaButtonKind::Function: return wxRect(216 + (index % 3) * 86, 40 + (index / 3) * 26, 84, 24);
    case ZuFormulaButtonKind::Digit: {
        static const int order[] = {9, 6, 7, 8, 3, 4, 5, 0, 1, 2, 10}; // 0-9, "." on a phone pad
        const int slot = order[b.id - Id::FirstKey];
        return wxRect(480 + (slot % 3) * 38, 40 + (slot / 3) * 26, 36, 24);
    }
    case ZuFormulaButtonKind::Operator: {
        const int slot = index;
        return wxRect(480 + (slot % 4) * 38, 150 + (slot / 4) * 26, 36, 24);
    }
    case ZuFormulaButtonKind::Math: return wxRect(216, 232, 84, 24);
    case ZuFormulaButtonKind::Edit: {
        const int slot = b.id == Id::Space ? 0 : b.id == Id::Clear ? 1 : 2;
        return wxRect(216 + slot * 86, 262, 84, 24);
    }
    }
    return wxRect();
}

void BuildTemplate(wxWindow* d)
{
    new wxTextCtrl(d, Id::Edit, "", wxPoint(8, 8), wxSize(624, 26));
    new wxListBox(d, Id::Names, wxPoint(8, 40), wxSize(200, 300), 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    int functions = 0, operators = 0;
    for (const ZuFormulaButton& b : ZuFormulaButtons()) {
        int index = 0;
        if (b.kind == ZuFormulaButtonKind::Function) index = functions++;
        if (b.kind == ZuFormulaButtonKind::Operator) index = operators++;
        const wxRect r = ButtonRect(b, index);
        new CTAIButton(d, int(b.id), wxString::FromUTF8(b.caption), r.GetPosition(), r.GetSize());
    }
    auto* math =
        new wxOwnerDrawnComboBox(d, Id::MathDropDown, "", wxPoint(216, 238), wxSize(1, 24), 0, nullptr, wxCB_READONLY);
    math->Hide();
    new CTAIButton(d, Id::VariablesList, "Variables List...", wxPoint(8, 348), wxSize(110, 26));
    new CTAIButton(d, Id::InsertElement, "Insert Element...", wxPoint(122, 348), wxSize(110, 26));
    new wxButton(d, IDOK, "OK", wxPoint(456, 348), wxSize(84, 26));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(548, 348), wxSize(84, 26));
    new wxStaticLine(d, Id::TipSeparator, wxPoint(8, 382), wxSize(624, 2));
    new wxStaticText(d, Id::Tip, "Tip", wxPoint(8, 388), wxSize(624, 18), wxST_NO_AUTORESIZE);
}

void RegisterFormulaTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(Id::TemplateId,
                                 CDialogTemplate{"Formula Wizard", wxSize(640, 412), true, BuildTemplate});
}

bool IsKeypadButton(int id)
{
    return (id >= int(Id::FirstFunction) && id <= int(Id::LastFunction)) ||
           (id >= int(Id::FirstKey) && id <= int(Id::LastKey)) || id == int(Id::Space) || id == int(Id::Clear) ||
           id == int(Id::Backspace);
}

} // namespace

void CFormulaDlg::SetObserver(Observer observer)
{
    TheObserver() = std::move(observer);
}

CFormulaDlg::CFormulaDlg(CZuEngineRecords::CUDVars* vars, CZuMSChanges* changes,
                         const std::vector<ZuFormulaValuePair>* values, wxWindow* parent)
    : CResizableDialog((RegisterFormulaTemplate(), Id::TemplateId), parent), m_pVars(vars), m_pChanges(changes),
      m_pValues(values), m_timer(this, kTimerId)
{
}

CFormulaDlg::~CFormulaDlg()
{
    m_timer.Stop();
}

BOOL CFormulaDlg::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_pEdit = dynamic_cast<wxTextCtrl*>(FindWindow(Id::Edit));
    m_pList = dynamic_cast<wxListBox*>(FindWindow(Id::Names));
    m_pMath = dynamic_cast<wxOwnerDrawnComboBox*>(FindWindow(Id::MathDropDown));
    m_pTip = dynamic_cast<wxStaticText*>(FindWindow(Id::Tip));

    // The two buttons below the list show an icon beside their text: each is made as wide as the
    // toolkit needs for both in its font (the template's width is too narrow for some fonts, and
    // a button given less draws its content over its neighbour's), keeping the template's gap.
    auto* variablesList = dynamic_cast<CTAIButton*>(FindWindow(Id::VariablesList));
    auto* insertElement = dynamic_cast<CTAIButton*>(FindWindow(Id::InsertElement));
    if (variablesList && insertElement) {
        const int gap = insertElement->GetPosition().x - variablesList->GetRect().GetRight() - 1;
        variablesList->SetImage(157, SIZE{16, 16});
        insertElement->SetImage(201, SIZE{16, 16});
        int x = variablesList->GetPosition().x;
        for (CTAIButton* b : {variablesList, insertElement}) {
            b->InvalidateBestSize();
            const wxRect r = b->GetRect();
            b->SetSize(std::max(x, r.x), r.y, std::max(r.width, b->GetBestSize().x), r.height);
            x = b->GetRect().GetRight() + 1 + gap;
        }
    }

    // The layout rules.
    AddAnchor(Id::Edit, AnchorTopLeft, AnchorTopRight);
    AddAnchor(Id::Names, AnchorTopLeft, AnchorBottomRight);
    for (const ZuFormulaButton& b : ZuFormulaButtons())
        AddAnchor(int(b.id), AnchorTopRight);
    for (int id : {int(IDOK), int(IDCANCEL), int(Id::MathDropDown)})
        AddAnchor(id, AnchorBottomRight);
    for (int id : {Id::VariablesList, Id::InsertElement})
        AddAnchor(int(id), AnchorBottomLeft);
    for (int id : {Id::Tip, Id::TipSeparator})
        AddAnchor(int(id), AnchorBottomLeft, AnchorBottomRight);
    CResizableDialog::OnInitDialog();
    EnableSaveRestore(nullptr, nullptr);

    // Caption colours of the keypad.
    for (wxWindow* child : GetChildren()) {
        auto* button = dynamic_cast<CTAIButton*>(child);
        const int id = child->GetId();
        if (!button || id == IDOK || id == IDCANCEL || id == int(Id::VariablesList) || id == int(Id::InsertElement))
            continue;
        button->SetCaptionColor(ZuFormulaButtonColour(UINT(id)));
    }

    UpdateData(false);
    FillList();
    if (variablesList) {
        if (m_pVars) variablesList->Hide();
        // Without a variables list editor the button has nothing to open.
        if (!ZuGetStepEditorServices().editVariables) variablesList->Enable(false);
    }
    ZuSetSmallIcon(this, 349);

    for (const ZuFormulaButton& b : ZuFormulaButtons()) {
        const int id = int(b.id);
        if (b.kind == ZuFormulaButtonKind::Math) {
            Bind(
                wxEVT_BUTTON, [this](wxCommandEvent&) { OnMath(); }, id);
        } else if (id == int(Id::BracketRepair)) {
            Bind(
                wxEVT_BUTTON, [this](wxCommandEvent&) { OnBracketRepair(); }, id);
        } else if (id == int(Id::Clear)) {
            Bind(
                wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, id);
        } else if (id == int(Id::Backspace)) {
            Bind(
                wxEVT_BUTTON, [this](wxCommandEvent&) { OnBackspace(); }, id);
        } else if (IsKeypadButton(id)) {
            Bind(
                wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnFunction(id); }, id);
        }
    }
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnMathPick(); }, Id::MathDropDown);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnVariablesList(); }, Id::VariablesList);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsertElement(); }, Id::InsertElement);
    Bind(
        wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnInsertElement(); }, Id::Names);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnTextChanged(); }, Id::Edit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IDCANCEL); }, IDCANCEL);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { UpdateTip(); }, kTimerId);
    m_timer.Start(50);
    EnableToolTips(TRUE);
    if (m_pEdit) {
        const long end = m_pEdit->GetLastPosition();
        FocusEdit(end, end);
    }
    m_lastText = m_strFormula;
    if (TheObserver().opened) TheObserver().opened(*this);
    return TRUE;
}

void CFormulaDlg::EndModal(int retCode)
{
    m_timer.Stop();
    CResizableDialog::EndModal(retCode);
}

void CFormulaDlg::UpdateData(bool save)
{
    if (!m_pEdit) return;
    if (save)
        m_strFormula = Cs(m_pEdit->GetValue());
    else
        m_pEdit->ChangeValue(Wx(m_strFormula));
}

void CFormulaDlg::FillList()
{
    if (!m_pList) return;
    const int32_t before = static_cast<int32_t>(m_pList->GetCount());
    std::vector<CString> names;
    if (!m_pVars) {
        const ZuStepEditorServices& s = ZuGetStepEditorServices();
        const CZuEngineRecords::CUDVars* all = s.flowchartAllVars ? s.flowchartAllVars() : nullptr;
        if (!all && s.flowchartVars) all = s.flowchartVars();
        names = ZuFormulaEditorNames(all, s.resultsDefined && s.resultsDefined());
    }
    m_fill = ZuFillFormulaList(before, m_pValues, m_pVars, names, m_strFormula);
    m_pList->Freeze();
    m_pList->Clear();
    // The list scrolls sideways as far as its widest item (wxLB_HSCROLL).
    for (const CString& item : m_fill.items)
        m_pList->Append(Wx(item));
    m_pList->Thaw();
    if (m_fill.selected >= 0) {
        m_pList->SetSelection(m_fill.selected);
        m_pList->SetFirstItem(m_fill.topIndex);
    }
}

void CFormulaDlg::InsertAtCaret(const CString& text)
{
    if (!m_pEdit) return;
    long from = 0, to = 0;
    m_pEdit->GetSelection(&from, &to);
    if (!text.IsEmpty()) {
        const wxString inserted = Wx(text);
        m_pEdit->Replace(from, to, inserted);
        from = to = from + static_cast<long>(inserted.length());
    }
    FocusEdit(from, to);
}

void CFormulaDlg::FocusEdit(long from, long to)
{
    if (!m_pEdit) return;
    // Taking the focus selects the whole entry: the caret goes back where it was.
    m_pEdit->SetFocus();
    m_pEdit->SetSelection(from, to);
}

void CFormulaDlg::OnFunction(int id)
{
    wxWindow* button = FindWindow(id);
    const CString caption = button ? Cs(button->GetLabel()) : CString();
    InsertAtCaret(ZuFormulaInsertText(UINT(id), caption.GetString()));
}

void CFormulaDlg::OnClear()
{
    m_strFormula.Empty();
    UpdateData(false);
    OnTextChanged();
    FocusEdit(0, 0);
}

void CFormulaDlg::OnBackspace()
{
    if (!m_pEdit) return;
    long from = 0, to = 0;
    m_pEdit->GetSelection(&from, &to);
    if (from != to) {
        m_pEdit->Remove(from, to);
    } else if (from > 0) {
        m_pEdit->Remove(from - 1, from);
        --from;
    }
    FocusEdit(from, from);
}

void CFormulaDlg::OnBracketRepair()
{
    UpdateData(true);
    CString repaired = m_strFormula;
    if (!ZuCheckFormulaBrackets(repaired, true)) {
        AppMessageBox(this, nullptr,
                      "There are heavy brackets errors in the formula. They can not be repaired automatically",
                      MB_OK | MB_ICONWARNING, 0);
        return;
    }
    m_strFormula = repaired;
    UpdateData(false);
    OnTextChanged();
    if (m_pEdit) {
        const long end = m_pEdit->GetLastPosition();
        FocusEdit(end, end);
        m_pEdit->ShowPosition(end);
    }
}

void CFormulaDlg::OnMath()
{
    if (!m_pMath) return;
    m_pMath->Clear();
    m_helpLines.clear();
    for (const ZuFormulaMathItem& item : ZuFormulaMathItems()) {
        m_pMath->Append(wxString::FromUTF8(item.item));
        m_helpLines.emplace_back(item.help);
    }
    wxWindow* button = FindWindow(Id::Math);
    if (button) {
        const wxRect r = button->GetRect();
        m_pMath->SetSize(r.x, r.y + 6, 1, r.height);
        m_pMath->SetPopupMinWidth(r.width);
        m_pMath->SetPopupMaxHeight(250);
    }
    m_pMath->Show();
    m_pMath->Popup();
}

void CFormulaDlg::OnMathPick()
{
    if (!m_pMath) return;
    const int picked = m_pMath->GetSelection();
    m_pMath->Hide();
    if (picked < 0 || picked >= static_cast<int>(ZuFormulaMathItems().size())) return;
    InsertAtCaret(CString(ZuFormulaMathItems()[size_t(picked)].item) + "(");
}

void CFormulaDlg::OnVariablesList()
{
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (s.editVariables) {
        CZuMSChanges changes;
        const int32_t what = s.editVariables(this, changes);
        if (what) {
            if (m_pChanges) m_pChanges->AppendClones(changes);
            if (what & (kZuVarsChanged | kZuVarsDeleted)) {
                UpdateData(true);
                ZuApplyRenames(changes, m_strFormula, true);
                UpdateData(false);
            }
            FillList();
        }
    }
    if (m_pEdit) {
        long from = 0, to = 0;
        m_pEdit->GetSelection(&from, &to);
        FocusEdit(from, to);
    }
}

void CFormulaDlg::OnInsertElement()
{
    if (!m_pList) return;
    const int item = m_pList->GetSelection();
    if (item == wxNOT_FOUND) {
        AppMessageBox(this, nullptr, "To insert Element select it in the list, then push this button",
                      MB_OK | MB_ICONINFORMATION, 0);
        return;
    }
    m_pList->SetSelection(wxNOT_FOUND);
    CString text = ZuFormulaItemInsertText(m_fill, m_pValues, item);
    if (text.IsEmpty()) return;
    const bool isValue = m_pValues && item < m_fill.valueItems;
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (!isValue && s.pickField) {
        const CZuEngineRecords::CUDVars& vars = ZuFormulaCheckVariables();
        const CZuDTD* type = vars.GetDTDByName(text.GetString());
        const bool structured =
            type && ((type->AsMembered() && type->AsMembered()->GetMbrCount() > 0) || type->AsArray() != nullptr);
        if (structured) {
            if (std::unique_ptr<CZuDV> value = type->CreateDV(16, nullptr, -1)) {
                CString title;
                title.Format("select a field in '%s' variable", text.GetString());
                const int32_t at = vars.Find(text.GetString());
                const CString typeText = at >= 0 ? vars.GetAt(at).GetTypeText(FALSE) : CString();
                CZuValPath path;
                if (s.pickField(this, title, typeText, text, *value, path)) text = ZuFieldInsertText(text, path);
            }
        }
    }
    InsertAtCaret(text);
}

void CFormulaDlg::OnOK()
{
    UpdateData(true);
    const CZuEngineRecords::CUDVars& vars = m_pVars ? *m_pVars : ZuFormulaCheckVariables();
    const CString error = ZuCheckFormulaForOK(m_strFormula, vars, m_bEmptyAllowed != 0, m_bWholeVariable != 0);
    if (!error.IsEmpty()) {
        AppMessageBox(this, nullptr, error.GetString(), MB_OK | MB_ICONWARNING, 0);
        return;
    }
    EndModal(IDOK);
}

void CFormulaDlg::OnTextChanged()
{
    if (!m_pEdit) return;
    const CString now = Cs(m_pEdit->GetValue());
    if (now == m_lastText) return;
    m_lastText = now;
    if (TheObserver().text) TheObserver().text(now);
}

CString CFormulaDlg::GetToolTipText(UINT nID)
{
    wxWindow* control = FindWindow(int(nID));
    const CString caption = control ? Cs(control->GetLabel()) : CString();
    return ZuFormulaTipText(nID, caption.GetString());
}

CString CFormulaDlg::GetTipLine() const
{
    return m_pTip ? Cs(m_pTip->GetLabel()) : CString();
}

void CFormulaDlg::UpdateTip()
{
    if (!IsEnabled() || !m_pTip) return;
    CString tip;
    bool fromMath = false;
    if (m_pMath && m_pMath->IsPopupShown()) {
        if (auto* popup = dynamic_cast<wxVListBox*>(m_pMath->GetPopupControl()->GetControl())) {
            const int at = popup->GetSelection();
            if (at >= 0 && at < static_cast<int>(m_helpLines.size())) {
                tip = m_helpLines[size_t(at)];
                fromMath = true;
            }
        }
    }
    if (!fromMath) {
        const wxPoint mouse = wxGetMousePosition();
        for (wxWindow* child : GetChildren()) {
            if (!child->IsShown() || child == m_pTip) continue;
            if (child->GetScreenRect().Contains(mouse)) {
                tip = GetToolTipText(UINT(child->GetId()));
                break;
            }
        }
    }
    if (GetTipLine() == tip) return;
    m_pTip->SetLabel(Wx(tip));
    if (TheObserver().tip) TheObserver().tip(tip);
}

bool ZuEditFormulaText(CZuMsgSeqActionEditor* editor, CString& text, CZuEngineRecords::CUDVarOp* op,
                       CZuMSChanges* callerList, bool emptyAllowed, const CZuDTD* valueType)
{
    const std::vector<ZuFormulaValuePair> values = ZuFormulaValueList(valueType);
    CZuMSChanges privateChanges;
    CFormulaDlg dlg(nullptr, &privateChanges, values.empty() ? nullptr : &values, nullptr);
    dlg.m_strFormula = text;
    dlg.m_bEmptyAllowed = emptyAllowed ? 1 : 0;
    const bool accepted = dlg.DoModal() == IDOK;
    std::vector<CString*> opTexts;
    if (op) {
        opTexts.push_back(&op->m_strX);
        opTexts.push_back(&op->m_strY);
        for (int64_t i = 0; i < op->m_args.GetSize(); ++i)
            opTexts.push_back(&op->m_args[i]);
    }
    ZuFinishFormulaEdit(text, accepted, dlg.m_strFormula, privateChanges, callerList,
                        editor ? editor->GetChangeList() : nullptr, opTexts.data(),
                        static_cast<int32_t>(opTexts.size()));
    return accepted;
}
