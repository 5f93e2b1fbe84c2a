#include "ui/widgets/trees/model/TreeSearch.h"

#include "foundation/text/StringHelpers.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"

HTREEITEM CTreeSearch::DeepestLast(HTREEITEM item)
{
    while (item) {
        m_view.PopulateIfDeferred(item);
        if (!item->lastChild) break;
        item = item->lastChild;
    }
    return item;
}

HTREEITEM CTreeSearch::GetLastItem()
{
    HTREEITEM item = m_view.Tree().GetRootItem();
    while (item && item->next)
        item = item->next;
    return DeepestLast(item);
}

HTREEITEM CTreeSearch::GetNextSearchItem(HTREEITEM item, BOOL down)
{
    // The key state is read, not the event queue, so no other keystroke is lost.
    if (m_pollEscape && ++m_nSteps >= m_nPollInterval) {
        m_nSteps = 0;
        if (m_pollEscape()) {
            m_bFindInterrupted = TRUE;
            return nullptr;
        }
    }
    if (!item) return nullptr;
    if (down) {
        m_view.PopulateIfDeferred(item);
        if (item->firstChild) return item->firstChild;
        for (HTREEITEM up = item; up; up = up->parent)
            if (up->next) return up->next;
        return nullptr;
    }
    if (item->prev) return DeepestLast(item->prev);
    return item->parent;
}

bool CTreeSearch::Matches(HTREEITEM item, const CString& text, UINT flags, int* column)
{
    const BOOL matchCase = (flags & ZU_FIND_MATCH_CASE) ? TRUE : FALSE;
    const BOOL wholeWord = (flags & ZU_FIND_WHOLE_WORD) ? TRUE : FALSE;
    CColumnTreeLayout* host = m_view.m_pHost;
    if (ZuFindStr(item->text, text, matchCase, wholeWord)) {
        *column = host ? host->GetTreeColumn() : -1;
        return true;
    }
    if (!host || !host->HasColumns(item)) return false;
    for (int c = host->GetTreeColumn() + 1; c < host->GetColumnCount(); ++c)
        if (ZuFindStr(host->GetColumnText(item, c), text, matchCase, wholeWord)) {
            *column = c;
            return true;
        }
    return false;
}

HTREEITEM CTreeSearch::FindInRange(UINT flags, const CString& text, HTREEITEM first, HTREEITEM last)
{
    const BOOL down = (flags & ZU_FIND_DOWN) ? TRUE : FALSE;
    HTREEITEM item = down ? first : last;
    HTREEITEM end = down ? last : first;
    while (item) {
        int column = -1;
        if (Matches(item, text, flags, &column)) {
            m_nMatchColumn = column;
            if (CColumnTreeLayout* host = m_view.m_pHost) {
                host->m_nSelColumn = column;
                ++host->m_bSelecting;
                m_view.Tree().SelectItem(item);
                --host->m_bSelecting;
            } else
                m_view.Tree().SelectItem(item);
            return item;
        }
        if (item == end) break;
        item = GetNextSearchItem(item, down);
    }
    return nullptr;
}

BOOL CTreeSearch::FindItemText(const CString& text, BOOL down, BOOL matchCase, BOOL wholeWord)
{
    HTREEITEM first = m_view.Tree().GetRootItem();
    if (!first) return FALSE;
    HTREEITEM last = GetLastItem();
    HTREEITEM caret = m_view.Tree().GetCaret();
    HTREEITEM start = caret ? caret : first;
    if (m_bRestartFind) {
        m_bRestartFind = FALSE;
        m_bFindWrapped = FALSE;
        m_hFindOrigin = start;
    }
    const UINT flags =
        (down ? ZU_FIND_DOWN : 0) | (wholeWord ? ZU_FIND_WHOLE_WORD : 0) | (matchCase ? ZU_FIND_MATCH_CASE : 0);
    m_bFindInterrupted = FALSE;
    m_nSteps = 0;
    // Back at the origin after the wrap: the whole tree has been searched.
    if (m_bFindWrapped && caret == m_hFindOrigin) return FALSE;
    HTREEITEM from = caret ? GetNextSearchItem(caret, down) : start;
    if (from && !m_bFindInterrupted) {
        HTREEITEM to = m_bFindWrapped ? m_hFindOrigin : (down ? last : first);
        if (down ? FindInRange(flags, text, from, to) : FindInRange(flags, text, to, from)) return TRUE;
    }
    if (m_bFindInterrupted || m_bFindWrapped) return FALSE;
    if (m_hFindOrigin == (down ? first : last)) return FALSE;
    m_bFindWrapped = TRUE;
    return (down ? FindInRange(flags, text, first, m_hFindOrigin) : FindInRange(flags, text, m_hFindOrigin, last))
               ? TRUE
               : FALSE;
}
