#include "ui/step_editors/MsgSeqReceive.h"

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "ui/step_editors/MsgSeqAssList.h"
#include "ui/step_editors/MsgTypeList.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/ReceiveAssEditorHook.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"
#include "ui/widgets/controls/ListCtrlEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <climits>
#include <cstdlib>

namespace {

using R = CZuMsgSeqReceive;

std::function<void(CZuMsgSeqReceive&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqReceive&)> observer;
    return observer;
}

struct CButtonDef
{
    int id;
    const char* caption;
    UINT image;
};

// A group with its list at the left and its buttons down the right; answers the group's bottom.
template <class List>
int BuildGroup(wxWindow* d, int groupId, const char* caption, int y, List* list, int listId,
               std::initializer_list<CButtonDef> buttons)
{
    const int height = std::max<int>(90, static_cast<int>(buttons.size()) * 28 + 28);
    new wxStaticBox(d, groupId, caption, wxPoint(8, y), wxSize(644, height));
    list->Create(d, listId, wxPoint(16, y + 22), wxSize(520, height - 30));
    int by = y + 22;
    for (const CButtonDef& b : buttons) {
        new CTAIButton(d, b.id, b.caption, wxPoint(544, by), wxSize(100, 26));
        by += 28;
    }
    return y + height + 6;
}

void BuildTemplate(wxWindow* d)
{
    auto* types = new CZuMsgTypeList();
    int y =
        BuildGroup(d, R::idTypeGroup, "1. Top Filter: Expected PDU type(s)", 8, types, R::idTypes,
                   {{R::idTypeAdd, "Add...", 319}, {R::idTypeEdit, "Edit...", 337}, {R::idTypeDelete, "Delete", 216}});
    auto* pcos = new CZuMsgTypeList();
    pcos->m_layout.showTypeColumn = 0;
    y = BuildGroup(d, R::idPCOGroup, "2. Additional PCO(s) to intercept data at", y, pcos, R::idPCOs,
                   {{R::idPCOAdd, "Add...", 319},
                    {R::idPCOEdit, "Edit...", 337},
                    {R::idPCODelete, "Delete", 216},
                    {R::idPCOCopy, "Copy", 336},
                    {R::idPCOPaste, "Paste", 339}});
    new wxStaticBox(d, R::idWaitGroup, "3. How long to wait", wxPoint(8, y), wxSize(644, 52));
    new wxCheckBox(d, R::idTimeoutBox, "Timeout =", wxPoint(20, y + 22));
    new wxTextCtrl(d, R::idTimeout, "", wxPoint(120, y + 18), wxSize(120, 26));
    new wxStaticText(d, R::idTimeoutUnit, "ms", wxPoint(248, y + 22));
    y += 58;
    auto* key = new CZuMsgSeqAssList();
    y = BuildGroup(d, R::idKeyGroup,
                   "3. Instance Key: Incoming packet is passed to current instance if it meets ALL the conditions", y,
                   key, R::idKey,
                   {{R::idKeyAdd, "Add...", 319},
                    {R::idKeyEdit, "Edit...", 337},
                    {R::idKeyDelete, "Delete", 216},
                    {R::idKeyDisable, "Disable", 357},
                    {R::idKeyCopy, "Copy", 336},
                    {R::idKeyPaste, "Paste", 339}});
    auto* ass = new CZuMsgSeqAssList();
    y = BuildGroup(d, R::idAssGroup, "4. Assignments: Storing incoming PDU fields into variables", y, ass, R::idAss,
                   {{R::idAssAdd, "Add...", 319},
                    {R::idAssEdit, "Edit...", 337},
                    {R::idAssDelete, "Delete", 216},
                    {R::idAssDisable, "Disable", 357},
                    {R::idAssCopy, "Copy", 336},
                    {R::idAssPaste, "Paste", 339}});
    new wxStaticBox(d, R::idAfterGroup, "5. After this step", wxPoint(8, y), wxSize(644, 150));
    new wxStaticText(d, wxID_ANY, "If successful:", wxPoint(20, y + 24));
    new wxChoice(d, R::idIfSuccessful, wxPoint(130, y + 20), wxSize(180, 26));
    new wxStaticText(d, wxID_ANY, "If unsuccessful:", wxPoint(330, y + 24));
    new wxChoice(d, R::idIfUnsuccessful, wxPoint(450, y + 20), wxSize(180, 26));
    auto* special = new CZuMsgTypeList();
    special->m_layout.extraTitles = {"Conditions", "=> Post-action"};
    special->m_layout.extraIcons = {141, 0};
    special->m_layout.itemIcons = {148, 322, 335, 323};
    special->m_layout.imageColumn = 1;
    special->Create(d, R::idSpecial, wxPoint(16, y + 54), wxSize(520, 88));
    int by = y + 54;
    for (const CButtonDef& b :
         {CButtonDef{R::idSpecialAdd, "Add...", 319}, CButtonDef{R::idSpecialEdit, "Edit...", 337},
          CButtonDef{R::idSpecialDelete, "Delete", 216}}) {
        new CTAIButton(d, b.id, b.caption, wxPoint(544, by), wxSize(100, 26));
        by += 28;
    }
    y += 156;
    new wxCheckBox(d, kZuApplyToAllFlowchart, "Apply changes to all 'Receive' Blocks", wxPoint(8, y + 4));
    new wxCheckBox(d, kZuApplyToAllSheet, "Apply changes to all 'Receive' Blocks on the sheet", wxPoint(8, y + 26));
    new wxButton(d, IDOK, "OK", wxPoint(476, y + 8), wxSize(84, 28));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(568, y + 8), wxSize(84, 28));
}

