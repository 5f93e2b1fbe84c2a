#include "ui/step_editors/MulLaEditor.h"

#include "datatypes/model/DV.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"
#include "ui/step_editors/MsgSeqAssList.h"
#include "ui/step_editors/MsgSeqReceive.h"
#include "ui/step_editors/MsgTypeList.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/ReceiveAssEditorHook.h"
#include "ui/step_editors/pdu_wizard/DVEditor.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/controls/ListCtrlEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

namespace {

using S = CZuMulLaEditor;

std::function<void(CZuMulLaEditor&)>& OpenedObserver()
{
    static std::function<void(CZuMulLaEditor&)> observer;
    return observer;
}

// The tree items carry their nodes.
class CNodeData : public wxTreeItemData
{
public:
    explicit CNodeData(CZuPDUNode* node) : m_node(node) {}
    CZuPDUNode* m_node;
};

void BuildTemplate(wxWindow* d)
{
    new wxStaticBox(d, S::idLayerGroup, "PDUs", wxPoint(8, 8), wxSize(644, 200));
    new wxStaticBitmap(d, S::idPicture, wxNullBitmap, wxPoint(16, 28), wxSize(16, 16));
    auto* list = new CZuMsgTypeList();
    list->Create(d, S::idList, wxPoint(40, 28), wxSize(496, 172));
    new wxTreeCtrl(d, S::idTree, wxPoint(40, 28), wxSize(496, 172),
                   wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxTR_HIDE_ROOT);
    int y = 28;
    new CTAIButton(d, S::idAdd, "Add...", wxPoint(544, y), wxSize(100, 26));
    new CTAIButton(d, S::idEdit, "Edit...", wxPoint(544, y += 28), wxSize(100, 26));
    auto* del = new CSplitBtn(d, S::idDelete, "Delete", wxPoint(544, y += 28), wxSize(100, 26));
    (void)del;
    new CTAIButton(d, S::idUp, "Up", wxPoint(544, y += 28), wxSize(100, 26));
    new CTAIButton(d, S::idDown, "Down", wxPoint(544, y += 28), wxSize(100, 26));
    new CTAIButton(d, S::idView, "Tree", wxPoint(544, y += 28), wxSize(100, 26));
    new wxStaticBox(d, S::idAssGroup, "Assignments: Initialization of outgoing PDU fields before sending",
                    wxPoint(8, 214), wxSize(644, 196));
    auto* ass = new CZuMsgSeqAssList();
    ass->Create(d, S::idAss, wxPoint(16, 236), wxSize(520, 166));
    y = 236;
    const struct
    {
        int id;
        const char* caption;
    } buttons[] = {{S::idAssAdd, "Add..."},      {S::idAssEdit, "Edit..."}, {S::idAssDelete, "Delete"},
                   {S::idAssDisable, "Disable"}, {S::idAssCopy, "Copy"},    {S::idAssPaste, "Paste"}};
    for (const auto& b : buttons) {
        new CTAIButton(d, b.id, b.caption, wxPoint(544, y), wxSize(100, 26));
        y += 28;
    }
    new wxStaticBox(d, S::idAfterGroup, "After this step", wxPoint(8, 416), wxSize(300, 56));
    new wxChoice(d, S::idAfter, wxPoint(20, 438), wxSize(270, 26));
    new wxCheckBox(d, kZuApplyToAllFlowchart, "Apply changes to all Send Blocks", wxPoint(8, 480));
    new wxCheckBox(d, kZuApplyToAllSheet, "Apply changes to all Send Blocks on the sheet", wxPoint(8, 502));
    new wxButton(d, IDOK, "OK", wxPoint(476, 484), wxSize(84, 28));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(568, 484), wxSize(84, 28));
}

void RegisterSendTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(
        ZU_IDD_MSGSEQ_SEND,
        CDialogTemplate{"'Send' step - edit packet contents layer by layer", wxSize(660, 530), true, BuildTemplate});
}

