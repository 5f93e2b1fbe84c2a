#include "ui/widgets/trees/model/TreeViewCore.h"

#include "platform/Exceptions.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"

#include <algorithm>
#include <cstdint>

CTreeViewCore::CTreeViewCore()
{
    m_tree.m_pListener = this;
}

CTreeViewCore::~CTreeViewCore()
{
    m_tree.m_pListener = nullptr;
    m_tree.DeleteAllItems();
    FreeAllItemData();
}

CTreeItemData* CTreeViewCore::GetItemData(HTREEITEM item) const
{
    if (!item) AfxThrowInvalidArgException();
    return item->data;
}

void CTreeViewCore::SetItemData(HTREEITEM item, CTreeItemData* data, BOOL bRegister, BOOL bDeleteOld)
{
    int freed = -1;
    if (bDeleteOld && item->data && item->data->m_nIndex >= 0) {
        freed = item->data->m_nIndex;
        m_itemData[static_cast<size_t>(freed)] = nullptr;
        delete item->data;
        item->data = nullptr;
    }
    if (bRegister && data) {
        if (freed >= 0) {
            data->m_nIndex = freed;
            m_itemData[static_cast<size_t>(freed)] = data;
        } else {
            data->m_nIndex = static_cast<int>(m_itemData.size());
            m_itemData.push_back(data);
        }
    }
    item->data = data;
}

int CTreeViewCore::GetRegisteredCount() const
{
    return static_cast<int>(std::count_if(m_itemData.begin(), m_itemData.end(), [](auto* d) { return d != nullptr; }));
}

void CTreeViewCore::SetDeferredChildren(HTREEITEM item)
{
    item->data->m_bDeferredChildren = 1;
    if (!item->firstChild) m_tree.InsertItem(CString(), item, TVI_LAST);
}

BOOL CTreeViewCore::PopulateIfDeferred(HTREEITEM item)
{
    CTreeItemData* data = item ? item->data : nullptr;
    if (!data || !data->m_bDeferredChildren) return FALSE;
    if (item->firstChild && item->firstChild->text.IsEmpty()) m_tree.DeleteItem(item->firstChild);
    PopulateChildren(item, data);
    data->m_bDeferredChildren = 0;
    return TRUE;
}

BOOL CTreeViewCore::ExpandAndRecord(HTREEITEM item, std::unordered_map<HTREEITEM, int>* map)
{
    if (!item->firstChild || (item->state & TVIS_EXPANDED) || !m_tree.Expand(item, TVE_EXPAND)) return FALSE;
    if (map) map->emplace(item, 0);
    return TRUE;
}

BOOL CTreeViewCore::DeleteItemAndData(HTREEITEM item, BOOL bRecursive)
{
    if (bRecursive)
        for (HTREEITEM c = item->firstChild; c;) {
            HTREEITEM next = c->next;
            DeleteItemAndData(c, TRUE);
            c = next;
        }
    if (item->data && item->data->m_nIndex >= 0) {
        m_itemData[static_cast<size_t>(item->data->m_nIndex)] = nullptr;
        delete item->data;
        item->data = nullptr;
    }
    return m_tree.DeleteItem(item);
}

void CTreeViewCore::DeleteAllItemsAndData()
{
    if (m_bMultiSelect) ClearSelection();
    SelectKeepingGuard(nullptr);
    m_tree.DeleteAllItems();
    m_bNeedsRepaint = true;
    FreeAllItemData();
}

void CTreeViewCore::FreeAllItemData()
{
    for (CTreeItemData* d : m_itemData)
        delete d;
    m_itemData.clear();
    m_itemData.shrink_to_fit();
}

void CTreeViewCore::ClearSelection()
{
    HTREEITEM caret = m_tree.GetCaret();
    for (auto& [item, v] : m_selection)
        if (item != caret) item->state &= ~TVIS_SELECTED;
    m_selection.clear();
    m_hAnchor = nullptr;
    m_bNeedsRepaint = true;
}

