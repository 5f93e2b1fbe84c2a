#include "ui/step_editors/MsgSeqProcess.h"

#include "flowchart/sequence/SequenceChanges.h"
#include "operations/records/OperationText.h"
#include "ui/step_editors/FormulaDlg.h"
#include "ui/step_editors/MsgSeqDelay.h"
#include "ui/step_editors/MsgSeqVarOp.h"
#include "ui/step_editors/StepEditorHooks.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/RowRemoval.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ListCtrlEx.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr UINT kTemplate = 357;
enum : int
{
    idName = 1073,
    idWait = 1010,
    idDelay = 1046,
    idDelayUnit = 1116,
    idDelayFormula = 1115,
    idPeriod = 1047,
    idPeriodUnit = 1117,
    idPeriodFormula = 1040,
    idPeriodNote = 1118,
    idActivate = 1011,
    idNever = 1078,
    idAlways = 1079,
    idExact = 1080,
    idCount = 1048,
    idCountFormula = 1041,
    idUpper = 1095,
    idPerform = 1053,
    idList = 1052,
    idAdd = 1049,
    idEdit = 1050,
    idDelete = 1051,
    idCopy = 1112,
    idPaste = 1113,
    idToggle = 1056,
    idUp = 1054,
    idDown = 1055,
};

std::function<void(CZuMsgSeqProcess&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqProcess&)> observer;
    return observer;
}

const wxDataFormat& OpsFormat()
{
    static const wxDataFormat format("CZuEngineCUDVarOps");
    return format;
}

void BuildTemplate(wxWindow* d)
{
    // The upper section (name, Wait, Activate) lies inside the hidden group 1095, so operations
    // mode can take it away as one block.
    new wxStaticBox(d, idUpper, "", wxPoint(4, 0), wxSize(592, 250));
    d->FindWindow(idUpper)->Hide();
    new wxStaticText(d, wxID_ANY, "Name:", wxPoint(12, 12));
    new wxTextCtrl(d, idName, "", wxPoint(90, 8), wxSize(490, 26));
    new wxStaticBox(d, idWait, "Wait", wxPoint(8, 40), wxSize(584, 96));
    new wxStaticText(d, wxID_ANY, "Delay:", wxPoint(18, 64));
    new wxTextCtrl(d, idDelay, "", wxPoint(90, 60), wxSize(330, 26));
    new wxStaticText(d, idDelayUnit, "ms", wxPoint(428, 64));
    new CTAIButton(d, idDelayFormula, "Formula...", wxPoint(470, 60), wxSize(110, 26));
    new wxStaticText(d, wxID_ANY, "Period:", wxPoint(18, 96));
    new wxTextCtrl(d, idPeriod, "", wxPoint(90, 92), wxSize(330, 26));
    new wxStaticText(d, idPeriodUnit, "ms", wxPoint(428, 96));
    new CTAIButton(d, idPeriodFormula, "Formula...", wxPoint(470, 92), wxSize(110, 26));
    new wxStaticText(d, idPeriodNote, "('Period' parameter is aplicable for Requests in NULL State only)",
                     wxPoint(18, 120));
    new wxStaticBox(d, idActivate, "Activate", wxPoint(8, 142), wxSize(584, 100));
    new wxRadioButton(d, idNever, "Never", wxPoint(18, 162), wxDefaultSize, wxRB_GROUP);
    new wxRadioButton(d, idAlways, "Always", wxPoint(18, 186));
    new wxRadioButton(d, idExact, "Exact number of times:", wxPoint(18, 210));
    new wxTextCtrl(d, idCount, "", wxPoint(220, 206), wxSize(200, 26));
    new CTAIButton(d, idCountFormula, "Formula...", wxPoint(470, 206), wxSize(110, 26));
    new wxStaticBox(d, idPerform, "Perform operations", wxPoint(8, 252), wxSize(584, 250));
    new CListCtrlEx(d, idList, wxPoint(18, 272), wxSize(444, 220), wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    const struct
    {
        int id;
        const char* caption;
    } buttons[] = {{idAdd, "Add..."},  {idEdit, "Edit..."},   {idDelete, "Delete"}, {idCopy, "Copy"},
                   {idPaste, "Paste"}, {idToggle, "Disable"}, {idUp, "Up"},         {idDown, "Down"}};
    int y = 272;
    for (const auto& b : buttons) {
        new CTAIButton(d, b.id, b.caption, wxPoint(470, y), wxSize(110, 26));
        y += 28;
    }
    new wxButton(d, IDOK, "OK", wxPoint(416, 510), wxSize(84, 28));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(508, 510), wxSize(84, 28));
}

void RegisterProcessTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(kTemplate,
                                 CDialogTemplate{"'Trigger' settings - edit parameters for new Instance creation",
                                                 wxSize(600, 546), true, BuildTemplate});
}

wxTextCtrl* Text(wxWindow* d, int id)
{
    return dynamic_cast<wxTextCtrl*>(d->FindWindow(id));
}

} // namespace

bool ZuEditProcessFormula(CZuMsgSeqActionEditor& editor, CZuMSActionProcess& work, CString& text)
{
    CZuMSChanges changes;
    const bool ok = ZuEditFormulaText(&editor, text, nullptr, &changes, false, nullptr);
    ZuApplyProcessChanges(work, changes, ZuFormulaCheckVariables());
    return ok;
}

void CZuMsgSeqProcess::SetOpenedObserver(std::function<void(CZuMsgSeqProcess&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuMsgSeqProcess::CZuMsgSeqProcess(int32_t mode)
    : CZuMsgSeqActionEditor((RegisterProcessTemplate(), kTemplate)), m_nMode(mode)
{
}

std::unique_ptr<CZuMSAction> CZuMsgSeqProcess::CloneAction(const CZuMSAction& action)
{
    auto copy = std::make_unique<CZuMSActionProcess>();
    if (const auto* p = dynamic_cast<const CZuMSActionProcess*>(&action)) *copy = *p;
    return copy;
}

BOOL CZuMsgSeqProcess::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_pList = dynamic_cast<CListCtrlEx*>(FindWindow(idList));
    m_nIconID = m_nMode ? 272 : 293;
    if (!m_nMode) {
        // Operations mode: only the list; the upper section goes and the dialog shrinks by it.
        for (int id : {int(idName), int(idWait), int(idDelay), int(idDelayUnit), int(idDelayFormula), int(idPeriod),
                       int(idPeriodUnit), int(idPeriodFormula), int(idPeriodNote), int(idActivate), int(idNever),
                       int(idAlways), int(idExact), int(idCount), int(idCountFormula)})
            FindWindow(id)->Hide();
        for (wxWindow* child : GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                if (label->GetPosition().y < 250) label->Hide();
        HideControlAndCollapse(FindWindow(idUpper));
        FindWindow(idPerform)->Hide();
        SetTitle("'Operations' step - add operations to be performed");
    }
    for (int id : {int(idName), int(idDelay), int(idPeriod), int(idCount), int(idWait), int(idActivate)})
        AddAnchor(id, AnchorTopLeft, AnchorTopRight);
    for (int id : {int(idDelayUnit), int(idPeriodUnit), int(idPeriodNote), int(idDelayFormula), int(idPeriodFormula),
                   int(idCountFormula)})
        AddAnchor(id, AnchorTopRight);
    AddAnchor(idPerform, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(idList, AnchorTopLeft, AnchorBottomRight);
    for (int id :
         {int(idAdd), int(idEdit), int(idDelete), int(idCopy), int(idPaste), int(idToggle), int(idUp), int(idDown)})
        AddAnchor(id, AnchorTopRight);
    for (int id : {int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorBottomRight);
    CZuMsgSeqActionEditor::OnInitDialog();
    if (m_nMode) {
        for (int id : {int(idDelayFormula), int(idPeriodFormula), int(idCountFormula)})
            if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(id))) b->SetImage(349, SIZE{16, 16});
    } else {
        const wxSize size = GetSize();
        SetMinTrackSize(SIZE{size.x / 2, size.y});
    }
    m_pList->AddColumn("Operation");
    if (m_images.CreateSmall(TRUE)) {
        m_images.AddIconResource(148);
        const UINT icons[] = {130, 303, 184, 333, 159, 293};
        for (size_t i = 0; i < 6; ++i)
            m_rowImages[i] = m_images.AddIconResource(icons[i]);
        m_pList->SetImageList(&m_images, wxIMAGE_LIST_SMALL);
    }
    const struct
    {
        int id;
        UINT icon;
    } images[] = {{idAdd, 319},   {idEdit, 337}, {idDelete, 216}, {idCopy, 336},
                  {idPaste, 339}, {idUp, 353},   {idDown, 354},   {idToggle, 357}};
    for (const auto& im : images)
        if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(im.id))) b->SetImage(im.icon, SIZE{16, 16});
    Text(this, idName)->ChangeValue(ZuWx(m_strName));
    DoDataExchange(false);
    FindWindow(idCount)->Enable(m_fields.activate == 2 && !IsReadOnly());
    if (IsReadOnly())
        for (int id : {int(idName), int(idDelay), int(idPeriod), int(idCount), int(idNever), int(idAlways),
                       int(idExact), int(idDelayFormula), int(idPeriodFormula), int(idCountFormula)})
            FindWindow(id)->Enable(false);
    m_pList->AutoSizeColumns();

    for (int id : {int(idNever), int(idAlways), int(idExact)})
        Bind(
            wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnActivate(id - idNever); }, id);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { EditOperation(Work()->m_Ops.GetSize()); }); },
        idAdd);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            CallAfter([this] {
                const std::vector<int32_t> rows = SelectedRows();
                if (rows.size() == 1) EditOperation(rows[0]);
            });
        },
        idEdit);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED,
        [this](wxListEvent& e) { CallAfter([this, i = e.GetIndex()] { EditOperation(i); }); }, idList);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, idDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, idCopy);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnPaste(); }); }, idPaste);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnToggle(); }, idToggle);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(true); }, idUp);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(false); }, idDown);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnFormula(0); }); }, idDelayFormula);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnFormula(1); }); }, idPeriodFormula);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnFormula(2); }); }, idCountFormula);
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED})
        Bind(
            type, [this](wxListEvent&) { UpdateButtons(); }, idList);
    // Whether the clipboard holds operations that fit is asked outside the controls' handlers:
    // asking waits for the owner of the selection.
    RefreshPastable();
    m_clipboardTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (wxTheClipboard->IsOpened()) return;
        const bool was = m_bPastable;
        RefreshPastable();
        if (was != m_bPastable) UpdateButtons();
    });
    m_clipboardTimer.Start(500);
    UpdateButtons();
    if (OpenedObserver())
        CallAfter([this] {
            if (OpenedObserver()) OpenedObserver()(*this);
        });
    return TRUE;
}

