#include "ui/widgets/trees/model/TreeItems.h"

#include <algorithm>

namespace {
CTreeItem g_first, g_last;
} // namespace

const HTREEITEM TVI_FIRST = &g_first;
const HTREEITEM TVI_LAST = &g_last;

CTreeItems::CTreeItems() = default;

CTreeItems::~CTreeItems()
{
    ITreeItemsListener* listener = m_pListener;
    m_pListener = nullptr;
    DeleteItem(nullptr);
    m_pListener = listener;
}

HTREEITEM CTreeItems::InsertItem(const CString& text, HTREEITEM parent, HTREEITEM after, int image, int selectedImage)
{
    auto* item = new CTreeItem;
    item->text = text;
    item->image = image;
    item->selectedImage = selectedImage < 0 ? image : selectedImage;
    item->parent = parent;
    item->depth = parent ? parent->depth + 1 : 0;
    HTREEITEM& first = parent ? parent->firstChild : m_first;
    HTREEITEM& last = parent ? parent->lastChild : m_last;
    HTREEITEM prev = after == TVI_FIRST ? nullptr : (after == TVI_LAST || !after) ? last : after;
    item->prev = prev;
    item->next = prev ? prev->next : first;
    if (item->prev)
        item->prev->next = item;
    else
        first = item;
    if (item->next)
        item->next->prev = item;
    else
        last = item;
    ++m_nCount;
    // Appending below the last row of an expanded branch keeps the row list valid.
    if (!m_rowsDirty && !item->next && (!parent || ((parent->state & TVIS_EXPANDED) && parent->row >= 0))) {
        HTREEITEM after_ = item->prev;
        while (after_ && after_->lastChild && (after_->state & TVIS_EXPANDED))
            after_ = after_->lastChild;
        const HTREEITEM before = after_ ? after_ : parent;
        if (!before ? m_rows.empty() : (!m_rows.empty() && m_rows.back() == before)) {
            item->row = static_cast<int>(m_rows.size());
            m_rows.push_back(item);
            return item;
        }
    }
    if (!parent || (parent->state & TVIS_EXPANDED)) InvalidateRows();
    return item;
}

void CTreeItems::Unlink(HTREEITEM item)
{
    HTREEITEM& first = item->parent ? item->parent->firstChild : m_first;
    HTREEITEM& last = item->parent ? item->parent->lastChild : m_last;
    if (item->prev)
        item->prev->next = item->next;
    else
        first = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        last = item->prev;
}

void CTreeItems::Destroy(HTREEITEM item)
{
    for (HTREEITEM c = item->firstChild; c;) {
        HTREEITEM next = c->next;
        Destroy(c);
        c = next;
    }
    if (m_pListener) m_pListener->OnDeleteItem(item);
    if (item == m_caret) m_caret = nullptr;
    --m_nCount;
    delete item;
}

bool CTreeItems::DeleteItem(HTREEITEM item)
{
    if (!item) {
        for (HTREEITEM c = m_first; c;) {
            HTREEITEM next = c->next;
            Destroy(c);
            c = next;
        }
        m_first = m_last = m_caret = nullptr;
        m_nTopRow = 0;
        m_rows.clear();
        m_rowsDirty = false;
        return true;
    }
    bool caretGone = false;
    for (HTREEITEM c = m_caret; c; c = c->parent)
        caretGone |= c == item;
    Unlink(item);
    HTREEITEM parent = item->parent;
    Destroy(item);
    if (parent && !parent->firstChild) parent->state &= ~TVIS_EXPANDED;
    InvalidateRows();
    if (caretGone && m_pListener) m_pListener->OnSelChanged(nullptr, nullptr);
    return true;
}

void CTreeItems::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    if (!item) return;
    const UINT old = item->state;
    item->state = (item->state & ~mask) | (state & mask);
    if ((old ^ item->state) & TVIS_EXPANDED) InvalidateRows();
}

void CTreeItems::SetItemText(HTREEITEM item, const CString& text)
{
    item->text = text;
    item->textWidth = -1;
}