void CTreeViewCore::SelectKeepingGuard(HTREEITEM item)
{
    const BOOL old = m_bChangingSelection;
    m_bChangingSelection = TRUE;
    m_tree.SelectItem(item);
    m_bChangingSelection = old;
}

void CTreeViewCore::SetCaretKeepSelection(HTREEITEM item)
{
    const BOOL old = m_bChangingSelection;
    m_bChangingSelection = TRUE;
    m_tree.SelectItem(item);
    m_selection.erase(item);
    for (auto& [key, v] : m_selection)
        key->state |= TVIS_SELECTED;
    m_bChangingSelection = old;
    m_bNeedsRepaint = true;
}

HTREEITEM CTreeViewCore::GetSelectedCaret() const
{
    HTREEITEM caret = m_tree.GetCaret();
    return caret && (caret->state & TVIS_SELECTED) && !IsKey(caret) ? caret : nullptr;
}

int CTreeViewCore::GetSelectedCount() const
{
    return static_cast<int>(m_selection.size()) + (GetSelectedCaret() ? 1 : 0);
}

POSITION CTreeViewCore::GetFirstSelectedPosition()
{
    m_iteration.clear();
    for (auto& [item, v] : m_selection)
        m_iteration.push_back(item);
    if (HTREEITEM caret = GetSelectedCaret()) m_iteration.push_back(caret);
    return m_iteration.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

HTREEITEM CTreeViewCore::GetNextSelected(POSITION& pos)
{
    const auto i = reinterpret_cast<uintptr_t>(pos) - 1;
    HTREEITEM item = m_iteration[i];
    pos = i + 1 < m_iteration.size() ? reinterpret_cast<POSITION>(i + 2) : nullptr;
    return item;
}

void CTreeViewCore::GetSelectedItems(std::vector<HTREEITEM>& items)
{
    if (items.empty() && m_tree.GetCaret()) items.push_back(m_tree.GetCaret());
    if (!m_bMultiSelect || GetSelectedCount() == 0) return;
    items.clear();
    for (POSITION pos = GetFirstSelectedPosition(); pos;)
        items.push_back(GetNextSelected(pos));
    if (items.size() > 1) {
        // Screen order; an item without a row compares equal to every other.
        std::vector<std::pair<int, HTREEITEM>> keyed;
        for (HTREEITEM i : items)
            keyed.emplace_back(m_tree.GetRowOf(i), i);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first >= 0 && b.first >= 0 && a.first < b.first;
        });
        for (size_t i = 0; i < items.size(); ++i)
            items[i] = keyed[i].second;
    }
}

HTREEITEM CTreeViewCore::GetTopLevelAncestor(HTREEITEM item) const
{
    while (item && item->parent)
        item = item->parent;
    return item;
}

HTREEITEM CTreeViewCore::GetLastSibling(HTREEITEM item) const
{
    while (item && item->next)
        item = item->next;
    return item;
}

int CTreeViewCore::GetOverlayImage(HTREEITEM item) const
{
    const int i = static_cast<int>((item->state & TVIS_OVERLAYMASK) >> 8);
    return i == 0 ? -1 : i;
}

void CTreeViewCore::SetOverlayImage(HTREEITEM item, int index)
{
    m_tree.SetItemState(item, static_cast<UINT>(index & 0xF) << 8, TVIS_OVERLAYMASK);
    m_bNeedsRepaint = true;
}

void CTreeViewCore::ScrollToTopLevel(HTREEITEM item, int n)
{
    HTREEITEM top = GetTopLevelAncestor(item);
    for (int i = 0; i < n && top && top->prev; ++i)
        top = top->prev;
    if (m_tree.SetFirstVisible(top)) m_bNeedsRepaint = true;
}

BOOL CTreeViewCore::EnsureVisibleIfNeeded(HTREEITEM item)
{
    const int row = m_tree.GetRowOf(item);
    const int first = m_tree.GetFirstVisibleRow();
    if (row >= first && row < first + m_tree.GetVisibleCount()) return FALSE;
    const bool scrolled = m_tree.EnsureVisible(item);
    if (scrolled) m_bNeedsRepaint = true;
    return scrolled;
}