bool CZuMsgSeqProcess::DoDataExchange(bool save)
{
    CZuMSActionProcess* work = Work();
    if (!work || !m_pList) return true;
    wxRadioButton* radios[] = {dynamic_cast<wxRadioButton*>(FindWindow(idNever)),
                               dynamic_cast<wxRadioButton*>(FindWindow(idAlways)),
                               dynamic_cast<wxRadioButton*>(FindWindow(idExact))};
    if (save) {
        m_fields.delay = ZuText(Text(this, idDelay)->GetValue());
        m_fields.period = ZuText(Text(this, idPeriod)->GetValue());
        m_fields.count = ZuText(Text(this, idCount)->GetValue());
        for (int i = 0; i < 3; ++i)
            if (radios[i]->GetValue()) m_fields.activate = i;
        m_strName = ZuText(Text(this, idName)->GetValue());
        ZuTriggerSaveFields(m_fields, *work);
        return CZuMsgSeqActionEditor::DoDataExchange(true);
    }
    const int32_t count = work->m_Ops.GetSize();
    for (int32_t i = 0; i < count; ++i) {
        const CZuEngineRecords::CUDVarOp& op = work->m_Ops[i];
        const wxString text = ZuWx(ZuOpGetText(op, true, false, false));
        if (i >= m_pList->GetItemCount())
            m_pList->InsertItem(i, text);
        else
            m_pList->SetItemText(i, text);
        m_pList->SetItemImage(i, m_rowImages[ZuOpRowImage(op)]);
        m_pList->SetItemEnabled(i, !op.IsDisabled());
    }
    while (m_pList->GetItemCount() > count)
        m_pList->DeleteItem(m_pList->GetItemCount() - 1);
    m_pList->AutoSizeColumns();
    m_fields = ZuTriggerLoadFields(*work);
    Text(this, idDelay)->ChangeValue(ZuWx(m_fields.delay));
    Text(this, idPeriod)->ChangeValue(ZuWx(m_fields.period));
    Text(this, idCount)->ChangeValue(ZuWx(m_fields.count));
    radios[m_fields.activate < 0 ? 2 : m_fields.activate]->SetValue(true);
    UpdateButtons();
    return CZuMsgSeqActionEditor::DoDataExchange(false);
}

std::vector<int32_t> CZuMsgSeqProcess::SelectedRows() const
{
    CArrayEx<int> items;
    m_pList->GetSelectedItems(items);
    std::vector<int32_t> rows;
    for (int64_t i = 0; i < items.GetSize(); ++i)
        rows.push_back(items[i]);
    return rows;
}