int TemplateHeight()
{
    return 8 + 118 + 6 + 168 + 6 + 58 + 196 + 6 + 196 + 6 + 156 + 60;
}

void RegisterReceiveTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(ZU_IDD_MSGSEQ_RECEIVE,
                                 CDialogTemplate{"'Receive' step - specify packet(s) to wait for",
                                                 wxSize(660, TemplateHeight()), true, BuildTemplate});
}

const CButtonDef kImages[] = {
    {R::idTypeAdd, "", 319},   {R::idTypeEdit, "", 337},   {R::idTypeDelete, "", 216}, {R::idPCOAdd, "", 319},
    {R::idPCOEdit, "", 337},   {R::idPCODelete, "", 216},  {R::idPCOCopy, "", 336},    {R::idPCOPaste, "", 339},
    {R::idKeyAdd, "", 319},    {R::idKeyEdit, "", 337},    {R::idKeyDelete, "", 216},  {R::idKeyDisable, "", 357},
    {R::idKeyCopy, "", 336},   {R::idKeyPaste, "", 339},   {R::idAssAdd, "", 319},     {R::idAssEdit, "", 337},
    {R::idAssDelete, "", 216}, {R::idAssDisable, "", 357}, {R::idAssCopy, "", 336},    {R::idAssPaste, "", 339},
};

// The ids of a record list's buttons.
struct CRecordIds
{
    int list, add, edit, del, disable, copy, paste;
};
CRecordIds IdsOf(ZuReceiveList list)
{
    if (list == ZuReceiveList::instanceKey)
        return {R::idKey, R::idKeyAdd, R::idKeyEdit, R::idKeyDelete, R::idKeyDisable, R::idKeyCopy, R::idKeyPaste};
    return {R::idAss, R::idAssAdd, R::idAssEdit, R::idAssDelete, R::idAssDisable, R::idAssCopy, R::idAssPaste};
}

} // namespace

// ---- shared with the Send editor ----

std::vector<int32_t> ZuListSelection(const CListCtrlEx* list)
{
    std::vector<int32_t> rows;
    if (!list) return rows;
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int32_t>(i));
    return rows;
}