POINT CTreeViewCore::AdjustPoint(POINT point) const
{
    if (m_pHost) {
        point.x -= m_pHost->GetTreeColumnLeft();
        if (point.x < 0 && m_pHost->m_nTextIndent != -1) point.x = m_pHost->m_nTextIndent;
    }
    return point;
}

HTREEITEM CTreeViewCore::HitTestView(POINT point, UINT* flags, POINT* adjusted)
{
    POINT p = point;
    bool substituted = false;
    if (m_pHost) {
        p.x -= m_pHost->GetTreeColumnLeft();
        if (p.x < 0 && m_pHost->m_nTextIndent != -1) {
            p.x = m_pHost->m_nTextIndent;
            substituted = true;
        }
    }
    UINT f = 0;
    HTREEITEM item = m_tree.HitTest(p, &f);
    if (substituted) f = TVHT_TOLEFT;
    if (flags) *flags = f;
    if (adjusted) *adjusted = p;
    return item;
}

void CTreeViewCore::SelectRange(HTREEITEM anchor, HTREEITEM item)
{
    int a = m_tree.GetRowOf(anchor), b = m_tree.GetRowOf(item);
    if (a < 0 || b < 0) return;
    SetCaretKeepSelection(item);
    if (a > b) std::swap(a, b);
    const auto& rows = m_tree.Rows();
    std::unordered_map<HTREEITEM, int> range;
    for (int r = a; r <= b; ++r) {
        HTREEITEM i = rows[static_cast<size_t>(r)];
        i->state |= TVIS_SELECTED;
        range.emplace(i, 0);
    }
    for (auto& [key, v] : m_selection)
        if (!range.count(key)) key->state &= ~TVIS_SELECTED;
    m_selection = std::move(range);
    m_bNeedsRepaint = true;
}

CTreeClick CTreeViewCore::OnLButtonDown(POINT point, UINT keys)
{
    CTreeClick click;
    click.point = point;
    UINT flags = 0;
    HTREEITEM item = HitTestView(point, &flags);
    // Clicks beside an item's label.
    if ((flags & (TVHT_TOLEFT | TVHT_ONITEMRIGHT)) && !m_bFullRowHit) {
        bool keep = false;
        if (m_bHitInTreeColumn && m_pHost && m_pHost->GetTreeColumn() >= 0) {
            const int tc = m_pHost->GetTreeColumn();
            const auto& g = m_pHost->m_pColGeometry[static_cast<size_t>(tc)];
            const int left = m_pHost->m_nOffsetX + g.rc.left;
            const int right = m_pHost->m_nOffsetX +
                              (tc == m_pHost->GetColumnCount() - 1 ? g.rc.left + m_pHost->m_nLastColWidth : g.rc.right);
            keep = point.x > left && point.x < right;
            if (!keep && (flags & TVHT_ONITEMRIGHT)) return click;
        }
        if (!keep) item = nullptr;
    }
    m_ptBandStart = point;
    if (m_bMultiSelect && item && (keys & (MK_CONTROL | MK_SHIFT))) {
        const BOOL old = m_bChangingSelection;
        m_bChangingSelection = TRUE;
        HTREEITEM caret = m_tree.GetCaret();
        if (keys & MK_CONTROL) {
            const bool itemSelected = IsSelected(item);
            const bool caretSelected = caret && IsSelected(caret);
            m_tree.SelectItem(item);
            SetCaretKeepSelection(item);
            if (itemSelected)
                item->state &= ~TVIS_SELECTED;
            else
                item->state |= TVIS_SELECTED;
            if (caret && caret != item) {
                if (caretSelected) {
                    caret->state |= TVIS_SELECTED;
                    m_selection.emplace(caret, 0);
                } else
                    caret->state &= ~TVIS_SELECTED;
            }
            m_hAnchor = nullptr;
            if (item->state & TVIS_SELECTED)
                m_selection.emplace(item, 0);
            else
                m_selection.erase(item);
        } else {
            if (!m_hAnchor) m_hAnchor = caret;
            m_tree.SelectItem(item);
            if (m_hAnchor) SelectRange(m_hAnchor, item);
        }
        m_bChangingSelection = old;
        m_bNeedsRepaint = true;
        return click;
    }
    click.done = false;
    click.item = item;
    click.flags = flags;
    click.caretBefore = m_tree.GetCaret();
    if (!(flags & TVHT_ONITEMBUTTON)) {
        HTREEITEM caret = m_tree.GetCaret();
        if (!item || !IsKey(item)) {
            m_tree.SelectItem(item);
        } else if (caret && caret != item && IsSelected(caret)) {
            SetCaretKeepSelection(nullptr);
            caret->state |= TVIS_SELECTED;
            m_selection.emplace(caret, 0);
            click.oldCaret = caret;
        }
    }
    m_bDragBegun = FALSE;
    const int treeLeft = m_pHost ? m_pHost->GetTreeColumnLeft() : 0;
    const bool defaultProcessing = !m_pHost || ((flags & 0x56) && point.x > treeLeft);
    if (defaultProcessing && item) {
        if (flags & TVHT_ONITEMBUTTON)
            m_tree.Expand(item, TVE_TOGGLE);
        else if (flags & TVHT_ONITEM)
            click.controlHandles = true;
    }
    click.bandAllowed = m_bMultiSelect && !(item && (flags & TVHT_ONITEMBUTTON));
    m_bNeedsRepaint = true;
    return click;
}

