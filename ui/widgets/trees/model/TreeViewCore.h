// The rules of the program's tree view apart from any toolkit: multiple selection kept beside the
// control's caret (Ctrl, Shift, Shift+arrows, rubber band, Select All, right-click), payloads with
// children populated on first expansion, the hit test moved into a column host's tree column, the
// drop position and the update rules of the edit commands. The tree view window routes its input
// here and paints what the control holds.
#pragma once

#include "platform/Position.h"
#include "ui/widgets/model/ViewRules.h"
#include "ui/widgets/trees/model/TreeItems.h"

#include <unordered_map>
#include <vector>

class CColumnTreeLayout;

// The payload of an item. Payloads of the subsystems derive from it.
class CTreeItemData
{
public:
    CTreeItemData() = default;
    virtual ~CTreeItemData() = default;
    CTreeItemData(const CTreeItemData&) = delete;
    CTreeItemData& operator=(const CTreeItemData&) = delete;

    // The item's children are populated on its first expansion.
    int m_bDeferredChildren = 0;
    // Slot in the owning view's registry, -1 when not registered.
    int m_nIndex = -1;
};

// Virtual-key codes the view tells apart.
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;

// Drop effects.
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;

// What a left button press leaves for the rest of the click.
struct CTreeClick
{
    // The press was handled to its end (Ctrl or Shift click, ignored click).
    bool done = true;
    HTREEITEM item = nullptr;
    UINT flags = 0;
    POINT point;
    // The control's own handling runs: a move starts a drag of the item, a release selects it.
    bool controlHandles = false;
    // A move may start a rubber band.
    bool bandAllowed = false;
    HTREEITEM caretBefore = nullptr;
    // The caret put aside to keep the selection for a drag.
    HTREEITEM oldCaret = nullptr;
};

class CTreeViewCore : public ITreeItemsListener
{
public:
    CTreeViewCore();
    ~CTreeViewCore() override;
    CTreeViewCore(const CTreeViewCore&) = delete;
    CTreeViewCore& operator=(const CTreeViewCore&) = delete;

    CTreeItems& Tree() { return m_tree; }

    // Settings owners set after construction.
    UINT m_nMenuId = 0;
    UINT m_nDefaultMenuItem = 0;
    BOOL m_bMultiSelect = FALSE;
    BOOL m_bFullRowHit = FALSE;
    BOOL m_bHitInTreeColumn = FALSE;
    // The column host, when the tree lives in one.
    CColumnTreeLayout* m_pHost = nullptr;

    // Derived views give items their meaning.
    virtual void PopulateChildren(HTREEITEM, CTreeItemData*) {}
    virtual BOOL CanDeleteItem(HTREEITEM) { return FALSE; }
    virtual void DeleteItem(HTREEITEM, BOOL) {}
    virtual void OnDragFinished(BOOL) {}
    virtual CString GetItemToolTip(HTREEITEM) { return CString(); }
    virtual void OnSelectionChanged() {}

    // Payloads.
    CTreeItemData* GetItemData(HTREEITEM item) const;
    void SetItemData(HTREEITEM item, CTreeItemData* data, BOOL bRegister, BOOL bDeleteOld);
    void SetDeferredChildren(HTREEITEM item);
    BOOL PopulateIfDeferred(HTREEITEM item);
    BOOL ExpandAndRecord(HTREEITEM item, std::unordered_map<HTREEITEM, int>* map);
    BOOL DeleteItemAndData(HTREEITEM item, BOOL bRecursive);
    void DeleteAllItemsAndData();
    void FreeAllItemData();
    int GetRegisteredCount() const;

    // Selection.
    void ClearSelection();
    void SetCaretKeepSelection(HTREEITEM item);
    HTREEITEM GetSelectedCaret() const;
    int GetSelectedCount() const;
    POSITION GetFirstSelectedPosition();
    HTREEITEM GetNextSelected(POSITION& pos);
    void GetSelectedItems(std::vector<HTREEITEM>& items);
    bool IsKey(HTREEITEM item) const { return m_selection.count(item) != 0; }
    bool IsSelected(HTREEITEM item) const { return m_tree.GetItemState(item, TVIS_SELECTED) != 0; }
    HTREEITEM GetAnchor() const { return m_hAnchor; }
    HTREEITEM GetTopLevelAncestor(HTREEITEM item) const;
    HTREEITEM GetLastSibling(HTREEITEM item) const;
    UINT HasItemState(HTREEITEM item, UINT mask) const { return m_tree.GetItemState(item, mask); }
    int GetOverlayImage(HTREEITEM item) const;
    void SetOverlayImage(HTREEITEM item, int index);
    void ScrollToTopLevel(HTREEITEM item, int n);
    BOOL IsRubberBandActive() const { return m_bRubberBand; }
    BOOL IsSelectionChanging() const { return m_bChangingSelection; }
    BOOL EnsureVisibleIfNeeded(HTREEITEM item);

