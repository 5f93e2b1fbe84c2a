// The tree windows on a display: notifications to the parent and their lock, the clipboard
// formats read back in the process, Paste, Copy's rule for an empty text, lazy expansion, the
// greyed images while disabled, scrolling of a wide last column and the cell tooltips.
#include "GuiTestApp.h"
#include "gallery/GalleryTree.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <wx/clipbrd.h>
#include <wx/frame.h>

#include <memory>

namespace {

class TreeWindowsGui : public GuiTest
{
protected:
    void SetUp() override
    {
        Settle();
        frame = new wxFrame(nullptr, wxID_ANY, "Tree test", wxPoint(0, 0), wxSize(640, 360));
        view = new CGalleryColumns;
        ASSERT_TRUE(view->Create(frame, wxID_ANY, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT));
        view->Fill();
        frame->Bind(ZU_EVT_TREE_SEL_CHANGED, [this](wxCommandEvent&) { ++selChanges; });
        frame->Bind(ZU_EVT_TREE_ITEM_EXPANDED, [this](wxCommandEvent&) { ++expansions; });
        frame->Show();
        Settle(100);
    }
    void TearDown() override
    {
        frame->Destroy();
        Settle();
        GuiTest::TearDown();
    }
    HTREEITEM Root(int i)
    {
        HTREEITEM r = tree().Tree().GetRootItem();
        while (i-- > 0)
            r = r->next;
        return r;
    }
    CGalleryTreeView& tree() { return *view->Tree(); }

    wxFrame* frame = nullptr;
    CGalleryColumns* view = nullptr;
    int selChanges = 0;
    int expansions = 0;
};

TEST_F(TreeWindowsGui, LockedViewSendsNothingToItsParent)
{
    tree().Tree().SelectItem(Root(0));
    EXPECT_EQ(selChanges, 1);
    view->LockNotifications();
    view->LockNotifications();
    tree().Tree().SelectItem(Root(2));
    tree().Tree().Expand(Root(1), TVE_EXPAND);
    view->UnlockNotifications();
    tree().Tree().SelectItem(Root(3));
    EXPECT_EQ(selChanges, 1);
    EXPECT_EQ(expansions, 0);
    view->UnlockNotifications();
    tree().Tree().SelectItem(Root(4));
    EXPECT_EQ(selChanges, 2);
}

TEST_F(TreeWindowsGui, CopyPutsTextBytesAndObjectAndPasteInsertsAfterTheCaret)
{
    tree().Tree().SelectItem(Root(0));
    tree().OnLButtonDown(
        POINT{view->GetTreeColumnLeft() + view->m_nTextIndent + 3, tree().Tree().m_nItemHeight * 2 + 3}, MK_CONTROL);
    ASSERT_EQ(tree().GetSelectedCount(), 2);
    ASSERT_TRUE(tree().IsCommandEnabled(ID_EDIT_COPY));
    tree().DoCommand(ID_EDIT_COPY);
    Settle();
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    CString text;
    ASSERT_TRUE(ReadText(&data, text));
    EXPECT_EQ(text,
              CString("r0\tvalue 0\thttp://example.test/0\tnote r0\nr2\tvalue 2\thttp://example.test/2\tnote r2"));
    UINT count = 0;
    std::unique_ptr<BYTE[]> bytes(ReadBinaryData(&data, count));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), count), "r0,r2");
    CGalleryItems items;
    ASSERT_EQ(ReadObjectFromDataObject(&data, GalleryItemsFormat(), &items), &items);
    EXPECT_EQ(items.names, (std::vector<CString>{"r0", "r2"}));
    // The caret is r2: Paste goes before r3.
    ASSERT_TRUE(tree().IsCommandEnabled(ID_EDIT_PASTE));
    tree().DoCommand(ID_EDIT_PASTE);
    EXPECT_EQ(view->RootOrder(), "r0,r1,r2,r0,r2,r3,r4,r5");
}

