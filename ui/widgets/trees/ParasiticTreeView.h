// CParasiticTreeView: a tree with columns. It holds a header and a tree view (CTreeViewEx) below
// it; the tree draws its own part of each row shifted into the tree column, and this view paints
// the cells of all columns over and beside it, with grid lines, images, ellipsis, selection
// colours, hyperlink cells and cell tooltips. Columns, widths and scrolling follow the rules of
// CColumnTreeLayout.
#pragma once

#include "ui/widgets/trees/TreeViewEx.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"

#include <wx/headerctrl.h>
#include <wx/window.h>

#include <functional>

class CColumnHeader;

class CParasiticTreeView : public wxWindow, public CColumnTreeLayout
{
public:
    // The tree view object is made by the factory (a CTreeViewEx subclass) before any window.
    explicit CParasiticTreeView(std::function<CTreeViewEx*()> makeTreeView);
    ~CParasiticTreeView() override;
    // Creates the view, its header and the tree window with the tree styles.
    bool Create(wxWindow* parent, wxWindowID id, DWORD treeStyle);

    CTreeViewEx* GetTreeView() const { return m_pTreeView; }
    CTreeViewEx* GetTreeCtrl() const { return m_pTreeView; }
    wxHeaderCtrl* GetHeaderCtrl() const;
    BOOL DeleteItem(HTREEITEM item) { return m_pTreeView->DeleteItemAndData(item, TRUE); }
    void DeleteAllItems();
    bool SetFont(const wxFont& font) override;
    void SetImageList(CImageListEx* images);
    // The header's images: the list (answers the previous one) and a column's image (-1: none).
    wxImageList* SetHeaderImageList(wxImageList* list);
    wxImageList* GetHeaderImageList() const { return m_pHeaderImages; }
    BOOL SetColumnImage(int column, int image);
    // Root items before the root of the item's branch.
    int GetRootIndex(HTREEITEM item);

    // Painting of one row's cells (the tree view calls it for each visible row).
    void PaintCells(wxDC& dc, HTREEITEM item, bool focused, bool hasFocus);
    void OnTreeMouseMoveHook(POINT point) override;
    void OnTreeMouseLeave();
    // The tooltip text the tree shows now (empty: none).
    const wxString& GetCellTipText() const { return m_tipText; }

protected:
    void OnHeaderChanged() override;
    void OnScrollChanged() override;
    void InvalidateTree() override;
    void InvalidateCell(HTREEITEM item, int column, BOOL erase) override;
    bool IsMainThread() const override;

private:
    void OnSize(wxSizeEvent&);
    void OnScroll(wxScrollWinEvent&);
    void OnHeaderResizing(wxHeaderCtrlEvent&);
    void OnHeaderEndResize(wxHeaderCtrlEvent&);
    void OnTreeNotification(wxCommandEvent&);
    void LayoutControls();
    void UpdateCharAdvances();

    CTreeViewEx* m_pTreeView;
    CColumnHeader* m_pHeader = nullptr;
    int m_nHeaderShift = 0;
    wxImageList* m_pHeaderImages = nullptr;
    wxString m_tipText;
    bool m_bInLayout = false;
};

// Paints a window through a memory bitmap: paint draws on the bitmap's context, which starts
// filled with the window colour, and the whole client area is copied to the screen at the end.
void PaintBuffered(wxWindow* window, const std::function<void(wxDC&)>& paint);