bool CTreeViewCore::OnClickDragDetected(CTreeClick& click)
{
    return click.controlHandles && click.item;
}

bool CTreeViewCore::StartRubberBand(const CTreeClick& click, POINT cursor)
{
    if (!click.bandAllowed) return false;
    m_ptBandEnd = cursor;
    m_ptBandStart = click.point;
    m_bRubberBand = TRUE;
    ClearSelection();
    SelectKeepingGuard(nullptr);
    m_bNeedsRepaint = true;
    return true;
}

void CTreeViewCore::OnClickEnd(const CTreeClick& click, bool dragged)
{
    if (click.done) return;
    // Without a drag, the control selects the clicked item when the button goes up.
    if (!dragged && click.controlHandles && click.item) m_tree.SelectItem(click.item);
    if (dragged) m_bDragBegun = TRUE;
    if (click.oldCaret && !m_tree.GetCaret()) {
        SetCaretKeepSelection(click.oldCaret);
        if (click.item) click.item->state |= TVIS_SELECTED;
    } else if (m_bMultiSelect && click.item && click.item == click.caretBefore && !dragged)
        ClearSelection();
    m_bNeedsRepaint = true;
}

RECT CTreeViewCore::GetBandRect() const
{
    RECT r;
    r.left = std::min(m_ptBandStart.x, m_ptBandEnd.x);
    r.right = std::max(m_ptBandStart.x, m_ptBandEnd.x);
    r.top = std::min(m_ptBandStart.y, m_ptBandEnd.y);
    r.bottom = std::max(m_ptBandStart.y, m_ptBandEnd.y);
    return r;
}