CZuPCOTypeSubset SubsetOf(const CArrayEx<const CZuDTD*>& types)
{
    return CZuPCOTypeSubset(CZuPDUTypeSelection(types));
}

CString QualifiedName(const CZuDV* value)
{
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    const CZuPCO::CRegisteredType* rt = registry && value ? registry->FindRegisteredType(value->GetDTD()) : nullptr;
    return rt ? rt->GetQualifiedName() : CString();
}

} // namespace

CZuMulLaEditor::CZuMulLaEditor() : CZuMsgSeqActionEditor((RegisterSendTemplate(), ZU_IDD_MSGSEQ_SEND)) {}

CZuMulLaEditor::~CZuMulLaEditor()
{
    m_clipboardTimer.Stop();
}

void CZuMulLaEditor::SetOpenedObserver(std::function<void(CZuMulLaEditor&)> observer)
{
    OpenedObserver() = std::move(observer);
}

std::function<bool(CZuDVEditor&, CZuDV*&)>& CZuMulLaEditor::WizardRunner()
{
    static std::function<bool(CZuDVEditor&, CZuDV*&)> runner;
    return runner;
}

std::function<bool(CZuMsgSeqMsgType&)>& CZuMulLaEditor::ChooserRunner()
{
    static std::function<bool(CZuMsgSeqMsgType&)> runner;
    return runner;
}

std::unique_ptr<CZuMSAction> CZuMulLaEditor::CloneAction(const CZuMSAction& action)
{
    if (const auto* s = dynamic_cast<const CZuMSActionSend*>(&action)) return std::make_unique<CZuMSActionSend>(*s);
    return std::make_unique<CZuMSActionSend>();
}

bool CZuMulLaEditor::GetApplyToAll(int32_t& sheetScope, CString& kindText)
{
    return GetApplyToAllFromBoxes("'Send'", sheetScope, kindText);
}