HTREEITEM CTreeItems::GetNextItem(HTREEITEM item, UINT code)
{
    switch (code) {
    case TVGN_ROOT: return m_first;
    case TVGN_CARET: return m_caret;
    case TVGN_NEXT: return item ? item->next : nullptr;
    case TVGN_PREVIOUS: return item ? item->prev : nullptr;
    case TVGN_PARENT: return item ? item->parent : nullptr;
    case TVGN_CHILD: return item ? item->firstChild : m_first;
    case TVGN_FIRSTVISIBLE: {
        const auto& rows = Rows();
        return m_nTopRow < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(m_nTopRow)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
        const auto& rows = Rows();
        return rows.empty() ? nullptr : rows.back();
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        const int row = GetRowOf(item);
        if (row < 0) return nullptr;
        const int to = row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
        const auto& rows = Rows();
        return to >= 0 && to < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(to)] : nullptr;
    }
    default: return nullptr;
    }
}

bool CTreeItems::SelectItem(HTREEITEM item)
{
    HTREEITEM old = m_caret;
    if (item == old) return true;
    for (HTREEITEM p = item ? item->parent : nullptr; p; p = p->parent)
        if (!(p->state & TVIS_EXPANDED)) Expand(p, TVE_EXPAND);
    if (old) old->state &= ~TVIS_SELECTED;
    m_caret = item;
    if (item) item->state |= TVIS_SELECTED;
    if (m_pListener) m_pListener->OnSelChanged(old, item);
    return true;
}

bool CTreeItems::Expand(HTREEITEM item, UINT action)
{
    if (!item) return false;
    const bool expanded = item->state & TVIS_EXPANDED;
    const UINT act = action == TVE_TOGGLE ? (expanded ? TVE_COLLAPSE : TVE_EXPAND) : action;
    if ((act == TVE_EXPAND) == expanded) return false;
    if (m_pListener && !m_pListener->OnItemExpanding(item, act)) return false;
    if (!item->firstChild) return false;
    const UINT oldState = item->state;
    if (act == TVE_EXPAND)
        item->state |= TVIS_EXPANDED;
    else
        item->state &= ~TVIS_EXPANDED;
    InvalidateRows();
    // A caret inside a collapsed branch moves to the collapsed item.
    if (act == TVE_COLLAPSE)
        for (HTREEITEM c = m_caret ? m_caret->parent : nullptr; c; c = c->parent)
            if (c == item) {
                SelectItem(item);
                break;
            }
    if (m_pListener) m_pListener->OnItemExpanded(item, act, oldState);
    if (act == TVE_EXPAND) item->state |= TVIS_EXPANDEDONCE;
    return true;
}

const std::vector<HTREEITEM>& CTreeItems::Rows()
{
    if (m_rowsDirty) {
        m_rowsDirty = false;
        m_rows.clear();
        m_rows.reserve(static_cast<size_t>(m_nCount));
        HTREEITEM item = m_first;
        while (item) {
            item->row = static_cast<int>(m_rows.size());
            m_rows.push_back(item);
            if (item->firstChild && (item->state & TVIS_EXPANDED)) {
                item = item->firstChild;
                continue;
            }
            while (item && !item->next)
                item = item->parent;
            if (item) item = item->next;
        }
        const int maxTop = std::max(0, static_cast<int>(m_rows.size()) - GetVisibleCount());
        m_nTopRow = std::clamp(m_nTopRow, 0, maxTop);
    }
    return m_rows;
}

int CTreeItems::GetVisibleCount() const
{
    return m_nItemHeight > 0 ? std::max(0, m_sizeClient.cy / m_nItemHeight) : 0;
}

bool CTreeItems::SetFirstVisibleRow(int row)
{
    const int maxTop = std::max(0, GetRowCount() - GetVisibleCount());
    row = std::clamp(row, 0, maxTop);
    if (row == m_nTopRow) return false;
    m_nTopRow = row;
    return true;
}

bool CTreeItems::SetFirstVisible(HTREEITEM item)
{
    const int row = GetRowOf(item);
    return row >= 0 && SetFirstVisibleRow(row);
}

int CTreeItems::GetRowOf(HTREEITEM item)
{
    if (!item) return -1;
    Rows();
    for (HTREEITEM p = item->parent; p; p = p->parent)
        if (!(p->state & TVIS_EXPANDED)) return -1;
    return item->row;
}