    // The hit test in view coordinates, moved into the host's tree column. adjusted receives the
    // point given to the control.
    HTREEITEM HitTestView(POINT point, UINT* flags, POINT* adjusted = nullptr);
    // The point the control sees for a view point.
    POINT AdjustPoint(POINT point) const;

    // Mouse and keys. keys are MK_ flags.
    CTreeClick OnLButtonDown(POINT point, UINT keys);
    // The mouse moved past the drag distance during a click: true when the control starts a
    // drag of click.item (the caller runs it and then calls OnClickEnd with dragged true).
    bool OnClickDragDetected(CTreeClick& click);
    // Starts a rubber band from the click (after OnClickDragDetected answered false).
    bool StartRubberBand(const CTreeClick& click, POINT cursor);
    // The button went up (or the drag ended): the control's selection and the click's last rules.
    void OnClickEnd(const CTreeClick& click, bool dragged);
    void OnMouseMove(POINT point);
    void OnLButtonUp(POINT point);
    // Toggles the hit item instead of the control's handling; true when it did.
    bool OnLButtonDblClk(POINT point);
    // Returns the item the context menu is for (nullptr: none); restores a caret put aside.
    HTREEITEM OnRButtonDown(POINT point);
    // Whether the control's own key handling runs after.
    bool OnKeyDown(UINT vk, bool shift);
    // The control's own key handling (caret moves, expand, collapse).
    void DefaultKey(UINT vk);
    // The view got the focus: the control picks no caret by itself.
    void OnSetFocus() {}

    RECT GetBandRect() const;
    POINT m_ptBandStart, m_ptBandEnd;

    // Copies an item's tooltip into a buffer of size characters: at most size - 1 of them and a
    // terminating 0; an empty tip leaves the buffer alone. Answers the characters copied.
    static int CopyInfoTip(const CString& tip, char* buffer, int size);

    // Edit commands.
    bool CanDelete();
    void Delete();
    bool CanClearAll();
    void ClearAll();
    bool CanSelectAll() const { return m_bMultiSelect != 0; }
    void SelectAll();
    bool CanCollapseAll() const { return m_tree.GetCount() > 0; }
    void CollapseAll();
    // The text of an item for Copy: its text and, with a host, the TAB-joined texts of the
    // columns after the tree column.
    CString GetCopyText(HTREEITEM item);

    // Drop position: the item at the middle of the row below the point.
    HTREEITEM DropHitTest(POINT point);
    // The insert mark for an item under the cursor: item and whether it is after it; false when
    // nothing changed since the last call.
    bool PlaceInsertMark(HTREEITEM item, HTREEITEM* markItem, bool* after);
    void ClearInsertMark();
    HTREEITEM m_hLastDropItem = nullptr;
    BOOL m_bLastDropAfter = FALSE;
    // Drop effect rules.
    DWORD DragEnterEffect(bool accepts, UINT keys);
    // The default effect over an item.
    DWORD DefaultDragEffect(UINT keys);
    BOOL m_bDroppedOnSelf = FALSE;
    BOOL m_bRightDrag = FALSE;
    BOOL m_bIsDragSource = FALSE;
    BOOL m_bDragBegun = FALSE;

    // Notifications of the control.
    bool OnItemExpanding(HTREEITEM item, UINT action) override;
    void OnItemExpanded(HTREEITEM item, UINT action, UINT oldState) override;
    void OnSelChanged(HTREEITEM oldCaret, HTREEITEM newCaret) override;
    void OnDeleteItem(HTREEITEM item) override;

    // What the window repaints; the view window reads and clears these.
    bool m_bNeedsRepaint = false;
    // The style the view was created with, and the item under the mouse while it tracks.
    DWORD m_dwCreateStyle = 0;
    HTREEITEM m_hHotItem = nullptr;

protected:
    // Selection through the control; the notification leaves the selection alone.
    void SelectKeepingGuard(HTREEITEM item);
    void SelectRange(HTREEITEM anchor, HTREEITEM item);
    void BandSelect(const RECT& band);

    CTreeItems m_tree;
    std::unordered_map<HTREEITEM, int> m_selection;
    HTREEITEM m_hAnchor = nullptr;
    BOOL m_bChangingSelection = FALSE;
    BOOL m_bRubberBand = FALSE;
    std::vector<CTreeItemData*> m_itemData;
    std::vector<HTREEITEM> m_iteration;
};