void CZuMsgSeqProcess::SelectRows(const std::vector<int32_t>& rows, bool lastVisible)
{
    CArrayEx<int> items;
    for (int32_t r : rows)
        items.Add(r);
    m_pList->SelectItems(items);
    if (!rows.empty()) m_pList->EnsureVisible(lastVisible ? rows.back() : rows.front());
}

void CZuMsgSeqProcess::RefreshPastable()
{
    m_bPastable = false;
    if (IsReadOnly() || !wxTheClipboard->Open()) return;
    if (wxTheClipboard->IsSupported(OpsFormat())) {
        wxCustomDataObject data(OpsFormat());
        if (wxTheClipboard->GetData(data)) {
            CZuEngineRecords::CUDVarOps ops;
            if (ZuLoadOpsPayload(static_cast<const BYTE*>(data.GetData()), data.GetSize(), ops))
                m_bPastable = ZuAnyOpPasses(ops, ZuFormulaCheckVariables());
        }
    }
    wxTheClipboard->Close();
}

void CZuMsgSeqProcess::UpdateButtons()
{
    CZuMSActionProcess* work = Work();
    if (!work || !m_pList) return;
    const ZuOpListButtons b = ZuOpListButtonStates(work->m_Ops, SelectedRows(), IsReadOnly(), m_bPastable);
    const struct
    {
        int id;
        bool on;
    } states[] = {{idAdd, b.add},     {idEdit, b.edit}, {idDelete, b.del}, {idCopy, b.copy},
                  {idPaste, b.paste}, {idUp, b.up},     {idDown, b.down},  {idToggle, b.toggle}};
    for (const auto& s : states)
        if (wxWindow* w = FindWindow(s.id)) w->Enable(s.on);
    if (auto* t = dynamic_cast<wxButton*>(FindWindow(idToggle))) t->SetLabel(ZuWx(ZuOpToggleCaption(b.toggleEnables)));
}

void CZuMsgSeqProcess::AfterChanges(const CZuMSChanges& changes)
{
    if (GetChangeList()) GetChangeList()->AppendClones(changes);
    ZuApplyProcessChanges(*Work(), changes, ZuFormulaCheckVariables());
    DoDataExchange(true);
    DoDataExchange(false);
}

void CZuMsgSeqProcess::EditOperation(int32_t index)
{
    CZuMSActionProcess* work = Work();
    if (!work || IsReadOnly() || index < 0 || index > work->m_Ops.GetSize()) return;
    const bool isNew = index == work->m_Ops.GetSize();
    CZuEngineRecords::CUDVarOp op = isNew ? CZuEngineRecords::CUDVarOp() : work->m_Ops[index];
    CZuMSChanges changes;
    CZuMsgSeqVarOp editor(op, isNew, &changes, this);
    const bool ok = editor.DoModal() == IDOK;
    if (ok) {
        if (isNew)
            work->m_Ops.Add(op);
        else
            work->m_Ops[index] = op;
    }
    AfterChanges(changes);
    if (ok) SelectRows({index}, true);
    UpdateButtons();
}

void CZuMsgSeqProcess::OnActivate(int32_t choice)
{
    const int32_t old = m_fields.activate;
    DoDataExchange(true);
    m_fields.activate = old;
    ZuTriggerActivateChanged(m_fields, choice);
    ZuTriggerSaveFields(m_fields, *Work());
    DoDataExchange(false);
    FindWindow(idCount)->Enable(choice == 2 && !IsReadOnly());
}

void CZuMsgSeqProcess::OnDelete()
{
    if (IsReadOnly()) return;
    ZuRemoveSelectedRows(Work()->m_Ops, SelectedRows());
    DoDataExchange(false);
    UpdateButtons();
}

void CZuMsgSeqProcess::OnCopy()
{
    const std::vector<BYTE> payload = ZuStoreOpsPayload(ZuCopyOps(Work()->m_Ops, SelectedRows()));
    if (wxTheClipboard->Open()) {
        auto* data = new wxCustomDataObject(OpsFormat());
        data->SetData(payload.size(), payload.data());
        wxTheClipboard->SetData(data);
        wxTheClipboard->Close();
    }
    RefreshPastable();
    UpdateButtons();
}