bool CTreeItems::EnsureVisible(HTREEITEM item)
{
    if (!item) return false;
    for (HTREEITEM p = item->parent; p; p = p->parent)
        if (!(p->state & TVIS_EXPANDED)) Expand(p, TVE_EXPAND);
    const int row = GetRowOf(item);
    if (row < 0) return false;
    const int visible = std::max(1, GetVisibleCount());
    if (row < m_nTopRow) return SetFirstVisibleRow(row);
    if (row >= m_nTopRow + visible) return SetFirstVisibleRow(row - visible + 1);
    return false;
}

int CTreeItems::GetButtonLeft(HTREEITEM item) const
{
    const int levels = item->depth + ((m_dwStyle & TVS_LINESATROOT) ? 1 : 0);
    return (levels - 1) * m_nIndent;
}

bool CTreeItems::HasButton(HTREEITEM item) const
{
    return (m_dwStyle & TVS_HASBUTTONS) && item->firstChild && (item->depth > 0 || (m_dwStyle & TVS_LINESATROOT));
}

int CTreeItems::GetImageLeft(HTREEITEM item) const
{
    const int levels = item->depth + ((m_dwStyle & TVS_LINESATROOT) ? 1 : 0);
    return levels * m_nIndent + m_nStateImageWidth;
}

int CTreeItems::TextLeft(HTREEITEM item) const
{
    return GetImageLeft(item) + (m_nImageWidth > 0 ? m_nImageWidth + 3 : 0);
}

int CTreeItems::GetTextRight(HTREEITEM item)
{
    return TextLeft(item) + GetTextWidth(item) + 6;
}

int CTreeItems::GetTextWidth(HTREEITEM item)
{
    if (item->textWidth < 0) item->textWidth = m_measure ? m_measure(item->text) : 8 * item->text.GetLength();
    return item->textWidth;
}

bool CTreeItems::GetItemRect(HTREEITEM item, RECT* rect, bool textOnly)
{
    const int row = GetRowOf(item);
    if (row < 0) return false;
    rect->top = (row - m_nTopRow) * m_nItemHeight;
    rect->bottom = rect->top + m_nItemHeight;
    if (textOnly) {
        rect->left = TextLeft(item);
        rect->right = rect->left + GetTextWidth(item) + 6;
    } else {
        rect->left = 0;
        rect->right = m_sizeClient.cx;
    }
    return true;
}

HTREEITEM CTreeItems::HitTest(POINT pt, UINT* flags)
{
    UINT f = 0;
    if (pt.x < 0) f |= TVHT_TOLEFT;
    if (pt.x >= m_sizeClient.cx) f |= TVHT_TORIGHT;
    if (pt.y < 0) f |= TVHT_ABOVE;
    if (pt.y >= m_sizeClient.cy) f |= TVHT_BELOW;
    if (f) {
        if (flags) *flags = f;
        return nullptr;
    }
    const int row = m_nItemHeight > 0 ? m_nTopRow + pt.y / m_nItemHeight : -1;
    const auto& rows = Rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        if (flags) *flags = TVHT_NOWHERE;
        return nullptr;
    }
    HTREEITEM item = rows[static_cast<size_t>(row)];
    const int buttonLeft = GetButtonLeft(item);
    const int imageLeft = GetImageLeft(item);
    const int textLeft = TextLeft(item);
    if (HasButton(item) && pt.x >= buttonLeft && pt.x < buttonLeft + m_nIndent)
        f = TVHT_ONITEMBUTTON;
    else if (pt.x < imageLeft - m_nStateImageWidth)
        f = TVHT_ONITEMINDENT;
    else if (pt.x < imageLeft)
        f = TVHT_ONITEMSTATEICON;
    else if (pt.x < textLeft)
        f = TVHT_ONITEMICON;
    else if (pt.x < textLeft + GetTextWidth(item) + 6)
        f = TVHT_ONITEMLABEL;
    else
        f = TVHT_ONITEMRIGHT;
    if (flags) *flags = f;
    return item;
}