void ZuSelectListRows(CListCtrlEx* list, const std::vector<int32_t>& rows)
{
    if (!list) return;
    for (long i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (int32_t r : rows)
        if (r >= 0 && r < list->GetItemCount()) list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (!rows.empty() && rows.back() >= 0 && rows.back() < list->GetItemCount()) list->EnsureVisible(rows.back());
}

bool ZuClipboardHas(const char* format)
{
    bool has = false;
    if (wxTheClipboard->Open()) {
        has = wxTheClipboard->IsSupported(wxDataFormat(format));
        wxTheClipboard->Close();
    }
    return has;
}

void ZuPutClipboardBytes(const char* format, const std::vector<BYTE>& bytes)
{
    if (bytes.empty() || !wxTheClipboard->Open()) return;
    auto* data = new wxCustomDataObject(wxDataFormat(format));
    data->SetData(bytes.size(), bytes.data());
    wxTheClipboard->SetData(data);
    wxTheClipboard->Close();
}

std::vector<BYTE> ZuTakeClipboardBytes(const char* format)
{
    std::vector<BYTE> bytes;
    if (!wxTheClipboard->Open()) return bytes;
    if (wxTheClipboard->IsSupported(wxDataFormat(format))) {
        wxCustomDataObject data{wxDataFormat(format)};
        if (wxTheClipboard->GetData(data) && data.GetSize() <= ZU_RECEIVE_PAYLOAD_MAX) {
            const auto* p = static_cast<const BYTE*>(data.GetData());
            bytes.assign(p, p + data.GetSize());
        }
    }
    wxTheClipboard->Close();
    return bytes;
}

// ---- the window ----

CZuMsgSeqReceive::CZuMsgSeqReceive() : CZuMsgSeqActionEditor((RegisterReceiveTemplate(), ZU_IDD_MSGSEQ_RECEIVE)) {}

CZuMsgSeqReceive::~CZuMsgSeqReceive()
{
    m_clipboardTimer.Stop();
}

void CZuMsgSeqReceive::SetOpenedObserver(std::function<void(CZuMsgSeqReceive&)> observer)
{
    OpenedObserver() = std::move(observer);
}

std::function<bool(CZuMsgSeqMsgType&)>& CZuMsgSeqReceive::ChooserRunner()
{
    static std::function<bool(CZuMsgSeqMsgType&)> runner;
    return runner;
}

std::unique_ptr<CZuMSAction> CZuMsgSeqReceive::CloneAction(const CZuMSAction& action)
{
    if (const auto* r = dynamic_cast<const CZuMSActionReceive*>(&action))
        return std::make_unique<CZuMSActionReceive>(*r);
    return std::make_unique<CZuMSActionReceive>();
}

bool CZuMsgSeqReceive::GetApplyToAll(int32_t& sheetScope, CString& kindText)
{
    return GetApplyToAllFromBoxes("'Receive'", sheetScope, kindText);
}

bool CZuMsgSeqReceive::AmbiguityCheckOn() const
{
    // The option is the block-edit hooks' "CheckAllReceiveAmbiguities" setting.
    const ZuBlockEditHooks hooks = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuSetBlockEditHooks(hooks);
    return hooks.checkAllReceiveAmbiguities && hooks.checkAllReceiveAmbiguities();
}

BOOL CZuMsgSeqReceive::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_pTypes = dynamic_cast<CZuMsgTypeList*>(FindWindow(idTypes));
    m_pPCOs = dynamic_cast<CZuMsgTypeList*>(FindWindow(idPCOs));
    m_pSpecial = dynamic_cast<CZuMsgTypeList*>(FindWindow(idSpecial));
    m_pAss = dynamic_cast<CZuMsgSeqAssList*>(FindWindow(idAss));
    m_pKey = dynamic_cast<CZuMsgSeqAssList*>(FindWindow(idKey));
    const ZuStepEditorServices& services = ZuGetStepEditorServices();
    const CZuEngineRecords::CUDVars* vars = services.flowchartAllVars ? services.flowchartAllVars() : nullptr;
    // Both lists show the variables' type icons and the receive side's marks; the key list
    // carries the comparison icon.
    for (CZuMsgSeqAssList* list : {m_pAss, m_pKey}) {
        list->m_bReceiveSide = true;
        list->m_bComparisonList = list == m_pKey;
        list->m_pVars = vars;
        list->Attach();
    }
    m_options = ZuGetMSOptions();
    m_options.m_CheckAmbiguities = AmbiguityCheckOn() ? 1 : 0;
    m_model = std::make_unique<CZuReceiveEditModel>(Work(), (GetChangeList() ? *GetChangeList() : m_noChanges), vars,
                                                    m_bFlowchart != 0, &m_options);
    m_nTimeoutBox = Work().m_Timeout >= 0 ? 1 : 0;
    m_nTimeout = std::max(0, Work().m_Timeout);

    HideControlAndCollapse(FindWindow(idWaitGroup));
    HideControlAndCollapse(FindWindow(idAfterGroup));
    for (int id : {int(idTypeGroup), int(idPCOGroup), int(idKeyGroup), int(idTypes), int(idPCOs), int(idKey)})
        AddAnchor(id, AnchorTopLeft, AnchorTopRight);
    AddAnchor(idAssGroup, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(idAss, AnchorTopLeft, AnchorBottomRight);
    for (int id : {1108, 1109, 1110, 1087, 1088, 1089, 1105, 1106, 1097, 1098,
                   1099, 1100, 1101, 1126, 1094, 1095, 1096, 1125, 1102, 1103})
        AddAnchor(id, AnchorTopRight);
    for (int id : {kZuApplyToAllFlowchart, kZuApplyToAllSheet})
        AddAnchor(id, AnchorBottomLeft);
    for (int id : {int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorBottomRight);
    m_nIconID = 133;
    CZuMsgSeqActionEditor::OnInitDialog();
    for (const CButtonDef& b : kImages)
        if (auto* button = dynamic_cast<CTAIButton*>(FindWindow(b.id))) button->SetImage(b.image, SIZE{16, 16});

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditType(Work().m_ExpectedTypes.GetSize()); }, idTypeAdd);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::vector<int32_t> sel = Selection(idTypes);
            EditType(sel.empty() ? 0 : sel.front());
        },
        idTypeEdit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteType(); }, idTypeDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditPCO(Work().m_AdditionalPCOs.GetSize()); }, idPCOAdd);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::vector<int32_t> sel = Selection(idPCOs);
            EditPCO(sel.empty() ? -1 : sel.front());
        },
        idPCOEdit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeletePCOs(); }, idPCODelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CopyPCOs(); }, idPCOCopy);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PastePCOs(); }, idPCOPaste);
    for (ZuReceiveList list : {ZuReceiveList::instanceKey, ZuReceiveList::assignments}) {
        const CRecordIds ids = IdsOf(list);
        Bind(
            wxEVT_BUTTON, [this, list](wxCommandEvent&) { EditRecord(list, Model().Records(list).GetSize()); },
            ids.add);
        Bind(
            wxEVT_BUTTON,
            [this, list, ids](wxCommandEvent&) {
                const std::vector<int32_t> sel = Selection(ids.list);
                EditRecord(list, sel.empty() ? -1 : sel.front());
            },
            ids.edit);
        Bind(
            wxEVT_BUTTON, [this, list](wxCommandEvent&) { DeleteRecords(list); }, ids.del);
        Bind(
            wxEVT_BUTTON, [this, list](wxCommandEvent&) { ToggleDisabled(list); }, ids.disable);
        Bind(
            wxEVT_BUTTON, [this, list](wxCommandEvent&) { CopyRecords(list); }, ids.copy);
        Bind(
            wxEVT_BUTTON, [this, list](wxCommandEvent&) { PasteRecords(list); }, ids.paste);
        Bind(
            wxEVT_LIST_ITEM_ACTIVATED, [this, list](wxListEvent& e) { EditRecord(list, int32_t(e.GetIndex())); },
            ids.list);
    }
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { EditType(int32_t(e.GetIndex())); }, idTypes);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnTimeoutBox(); }, idTimeoutBox);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { EditPCO(int32_t(e.GetIndex())); }, idPCOs);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        const wxWindow* focus = wxWindow::FindFocus();
        int focusId = 0;
        for (int id : {int(idTypes), int(idPCOs), int(idKey), int(idAss), int(idSpecial)})
            if (ListFocused(id)) focusId = id;
        (void)focus;
        if (focusId && HandleKey(focusId, e.GetKeyCode(), e.ControlDown(), e.ShiftDown())) return;
        e.Skip();
    });

    m_bClipPCOs = ZuClipboardHas(ZU_CF_PCOS);
    m_bClipAsses = ZuClipboardHas(ZU_CLIPBOARD_UDVARASSES);
    m_clipboardTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (wxTheClipboard->IsOpened()) return;
        m_bClipPCOs = ZuClipboardHas(ZU_CF_PCOS);
        m_bClipAsses = ZuClipboardHas(ZU_CLIPBOARD_UDVARASSES);
    });
    m_clipboardTimer.Start(500);

    DoDataExchange(false);
    for (CListCtrlEx* list : {static_cast<CListCtrlEx*>(m_pTypes), static_cast<CListCtrlEx*>(m_pPCOs),
                              static_cast<CListCtrlEx*>(m_pKey), static_cast<CListCtrlEx*>(m_pAss)})
        list->AutoSizeColumns();
    OnIdleUpdate();
    if (OpenedObserver()) OpenedObserver()(*this);
    return TRUE;
}

