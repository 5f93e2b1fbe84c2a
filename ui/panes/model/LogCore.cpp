#include "ui/panes/model/LogCore.h"

#include "datatypes/model/DV.h"
#include "datatypes/values/ViewText.h"
#include "foundation/text/StringHelpers.h"
#include "ui/panes/model/FormattedRows.h"
#include "ui/panes/model/LogTimeText.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>

namespace {

// State image places of the pane's state image list (148, 145, 146, 147).
int StateImageOf(UINT id)
{
    switch (id) {
    case kZuIconLayerSent: return 1;
    case kZuIconLayerReceived: return 2;
    default: return -1;
    }
}

void SetStateImage(CTreeItems& tree, HTREEITEM item, int index)
{
    // State index N shows image N of the state list; 0 is none (the list's image 0 is never shown).
    if (index <= 0) return;
    tree.SetItemState(item, static_cast<UINT>(index) << 12, TVIS_STATEIMAGEMASK);
}

} // namespace

CZuLogCore::CZuLogCore(CTreeViewCore& tree, CColumnTreeLayout& columns) : m_tree(tree), m_columns(columns) {}

CZuLogCore::~CZuLogCore()
{
    // The rows point into the event array; they go first.
    m_tree.DeleteAllItemsAndData();
}

void CZuLogCore::SetImageIndex(UINT id, int index)
{
    m_images[id] = index;
    for (size_t i = 0; i < kZuDataTypeIconIds.size(); ++i)
        if (kZuDataTypeIconIds[i] == id) m_dataTypeIcons.Set(static_cast<ZuDataTypeIcon>(i), index);
}

int CZuLogCore::ImageOf(UINT id) const
{
    auto it = m_images.find(id);
    return it == m_images.end() ? -1 : it->second;
}

void CZuLogCore::UseImageOrder()
{
    const std::vector<UINT>& ids = ZuLogImageIds();
    for (size_t i = 0; i < ids.size(); ++i)
        SetImageIndex(ids[i], static_cast<int>(i));
}