void CZuMsgSeqProcess::OnPaste()
{
    if (IsReadOnly()) return;
    CZuEngineRecords::CUDVarOps pasted;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(OpsFormat())) {
            wxCustomDataObject data(OpsFormat());
            if (wxTheClipboard->GetData(data) && data.GetSize() <= ZU_OPS_PAYLOAD_MAX)
                ZuLoadOpsPayload(static_cast<const BYTE*>(data.GetData()), data.GetSize(), pasted);
        }
        wxTheClipboard->Close();
    }
    DoDataExchange(true);
    const std::vector<int32_t> rows = ZuPasteOps(Work()->m_Ops, pasted, ZuFormulaCheckVariables());
    DoDataExchange(false);
    if (!rows.empty()) SelectRows(rows, true);
    UpdateButtons();
}

void CZuMsgSeqProcess::OnToggle()
{
    const ZuOpListButtons b = ZuOpListButtonStates(Work()->m_Ops, SelectedRows(), IsReadOnly(), m_bPastable);
    if (!b.toggle) return;
    ZuSetOpsDisabled(Work()->m_Ops, SelectedRows(), !b.toggleEnables);
    DoDataExchange(false);
}

void CZuMsgSeqProcess::OnMove(bool up)
{
    const ZuOpListButtons b = ZuOpListButtonStates(Work()->m_Ops, SelectedRows(), IsReadOnly(), m_bPastable);
    if (up ? !b.up : !b.down) return;
    DoDataExchange(true);
    const std::vector<int32_t> rows = ZuMoveOps(Work()->m_Ops, SelectedRows(), up);
    DoDataExchange(false);
    SelectRows(rows, up);
    UpdateButtons();
}

void CZuMsgSeqProcess::OnFormula(int which)
{
    DoDataExchange(true);
    CZuMSActionProcess& work = *Work();
    CString& text = which == 0 ? work.m_Delay : which == 1 ? work.m_Period : work.m_Count;
    ZuEditProcessFormula(*this, work, text);
    DoDataExchange(false);
}

CString CZuMsgSeqProcess::GetToolTipText(UINT nID)
{
    switch (nID) {
    case idDelay: return "How long to wait after triggering packet arrival before starting the first Instance";
    case idPeriod: return "Period to repeat Instance start";
    case idCount: return "How many times to repeat Instance start";
    case idAdd: return "Add another operation";
    case idEdit: return "Change the selected operation";
    case idDelete: return "Delete the selected operation";
    case idList: return "List of operations";
    default: return CString();
    }
}

// ---- Registration ----

namespace {

bool EditDecision(CZuMSAction& work, CString*, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet, bool readOnly)
{
    auto* action = dynamic_cast<CZuMSActionOperations*>(&work);
    if (!action) return false;
    return ZuRunActionEditor<CZuMsgSeqVarOp>(*action, changes, changed, onSheet, readOnly);
}

template <class Editor>
bool RunProcessEditor(Editor& editor, CZuMSAction& work, CString* name, CZuMSChanges& changes, int32_t* changed,
                      int32_t* onSheet, bool readOnly)
{
    auto* action = dynamic_cast<CZuMSActionProcess*>(&work);
    if (!action) return false;
    if (name) editor.m_strName = *name;
    editor.Setup(*action, nullptr, 0, &changes, 1, changed, onSheet, readOnly ? 1 : 0);
    if (editor.DoModal() != IDOK) return false;
    const std::unique_ptr<CZuMSAction> edited = editor.TakeEditedAction();
    if (auto* typed = dynamic_cast<CZuMSActionProcess*>(edited.get())) *action = *typed;
    if (name) *name = editor.m_strName;
    return true;
}

bool EditOperations(CZuMSAction& work, CString* name, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet,
                    bool readOnly)
{
    CZuMsgSeqProcess editor(0);
    return RunProcessEditor(editor, work, name, changes, changed, onSheet, readOnly);
}

bool EditTrigger(CZuMSAction& work, CString* name, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet,
                 bool readOnly)
{
    CZuMsgSeqProcess editor(1);
    return RunProcessEditor(editor, work, name, changes, changed, onSheet, readOnly);
}

bool EditDelay(CZuMSAction& work, CString* name, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet,
               bool readOnly)
{
    CZuMsgSeqDelay editor;
    return RunProcessEditor(editor, work, name, changes, changed, onSheet, readOnly);
}

} // namespace

void ZuRegisterOperationEditors()
{
    ZuRegisterStepEditor(ZuContentDialog::VarOp, EditDecision);
    ZuRegisterStepEditor(ZuContentDialog::Operations, EditOperations);
    ZuRegisterStepEditor(ZuContentDialog::Process, EditTrigger);
    ZuRegisterStepEditor(ZuContentDialog::Delay, EditDelay);
}