bool CZuMsgSeqReceive::ListFocused(int id) const
{
    const wxWindow* focus = wxWindow::FindFocus();
    const auto* list = dynamic_cast<const CListCtrlEx*>(FindWindow(id));
    return focus && list && (focus == list || focus == list->GetMainWindow());
}

bool CZuMsgSeqReceive::HandleKey(int focusId, int keyCode, bool ctrl, bool shift)
{
    const std::vector<int32_t> sel = Selection(focusId);
    const bool enter = keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER;
    if (focusId == idSpecial) {
        if (enter) return true;
        return (keyCode == WXK_DELETE) && IsCommandEnabled(idSpecialDelete);
    }
    const ZuReceiveList list = focusId == idKey ? ZuReceiveList::instanceKey : ZuReceiveList::assignments;
    const bool records = focusId == idKey || focusId == idAss;
    if (enter) {
        if (!sel.empty()) {
            if (focusId == idTypes) EditType(sel.front());
            if (focusId == idPCOs) EditPCO(sel.front());
            if (records) EditRecord(list, sel.front());
        }
        return true;
    }
    if (records && keyCode == WXK_INSERT && (ctrl || shift)) {
        const CRecordIds ids = IdsOf(list);
        if (ctrl && IsCommandEnabled(ids.copy)) CopyRecords(list);
        if (!ctrl && shift && IsCommandEnabled(ids.paste)) PasteRecords(list);
        return true;
    }
    if (keyCode == WXK_DELETE) {
        const int button = focusId == idTypes ? idTypeDelete : focusId == idPCOs ? idPCODelete : IdsOf(list).del;
        if (!IsCommandEnabled(button)) return true;
        if (focusId == idTypes) DeleteType();
        if (focusId == idPCOs) DeletePCOs();
        if (records) DeleteRecords(list);
        return true;
    }
    return false;
}