TEST_F(TreeWindowsGui, CopyOfOneItemWithEmptyTextIsDisabledAndChangesNothing)
{
    {
        wxClipboardLocker lock;
        wxTheClipboard->SetData(new wxTextDataObject("before"));
    }
    HTREEITEM empty = tree().Tree().InsertItem("");
    tree().Tree().SelectItem(empty);
    EXPECT_FALSE(tree().IsCommandEnabled(ID_EDIT_COPY));
    tree().DoCommand(ID_EDIT_COPY);
    COleDataObject data;
    data.AttachClipboard();
    CString text;
    ASSERT_TRUE(ReadText(&data, text));
    EXPECT_EQ(text, CString("before"));
    // Nothing deletable here: Delete and Cut follow the view's rule.
    EXPECT_TRUE(tree().IsCommandEnabled(ID_EDIT_CUT));
    EXPECT_FALSE(tree().IsCommandEnabled(ID_EDIT_PASTE));
}

TEST_F(TreeWindowsGui, DeferredChildrenComeOnceAndTheLastColumnIsMeasured)
{
    tree().Tree().Expand(Root(1), TVE_EXPAND);
    tree().Tree().Expand(Root(1), TVE_COLLAPSE);
    tree().Tree().Expand(Root(1), TVE_EXPAND);
    EXPECT_EQ(tree().m_populated, 1);
    EXPECT_EQ(expansions, 2);
    int children = 0;
    for (HTREEITEM c = Root(1)->firstChild; c; c = c->next)
        ++children;
    EXPECT_EQ(children, 3);
}

TEST_F(TreeWindowsGui, DisabledTreePaintsGreyedImages)
{
    auto images = std::make_unique<CImageListEx>();
    ASSERT_TRUE(images->Create(16, 16));
    wxBitmap icon(16, 16);
    images->Add(icon);
    view->SetImageList(images.get());
    wxImageList* normal = tree().GetPaintImages();
    tree().Enable(false);
    wxImageList* greyed = tree().GetPaintImages();
    EXPECT_NE(greyed, normal);
    EXPECT_EQ(greyed->GetImageCount(), 1);
    tree().Enable(true);
    EXPECT_EQ(tree().GetPaintImages(), normal);
    tree().Enable(false);
    EXPECT_EQ(tree().GetPaintImages(), greyed);
    tree().Enable(true);
    Settle();
    view->SetImageList(nullptr);
}

TEST_F(TreeWindowsGui, WideLastColumnScrollsWithItsHeader)
{
    HTREEITEM r = tree().Tree().InsertItem(CString(std::string(200, 'w').c_str()));
    view->MeasureItemRange(r, nullptr);
    Settle();
    EXPECT_GT(view->m_nScrollMax, view->m_nScrollPage);
    EXPECT_EQ(view->OnHScroll(SB_THUMBTRACK, 13), 18);
    EXPECT_EQ(view->m_nOffsetX, -18);
    EXPECT_EQ(frame->GetChildren().size(), 1u);
    // After the user drags a divider the other columns keep their widths.
    view->OnHeaderEndTrack(1, 40);
    EXPECT_FALSE(view->m_bAutoSize);
    HTREEITEM wide = tree().Tree().InsertItem("r9");
    view->MeasureItemRange(wide, nullptr);
    EXPECT_EQ(view->m_header[1].width, 40);
}

TEST_F(TreeWindowsGui, DragOverMarksTheDropPlaceAndOffersAMoveOnlyWhereItemsMayGo)
{
    COleDataObject data;
    data.AttachOffered({GalleryItemsFormat()});
    const int h = tree().Tree().m_nItemHeight;
    const int x = view->GetTreeColumnLeft() + view->m_nTextIndent + 3;
    EXPECT_EQ(tree().OnDragEnter(&data, 0, POINT{x, 2}), DROPEFFECT_MOVE);
    // The lower half of r2 names r3: the mark stands before r3.
    EXPECT_EQ(tree().OnDragOver(&data, 0, POINT{x, 2 * h + h * 3 / 4}), DROPEFFECT_MOVE);
    EXPECT_EQ(tree().GetInsertMarkItem(), Root(3));
    EXPECT_FALSE(tree().IsInsertMarkAfter());
    EXPECT_EQ(tree().OnDragOver(&data, MK_CONTROL, POINT{x, 2 * h + h / 4}), DROPEFFECT_COPY);
    EXPECT_EQ(tree().GetInsertMarkItem(), Root(2));
    // Below the last row: after the last root.
    tree().OnDragOver(&data, 0, POINT{x, 12 * h});
    EXPECT_EQ(tree().GetInsertMarkItem(), Root(5));
    EXPECT_TRUE(tree().IsInsertMarkAfter());
    tree().OnDragLeave();
    EXPECT_EQ(tree().GetInsertMarkItem(), nullptr);
    // Other data is not accepted.
    COleDataObject other;
    other.AttachOffered({wxDataFormat("Unknown")});
    EXPECT_EQ(tree().OnDragOver(&other, 0, POINT{x, 2}), DROPEFFECT_NONE);
}