void CTreeViewCore::BandSelect(const RECT& band)
{
    const auto& rows = m_tree.Rows();
    const int first = m_tree.GetFirstVisibleRow();
    const int count = std::min(static_cast<int>(rows.size()) - first, m_tree.GetVisibleCount() + 1);
    for (int r = first; r < first + count; ++r) {
        HTREEITEM item = rows[static_cast<size_t>(r)];
        RECT rc;
        if (!m_tree.GetItemRect(item, &rc, false)) continue;
        if (m_pHost) {
            rc.left += m_pHost->GetTreeColumnLeft();
            rc.right += m_pHost->GetTreeColumnLeft();
        }
        const bool inside =
            rc.left < band.right && band.left < rc.right && rc.top < band.bottom && band.top < rc.bottom;
        const bool selected = IsSelected(item);
        if (selected && !inside) {
            if (item == m_tree.GetCaret()) {
                SetCaretKeepSelection(nullptr);
                item->state &= ~TVIS_SELECTED;
            } else {
                m_selection.erase(item);
                item->state &= ~TVIS_SELECTED;
            }
        } else if (!selected && inside) {
            if (m_tree.GetCaret()) {
                m_selection.emplace(item, 0);
                item->state |= TVIS_SELECTED;
            } else
                SetCaretKeepSelection(item);
        }
    }
}

void CTreeViewCore::OnMouseMove(POINT point)
{
    if (m_dwCreateStyle & TVS_TRACKSELECT) {
        // Tracking stays on exactly while the item under the cursor has children.
        UINT flags = 0;
        HTREEITEM item = HitTestView(point, &flags);
        if (item) {
            const DWORD style =
                item->firstChild ? (m_tree.m_dwStyle | TVS_TRACKSELECT) : (m_tree.m_dwStyle & ~TVS_TRACKSELECT);
            if (style != m_tree.m_dwStyle) {
                m_tree.m_dwStyle = style;
                m_bNeedsRepaint = true;
            }
        }
        HTREEITEM hot = (m_tree.m_dwStyle & TVS_TRACKSELECT) && (flags & TVHT_ONITEM) ? item : nullptr;
        if (hot != m_hHotItem) {
            m_hHotItem = hot;
            m_bNeedsRepaint = true;
        }
    }
    if (m_bRubberBand) {
        RECT band = GetBandRect();
        band.left -= 1;
        band.top -= 1;
        band.right += 1;
        band.bottom += 1;
        // The band as it stood before this move.
        BandSelect(band);
        m_ptBandEnd = point;
        m_bNeedsRepaint = true;
    }
    if (m_pHost) m_pHost->OnTreeMouseMoveHook(point);
}

void CTreeViewCore::OnLButtonUp(POINT)
{
    if (m_bRubberBand) {
        m_bRubberBand = FALSE;
        m_bNeedsRepaint = true;
        OnSelectionChanged();
    }
}

bool CTreeViewCore::OnLButtonDblClk(POINT point)
{
    UINT flags = 0;
    HTREEITEM item = HitTestView(point, &flags);
    if (m_bFullRowHit && m_pHost && point.x > m_pHost->GetTreeColumnLeft()) {
        if (item) m_tree.Expand(item, TVE_TOGGLE);
        m_bNeedsRepaint = true;
        return true;
    }
    // The control's own double-click toggles an item hit on its label or icon.
    if (item && (flags & TVHT_ONITEM)) m_tree.Expand(item, TVE_TOGGLE);
    m_bNeedsRepaint = true;
    return false;
}

HTREEITEM CTreeViewCore::OnRButtonDown(POINT point)
{
    HTREEITEM item = HitTestView(point, nullptr);
    HTREEITEM put = nullptr;
    if (item && IsKey(item)) {
        HTREEITEM caret = m_tree.GetCaret();
        if (caret) {
            const bool sel = IsSelected(caret);
            SetCaretKeepSelection(nullptr);
            if (sel) caret->state |= TVIS_SELECTED;
            put = caret;
        }
    } else
        m_tree.SelectItem(item);
    if (put) {
        SetCaretKeepSelection(put);
        if (item) item->state |= TVIS_SELECTED;
    }
    m_bNeedsRepaint = true;
    return item;
}