bool CZuMsgSeqReceive::DoDataExchange(bool save)
{
    if (!CZuMsgSeqActionEditor::DoDataExchange(save)) return false;
    if (save) {
        if (AmbiguityCheckOn() && m_model) {
            const bool passed = m_model->CheckAmbiguity(
                [this](const CString& question) {
                    if (m_ask) return m_ask(question);
                    return AppMessageBox(this, nullptr, question.GetString(), MB_OKCANCEL | MB_ICONERROR, 0) == IDOK;
                },
                [this](const CString& text) { Tell(text, MB_ICONERROR); });
            if (!passed) return false;
        }
        auto* box = dynamic_cast<wxCheckBox*>(FindWindow(idTimeoutBox));
        m_nTimeoutBox = box && box->GetValue() ? 1 : 0;
        if (m_nTimeoutBox)
            if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(idTimeout))) {
                long v = 0;
                if (!edit->GetValue().ToLong(&v) || v < 0 || v > INT_MAX) return false;
                m_nTimeout = static_cast<int32_t>(v);
            }
        return true;
    }
    if (!m_model) return true;
    m_pTypes->FillFromTypes(Work().m_ExpectedTypes, FALSE);
    m_pPCOs->FillFromPCOs(Work().m_AdditionalPCOs, FALSE);
    FillRecords(ZuReceiveList::assignments);
    FillRecords(ZuReceiveList::instanceKey);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(idTimeout))) {
        if (!m_nTimeoutBox) edit->SetValue(wxEmptyString);
        edit->Enable(m_nTimeoutBox != 0);
    }
    return true;
}

void CZuMsgSeqReceive::FillRecords(ZuReceiveList list)
{
    ListOf(list)->FillRecords(Model().Records(list));
}

void CZuMsgSeqReceive::OnTimeoutBox()
{
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(idTimeoutBox));
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(idTimeout));
    if (!box || !edit) return;
    if (box->GetValue()) {
        // The kept text comes back when it is a number (the largest time-out above it).
        const std::string kept = m_strTimeoutText.GetString();
        char* end = nullptr;
        const long long n = kept.empty() ? -1 : std::strtoll(kept.c_str(), &end, 10);
        const bool number = !kept.empty() && end && *end == 0 && n >= 0;
        edit->SetValue(number ? std::to_string(std::min<long long>(n, INT_MAX)) : std::string("1000"));
        edit->Enable(true);
    } else {
        m_strTimeoutText = edit->GetValue().utf8_str().data();
    }
    if (DoDataExchange(true)) Refresh();
}

