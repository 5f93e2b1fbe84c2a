// The gallery's column tree, shared by the tree gallery program and the display tests: roots
// "r0".."r5" with a value column, a link column of hyperlink cells and a note column; r1 has
// children "c0".."c2" populated on its first expansion; r3's texts are long (ellipsis). Items
// copy, cut, drag and paste as a list of names ("CGalleryItems"), as text and as raw bytes.
#pragma once

#include "ui/widgets/trees/ParasiticTreeView.h"

#include <string>
#include <vector>

// The names of items, by value.
class CGalleryItems : public CObject
{
public:
    DECLARE_SERIAL(CGalleryItems)
    std::vector<CString> names;
    void Serialize(CArchive& ar) override;
};

const wxDataFormat& GalleryItemsFormat();

class CGalleryTreeView : public CTreeViewEx
{
public:
    void PopulateChildren(HTREEITEM item, CTreeItemData* data) override;
    DWORD CopyItemsToDataSource(const std::vector<HTREEITEM>& items, COleDataSource* source, BOOL drag) override;
    DWORD CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL drag) override;
    BOOL CanAcceptData(COleDataObject* data, BOOL drop, BOOL inverted) override;
    void InsertData(HTREEITEM before, COleDataObject* data, BOOL inverted, POINT* dropPoint) override;
    BOOL CanDeleteItem(HTREEITEM) override { return TRUE; }
    void DeleteItem(HTREEITEM item, BOOL) override { DeleteItemAndData(item, TRUE); }
    CString GetItemToolTip(HTREEITEM item) override { return "Item " + item->text; }
    std::vector<wxDataFormat> GetDropFormats() override { return {GalleryItemsFormat()}; }
    void OnSelectionChanged() override { ++m_bands; }
    int m_bands = 0;
    int m_populated = 0;
};

class CGalleryColumns : public CParasiticTreeView
{
public:
    CGalleryColumns() : CParasiticTreeView([] { return new CGalleryTreeView; }) {}
    // With a tree of a class derived from the gallery's.
    explicit CGalleryColumns(std::function<CTreeViewEx*()> make) : CParasiticTreeView(std::move(make)) {}
    CString GetColumnText(HTREEITEM item, int column) override;
    int GetColumnImage(HTREEITEM, int, BOOL) override { return -1; }
    BOOL IsHyperlink(HTREEITEM item, int column) override { return column == 2 && !GetColumnText(item, 2).IsEmpty(); }
    CString GetColumnToolTip(HTREEITEM item, int column, UINT flags, int image, CString& title) override;
    CGalleryTreeView* Tree() { return static_cast<CGalleryTreeView*>(GetTreeView()); }

    // Columns "Name" (the tree column), "Value", "Link", "Note" and the six roots.
    void Fill();
    // Texts of the root items in order, of the selected items in screen order, of the caret.
    std::string RootOrder();
    std::string SelectionText();
    std::string CaretText();
};