bool CTreeViewCore::OnKeyDown(UINT vk, bool shift)
{
    if (!m_bMultiSelect) return true;
    if (shift && (vk == VK_UP || vk == VK_DOWN)) {
        if (!m_hAnchor) {
            ClearSelection();
            m_hAnchor = m_tree.GetCaret();
        }
        HTREEITEM caret = m_tree.GetCaret();
        HTREEITEM to =
            caret ? m_tree.GetNextItem(caret, vk == VK_UP ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE) : nullptr;
        if (caret && to) {
            if (IsSelected(to))
                m_selection.erase(caret);
            else
                m_selection.emplace(caret, 0);
            SetCaretKeepSelection(to);
            // A caret that left the range loses its mark.
            if (IsSelected(to) && !IsKey(caret)) caret->state &= ~TVIS_SELECTED;
            m_tree.EnsureVisible(to);
        }
        return false;
    }
    if (vk >= VK_SPACE) ClearSelection();
    return true;
}

void CTreeViewCore::DefaultKey(UINT vk)
{
    HTREEITEM caret = m_tree.GetCaret();
    HTREEITEM to = nullptr;
    const auto& rows = m_tree.Rows();
    if (rows.empty()) return;
    const int page = std::max(1, m_tree.GetVisibleCount() - 1);
    const int row = caret ? m_tree.GetRowOf(caret) : -1;
    switch (vk) {
    case VK_UP: to = caret ? m_tree.GetNextItem(caret, TVGN_PREVIOUSVISIBLE) : rows.front(); break;
    case VK_DOWN: to = caret ? m_tree.GetNextItem(caret, TVGN_NEXTVISIBLE) : rows.front(); break;
    case VK_HOME: to = rows.front(); break;
    case VK_END: to = rows.back(); break;
    case VK_PRIOR: to = rows[static_cast<size_t>(std::max(0, row - page))]; break;
    case VK_NEXT:
        to = rows[static_cast<size_t>(std::min(static_cast<int>(rows.size()) - 1, row < 0 ? 0 : row + page))];
        break;
    case VK_LEFT:
        if (!caret) break;
        if ((caret->state & TVIS_EXPANDED) && caret->firstChild)
            m_tree.Expand(caret, TVE_COLLAPSE);
        else
            to = caret->parent;
        break;
    case VK_RIGHT:
        if (!caret) break;
        if (!(caret->state & TVIS_EXPANDED) && caret->firstChild)
            m_tree.Expand(caret, TVE_EXPAND);
        else
            to = caret->firstChild;
        break;
    default: break;
    }
    if (to) {
        m_tree.SelectItem(to);
        m_tree.EnsureVisible(to);
    }
    m_bNeedsRepaint = true;
}

int CTreeViewCore::CopyInfoTip(const CString& tip, char* buffer, int size)
{
    if (tip.IsEmpty() || !buffer || size <= 0) return 0;
    const int n = std::min(tip.GetLength(), size - 1);
    std::copy_n(tip.GetString(), n, buffer);
    buffer[n] = 0;
    return n;
}

bool CTreeViewCore::CanDelete()
{
    std::vector<HTREEITEM> items;
    GetSelectedItems(items);
    if (items.empty()) return false;
    for (HTREEITEM i : items)
        if (!CanDeleteItem(i)) return false;
    return true;
}

void CTreeViewCore::Delete()
{
    std::vector<HTREEITEM> items;
    GetSelectedItems(items);
    if (m_bMultiSelect && items.size() > 1) ClearSelection();
    for (HTREEITEM i : items)
        if (CanDeleteItem(i)) DeleteItem(i, TRUE);
}

bool CTreeViewCore::CanClearAll()
{
    HTREEITEM first = m_tree.GetRootItem();
    return first && CanDeleteItem(first);
}

void CTreeViewCore::ClearAll()
{
    if (m_bMultiSelect) ClearSelection();
    for (HTREEITEM i = m_tree.GetRootItem(); i;) {
        HTREEITEM next = i->next;
        if (CanDeleteItem(i)) DeleteItem(i, FALSE);
        i = next;
    }
}

void CTreeViewCore::SelectAll()
{
    if (!m_bMultiSelect) return;
    m_selection.clear();
    for (HTREEITEM i : m_tree.Rows()) {
        i->state |= TVIS_SELECTED;
        m_selection.emplace(i, 0);
    }
    m_bNeedsRepaint = true;
}