void CZuMsgSeqReceive::Refresh()
{
    DoDataExchange(false);
    OnIdleUpdate();
}

void CZuMsgSeqReceive::Changed()
{
    // Writing back runs the ambiguity check again; the lists are filled from the working copy.
    DoDataExchange(true);
    Refresh();
}

CZuMsgSeqAssList* CZuMsgSeqReceive::ListOf(ZuReceiveList list) const
{
    return list == ZuReceiveList::instanceKey ? m_pKey : m_pAss;
}

std::vector<int32_t> CZuMsgSeqReceive::Selection(int id) const
{
    return ZuListSelection(dynamic_cast<const CListCtrlEx*>(FindWindow(id)));
}

void CZuMsgSeqReceive::SelectRows(int id, const std::vector<int32_t>& rows)
{
    ZuSelectListRows(dynamic_cast<CListCtrlEx*>(FindWindow(id)), rows);
    OnIdleUpdate();
}

bool CZuMsgSeqReceive::IsCommandEnabled(int id) const
{
    if (!m_model || !m_pWork) return false; // the working copy goes at Cancel
    const bool rw = !IsReadOnly();
    const CZuMSActionReceive& w = static_cast<const CZuMSActionReceive&>(*m_pWork);
    switch (id) {
    case idTypeAdd:
    case idTypeEdit: return rw;
    case idTypeDelete: {
        const std::vector<int32_t> sel = Selection(idTypes);
        return rw && m_model->CanDeleteType(sel.empty() ? -1 : sel.front());
    }
    case idPCOAdd: return rw && m_model->CanAddPCO();
    case idPCOEdit:
    case idPCODelete: return rw && !Selection(idPCOs).empty();
    case idPCOCopy: return !Selection(idPCOs).empty();
    case idPCOPaste: return rw && m_bClipPCOs;
    case idSpecialAdd:
    case idSpecialEdit:
    case idSpecialDelete: return false; // the special cases are not edited in flowchart blocks
    default: break;
    }
    (void)w;
    for (ZuReceiveList list : {ZuReceiveList::instanceKey, ZuReceiveList::assignments}) {
        const CRecordIds ids = IdsOf(list);
        const bool selected = !Selection(ids.list).empty();
        const bool editor = ZuGetAssignmentEditor() != nullptr;
        if (id == ids.add) return rw && editor;
        if (id == ids.edit) return rw && editor && selected;
        if (id == ids.del || id == ids.disable) return rw && selected;
        if (id == ids.copy) return selected;
        if (id == ids.paste) return rw && m_bClipAsses;
    }
    return true;
}

void CZuMsgSeqReceive::OnIdleUpdate()
{
    if (!m_model || !m_pWork) return;
    for (int id : {1108, 1109, 1110, 1087, 1088, 1089, 1105, 1106, 1097, 1098,
                   1099, 1100, 1101, 1126, 1094, 1095, 1096, 1125, 1102, 1103})
        if (wxWindow* w = FindWindow(id)) {
            const bool on = IsCommandEnabled(id);
            if (w->IsEnabled() != on) w->Enable(on);
        }
    for (ZuReceiveList list : {ZuReceiveList::instanceKey, ZuReceiveList::assignments}) {
        const CRecordIds ids = IdsOf(list);
        const CString text = CZuReceiveEditModel::DisableText(Model().Records(list), Selection(ids.list));
        if (auto* b = dynamic_cast<wxButton*>(FindWindow(ids.disable)))
            if (b->GetLabel() != text.GetString()) b->SetLabel(text.GetString());
    }
}

void CZuMsgSeqReceive::Tell(const CString& text, UINT icon)
{
    if (m_tell) {
        m_tell(text);
        return;
    }
    AppMessageBox(this, nullptr, text.GetString(), MB_OK | icon, 0);
}

// ---- expected types ----