BOOL CZuMulLaEditor::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_pList = dynamic_cast<CZuMsgTypeList*>(FindWindow(idList));
    m_pTree = dynamic_cast<wxTreeCtrl*>(FindWindow(idTree));
    m_pAss = dynamic_cast<CZuMsgSeqAssList*>(FindWindow(idAss));
    const ZuStepEditorServices& services = ZuGetStepEditorServices();
    const CZuEngineRecords::CUDVars* vars = services.flowchartAllVars ? services.flowchartAllVars() : nullptr;
    // The send side: "PDU field" first, the kind icon as the rows' state image.
    m_pAss->m_bReceiveSide = false;
    m_pAss->m_pVars = vars;
    m_pAss->Attach();
    m_model = std::make_unique<CZuLayerEditModel>(Work(), (GetChangeList() ? *GetChangeList() : m_noChanges), vars);

    if (m_bFlowchart) HideControlAndCollapse(FindWindow(idAfterGroup));
    for (int id : {int(idLayerGroup), int(idList), int(idTree)})
        AddAnchor(id, AnchorTopLeft, SIZE{100, 20});
    AddAnchor(idView, SIZE{100, 20});
    for (int id : {int(idAdd), int(idEdit), int(idDelete), int(idUp), int(idDown)})
        AddAnchor(id, AnchorTopRight);
    AddAnchor(idAssGroup, SIZE{0, 20}, AnchorBottomRight);
    AddAnchor(idAss, SIZE{0, 20}, AnchorBottomRight);
    for (int id : {int(idAssAdd), int(idAssEdit), int(idAssDelete), int(idAssDisable), int(idAssCopy), int(idAssPaste)})
        AddAnchor(id, SIZE{100, 20});
    for (int id : {int(idAfterGroup), int(idAfter), kZuApplyToAllFlowchart, kZuApplyToAllSheet})
        AddAnchor(id, AnchorBottomLeft);
    for (int id : {int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorBottomRight);
    m_nIconID = 131;
    CZuMsgSeqActionEditor::OnInitDialog();
    const struct
    {
        int id;
        UINT icon;
    } images[] = {{idAdd, 319},        {idEdit, 201},    {idDelete, 216},  {idUp, 353},
                  {idDown, 354},       {idAssAdd, 319},  {idAssEdit, 337}, {idAssDelete, 216},
                  {idAssDisable, 357}, {idAssCopy, 336}, {idAssPaste, 339}};
    for (const auto& im : images)
        if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(im.id))) b->SetImage(im.icon, SIZE{16, 16});
    if (auto* split = dynamic_cast<CSplitBtn*>(FindWindow(idDelete))) {
        split->AddMenuItem(idDelete, "Delete", CSplitBtn::MF_STRING);
        split->AddMenuItem(idSafeDelete, "Safe Delete (save in the lower layer payload)", CSplitBtn::MF_STRING);
        split->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { DeleteLayer(false); }, idDelete);
        split->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { DeleteLayer(true); }, idSafeDelete);
    }

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { AddPDU(); }, idAdd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditLayer(); }, idEdit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteLayer(false); }, idDelete);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { DeleteLayer(false); }, idDelete);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { DeleteLayer(true); }, idSafeDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { MoveLayer(true); }, idUp);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { MoveLayer(false); }, idDown);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SwitchView(); }, idView);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { EditLayer(); }, idList);
    // A double-click on an item edits it; on its expand button the tree only expands.
    Bind(
        wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { EditLayer(); }, idTree);
    Bind(
        wxEVT_LIST_ITEM_RIGHT_CLICK,
        [this](wxListEvent& e) {
            SelectRow(int32_t(e.GetIndex()));
            ChangeLayerType();
        },
        idList);
    Bind(
        wxEVT_TREE_ITEM_RIGHT_CLICK,
        [this](wxTreeEvent& e) {
            if (e.GetItem().IsOk()) m_pTree->SelectItem(e.GetItem());
            ChangeLayerType();
        },
        idTree);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditRecord(Work().m_Assignments.GetSize()); }, idAssAdd);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::vector<int32_t> sel = AssSelection();
            EditRecord(sel.empty() ? -1 : sel.front());
        },
        idAssEdit);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { EditRecord(int32_t(e.GetIndex())); }, idAss);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteRecords(); }, idAssDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleDisabled(); }, idAssDisable);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CopyRecords(); }, idAssCopy);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PasteRecords(); }, idAssPaste);
    // Setting an apply-to-all box freezes the "After this step" group.
    for (int id : {kZuApplyToAllFlowchart, kZuApplyToAllSheet})
        Bind(
            wxEVT_CHECKBOX,
            [this](wxCommandEvent& e) {
                e.Skip();
                CallAfter([this] {
                    const bool any = m_nApplyFlowchart || m_nApplySheet;
                    if (wxWindow* w = FindWindow(idAfter)) w->Enable(!any);
                });
            },
            id);

    // Screen places are known once the window manager has shown the dialog.
    if (ZuUiTraceOn())
        Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
            if (e.GetActive() && !m_bOnScreen) {
                m_bOnScreen = true;
                CallAfter([this] { TraceLayers(); });
            }
            e.Skip();
        });
    m_bClipAsses = ClipboardHasAsses();
    m_clipboardTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!wxTheClipboard->IsOpened()) m_bClipAsses = ClipboardHasAsses();
    });
    m_clipboardTimer.Start(500);

    DoDataExchange(false);
    m_pList->AutoSizeColumns();
    m_pAss->AutoSizeColumns();
    OnIdleUpdate();
    if (OpenedObserver()) OpenedObserver()(*this);
    return TRUE;
}

bool CZuMulLaEditor::ClipboardHasAsses() const
{
    return ZuClipboardHas(ZU_CLIPBOARD_UDVARASSES);
}

