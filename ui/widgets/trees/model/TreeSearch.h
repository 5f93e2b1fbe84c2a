// Text search over a tree view: Find and Find Next visit the items in pre-order (an item, its
// children, its next sibling), collapsed and deferred items included (deferred children are
// populated as the search passes them), the extra columns of a column host after the label, in
// both directions with one wrap-around back to the item where the sequence began. A long search
// stops when the owner's Esc poll answers true.
#pragma once

#include "ui/widgets/trees/model/TreeViewCore.h"

#include <functional>

// FindInRange flags.
constexpr UINT ZU_FIND_DOWN = 0x1;
constexpr UINT ZU_FIND_WHOLE_WORD = 0x2;
constexpr UINT ZU_FIND_MATCH_CASE = 0x4;

class CTreeSearch
{
public:
    explicit CTreeSearch(CTreeViewCore& view) : m_view(view) {}

    // Searches from the caret; on success the match is the caret. A miss ends the sequence: the
    // next search starts a new one at the caret.
    BOOL FindItemText(const CString& text, BOOL down, BOOL matchCase, BOOL wholeWord);
    // One stretch from first to last (down) or from last back to first (up); the matching item,
    // or none.
    HTREEITEM FindInRange(UINT flags, const CString& text, HTREEITEM first, HTREEITEM last);
    // One step of the search order; none at the end or when Esc stopped the search.
    HTREEITEM GetNextSearchItem(HTREEITEM item, BOOL down);
    // The last item in search order (deferred items on the way populated).
    HTREEITEM GetLastItem();

    // Answers true while Esc is held; polled at most every m_nPollInterval steps.
    std::function<bool()> m_pollEscape;
    int m_nPollInterval = 64;

    BOOL m_bRestartFind = TRUE;
    HTREEITEM m_hFindOrigin = nullptr;
    BOOL m_bFindWrapped = FALSE;
    BOOL m_bFindInterrupted = FALSE;
    // The column of the last match (-1 without a host).
    int m_nMatchColumn = -1;

private:
    bool Matches(HTREEITEM item, const CString& text, UINT flags, int* column);
    HTREEITEM DeepestLast(HTREEITEM item);

    CTreeViewCore& m_view;
    int m_nSteps = 0;
};