void CZuMsgSeqReceive::EditType(int32_t index)
{
    if (IsReadOnly() || index < 0 || index > Work().m_ExpectedTypes.GetSize()) return;
    const CZuGnrlzdPDUTypes others = Model().OtherTypes(index);
    CZuMsgSeqMsgType chooser(true, false, CZuPCO::CRegisteredType::flagReceivable, nullptr, Model().InitialType(index),
                             &others, this);
    const bool ok = ChooserRunner() ? ChooserRunner()(chooser) : chooser.DoModal() == IDOK;
    if (!ok) return;
    Model().SetExpectedType(index, chooser.GetChosenType());
    Changed();
}

void CZuMsgSeqReceive::DeleteType()
{
    const std::vector<int32_t> sel = Selection(idTypes);
    if (IsReadOnly() || sel.empty()) return;
    if (Model().DeleteType(sel.front())) Changed();
}

// ---- additional PCOs ----

void CZuMsgSeqReceive::EditPCO(int32_t index)
{
    if (index < 0 || index > Work().m_AdditionalPCOs.GetSize()) return;
    const CZuPDUTypeSelection selection(Model().CandidatePCOs(index), CZuPCO::CRegisteredType::flagReceivable);
    const CZuPCOTypeSubset candidates(selection);
    CZuPCO* initial = Model().InitialPCO(index);
    const CZuGnrlzdPDUType current =
        initial ? CZuGnrlzdPDUType(static_cast<const CZuPCO*>(initial)) : CZuGnrlzdPDUType();
    CZuMsgSeqMsgType chooser(true, true, CZuPCO::CRegisteredType::flagReceivable, &candidates, current, nullptr, this);
    const bool ok = ChooserRunner() ? ChooserRunner()(chooser) : chooser.DoModal() == IDOK;
    if (!ok || IsReadOnly()) return;
    Model().SetAdditionalPCO(index, chooser.GetChosenType().GetPCO());
    Changed();
}

void CZuMsgSeqReceive::DeletePCOs()
{
    if (IsReadOnly()) return;
    if (Model().DeletePCOs(Selection(idPCOs))) Changed();
}

void CZuMsgSeqReceive::CopyPCOs()
{
    const std::vector<int32_t> sel = Selection(idPCOs);
    if (sel.empty()) return;
    ZuPutClipboardBytes(ZU_CF_PCOS, Model().CopyPCOs(sel));
    m_bClipPCOs = true;
}

void CZuMsgSeqReceive::PastePCOs()
{
    if (IsReadOnly()) return;
    const std::vector<BYTE> bytes = ZuTakeClipboardBytes(ZU_CF_PCOS);
    const std::vector<int32_t> added = Model().PastePCOs(bytes.data(), bytes.size());
    if (added.empty()) return;
    Changed();
    SelectRows(idPCOs, added);
}

// ---- comparisons and assignments ----

void CZuMsgSeqReceive::EditRecord(ZuReceiveList list, int32_t index)
{
    CZuEngineRecords::CUDVarAsses& records = Model().Records(list);
    if (IsReadOnly() || index < 0 || index > records.GetSize()) return;
    const ZuEditAssignmentFn editor = ZuGetAssignmentEditor();
    if (!editor) return;
    const bool comparison = list == ZuReceiveList::instanceKey;
    CZuEngineRecords::CUDVarAss record = Model().InitialRecord(list, index);
    CZuMSChanges own;
    const CArrayEx<CString> reserved = Work().CollectAuxTexts(true);
    const CZuGnrlzdPDUTypes types = Model().DeliverableTypes();
    ZuRecordEditRequest request;
    request.flowchartMode = m_bFlowchart;
    request.record = &record;
    request.changes = &own;
    request.reservedNames = &reserved;
    request.types = &types;
    request.anyPDUOffered = true;
    request.title = comparison ? "Comparison:  Variable = PDU field" : "Assignment:  Variable := PDU field";
    request.fieldLabel = "PDU field";
    request.variableLabel = "Variable";
    request.comparison = comparison;
    request.parent = this;
    if (editor(request)) {
        if (Model().CommitRecord(list, index, record) == ZuRecordCommit::duplicate) {
            CString text;
            text.Format("Such %s already exists", comparison ? "comparison" : "assignment");
            Tell(text, MB_ICONERROR);
            return;
        }
    }
    Model().TakeEditorChanges(own);
    Changed();
}

void CZuMsgSeqReceive::DeleteRecords(ZuReceiveList list)
{
    if (IsReadOnly()) return;
    if (Model().DeleteRecords(list, Selection(IdsOf(list).list))) Changed();
}