bool CZuMulLaEditor::DoDataExchange(bool save)
{
    if (!CZuMsgSeqActionEditor::DoDataExchange(save)) return false;
    if (save || !m_model) return true;
    if (!m_bViewChosen) {
        m_bViewChosen = true;
        m_bTreeView = CZuLayerEditModel::OpensInTreeView(Work().m_PDUTree);
        ShowView();
    }
    FillLayers();
    FillRecords();
    return true;
}

void CZuMulLaEditor::ShowView()
{
    m_pList->Show(!m_bTreeView);
    m_pList->Enable(!m_bTreeView);
    m_pTree->Show(m_bTreeView);
    m_pTree->Enable(m_bTreeView);
    if (wxWindow* add = FindWindow(idAdd)) add->Show(m_bTreeView);
    if (auto* view = dynamic_cast<CTAIButton*>(FindWindow(idView))) {
        view->SetLabel(m_bTreeView ? "List" : "Tree");
        view->SetImage(m_bTreeView ? 342 : 334, SIZE{16, 16});
    }
}

void CZuMulLaEditor::FillLayers()
{
    if (m_bTreeView) {
        m_pTree->Freeze();
        m_pTree->DeleteAllItems();
        const wxTreeItemId root = m_pTree->AddRoot(wxEmptyString);
        std::vector<wxTreeItemId> parents{root};
        for (const ZuLayerItem& item : m_model->TreeItems()) {
            parents.resize(static_cast<size_t>(item.depth) + 1);
            const wxTreeItemId id = m_pTree->AppendItem(parents.back(), wxString::FromUTF8(item.text.GetString()), -1,
                                                        -1, new CNodeData(item.node));
            parents.push_back(id);
        }
        m_pTree->ExpandAll();
        m_pTree->Thaw();
        return;
    }
    CZuGnrlzdPDUTypes types;
    std::vector<CString> suffixes;
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    for (CZuPDUNode* node : m_model->ListNodes()) {
        const CZuDTD* dtd = node->GetValue()->GetDTD();
        const CZuPCO::CRegisteredType* rt = registry ? registry->FindRegisteredType(dtd) : nullptr;
        types.Add(rt ? CZuGnrlzdPDUType(rt) : CZuGnrlzdPDUType(dtd));
        suffixes.push_back(FormatSameTypeSuffix(GetSameTypePDUIndex(node)));
    }
    m_pList->FillFromTypes(types, m_model->HasBlankRow() ? TRUE : FALSE, nullptr, nullptr, TRUE, -1, &suffixes);
}

void CZuMulLaEditor::FillRecords()
{
    m_pAss->FillRecords(Work().m_Assignments);
}

void CZuMulLaEditor::Refresh()
{
    DoDataExchange(true);
    DoDataExchange(false);
    OnIdleUpdate();
}

CZuPDUNode* CZuMulLaEditor::SelectedNode() const
{
    if (m_bTreeView) {
        const wxTreeItemId item = m_pTree->GetSelection();
        if (!item.IsOk()) return nullptr;
        auto* data = dynamic_cast<CNodeData*>(m_pTree->GetItemData(item));
        return data ? data->m_node : nullptr;
    }
    const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row < 0 ? nullptr : m_model->NodeOfRow(static_cast<int32_t>(row));
}

bool CZuMulLaEditor::BlankRowSelected() const
{
    if (m_bTreeView) return false;
    const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row >= 0 && !m_model->NodeOfRow(static_cast<int32_t>(row));
}

void CZuMulLaEditor::SelectNode(const CZuPDUNode* node)
{
    if (!node) return;
    if (!m_bTreeView) {
        SelectRow(m_model->RowOfNode(node));
        return;
    }
    std::vector<wxTreeItemId> todo{m_pTree->GetRootItem()};
    while (!todo.empty()) {
        const wxTreeItemId item = todo.back();
        todo.pop_back();
        if (auto* data = dynamic_cast<CNodeData*>(m_pTree->GetItemData(item)); data && data->m_node == node) {
            m_pTree->SelectItem(item);
            m_pTree->EnsureVisible(item);
            break;
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = m_pTree->GetFirstChild(item, cookie); c.IsOk(); c = m_pTree->GetNextChild(item, cookie))
            todo.push_back(c);
    }
    OnIdleUpdate();
}

