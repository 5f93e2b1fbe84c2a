// The tree control under the program's tree views, apart from any toolkit: items with text,
// images, state bits and a payload; the caret; expansion; the rows on screen; item rectangles and
// the hit test with the control's flags. The view windows paint and route input through it.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

class CTreeItemData;
struct CTreeItem;
using HTREEITEM = CTreeItem*;

// Item state bits.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;

// Tree styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_NOHSCROLL = 0x8000;

// Item relations (TVM_GETNEXTITEM codes).
constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_FIRSTVISIBLE = 0x5;
constexpr UINT TVGN_NEXTVISIBLE = 0x6;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x7;
constexpr UINT TVGN_CARET = 0x9;
constexpr UINT TVGN_LASTVISIBLE = 0xA;

// Expansion actions.
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;

// Hit-test flags.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// Insert positions besides an item.
extern const HTREEITEM TVI_FIRST;
extern const HTREEITEM TVI_LAST;

struct CTreeItem
{
    CString text;
    int image = -1;
    int selectedImage = -1;
    UINT state = 0;
    CTreeItemData* data = nullptr;
    HTREEITEM parent = nullptr;
    HTREEITEM firstChild = nullptr;
    HTREEITEM lastChild = nullptr;
    HTREEITEM prev = nullptr;
    HTREEITEM next = nullptr;
    int depth = 0;
    // Row on screen (counted from the first root), valid while the row list is.
    int row = -1;
    // Label text width, -1 until measured.
    int textWidth = -1;
};

// What the control tells its view (the notifications of the control).
class ITreeItemsListener
{
public:
    virtual ~ITreeItemsListener() = default;
    // Before an expansion or collapse; false stops it.
    virtual bool OnItemExpanding(HTREEITEM, UINT /*action*/) { return true; }
    // After it; state is the item's state before the action.
    virtual void OnItemExpanded(HTREEITEM, UINT /*action*/, UINT /*oldState*/) {}
    virtual void OnSelChanged(HTREEITEM /*oldCaret*/, HTREEITEM /*newCaret*/) {}
    // An item is about to be deleted (its children first).
    virtual void OnDeleteItem(HTREEITEM) {}
};

class CTreeItems
{
public:
    CTreeItems();
    ~CTreeItems();
    CTreeItems(const CTreeItems&) = delete;
    CTreeItems& operator=(const CTreeItems&) = delete;

    ITreeItemsListener* m_pListener = nullptr;
    // Label text width in pixels; a width of 8 per byte when none is set.
    std::function<int(const CString&)> m_measure;

    DWORD m_dwStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    int m_nItemHeight = 18;
    int m_nIndent = 19;
    // Width of the normal images, 0 without an image list.
    int m_nImageWidth = 0;
    // Width of the state images, 0 without a state image list.
    int m_nStateImageWidth = 0;
    SIZE m_sizeClient{400, 300};

    HTREEITEM InsertItem(const CString& text, HTREEITEM parent = nullptr, HTREEITEM after = TVI_LAST, int image = -1,
                         int selectedImage = -1);
    // Deletes the item with its children; nullptr deletes every item.
    bool DeleteItem(HTREEITEM item);
    void DeleteAllItems() { DeleteItem(nullptr); }
    int GetCount() const { return m_nCount; }

    HTREEITEM GetNextItem(HTREEITEM item, UINT code);
    HTREEITEM GetRootItem() const { return m_first; }
    HTREEITEM GetCaret() const { return m_caret; }
    bool ItemHasChildren(HTREEITEM item) const { return item && item->firstChild; }
    UINT GetItemState(HTREEITEM item, UINT mask) const { return item ? item->state & mask : 0; }
    void SetItemState(HTREEITEM item, UINT state, UINT mask);
    void SetItemText(HTREEITEM item, const CString& text);

    // Makes the item the caret (nullptr: no caret); the old caret loses the selected state, the
    // new one gets it, and the listener hears of a change. Collapsed ancestors are expanded.
    bool SelectItem(HTREEITEM item);
    // Expands, collapses or toggles an item that has children.
    bool Expand(HTREEITEM item, UINT action);

    // The rows on screen from the first root, scrolled by the first visible row.
    const std::vector<HTREEITEM>& Rows();
    int GetRowCount() { return static_cast<int>(Rows().size()); }
    int GetFirstVisibleRow() const { return m_nTopRow; }
    // Scrolls so that row becomes the first visible one (clamped); whether it moved.
    bool SetFirstVisibleRow(int row);
    bool SetFirstVisible(HTREEITEM item);
    // Whole rows that fit the client height.
    int GetVisibleCount() const;
    // The item's row, -1 when an ancestor is collapsed.
    int GetRowOf(HTREEITEM item);
    // Scrolls an item into view (expanding its ancestors); whether anything scrolled.
    bool EnsureVisible(HTREEITEM item);

    // The whole row (textOnly false) or the label (true), client coordinates; false when the item
    // is not on a row.
    bool GetItemRect(HTREEITEM item, RECT* rect, bool textOnly);
    // Left edge of the item's image (the label's left without an image list).
    int GetImageLeft(HTREEITEM item) const;
    // The button area of an item, in x: [left, right).
    int GetButtonLeft(HTREEITEM item) const;
    bool HasButton(HTREEITEM item) const;
    HTREEITEM HitTest(POINT point, UINT* flags);
    int GetTextWidth(HTREEITEM item);
    // Left and right of the item's label, whether or not it is on a row.
    int GetTextLeft(HTREEITEM item) const { return TextLeft(item); }
    int GetTextRight(HTREEITEM item);

private:
    void Unlink(HTREEITEM item);
    void Destroy(HTREEITEM item);
    void InvalidateRows() { m_rowsDirty = true; }
    int TextLeft(HTREEITEM item) const;

    HTREEITEM m_first = nullptr;
    HTREEITEM m_last = nullptr;
    HTREEITEM m_caret = nullptr;
    int m_nCount = 0;
    int m_nTopRow = 0;
    std::vector<HTREEITEM> m_rows;
    bool m_rowsDirty = false;
};