void CZuMsgSeqReceive::ToggleDisabled(ZuReceiveList list)
{
    if (IsReadOnly()) return;
    const std::vector<int32_t> sel = Selection(IdsOf(list).list);
    if (sel.empty()) return;
    const auto* button = dynamic_cast<wxButton*>(FindWindow(IdsOf(list).disable));
    const CString text = button ? CString(button->GetLabel().utf8_str().data())
                                : CZuReceiveEditModel::DisableText(Model().Records(list), sel);
    Model().SetDisabled(list, sel, text);
    Changed();
    SelectRows(IdsOf(list).list, sel);
}

void CZuMsgSeqReceive::CopyRecords(ZuReceiveList list)
{
    const std::vector<int32_t> sel = Selection(IdsOf(list).list);
    if (sel.empty()) return;
    ZuPutClipboardBytes(ZU_CLIPBOARD_UDVARASSES, CZuReceiveEditModel::CopyRecords(Model().Records(list), sel));
    m_bClipAsses = true;
}

void CZuMsgSeqReceive::PasteRecords(ZuReceiveList list)
{
    if (IsReadOnly()) return;
    const std::vector<BYTE> bytes = ZuTakeClipboardBytes(ZU_CLIPBOARD_UDVARASSES);
    const ZuRecordPaste result = Model().PasteRecords(list, bytes.data(), bytes.size());
    if (!result.added.empty()) {
        Changed();
        SelectRows(IdsOf(list).list, result.added);
    }
    if (result.incomplete) Tell(kZuPasteIncompleteText, 0);
}

// ---- tooltips ----

CString CZuMsgSeqReceive::GetToolTipText(UINT nID)
{
    switch (nID) {
    case idTypes: return "List of expected PDU types. Double-click to change";
    case idTypeAdd: return "Add another PDU type";
    case idTypeEdit: return "Change the selected PDU type";
    case idTypeDelete: return "Delete the selected PDU type";
    case idPCOs:
        return "List of additional PCOs. It permits access to lower layer information in case of successful reception. "
               "It also helps to resolve protocol stack ambiguities. Double-click to change";
    case idPCOAdd: return "Add another PCO";
    case idPCOEdit: return "Change the selected PCO";
    case idPCODelete: return "Delete the selected PCO";
    case idAss:
        return "List of variable assignments. Each specifies a source PDU field, a destination variable name, and, "
               "optionally, a condition on PDU type. After successful packet reception, the specified field is put "
               "into the specified variable, to be used later - e.g., in 'Send' steps. Double-click to change";
    case idAssAdd: return "Add another variable assignment";
    case idAssEdit: return "Change the selected variable assignment";
    case idAssDelete: return "Delete the selected variable assignment";
    case idAssCopy: return "Copy the selected variable assignment(s) to the Clipboard";
    case idAssPaste: return "Paste variable assignment(s) from the Clipboard";
    case idKeyCopy: return "Copy the selected filter(s) to the Clipboard";
    case idKeyPaste: return "Paste filter(s) from the Clipboard";
    case idTimeoutBox: return "Whether to use finite timeout";
    case idTimeout: return "Timeout in milliseconds";
    case idIfSuccessful:
        return "Specifies what to do after this step in case of succesful reception. Note that list of 'Special "
               "(successful) cases' takes priority";
    case idIfUnsuccessful: return "Specifies what to do after this step in case of unsuccesful reception";
    case idSpecial:
        return "List of special cases of succesful reception. Each comprises a set of conditions on the received "
               "packet contents, and a corresponding post-action. If the received message doesn't satisfy conditions "
               "of any listed case, then the 'If successful' combo-box specifies what to do after this 'Receive' "
               "step.";
    case idSpecialAdd: return "Add another special case";
    case idSpecialEdit: return "Change the selected special case";
    case idSpecialDelete: return "Delete the selected special case";
    default: return CString();
    }
}

bool ZuEditReceiveStep(CZuMSAction& work, CString*, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet,
                       bool readOnly)
{
    auto* receive = dynamic_cast<CZuMSActionReceive*>(&work);
    if (!receive) return false;
    return ZuRunActionEditor<CZuMsgSeqReceive>(*receive, changes, changed, onSheet, readOnly);
}
