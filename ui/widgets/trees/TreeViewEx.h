// CTreeViewEx: the program's tree view window. It draws the items of its toolkit-free tree (the
// control) itself and routes mouse, keys and focus through the selection rules; it adds the edit
// commands with the clipboard, drag and drop with an insert mark, per-item tooltips, a context
// menu by id and a greyed look while disabled. Inside a column host (CParasiticTreeView) the host
// paints the cells of each row.
#pragma once

#include "ui/widgets/images/ImageListEx.h"
#include "ui/widgets/trees/TreeClipboard.h"
#include "ui/widgets/trees/model/TreeSearch.h"
#include "ui/widgets/trees/model/TreeViewCore.h"

#include <wx/event.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <optional>

class CParasiticTreeView;
class wxMenu;

// Edit command ids.
constexpr UINT ID_EDIT_CLEAR = 57632;
constexpr UINT ID_EDIT_CLEAR_ALL = 57633;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_FIND = 57636;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_REPEAT = 57640;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_EDIT_PASTE_INVERTED = 32806;
constexpr UINT ID_COLLAPSE_ALL = 32803;

// Notifications a tree view sends up to its parent (through its host): the caret moved, an item
// was expanded. The event's int is the item's row, its client data the item.
wxDECLARE_EVENT(ZU_EVT_TREE_SEL_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(ZU_EVT_TREE_ITEM_EXPANDED, wxCommandEvent);

class CTreeViewEx : public wxWindow, public CTreeViewCore
{
public:
    using CItemData = CTreeItemData;

    CTreeViewEx();
    ~CTreeViewEx() override;
    // Creates the window with the tree styles (TVS_*).
    bool Create(wxWindow* parent, wxWindowID id, DWORD treeStyle);

    // The data of edit commands and drags.
    virtual DWORD CopyItemsToDataSource(const std::vector<HTREEITEM>& items, COleDataSource* source, BOOL drag);
    virtual DWORD CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL drag);
    virtual BOOL CanAcceptData(COleDataObject* data, BOOL drop, BOOL inverted);
    virtual void InsertData(HTREEITEM before, COleDataObject* data, BOOL inverted, POINT* dropPoint);
    virtual DWORD GetDragEffect(HTREEITEM item, COleDataObject* data, UINT keys);
    // The formats a drop may bring (asked of the drag when it enters).
    virtual std::vector<wxDataFormat> GetDropFormats() { return {}; }

    // Edit commands by id: whether enabled, and running one.
    bool IsCommandEnabled(UINT id);
    void DoCommand(UINT id);

    // Drag and drop as the owner's drop target calls it.
    DWORD OnDragEnter(COleDataObject* data, UINT keys, POINT point);
    DWORD OnDragOver(COleDataObject* data, UINT keys, POINT point);
    void OnDragLeave();
    BOOL OnDrop(COleDataObject* data, DWORD effect, POINT point);
    // Registers a drop target for this view (what its owner does).
    void RegisterDropTarget();

    void SetImageList(CImageListEx* images);
    wxImageList* GetImageList() const { return m_pImages; }
    // The state images: a row's state index N (1 to 15) shows image N left of its icon; image 0
    // is never shown. Null: no state images and no room for them.
    void SetStateImageList(wxImageList* images);
    wxImageList* GetStateImageList() const { return m_pStateImages; }
    // The list items are painted with: the greyed copy while disabled.
    wxImageList* GetPaintImages() const;
    bool Enable(bool enable = true) override;
    // Context menus by id.
    static void RegisterMenu(UINT id, std::function<wxMenu*()> factory);

    CParasiticTreeView* GetHost() const;
    // Repaints when the rules changed something, and updates the scroll bar.
    void Sync();
    // Find (opens or brings forward the process's one find dialog) and Find Next with the shared
    // search settings; the search state of the view.
    void OnEditFind();
    void OnEditRepeat();
    BOOL FindItemText(const CString& text, BOOL down, BOOL matchCase, BOOL wholeWord);
    // Moves a window off the caret's row (above it, else below it).
    void MoveWindowAwayFromCaret(wxWindow* window);
    CTreeSearch m_search{*this};
    // Reads whether Esc is held; by default the keyboard's state, at most every 20 ms.
    std::function<bool()> m_pollEscape;

    HTREEITEM GetInsertMarkItem() const { return m_hMarkItem; }
    bool IsInsertMarkAfter() const { return m_bMarkAfter; }

protected:
    void OnItemExpanded(HTREEITEM item, UINT action, UINT oldState) override;
    void OnSelChanged(HTREEITEM oldCaret, HTREEITEM newCaret) override;
    void BeginDrag(HTREEITEM item);

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnLeftDClick(wxMouseEvent&);
    void OnRightDown(wxMouseEvent&);
    void OnMotion(wxMouseEvent&);
    void OnLeave(wxMouseEvent&);
    void OnWheel(wxMouseEvent&);
    void OnKeyDown(wxKeyEvent&);
    void OnFocus(wxFocusEvent&);
    void OnScroll(wxScrollWinEvent&);
    void OnMenu(wxCommandEvent&);
    void OnUpdateUI(wxUpdateUIEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    void OnIdle(wxIdleEvent&);
    void OnFindReplace(wxCommandEvent&);
    void FindNextFromDialog(class CFindReplaceDialogWithHistory* dialog, DWORD flags);
    void PaintRowTree(wxDC& dc, HTREEITEM item, const RECT& row, bool plain);
    void UpdateMetrics();
    void Notify(const wxEventType& type, HTREEITEM item);

    CImageListEx* m_pImages = nullptr;
    wxImageList* m_pStateImages = nullptr;
    std::unique_ptr<CImageListEx> m_greyedImages;
    COleDataSourceEx* m_pDragSource = nullptr;
    std::optional<CTreeClick> m_click;
    HTREEITEM m_hTipItem = nullptr;
    HTREEITEM m_hMarkItem = nullptr;
    bool m_bMarkAfter = false;
    int m_nScrollRows = -1, m_nScrollTop = -1, m_nScrollVisible = -1;
};