void CZuMulLaEditor::SelectRow(int32_t row)
{
    for (long i = 0; i < m_pList->GetItemCount(); ++i)
        m_pList->SetItemState(i, i == row ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (row >= 0 && row < m_pList->GetItemCount()) m_pList->EnsureVisible(row);
    OnIdleUpdate();
}

std::vector<int32_t> CZuMulLaEditor::AssSelection() const
{
    return ZuListSelection(m_pAss);
}

void CZuMulLaEditor::SelectAssRows(const std::vector<int32_t>& rows)
{
    ZuSelectListRows(m_pAss, rows);
    OnIdleUpdate();
}

bool CZuMulLaEditor::IsCommandEnabled(int id) const
{
    if (!m_model || !m_pWork) return false; // the working copy goes at Cancel
    const bool rw = !IsReadOnly();
    CZuPDUNode* node = SelectedNode();
    switch (id) {
    case idAdd: return rw && m_bTreeView && m_model->CanAddUnder(node);
    case idEdit: return node || BlankRowSelected();
    case idDelete: return rw && m_model->CanDelete(node, false);
    case idSafeDelete: return rw && m_model->CanDelete(node, true);
    case idUp: return rw && m_bTreeView && CZuLayerEditModel::HasSiblingBefore(node);
    case idDown: return rw && m_bTreeView && CZuLayerEditModel::HasSiblingAfter(node);
    case idView: return CZuLayerEditModel::IsChain(static_cast<const CZuMSActionSend&>(*m_pWork).m_PDUTree);
    case idAssAdd: return rw && ZuGetAssignmentEditor() != nullptr;
    case idAssEdit: return rw && ZuGetAssignmentEditor() != nullptr && !AssSelection().empty();
    case idAssDelete:
    case idAssDisable: return rw && !AssSelection().empty();
    case idAssCopy: return !AssSelection().empty();
    case idAssPaste: return rw && m_bClipAsses;
    default: return true;
    }
}

void CZuMulLaEditor::OnIdleUpdate()
{
    if (!m_model || !m_pWork) return;
    for (int id : {int(idAdd), int(idEdit), int(idDelete), int(idUp), int(idDown), int(idView), int(idAssAdd),
                   int(idAssEdit), int(idAssDelete), int(idAssDisable), int(idAssCopy), int(idAssPaste)})
        if (wxWindow* w = FindWindow(id)) {
            const bool on =
                id == idDelete ? IsCommandEnabled(idDelete) || IsCommandEnabled(idSafeDelete) : IsCommandEnabled(id);
            if (w->IsEnabled() != on) w->Enable(on);
        }
    if (auto* split = dynamic_cast<CSplitBtn*>(FindWindow(idDelete))) {
        if (wxMenuItem* item = split->GetMenu().FindItem(idDelete)) item->Enable(IsCommandEnabled(idDelete));
        if (wxMenuItem* item = split->GetMenu().FindItem(idSafeDelete)) item->Enable(IsCommandEnabled(idSafeDelete));
    }
    const CString text = CZuReceiveEditModel::DisableText(Work().m_Assignments, AssSelection());
    if (auto* b = dynamic_cast<wxButton*>(FindWindow(idAssDisable)))
        if (b->GetLabel() != text.GetString()) b->SetLabel(text.GetString());
    if (ZuUiTraceOn()) TraceLayers();
}

void CZuMulLaEditor::TraceLayers()
{
    // The acceptance suite's observation trace ("layers"): the list view's rows (their texts and
    // screen rectangles, the selected one) and where the Edit... button is, when they changed.
    if (!m_pList || !m_bOnScreen) return;
    std::string rows;
    for (long i = 0; i < m_pList->GetItemCount(); ++i) {
        wxRect r;
        if (!m_pList->GetItemRect(i, r)) continue;
        const wxPoint at = m_pList->ClientToScreen(r.GetTopLeft());
        std::string text;
        for (int c = 0; c < m_pList->GetColumnCount(); ++c)
            text += std::string(c ? "  " : "") + std::string(m_pList->GetItemText(i, c).utf8_str());
        rows += std::string(rows.empty() ? "" : ",") + "{\"text\":" + ZuJsonText(text) + ",\"at\":\"" +
                std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(r.width) + "," +
                std::to_string(r.height) + "\"}";
    }
    const long selected = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    wxRect edit;
    if (wxWindow* w = FindWindow(idEdit)) edit = w->GetScreenRect();
    const std::string at = std::to_string(edit.x + edit.width / 2) + "," + std::to_string(edit.y + edit.height / 2);
    const std::string line = rows + "|" + std::to_string(selected) + "|" + at;
    if (line == m_lastTrace) return;
    m_lastTrace = line;
    ZuUiTrace("layers", {{"rows", "[" + rows + "]"}, {"selected", std::to_string(selected)}, {"edit_at", at}});
}

void CZuMulLaEditor::Tell(const CString& text)
{
    if (m_tell) {
        m_tell(text);
        return;
    }
    AppMessageBox(this, nullptr, text.GetString(), MB_OK | MB_ICONERROR, 0);
}

bool CZuMulLaEditor::RunWizard(CZuDV*& value, const CArrayEx<const CZuDTD*>& allowed, const CZuPDUNode* pduNode,
                               const CZuPDUNode* context, const std::vector<CZuValPath>& marked)
{
    DWORD flags = 0x8C0;
    if (IsReadOnly()) flags |= ZU_WZ_READ_ONLY;
    if (allowed.GetSize() == 0) flags |= ZU_WZ_SENDABLE_TYPES;
    const CZuPCOTypeSubset subset = SubsetOf(allowed);
    CZuDV* selected = nullptr;
    CZuDVEditor wizard(CString(), flags, QualifiedName(value), nullptr, &value, &selected, pduNode, &marked,
                       allowed.GetSize() ? &subset : nullptr, &m_wizardControl, "PDU Wizard is in Read-only mode",
                       context, this);
    return WizardRunner() ? WizardRunner()(wizard, value) : wizard.DoModal() == IDOK;
}

// ---- layers ----

void CZuMulLaEditor::EditLayer()
{
    CZuPDUNode* node = SelectedNode();
    const bool blank = BlankRowSelected();
    if (!node && !blank) return;
    std::unique_ptr<CZuDV> original;
    if (node) {
        original = node->GetValue()->Clone(16, 0);
        m_model->Defaults()->SetValue(original->GetDTD(), original.get());
    } else {
        original = m_model->NewBlankRowValue();
        if (!original) return;
    }
    const std::vector<int32_t> path = CZuLayerEditModel::PathOf(node);
    // The topmost PDU in list view is not restricted.
    const bool topmost = !m_bTreeView && node && node->GetChildCount() == 0;
    const CArrayEx<const CZuDTD*> allowed =
        topmost ? CArrayEx<const CZuDTD*>() : m_model->AllowedTypes(node, m_bTreeView);
    const std::vector<CZuValPath> marked = m_model->AssignedPaths(node);
    const CZuPDUNode* context = node && node->GetChildCount() ? node : (node ? nullptr : &Work().m_PDUTree);
    // The wizard owns the value it edits: it deletes it when it puts another one in its place.
    CZuDV* value = original->Clone(16, 0).release();
    const bool ok = RunWizard(value, allowed, node, context, marked);
    const std::unique_ptr<CZuDV> result(value);
    if (!ok || IsReadOnly() || !result) return;
    m_model->SetLayerValue(node, *result, m_bTreeView, node ? original.get() : nullptr);
    Refresh();
    if (m_bTreeView) SelectNode(m_model->NodeAt(path));
}

void CZuMulLaEditor::ChangeLayerType()
{
    CZuPDUNode* node = SelectedNode();
    const bool blank = BlankRowSelected();
    if (!node && !blank) return;
    std::unique_ptr<CZuDV> fresh;
    const CZuDV* current = node ? node->GetValue() : (fresh = m_model->NewBlankRowValue()).get();
    if (!current) return;
    const bool topmost = !m_bTreeView && node && node->GetChildCount() == 0;
    CArrayEx<const CZuDTD*> allowed;
    if (!topmost) {
        allowed = m_model->AllowedTypes(node, m_bTreeView);
        if (m_bTreeView && node) {
            const CArrayEx<const CZuDTD*> chain = m_model->AllowedTypes(node, false);
            for (int64_t i = 0; i < chain.GetSize(); ++i)
                allowed.Add(chain[i]);
        }
    }
    const CZuPCOTypeSubset subset = SubsetOf(allowed);
    const std::vector<int32_t> path = CZuLayerEditModel::PathOf(node);
    CZuMsgSeqMsgType chooser(false, false, CZuPCO::CRegisteredType::flagSendable, allowed.GetSize() ? &subset : nullptr,
                             CZuGnrlzdPDUType(current->GetDTD()), nullptr, this);
    const bool ok = ChooserRunner() ? ChooserRunner()(chooser) : chooser.DoModal() == IDOK;
    if (!ok || IsReadOnly()) return;
    const CZuDTD* dtd = chooser.GetChosenType().GetDTD();
    if (!dtd) return;
    m_model->ChangeLayerType(node, dtd, m_bTreeView);
    Refresh();
    if (m_bTreeView) SelectNode(m_model->NodeAt(path));
}

void CZuMulLaEditor::AddPDU()
{
    CZuPDUNode* node = SelectedNode();
    if (!node || IsReadOnly()) return;
    std::unique_ptr<CZuDV> fresh(ZuNewUpperPDUValue(node, m_model->Defaults(), nullptr));
    if (!fresh) return;
    const CArrayEx<const CZuDTD*> allowed = [&] {
        CArrayEx<const CZuDTD*> out;
        const CArrayEx<CZuDTD*> upper = ZuGetUpperTypes(node, TRUE, FALSE, m_model->Defaults());
        for (int64_t i = 0; i < upper.GetSize(); ++i)
            out.Add(upper[i]);
        return out;
    }();
    CZuDV* value = fresh.release(); // the wizard's while it runs
    const bool ok = RunWizard(value, allowed, nullptr, node, {});
    const std::unique_ptr<CZuDV> result(value);
    if (!ok || !result) return;
    CZuPDUNode* added = m_model->AddUnder(node, *result);
    Refresh();
    SelectNode(added);
}

void CZuMulLaEditor::DeleteLayer(bool safe)
{
    CZuPDUNode* node = SelectedNode();
    if (IsReadOnly() || !m_model->CanDelete(node, safe)) return;
    CZuPDUNode* next = m_model->DeleteLayer(node, safe, m_bTreeView);
    Refresh();
    if (m_bTreeView && next) SelectNode(next);
}

void CZuMulLaEditor::MoveLayer(bool up)
{
    CZuPDUNode* node = SelectedNode();
    if (IsReadOnly() || !m_bTreeView || !m_model->MoveLayer(node, up)) return;
    Refresh();
    SelectNode(node);
}

void CZuMulLaEditor::SwitchView()
{
    if (!CZuLayerEditModel::IsChain(Work().m_PDUTree)) return;
    CZuPDUNode* node = SelectedNode();
    m_bTreeView = !m_bTreeView;
    ShowView();
    Refresh();
    SelectNode(node);
}

// ---- assignments ----

void CZuMulLaEditor::EditRecord(int32_t index)
{
    CZuEngineRecords::CUDVarAsses& records = Work().m_Assignments;
    if (IsReadOnly() || index < 0 || index > records.GetSize()) return;
    const ZuEditAssignmentFn editor = ZuGetAssignmentEditor();
    if (!editor) return;
    CZuEngineRecords::CUDVarAss record = m_model->InitialRecord(index);
    CZuMSChanges own;
    const CArrayEx<CString> reserved;
    ZuRecordEditRequest request;
    request.flowchartMode = m_bFlowchart;
    request.record = &record;
    request.changes = &own;
    request.reservedNames = &reserved;
    request.messageTree = &Work().m_PDUTree;
    request.anyPDUOffered = false;
    request.title = "Assignment: PDU field := Variable";
    request.fieldLabel = "PDU field";
    request.variableLabel = "Variable";
    request.parent = this;
    if (editor(request) && m_model->CommitRecord(index, record) == ZuRecordCommit::duplicate) {
        Tell("Such assignment already exists");
        return;
    }
    m_model->TakeEditorChanges(own);
    Refresh();
}

void CZuMulLaEditor::DeleteRecords()
{
    if (IsReadOnly()) return;
    if (m_model->DeleteRecords(AssSelection())) Refresh();
}

void CZuMulLaEditor::ToggleDisabled()
{
    const std::vector<int32_t> sel = AssSelection();
    if (IsReadOnly() || sel.empty()) return;
    ZuSetAssRecordsDisabled(Work().m_Assignments, sel, CZuReceiveEditModel::DisableText(Work().m_Assignments, sel));
    Refresh();
    SelectAssRows(sel);
}

void CZuMulLaEditor::CopyRecords()
{
    const std::vector<int32_t> sel = AssSelection();
    if (sel.empty()) return;
    ZuPutClipboardBytes(ZU_CLIPBOARD_UDVARASSES, CZuReceiveEditModel::CopyRecords(Work().m_Assignments, sel));
    m_bClipAsses = true;
}

void CZuMulLaEditor::PasteRecords()
{
    if (IsReadOnly()) return;
    const std::vector<BYTE> bytes = ZuTakeClipboardBytes(ZU_CLIPBOARD_UDVARASSES);
    const ZuRecordPaste result = m_model->PasteRecords(bytes.data(), bytes.size());
    if (!result.added.empty()) {
        Refresh();
        SelectAssRows(result.added);
    }
    if (result.incomplete) Tell(kZuPasteIncompleteText);
}

// ---- tooltips ----

CString CZuMulLaEditor::GetToolTipText(UINT nID)
{
    switch (nID) {
    case idList:
    case idTree: return "Packet layers. Double-click to edit contents";
    case idEdit: return "Edit contents of the selected layer";
    case idDelete: return "Exclude the selected layer from sending (rarely used)";
    case idUp: return "Move PDU to the preceding position in the parent PDU node";
    case idDown: return "Move PDU to the succeeding position in the parent PDU node";
    case idAss:
        return "List of variable assignments. Each specifies a destination PDU field and a source variable name. "
               "Before sending the packet, the specified field is filled from the specified variable. The variable "
               "can be initialized before - e.g., in 'Receive' steps. Double-click to change";
    case idAssAdd: return "Add another variable assignment";
    case idAssEdit: return "Change the selected variable assignment";
    case idAssDelete: return "Delete the selected variable assignment";
    case idAssCopy: return "Copy the selected variable assignment(s) to the Clipboard";
    case idAssPaste: return "Paste variable assignment(s) from the Clipboard";
    case idAfter: return "Specifies what to do after this step";
    default: return CString();
    }
}

bool ZuEditSendStep(CZuMSAction& work, CString*, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet,
                    bool readOnly)
{
    auto* send = dynamic_cast<CZuMSActionSend*>(&work);
    if (!send) return false;
    return ZuRunActionEditor<CZuMulLaEditor>(*send, changes, changed, onSheet, readOnly);
}
