// CZuDataTypeBrowser: the object browser window, three tree pages ("Types", "Env. Vars", "API")
// under a tab strip over the toolkit-free model; CDTBTreeView, its page tree: lazy unfolding of
// types, bold labels and state images, left- and right-button drags of script texts and message
// types, and drops of message types, values and steps answered by locating the type.
#pragma once

#include "ui/panes/DataTypeImageList.h"
#include "ui/panes/model/ObjectBrowser.h"
#include "ui/widgets/trees/TreeViewEx.h"

#include <wx/panel.h>

#include <memory>
#include <optional>

class wxNotebook;
class CZuDataTypeBrowser;
class CZuDataTypeAnnotator;

// The context menu of the browser's trees (Copy and Find).
constexpr UINT ZU_DTB_MENU = 131;

class CDTBTreeView : public CTreeViewEx
{
public:
    CDTBTreeView();
    // Creates the page tree with its styles (buttons, lines, lines at root, selection always).
    bool CreatePage(wxWindow* parent, wxWindowID id);
    CZuDataTypeBrowser* m_pBrowser = nullptr;

    // The window handle that message types dragged from this tree carry.
    uint64_t GetDragHandle() const { return reinterpret_cast<uintptr_t>(this); }

    void PopulateChildren(HTREEITEM item, CTreeItemData* data) override;
    DWORD CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL drag) override;
    BOOL CanAcceptData(COleDataObject* data, BOOL drop, BOOL inverted) override;
    void InsertData(HTREEITEM before, COleDataObject* data, BOOL inverted, POINT* dropPoint) override;
    std::vector<wxDataFormat> GetDropFormats() override;

private:
    void OnPaintPage(wxPaintEvent&);
    void OnRightDownPage(wxMouseEvent&);
    void OnRightUpPage(wxMouseEvent&);
    void OnMotionPage(wxMouseEvent&);
    CZuGnrlzdPDUType DroppedType(COleDataObject* data) const;

    std::optional<wxPoint> m_rightPress;
    HTREEITEM m_hRightItem = nullptr;
    bool m_bRightButtonDrag = false;
};

class CZuDataTypeBrowser : public wxPanel
{
public:
    CZuDataTypeBrowser() = default;
    ~CZuDataTypeBrowser() override;
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Rebuilds every page from the registries (redrawing off meanwhile).
    void Populate(const CZuObjectBrowserSources& sources);
    void Clear();
    // The tree of the selected tab, or null.
    CDTBTreeView* GetActivePage() const;
    CDTBTreeView* GetPage(int index) const { return m_pages[index]; }
    int GetActivePageIndex() const;
    // Shows the annotation of an item (none: clears the annotation pane).
    void ShowAnnotationOf(CDTBTreeView* tree, HTREEITEM item);
    // Selects "Types" and shows the item of the type; whether it was found.
    bool Locate(const CZuGnrlzdPDUType& type);

    CZuObjectBrowserModel& Model() { return *m_pModel; }
    CZuDataTypeAnnotator* m_pAnnotator = nullptr;

private:
    void OnSelChanged(wxCommandEvent& e);
    void OnPageChanged();

    wxNotebook* m_pTabs = nullptr;
    CDTBTreeView* m_pages[kZuDTBPageCount] = {};
    std::unique_ptr<CZuObjectBrowserModel> m_pModel;
    CZuMsgSeqDataTypeImageList m_images;
    CImageListEx m_stateImages;
    CImageListEx m_apiStateImages;
    std::unique_ptr<wxImageList> m_tabImages;
};

// The registries of the running program: the built-in registry and functions, the current
// provider's registry and the script functions attached to it.
CZuObjectBrowserSources ZuCurrentObjectBrowserSources();
