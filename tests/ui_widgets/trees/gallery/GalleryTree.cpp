#include "GalleryTree.h"

#include "platform/Archive.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <wx/menu.h>

IMPLEMENT_SERIAL(CGalleryItems, CObject, 1)

void CGalleryItems::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(names.size());
        for (const CString& n : names)
            ar << n;
    } else {
        const ULONGLONG count = ar.ReadCount();
        // Every name takes at least its length byte.
        ar.EnsureRemaining(count);
        names.resize(static_cast<size_t>(count));
        for (CString& n : names)
            ar >> n;
    }
}

const wxDataFormat& GalleryItemsFormat()
{
    static const wxDataFormat format("CGalleryItems");
    return format;
}

void CGalleryTreeView::PopulateChildren(HTREEITEM item, CTreeItemData*)
{
    ++m_populated;
    for (int i = 0; i < 3; ++i) {
        HTREEITEM c = Tree().InsertItem(CString(("c" + std::to_string(i)).c_str()), item);
        SetItemData(c, new CTreeItemData, TRUE, FALSE);
    }
}

DWORD CGalleryTreeView::CopyItemsToDataSource(const std::vector<HTREEITEM>& items, COleDataSource* source, BOOL)
{
    CString text, names;
    CGalleryItems object;
    for (HTREEITEM i : items) {
        if (!text.IsEmpty()) {
            text += '\n';
            names += ',';
        }
        text += GetCopyText(i);
        names += i->text;
        object.names.push_back(i->text);
    }
    CacheText(source, text);
    CacheBinaryData(source, reinterpret_cast<const BYTE*>(names.GetString()), static_cast<UINT>(names.GetLength()));
    CacheSerializedObject(source, GalleryItemsFormat(), &object);
    return DROPEFFECT_COPY | DROPEFFECT_MOVE;
}

DWORD CGalleryTreeView::CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL drag)
{
    return CopyItemsToDataSource({item}, source, drag);
}

BOOL CGalleryTreeView::CanAcceptData(COleDataObject* data, BOOL, BOOL)
{
    return data->IsDataAvailable(GalleryItemsFormat());
}

void CGalleryTreeView::InsertData(HTREEITEM before, COleDataObject* data, BOOL, POINT*)
{
    CGalleryItems items;
    if (!ReadObjectFromDataObject(data, GalleryItemsFormat(), &items, kZuDragObjectBlockCap)) return;
    HTREEITEM parent = before ? before->parent : nullptr;
    HTREEITEM after = before ? (before->prev ? before->prev : TVI_FIRST) : TVI_LAST;
    for (const CString& name : items.names) {
        HTREEITEM n = Tree().InsertItem(name, parent, after);
        SetItemData(n, new CTreeItemData, TRUE, FALSE);
        after = n;
    }
    m_bNeedsRepaint = true;
}

CString CGalleryColumns::GetColumnText(HTREEITEM item, int column)
{
    const std::string name = item->text.GetString();
    if (name.empty()) return CString();
    const std::string n = name.substr(1);
    switch (column) {
    case 1:
        return name == "r3" ? CString("alpha beta gamma delta epsilon zeta eta theta")
                            : CString(("value " + n).c_str());
    case 2: return name[0] == 'r' ? CString(("http://example.test/" + n).c_str()) : CString();
    case 3:
        return name == "r3" ? CString("a very long note that ends in an ellipsis at the end of the text")
                            : CString(("note " + name).c_str());
    default: return CString();
    }
}

CString CGalleryColumns::GetColumnToolTip(HTREEITEM item, int column, UINT, int, CString& title)
{
    title = item->text;
    return GetColumnText(item, column);
}

void CGalleryColumns::Fill()
{
    CTreeViewEx::RegisterMenu(130, [] {
        auto* menu = new wxMenu;
        menu->Append(ZuToWxId(ID_EDIT_SELECT_ALL), "Select A&ll\tCtrl+A");
        menu->AppendSeparator();
        menu->AppendSeparator();
        menu->Append(ZuToWxId(ID_EDIT_COPY), "&Copy\tCtrl+C");
        return menu;
    });
    Tree()->m_nMenuId = 130;
    Tree()->m_nDefaultMenuItem = ID_EDIT_COPY;
    InsertColumn("Name", 0, 0, 0, -1, 120);
    InsertColumn("Value", 0, 2, 4, -1, 110, TRUE);
    InsertColumn("Link", 0, 2, 4, -1, 150, TRUE);
    InsertColumn("Note", 0, 2, 0, -1, -1, TRUE);
    m_bToolTips = TRUE;
    CGalleryTreeView* tree = Tree();
    tree->m_bMultiSelect = TRUE;
    for (int i = 0; i < 6; ++i) {
        HTREEITEM r = tree->Tree().InsertItem(CString(("r" + std::to_string(i)).c_str()));
        tree->SetItemData(r, new CTreeItemData, TRUE, FALSE);
        if (i == 1) tree->SetDeferredChildren(r);
    }
    std::vector<CString> samples{"Name12", "Value12", "Link12", "Note1234567"};
    UpdateColumnWidths(nullptr, &samples);
    tree->Sync();
}

std::string CGalleryColumns::RootOrder()
{
    std::string out;
    for (HTREEITEM r = Tree()->Tree().GetRootItem(); r; r = r->next)
        out += (out.empty() ? "" : ",") + std::string(r->text.GetString());
    return out;
}

std::string CGalleryColumns::SelectionText()
{
    std::vector<HTREEITEM> items;
    if (Tree()->GetSelectedCount() == 0) return "";
    Tree()->GetSelectedItems(items);
    std::string out;
    for (HTREEITEM i : items)
        out += (out.empty() ? "" : ",") + std::string(i->text.GetString());
    return out;
}

std::string CGalleryColumns::CaretText()
{
    HTREEITEM caret = Tree()->Tree().GetCaret();
    return caret ? caret->text.GetString() : "-";
}