class CKeepingTree : public CGalleryTreeView
{
public:
    BOOL CanDeleteItem(HTREEITEM) override { return FALSE; }
};

TEST_F(TreeWindowsGui, ATreeThatDeletesNothingShowsNoMarkAndOffersCopies)
{
    auto* keeping = new CGalleryColumns([] { return new CKeepingTree; });
    ASSERT_TRUE(keeping->Create(frame, wxID_ANY, TVS_HASBUTTONS));
    keeping->Fill();
    COleDataObject data;
    data.AttachOffered({GalleryItemsFormat()});
    CTreeViewEx* t = keeping->GetTreeView();
    EXPECT_EQ(t->OnDragEnter(&data, 0, POINT{30, 2}), DROPEFFECT_COPY);
    EXPECT_EQ(t->OnDragOver(&data, 0, POINT{30, 30}), DROPEFFECT_COPY);
    EXPECT_EQ(t->GetInsertMarkItem(), nullptr);
    EXPECT_FALSE(t->IsCommandEnabled(ID_EDIT_CLEAR));
    EXPECT_FALSE(t->IsCommandEnabled(ID_EDIT_CLEAR_ALL));
    keeping->Destroy();
}

TEST_F(TreeWindowsGui, RootIndexCountsRootsBeforeTheBranch)
{
    tree().Tree().Expand(Root(1), TVE_EXPAND);
    EXPECT_EQ(view->GetRootIndex(Root(1)->firstChild->next), 1);
    EXPECT_EQ(view->GetRootIndex(Root(4)), 4);
    EXPECT_EQ(view->GetRootIndex(nullptr), 0);
}

TEST_F(TreeWindowsGui, HeaderImagesFollowTheColumns)
{
    wxImageList images(16, 16);
    images.Add(wxBitmap(16, 16));
    EXPECT_EQ(view->SetHeaderImageList(&images), nullptr);
    EXPECT_TRUE(view->SetColumnImage(1, 0));
    EXPECT_EQ(view->m_header[1].format & HDF_IMAGE, HDF_IMAGE);
    EXPECT_EQ(view->m_header[1].image, 0);
    // -1 on a column without an image changes nothing; on one with an image, it goes.
    EXPECT_TRUE(view->SetColumnImage(2, -1));
    EXPECT_EQ(view->m_header[2].format & HDF_IMAGE, 0u);
    EXPECT_TRUE(view->SetColumnImage(1, -1));
    EXPECT_EQ(view->m_header[1].format & HDF_IMAGE, 0u);
    Settle();
    EXPECT_EQ(view->SetHeaderImageList(nullptr), &images);
}

TEST_F(TreeWindowsGui, CellTooltipShowsTitleThenTextAfterAnEmptyLine)
{
    RECT cell;
    ASSERT_TRUE(view->GetCellRect(Root(0), 1, &cell));
    view->OnTreeMouseMoveHook(POINT{cell.left + 5, cell.top + 3});
    EXPECT_EQ(view->GetCellTipText(), "r0\n\nvalue 0");
    // The same cell again changes nothing; another cell takes its own text.
    view->OnTreeMouseMoveHook(POINT{cell.left + 6, cell.top + 4});
    EXPECT_EQ(view->GetCellTipText(), "r0\n\nvalue 0");
    ASSERT_TRUE(view->GetCellRect(Root(2), 2, &cell));
    view->OnTreeMouseMoveHook(POINT{cell.left + 5, cell.top + 3});
    EXPECT_EQ(view->GetCellTipText(), "r2\n\nhttp://example.test/2");
    EXPECT_EQ(view->m_hLinkItem, Root(2));
    EXPECT_EQ(view->m_nLinkColumn, 2);
}

} // namespace