void CTreeViewCore::CollapseAll()
{
    for (HTREEITEM i = m_tree.GetRootItem(); i; i = i->next)
        m_tree.Expand(i, TVE_COLLAPSE);
    m_bNeedsRepaint = true;
}

CString CTreeViewCore::GetCopyText(HTREEITEM item)
{
    CString text = item->text;
    if (m_pHost && m_pHost->HasColumns(item))
        for (int c = m_pHost->GetTreeColumn() + 1; c < m_pHost->GetColumnCount(); ++c) {
            text += '\t';
            text += m_pHost->GetColumnText(item, c);
        }
    return text;
}

HTREEITEM CTreeViewCore::DropHitTest(POINT point)
{
    point.y += m_tree.m_nItemHeight / 2;
    HTREEITEM item = HitTestView(point, nullptr);
    if (!item && point.x >= 0 && point.x < m_tree.m_sizeClient.cx && point.y >= 0 && point.y < m_tree.m_sizeClient.cy)
        item = HitTestView(POINT{10, point.y}, nullptr);
    return item;
}

bool CTreeViewCore::PlaceInsertMark(HTREEITEM item, HTREEITEM* markItem, bool* after)
{
    bool isAfter = false;
    if (!item && m_tree.GetCount() > 0) {
        item = GetLastSibling(m_tree.GetRootItem());
        isAfter = true;
    }
    *markItem = item;
    *after = isAfter;
    if (item == m_hLastDropItem && BOOL(isAfter) == m_bLastDropAfter) return false;
    if (item) {
        EnsureVisibleIfNeeded(item);
        if (HTREEITEM n = m_tree.GetNextItem(item, isAfter ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE))
            EnsureVisibleIfNeeded(n);
    }
    m_hLastDropItem = item;
    m_bLastDropAfter = isAfter;
    m_bNeedsRepaint = true;
    return true;
}

void CTreeViewCore::ClearInsertMark()
{
    m_hLastDropItem = nullptr;
    m_bLastDropAfter = FALSE;
    m_bNeedsRepaint = true;
}

DWORD CTreeViewCore::DragEnterEffect(bool accepts, UINT keys)
{
    m_hLastDropItem = nullptr;
    m_bRightDrag = (keys & MK_RBUTTON) != 0;
    if (!accepts) return DROPEFFECT_NONE;
    return DefaultDragEffect(keys);
}

DWORD CTreeViewCore::DefaultDragEffect(UINT keys)
{
    return (keys & MK_CONTROL) || !CanDeleteItem(nullptr) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

bool CTreeViewCore::OnItemExpanding(HTREEITEM item, UINT action)
{
    if (action == TVE_EXPAND) PopulateIfDeferred(item);
    m_bNeedsRepaint = true;
    return true;
}

void CTreeViewCore::OnItemExpanded(HTREEITEM item, UINT action, UINT oldState)
{
    if (action == TVE_EXPAND && !(oldState & TVIS_EXPANDEDONCE) && m_pHost) m_pHost->OnItemExpanded(item);
}

void CTreeViewCore::OnSelChanged(HTREEITEM, HTREEITEM)
{
    if (m_bMultiSelect && !m_bChangingSelection) ClearSelection();
    if (m_pHost) m_pHost->ClearSelectionColumn();
    m_bNeedsRepaint = true;
}

void CTreeViewCore::OnDeleteItem(HTREEITEM item)
{
    m_selection.erase(item);
    if (m_hHotItem == item) m_hHotItem = nullptr;
    if (m_hAnchor == item) m_hAnchor = nullptr;
    if (m_hLastDropItem == item) m_hLastDropItem = nullptr;
    if (m_pHost) {
        if (m_pHost->m_hLinkItem == item) m_pHost->m_hLinkItem = nullptr;
        if (m_pHost->m_hTipItem == item) m_pHost->m_hTipItem = nullptr;
    }
}