uint64_t CZuLogCore::Now() const
{
    if (m_tickCount) return m_tickCount();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CZuLogCore::StartSession(bool flowchart, const CString& scriptPath, bool applyFilter)
{
    Clear();
    // A new layout request always lays the columns out again.
    m_nColInst = -1;
    SetupColumns(flowchart);
    m_bApplyFilter = applyFilter;
    m_strScriptPath = scriptPath;
}

void CZuLogCore::SetScriptPathIfEmpty(const CString& path)
{
    if (m_strScriptPath.IsEmpty()) m_strScriptPath = path;
}

void CZuLogCore::SetupColumns(bool flowchart)
{
    if (flowchart && IsFlowchartLayout()) return;
    m_columns.DeleteAllColumns();
    m_nColN = m_columns.InsertColumn("N", 0x40001, 5, 5);
    m_nColTime = m_columns.InsertColumn("Time", 0x140001, 5, 5);
    m_nColInst = m_nColCell = -1;
    if (flowchart) {
        m_nColInst = m_columns.InsertColumn("Inst.", 0x70001, 0, 0);
        m_nColCell = m_columns.InsertColumn("Cell", 0x60001, 5, 5);
    }
    m_nColEvent = m_columns.InsertColumn("Event", 0, 0, 0);
    m_nColValue = m_columns.InsertColumn("Value", 0, 5, 0, -1, -1, TRUE);
    // Widths from the texts of line 10 without time, instance 9 at cell S1:U-21.
    std::vector<CString> samples;
    samples.push_back("10");
    samples.push_back(CString());
    if (flowchart) {
        samples.push_back("9");
        samples.push_back(CZuSDLCellCoords(0, 20, 20).Format());
    }
    samples.push_back("Sent TCAP/CAP1.Unidirectional pupectional");
    samples.push_back("1234567890");
    m_columns.UpdateColumnWidths(nullptr, &samples);
}

int CZuLogCore::GetColumnIndex(const char* title) const
{
    for (size_t i = 0; i < m_columns.m_header.size(); ++i)
        if (m_columns.m_header[i].text == title) return static_cast<int>(i);
    return -1;
}

void CZuLogCore::Clear()
{
    if (m_setRedraw) m_setRedraw(false);
    m_tree.DeleteAllItemsAndData();
    m_hCurrentLine = nullptr;
    m_bPending = false;
    m_bSecondShowing = false;
    m_columns.ResetColumnWidths();
    if (m_setRedraw) m_setRedraw(true);
    m_events.clear();
    m_input.clear();
    m_bFocusGiven = false;
}

CZuScriptLocation CZuLogCore::GetSourceLocation(HTREEITEM row) const
{
    CZuScriptLocation loc;
    if (!row) row = const_cast<CTreeViewCore&>(m_tree).Tree().GetCaret();
    if (!row) return loc;
    auto* event = dynamic_cast<const CZuLogItemDataEvent*>(m_tree.GetItemData(row));
    if (!event) {
        // A detail row that names a cell: its event's script at that cell.
        const std::string text = row->text.GetString();
        const size_t at = text.find("cell ");
        if (at == std::string::npos) return loc;
        const size_t start = at + 5;
        const size_t end = text.find(", ", start);
        const std::string cellText = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        CZuSDLCellCoords cell;
        if (!cell.Parse(cellText.c_str())) return loc;
        HTREEITEM top = m_tree.GetTopLevelAncestor(row);
        if (top == row) return loc;
        loc = GetSourceLocation(top);
        loc.cell = cell;
        return loc;
    }
    if (event->m_nKind == kZuEventError) {
        const bool own = event->m_nValue3 != -1;
        loc.line = static_cast<int32_t>(own ? event->m_nValue3 : event->m_nValue1);
        loc.firstColumn = static_cast<int32_t>(own ? event->m_nValue4 : event->m_nValue2);
    } else if (event->m_nKind == kZuEventMessage && event->m_nValue5 == 0) {
        loc.line = static_cast<int32_t>(event->m_nValue3);
        if (event->m_nValue4 != -1) {
            loc.firstColumn = static_cast<int32_t>(event->m_nValue4 & 0xFFFF);
            loc.lastColumn = static_cast<int32_t>((event->m_nValue4 >> 16) & 0xFFFF);
        }
    }
    loc.cell = event->m_pos.coords;
    const std::string source = event->m_strSource.GetString();
    std::string ext = source.size() >= 4 ? source.substr(source.size() - 4) : std::string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    loc.path = !source.empty() && ext == ".qdl" ? event->m_strSource : m_strScriptPath;
    return loc;
}

HTREEITEM CZuLogCore::GoToNextTraceLine()
{
    return GoToNextRowWhere([this](HTREEITEM row) {
        return dynamic_cast<const CZuLogItemDataEvent*>(m_tree.GetItemData(row)) && GetSourceLocation(row).line != -1;
    });
}

HTREEITEM CZuLogCore::GoToNextLocatedLine()
{
    return GoToNextRowWhere([this](HTREEITEM row) {
        auto* event = dynamic_cast<const CZuLogItemDataEvent*>(m_tree.GetItemData(row));
        return event && !event->m_pos.coords.IsNull();
    });
}

HTREEITEM CZuLogCore::GoToNextRowWhere(const std::function<bool(HTREEITEM)>& wanted)
{
    CTreeItems& tree = m_tree.Tree();
    HTREEITEM caret = tree.GetCaret();
    HTREEITEM start = caret ? m_tree.GetTopLevelAncestor(caret)->next : nullptr;
    if (!start) start = tree.GetRootItem();
    HTREEITEM row = start;
    for (int steps = tree.GetCount(); row && steps > 0; --steps) {
        if (wanted(row)) {
            m_tree.ClearSelection();
            const bool was = m_bMovingCaret;
            m_bMovingCaret = true;
            m_tree.SetCaretKeepSelection(row);
            m_tree.EnsureVisibleIfNeeded(row);
            m_bMovingCaret = was;
            return row;
        }
        row = row->next ? row->next : tree.GetRootItem();
    }
    m_tree.ClearSelection();
    tree.SelectItem(nullptr);
    return nullptr;
}

bool CZuLogCore::OnTypedChar(int ch)
{
    if (!m_isRunning || !m_isRunning() || ch == 27 || ch <= 0 || ch > 255) return false;
    m_input += static_cast<char>(ch);
    return true;
}

bool CZuLogCore::IsInputAvailable()
{
    if (!m_bFocusGiven) {
        m_bFocusGiven = true;
        if (m_giveFocus) m_giveFocus();
    }
    return !m_input.empty();
}

int CZuLogCore::ReadInputChar()
{
    if (m_input.empty()) return -1;
    const int ch = static_cast<unsigned char>(m_input.front());
    m_input.erase(0, 1);
    return ch;
}

void CZuLogCore::SetRowImage(HTREEITEM item, UINT id)
{
    const int index = ImageOf(id);
    item->image = item->selectedImage = index;
    m_tree.m_bNeedsRepaint = true;
}

void CZuLogCore::PutBackFirstImage()
{
    if (m_bPending && m_bSecondShowing && m_hCurrentLine) SetRowImage(m_hCurrentLine, m_pendingImages[0]);
    m_bSecondShowing = false;
}

void CZuLogCore::AppendEvent(const CZuLogEvent& record)
{
    if (!IsFlowchartLayout() && (!record.m_pos.coords.IsNull() || record.m_pos.nIdx1 != -1)) SetupColumns(true);
    m_events.push_back(std::make_unique<CZuLogItemDataEvent>(record));
    CZuLogItemDataEvent& event = *m_events.back();
    event.m_Index = static_cast<int32_t>(m_events.size() - 1);
    if (!m_bHasWindow) return;
    if (!PassesFilter(event)) return;

    if (m_bPending) {
        PutBackFirstImage();
        m_bPending = false;
    }
    UINT first = 0, second = 0;
    const bool pending = ZuLogPendingIcons(event.m_nKind, first, second);

    const bool wasEmpty = IsEmpty();
    if (wasEmpty && m_setRedraw) m_setRedraw(false);
    HTREEITEM before = m_hCurrentLine;
    InsertEventRow(event);
    // Only the rows of the new event are measured.
    HTREEITEM firstNew =
        event.StartsNewLine() || !before ? (before ? before->next : m_tree.Tree().GetRootItem()) : before;
    if (firstNew) m_columns.MeasureItemRange(firstNew, m_hCurrentLine);
    if (wasEmpty && m_setRedraw) m_setRedraw(true);

    const bool dragging = m_isDragging && m_isDragging();
    if (m_hCurrentLine && (event.m_nKind == kZuEventError || m_bAutoScroll) && !dragging) {
        // The caret moves to the new line and the pane scrolls to it.
        MoveCaretToCurrentLine();
    }

    if (pending) {
        m_bPending = true;
        m_pendingImages[0] = first;
        m_pendingImages[1] = second;
        m_bSecondShowing = false;
        m_nLastChange = Now();
    }
}

HTREEITEM CZuLogCore::InsertEventRow(CZuLogItemDataEvent& event)
{
    const UINT icon = ZuLogRowIcon(event);
    const int image = icon ? ImageOf(icon) : -1;
    const bool later = event.m_nKind != kZuEventMessage;
    HTREEITEM target = event.StartsNewLine() ? nullptr : m_hCurrentLine;
    HTREEITEM last = target;
    CTreeItems& tree = m_tree.Tree();
    HTREEITEM row = ZuInsertFormatted(tree, nullptr, image, ImageOf(kZuIconText), event.m_text, false, later, &last,
                                      event.m_bWrapLines != 0, TVI_LAST);
    // Further lines of the text take the list's first image.
    for (HTREEITEM r = row ? row->next : nullptr; r; r = r->next)
        if (r->image == 0) r->image = r->selectedImage = ImageOf(kZuIconFirst);
    if (!row) return nullptr;
    m_tree.SetItemData(row, &event, FALSE, FALSE);
    m_hCurrentLine = last;
    if (later && (event.m_text.GetSubItemCount() > 0 || !event.m_PDUTree.IsEmptyTree()))
        m_tree.SetDeferredChildren(row);
    return row;
}

bool CZuLogCore::PassesFilter(const CZuLogItemDataEvent& event) const
{
    if (!IsFlowchartLayout() || !m_filter.IsSet() || !m_bApplyFilter) return true;
    return m_filter.Accepts(event.GetInstance());
}

bool CZuLogCore::ApplyFilter(const CString& text, bool refill)
{
    if (text == m_filter.GetText()) return false;
    if (!m_filter.Set(text)) {
        // The filter stays; the rows are still filled again under it.
        if (refill) Refill([this](const CZuLogItemDataEvent& e) { return PassesFilter(e); });
        return false;
    }
    const int image = m_filter.IsSet() ? ImageOf(kZuIconFilter) : -1;
    if (m_nColInst >= 0 && static_cast<size_t>(m_nColInst) < m_columns.m_header.size())
        m_columns.m_header[static_cast<size_t>(m_nColInst)].image = image;
    if (m_instHeaderImage) m_instHeaderImage(image);
    if (refill) {
        Refill([this](const CZuLogItemDataEvent& e) { return PassesFilter(e); });
        if (IsFlowchartLayout() && m_filterRefilled) m_filterRefilled(m_filter);
    }
    return true;
}

void CZuLogCore::RefillForDetailLevel(int32_t level)
{
    Refill([this, level](const CZuLogItemDataEvent& e) {
        return ZuKindVisibleAtLevel(static_cast<int64_t>(static_cast<int32_t>(e.m_nKind)), level, m_bFlowchartProgram);
    });
}

void CZuLogCore::Refill(const std::function<bool(const CZuLogItemDataEvent&)>& shows)
{
    if (m_waitCursor) m_waitCursor(true);
    CTreeItems& tree = m_tree.Tree();
    // Where the caret's line was: its line number (when it stays shown) and its place in the window.
    HTREEITEM caret = tree.GetCaret();
    bool remembered = false;
    int32_t lineNo = -1;
    int place = 0;
    if (caret) {
        place = tree.GetRowOf(caret) - tree.GetFirstVisibleRow();
        auto* event = dynamic_cast<const CZuLogItemDataEvent*>(m_tree.GetItemData(m_tree.GetTopLevelAncestor(caret)));
        if (event && shows(*event)) {
            remembered = true;
            lineNo = event->m_nSeqNo;
        }
    }
    if (m_setRedraw) m_setRedraw(false);
    m_tree.DeleteAllItemsAndData();
    m_hCurrentLine = nullptr;
    m_bPending = false;
    m_bSecondShowing = false;
    HTREEITEM newCaret = nullptr;
    for (const auto& event : m_events) {
        if (!shows(*event)) continue;
        HTREEITEM row = InsertEventRow(*event);
        if (row && remembered && event->m_nSeqNo == lineNo) newCaret = m_tree.GetTopLevelAncestor(row);
    }
    if (HTREEITEM first = tree.GetRootItem()) {
        HTREEITEM last = first;
        while (last->next)
            last = last->next;
        m_columns.MeasureItemRange(first, last);
    }
    if (m_setRedraw) m_setRedraw(true);
    if (newCaret) {
        const bool was = m_bMovingCaret;
        m_bMovingCaret = true;
        m_tree.SetCaretKeepSelection(newCaret);
        tree.SetFirstVisibleRow(std::max(0, tree.GetRowOf(newCaret) - place));
        m_bMovingCaret = was;
    }
    m_tree.m_bNeedsRepaint = true;
    if (m_waitCursor) m_waitCursor(false);
}

int CZuLogCore::CollectSelectedInstances(std::vector<int32_t>* list, int32_t* minimum, int32_t* maximum,
                                         int limit) const
{
    if (!IsFlowchartLayout()) return 0;
    std::vector<HTREEITEM> selected;
    const_cast<CTreeViewCore&>(m_tree).GetSelectedItems(selected);
    std::set<int32_t> instances;
    for (HTREEITEM item : selected) {
        if (limit != -1 && static_cast<int>(instances.size()) >= limit) break;
        auto* event = dynamic_cast<const CZuLogItemDataEvent*>(m_tree.GetItemData(m_tree.GetTopLevelAncestor(item)));
        instances.insert(event ? event->GetInstance() : -1);
    }
    if (list) list->assign(instances.begin(), instances.end());
    if (!instances.empty()) {
        if (minimum) *minimum = *instances.begin();
        if (maximum) *maximum = *instances.rbegin();
    }
    return static_cast<int>(instances.size());
}

CZuLogCore::CCommandState CZuLogCore::SelectionCommandState(const char* text, const char* singleLead,
                                                            bool differFromFilter) const
{
    CCommandState state;
    state.text = text;
    std::vector<int32_t> list;
    const int n = CollectSelectedInstances(&list, nullptr, nullptr, 2);
    state.enabled = n >= 1;
    if (n == 1) {
        if (differFromFilter) state.enabled = MakeInstanceFilterText(list) != m_filter.GetText();
        state.text = CString(singleLead) + (list.front() == -1 ? CString("without Instance ID")
                                                               : ZuFormat("with Instance == %d", list.front()));
    }
    return state;
}

CZuLogCore::CCommandState CZuLogCore::LeaveOnlyState() const
{
    return SelectionCommandState("Leave Only Lines with Selected Instance(s)", "Leave only lines ", true);
}

CZuLogCore::CCommandState CZuLogCore::ExcludeState() const
{
    return SelectionCommandState("Exclude Lines with Selected Instance(s)", "Exclude lines ", false);
}

void CZuLogCore::LeaveOnlySelected()
{
    std::vector<int32_t> list;
    if (CollectSelectedInstances(&list, nullptr, nullptr, -1) > 0) ApplyFilter(MakeInstanceFilterText(list), true);
}

void CZuLogCore::ExcludeSelected()
{
    std::vector<int32_t> list;
    if (CollectSelectedInstances(&list, nullptr, nullptr, -1) > 0)
        ApplyFilter(MakeExcludeFilterText(list, m_filter.GetText()), true);
}

void CZuLogCore::ToggleFilterOnSelection()
{
    std::vector<int32_t> list;
    if (CollectSelectedInstances(&list, nullptr, nullptr, -1) == 0) return;
    ApplyFilter(HasFilter() ? CString() : MakeInstanceFilterText(list), true);
}

void CZuLogCore::AddMessage(const CString& text, int, const CZuScriptPos& pos, int32_t lineNo,
                            const CString& sourcePath, bool newLine, bool located, int32_t sourceLine,
                            int32_t firstColumn, int32_t lastColumn)
{
    CZuLogEvent record;
    record.m_nKind = kZuEventMessage;
    record.m_nSeqNo = lineNo;
    record.m_text = CZuFormatted(text);
    record.m_nValue1 = newLine ? -1 : 0;
    record.m_nValue3 = sourceLine;
    record.m_nValue4 = firstColumn >= 0 && lastColumn >= 0
                           ? (static_cast<int64_t>(lastColumn & 0xFFFF) << 16) | (firstColumn & 0xFFFF)
                           : -1;
    record.m_pos = pos;
    record.m_nValue5 = located ? 0 : -1;
    record.m_strSource = sourcePath;
    AppendEvent(record);
}

void CZuLogCore::MarkCurrentCell(const CZuSDLCellCoords& cell)
{
    if (!m_hCurrentLine) return;
    auto* event = dynamic_cast<CZuLogItemDataEvent*>(m_tree.GetItemData(m_hCurrentLine));
    if (!event || !(event->m_pos.coords == cell)) return;
    event->m_CurrentCell = 1;
    m_columns.MeasureItemRange(m_hCurrentLine, m_hCurrentLine);
    m_columns.InvalidateCell(m_hCurrentLine, m_nColCell, FALSE);
}

bool CZuLogCore::BlinkPendingLine()
{
    if (!m_bPending || !m_hCurrentLine) return false;
    const uint64_t now = Now();
    if (now - m_nLastChange < kZuBlinkIntervalMs) return false;
    m_bSecondShowing = !m_bSecondShowing;
    SetRowImage(m_hCurrentLine, m_pendingImages[m_bSecondShowing ? 1 : 0]);
    m_nLastChange = now;
    return true;
}

void CZuLogCore::StopBlinking()
{
    PutBackFirstImage();
}

void CZuLogCore::MoveCaretToCurrentLine()
{
    if (!m_hCurrentLine) return;
    const bool was = m_bMovingCaret;
    m_bMovingCaret = true;
    m_tree.SetCaretKeepSelection(m_hCurrentLine);
    m_tree.EnsureVisibleIfNeeded(m_hCurrentLine);
    m_bMovingCaret = was;
}

void CZuLogCore::SetAutoScroll(bool on)
{
    m_bAutoScroll = on;
    if (on) MoveCaretToCurrentLine();
}

void CZuLogCore::SwitchAutoScrollByUser(bool on)
{
    if (m_bAutoScroll == on) return;
    SetAutoScroll(on);
    if (m_autoScrollChanged) m_autoScrollChanged(on);
}

void CZuLogCore::OnRowClick(UINT hitFlags)
{
    if (hitFlags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) SwitchAutoScrollByUser(false);
}

void CZuLogCore::OnRowExpanding()
{
    if (!m_bMovingCaret) SwitchAutoScrollByUser(false);
}

void CZuLogCore::OnCaretMoved(HTREEITEM oldCaret, HTREEITEM newCaret)
{
    if (!m_bMovingCaret && newCaret && newCaret != oldCaret) SwitchAutoScrollByUser(false);
}

bool CZuLogCore::OnEndKey()
{
    if (m_bAutoScroll) return false;
    SwitchAutoScrollByUser(true);
    return true;
}

CString CZuLogCore::GetColumnText(HTREEITEM item, int column) const
{
    CTreeItemData* data = m_tree.GetItemData(item);
    if (!data) return CString();
    if (column == m_nColValue) {
        if (auto* dv = dynamic_cast<const CItemDataDV*>(data))
            return dv->m_pValue ? ZuGetViewText(dv->m_pValue, FALSE) : CString("absent");
        if (auto* pdu = dynamic_cast<const CZuLogItemDataPDU*>(data))
            return pdu->m_bValueRow && pdu->m_pNode->GetValue() ? ZuGetViewText(pdu->m_pNode->GetValue(), FALSE)
                                                                : CString();
        return CString();
    }
    auto* event = dynamic_cast<const CZuLogItemDataEvent*>(data);
    if (!event) return CString();
    if (column == m_nColN) return event->m_nSeqNo == -1 ? CString() : ZuFormat("%d", event->m_nSeqNo);
    if (column == m_nColTime) return ZuLogTimeText(event->m_nTimeSec, event->m_nTimeNsec);
    if (column == m_nColInst) return event->GetInstance() == -1 ? CString() : ZuFormat("%d", event->GetInstance());
    if (column == m_nColCell) return event->m_pos.coords.Format();
    if (column == m_nColEvent) return item->text;
    return CString();
}

int CZuLogCore::GetColumnImage(HTREEITEM item, int column, BOOL right) const
{
    auto* event = dynamic_cast<const CZuLogItemDataEvent*>(m_tree.GetItemData(item));
    if (!event) return -1;
    if (column == m_nColInst) {
        if (!right && event->InstanceStarted()) return ImageOf(kZuIconInstanceStarted);
        if (right && event->InstanceEnded()) return ImageOf(kZuIconInstanceEnded);
    }
    if (column == m_nColCell && right && event->m_CurrentCell) return ImageOf(kZuIconCurrentCell);
    return -1;
}

BOOL CZuLogCore::HasColumns(HTREEITEM item) const
{
    CTreeItemData* data = m_tree.GetItemData(item);
    if (dynamic_cast<const CItemDataDV*>(data)) return TRUE;
    if (auto* pdu = dynamic_cast<const CZuLogItemDataPDU*>(data)) return pdu->m_bValueRow ? TRUE : FALSE;
    return FALSE;
}

void CZuLogCore::PopulateChildren(HTREEITEM item, CTreeItemData* data)
{
    if (auto* event = dynamic_cast<CZuLogItemDataEvent*>(data)) ExpandEventRow(item, *event);
}

namespace {

// Builds the detail rows from the walk: parents by depth below the event row.
class CDetailRowBuilder : public IZuEventDetailVisitor
{
public:
    CDetailRowBuilder(CZuLogCore& core, CTreeViewCore& tree, HTREEITEM row, const CZuLogItemDataEvent& event,
                      UINT layerIcon, bool chain)
        : m_core(core), m_tree(tree), m_event(event), m_layerIcon(layerIcon), m_chain(chain)
    {
        m_parents.push_back(row);
    }

    void Heading(const CZuPDUNode& node, const CString& caption, int depth) override
    {
        const int image = m_layerIcon ? m_core.ImageOf(m_layerIcon) : -1;
        HTREEITEM heading = m_tree.Tree().InsertItem(caption, Parent(depth), TVI_LAST, image, image);
        m_tree.SetItemData(heading, new CZuLogItemDataPDU(&node, &m_event, false), TRUE, FALSE);
        m_parents.resize(static_cast<size_t>(depth) + 1);
        m_parents.push_back(heading);
        m_headings.push_back(heading);
    }

    void Layer(const CZuPDUNode& node, const CString& caption, int depth) override
    {
        CZuDV* value = node.GetValue();
        HTREEITEM row = ZuInsertDVItems(m_tree, Parent(depth), -1, caption, value, nullptr, false, false, false,
                                        m_core.DataTypeIcons().GetImageIndex(value->GetDTD()), nullptr, nullptr,
                                        TVI_LAST, m_core.DataTypeIcons(), true);
        m_tree.SetItemData(row, new CZuLogItemDataPDU(&node, &m_event, true), TRUE, TRUE);
        if (m_chain && m_layerIcon) SetStateImage(m_tree.Tree(), row, StateImageOf(m_layerIcon));
        m_lastValueRow = row;
    }

    void Notes(const CZuFormatted& notes, int) override
    {
        if (!m_lastValueRow) return;
        const int text = m_core.ImageOf(kZuIconText);
        ZuInsertFormatted(m_tree.Tree(), m_lastValueRow, text, text, notes, true, false, nullptr, true);
        m_tree.Tree().InsertItem(CString('-', 20), m_lastValueRow, TVI_LAST, text, text);
    }

    void TextPiece(const CZuFormatted& piece, UINT icon, UINT childIcon) override
    {
        ZuInsertFormatted(m_tree.Tree(), m_parents.front(), m_core.ImageOf(icon), m_core.ImageOf(childIcon), piece,
                          false, false, nullptr, m_event.m_bWrapLines != 0);
    }

    // Heading rows are shown expanded.
    void ExpandHeadings()
    {
        for (HTREEITEM h : m_headings)
            m_tree.Tree().Expand(h, TVE_EXPAND);
    }

private:
    HTREEITEM Parent(int depth) const
    {
        return static_cast<size_t>(depth) < m_parents.size() ? m_parents[static_cast<size_t>(depth)] : m_parents.back();
    }

    CZuLogCore& m_core;
    CTreeViewCore& m_tree;
    const CZuLogItemDataEvent& m_event;
    UINT m_layerIcon;
    bool m_chain;
    std::vector<HTREEITEM> m_parents;
    std::vector<HTREEITEM> m_headings;
    HTREEITEM m_lastValueRow = nullptr;
};

} // namespace

void CZuLogCore::ExpandEventRow(HTREEITEM row, CZuLogItemDataEvent& event)
{
    const UINT layerIcon = event.m_nKind == kZuEventSent       ? kZuIconLayerSent
                           : event.m_nKind == kZuEventReceived ? kZuIconLayerReceived
                                                               : 0;
    CDetailRowBuilder builder(*this, m_tree, row, event, layerIcon, ZuIsPDUChain(event.m_PDUTree));
    ZuWalkEventDetails(event, m_pRegistry, builder);
    builder.ExpandHeadings();
}

void ZuLogEventCallback(void* data, const CZuLogEvent& event)
{
    static_cast<CZuLogCore*>(data)->AppendEvent(event);
}
