#include "GuiTestApp.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <filesystem>
#include <vector>

class AppGui : public GuiTest
{
};

TEST_F(AppGui, PumpWithEmptyQueueReturnsWithoutWaiting)
{
    Settle();
    App().ResetIdle();
    wxStopWatch watch;
    App().PumpMessagesFor(10);
    EXPECT_LT(watch.Time(), 1000);
    EXPECT_FALSE(App().GetIdleState().idle);
    watch.Start();
    App().PumpMessagesFor(kZuPumpNoLimit);
    EXPECT_LT(watch.Time(), 1000);
}

TEST_F(AppGui, PumpHandlesPostedEventsAndHandsOnAQuit)
{
    Settle();
    int handled = 0;
    for (int i = 0; i < 5; ++i)
        App().CallAfter([&] { ++handled; });
    App().PumpMessagesFor(10);
    EXPECT_EQ(handled, 5);
    // A quit request met inside ends the pump; the events behind it stay for the main loop.
    App().CallAfter([&] { App().ExitMainLoop(); });
    App().CallAfter([&] { ++handled; });
    App().PumpMessagesFor(kZuPumpNoLimit);
    EXPECT_EQ(handled, 5);
    App().PumpMessagesFor(10);
    EXPECT_EQ(handled, 6);
}

// A modal loop that ended inside a handler of the main loop leaves the main loop running: the
// toolkit asks the enclosing loop to look at its own end then, and a pump run by the handler
// afterwards (a progress window's) does not take that for the program's end.
TEST_F(AppGui, ModalLoopEndingInsideAHandlerLeavesTheMainLoopRunning)
{
    Settle();
    wxEventLoop outer;
    App().SetMainLoopForTest(&outer);
    bool pumped = false, endedByTimer = false;
    wxTimer end;
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        endedByTimer = true;
        outer.Exit();
    });
    App().CallAfter([&] {
        wxDialog dialog(nullptr, wxID_ANY, "modal");
        wxTimer close;
        close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(wxID_OK); });
        close.StartOnce(100);
        dialog.ShowModal();
        wxStopWatch watch;
        while (watch.Time() < 300)
            App().PumpMessagesFor(kZuPumpNoLimit);
        pumped = true;
        end.StartOnce(200);
    });
    outer.Run();
    App().SetMainLoopForTest(nullptr);
    EXPECT_TRUE(pumped);
    EXPECT_TRUE(endedByTimer) << "the main loop ended before its own time";
}

TEST_F(AppGui, PausedPumpWaitsForTheNextEvent)
{
    Settle();
    App().m_paused = TRUE;
    int handled = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++handled;
        App().m_paused = FALSE;
    });
    timer.StartOnce(100);
    wxStopWatch watch;
    App().PumpMessagesFor(10);
    EXPECT_GE(watch.Time(), 80);
    EXPECT_EQ(handled, 1);
}

TEST_F(AppGui, RecentFileListAndThemeQuery)
{
    wxFileHistory history(16);
    for (int i = 0; i < 16; ++i)
        history.AddFileToHistory(wxString::Format("/tmp/f%d.qdl", i));
    EXPECT_EQ(App().GetRecentFile(0), CString(""));
    App().m_pRecentFileList = &history;
    EXPECT_EQ(App().GetRecentFile(0), CString("/tmp/f15.qdl"));
    EXPECT_EQ(App().GetRecentFile(15), CString("/tmp/f0.qdl"));
    EXPECT_EQ(App().GetRecentFile(16), CString(""));
    EXPECT_EQ(App().GetRecentFile(-1), CString(""));
    App().m_pRecentFileList = nullptr;
    EXPECT_TRUE(IsVisualThemeActive());
    ZuSetVisualThemeActiveHook([] { return FALSE; });
    EXPECT_FALSE(IsVisualThemeActive());
    ZuSetVisualThemeActiveHook(nullptr);
    EXPECT_EQ(ZuGetWinAppEx2(), &App());
}

class ImagesGui : public GuiTest
{
};

TEST_F(ImagesGui, IconsLoadAtAnySizeAndKeepTheirBlackOutline)
{
    const wxBitmap icon = LoadIconOfSize(1683, wxSize(24, 24));
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 24);
    EXPECT_FALSE(LoadIconOfSize(4711, wxSize(16, 16)).IsOk());
    const wxBitmap exact = LoadIconOfSize(138, wxSize(32, 32));
    const std::vector<DWORD> before = ZuBitmapToPixels(exact);
    const std::vector<DWORD> hot = ZuBitmapToPixels(CreateHotIcon(exact));
    ASSERT_EQ(before.size(), hot.size());
    int black = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(ZuPixelFourth(hot[i]), ZuPixelFourth(before[i]));
        if ((before[i] & 0xFFFFFF) == 0 && ZuPixelFourth(before[i]) == 255) {
            ++black;
            EXPECT_EQ(hot[i] & 0xFFFFFF, 0u);
        }
    }
    EXPECT_GT(black, 10);
}

TEST_F(ImagesGui, SmallListWithDisabledVariantsInterleaves)
{
    CImageListEx list;
    ASSERT_TRUE(list.CreateSmall(TRUE));
    EXPECT_EQ(list.AddIconResource(138), 0);
    EXPECT_EQ(list.AddIconResource(312), 2);
    EXPECT_EQ(list.AddIconResource(1683), 4);
    EXPECT_EQ(list.GetImageCount(), 6);
    EXPECT_EQ(CImageListEx::GetImageSize(&list, 5), (SIZE{16, 16}));
    EXPECT_EQ(CImageListEx::GetImageSize(&list, 6), (SIZE{0, 0}));
    EXPECT_TRUE(list.ReplaceWithIcon(0, &list, 4));
    EXPECT_FALSE(list.ReplaceWithIcon(0, &list, 9));
}

TEST_F(ImagesGui, TypeTwoEmbossesOnSixteenAndFadesOnThirtyTwo)
{
    for (int side : {16, 32}) {
        CImageListEx list;
        ASSERT_TRUE(list.Create(side, side));
        const int index = list.AddProcessedIconResource(1683, 2);
        ASSERT_EQ(index, 0);
        const std::vector<DWORD> px = ZuBitmapToPixels(list.GetBitmap(0));
        const std::vector<DWORD> icon = ZuBitmapToPixels(LoadIconOfSize(1683, wxSize(side, side)));
        size_t blackKept = 0, blackIcon = 0;
        for (size_t i = 0; i < px.size(); ++i)
            if ((icon[i] & 0xFFFFFF) == 0 && ZuPixelFourth(icon[i]) == 255) {
                ++blackIcon;
                blackKept += (px[i] & 0xFFFFFF) == 0;
            }
        if (side == 16)
            EXPECT_EQ(blackKept, 0u) << "embossed: the outline is drawn in the shadow colour";
        else
            EXPECT_EQ(blackKept, blackIcon) << "faded: black stays black";
    }
}

TEST_F(ImagesGui, ToolbarKeepsThreeListsInStep)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
    auto* bar = new CToolBarEx;
    ASSERT_TRUE(bar->CreateWithImages(frame, wxSize(32, 32), 0));
    EXPECT_EQ(ZuFromWxId(bar->GetId()), UINT(AFX_IDW_TOOLBAR));
    EXPECT_EQ(bar->AddButton(33094, 138, "Examples", TRUE), 1);
    EXPECT_EQ(bar->AddSeparatorButton(), 2);
    EXPECT_EQ(bar->AddButton(33095, 312, "", FALSE), 3);
    bar->ApplyImageLists();
    EXPECT_EQ(bar->m_imagesNormal.GetImageCount(), 2);
    EXPECT_EQ(bar->m_imagesHot.GetImageCount(), 2);
    EXPECT_EQ(bar->m_imagesDisabled.GetImageCount(), 2);
    EXPECT_EQ(bar->GetCommandImage(33095), 1);
    EXPECT_EQ(bar->GetCommandImage(1), -1);
    EXPECT_EQ(bar->GetCommandIcon(33094), 138u);
    EXPECT_EQ(bar->GetToolsCount(), 3u);
    frame->Destroy();
}

TEST_F(ImagesGui, ToolbarItemsHaveThePlacesTheToolkitGaveThem)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "toolbar items", wxDefaultPosition, wxSize(500, 200));
    auto* bar = new CToolBarEx;
    ASSERT_TRUE(bar->CreateWithImages(frame, wxSize(24, 24), 0));
    bar->AddButton(33094, 138, "One", TRUE);
    bar->AddButton(33095, 312, "Two", FALSE);
    bar->AddSeparatorButton();
    bar->AddButton(33096, 138, "Three", FALSE, TBBS_DROPDOWN);
    bar->ApplyImageLists();
    frame->SetToolBar(bar);
    frame->Show();
    for (int i = 0; i < 20 && bar->GetItemRect(3).IsEmpty(); ++i)
        Settle(50);
    std::vector<wxRect> rects;
    for (int i = 0; i < 4; ++i)
        rects.push_back(bar->GetItemRect(i));
    // Side by side from the left; the buttons hold their images and more, the drop-down button
    // its arrow too.
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(rects[size_t(i)].IsEmpty()) << i;
        if (i > 0) {
            EXPECT_GE(rects[size_t(i)].x, rects[size_t(i - 1)].GetRight()) << i;
        }
    }
    EXPECT_GT(rects[0].width, 24);
    EXPECT_GE(rects[0].height, 24);
    EXPECT_GT(rects[3].width, rects[1].width);
    // Sums of the image sizes fall short of where the last button is.
    EXPECT_GT(rects[3].x, 3 * 24 + bar->GetToolSeparation());
    EXPECT_TRUE(bar->GetItemRect(4).IsEmpty());
    EXPECT_TRUE(bar->GetItemRect(-1).IsEmpty());
    frame->Destroy();
}

namespace {
struct IconizerFixture
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "menus");
    CToolBarEx* bar = new CToolBarEx;
    CMenuIconizer iconizer{wxSize(32, 32)};
    IconizerFixture()
    {
        bar->CreateWithImages(frame, wxSize(32, 32), 0);
        bar->AddButton(101, 138, "", TRUE);
        bar->ApplyImageLists();
        iconizer.m_toolbars.push_back(bar);
    }
    ~IconizerFixture() { frame->Destroy(); }
};
} // namespace

TEST_F(ImagesGui, MenuWithoutImagesIsLeftAlone)
{
    IconizerFixture f;
    wxMenu menu;
    menu.Append(500, "Plain");
    menu.AppendSeparator();
    menu.Append(501, "Other");
    f.iconizer.OnInitMenuPopup(&menu, 0, FALSE);
    EXPECT_FALSE(menu.FindItem(500)->GetBitmap().IsOk());
    EXPECT_EQ(f.iconizer.m_images.GetImageCount(), 0);
}

TEST_F(ImagesGui, DisabledFormIsMadeOnceAndCached)
{
    IconizerFixture f;
    wxMenu menu;
    menu.Append(101, "With icon");
    menu.Append(500, "Plain");
    menu.Enable(101, false);
    f.iconizer.OnInitMenuPopup(&menu, 0, FALSE);
    EXPECT_EQ(f.iconizer.m_images.GetImageCount(), 1);
    EXPECT_TRUE(f.iconizer.m_bLastSharedCheckColumn);
    // The item carries its image and keeps its place and state.
    EXPECT_TRUE(menu.FindItem(101)->GetBitmap().IsOk());
    EXPECT_EQ(menu.FindItemByPosition(0)->GetId(), 101);
    EXPECT_FALSE(menu.IsEnabled(101));
    f.iconizer.OnInitMenuPopup(&menu, 0, FALSE);
    EXPECT_EQ(f.iconizer.m_images.GetImageCount(), 1);
    EXPECT_EQ(f.iconizer.m_mapImageIndex.count(ZuMenuImageKey(101, kZuImageDisabled)), 1u);
    // The normal form is the toolbar's own image; nothing is cached for it.
    EXPECT_TRUE(f.iconizer.GetItemBitmap(101, kZuImageNormal).IsOk());
    EXPECT_EQ(f.iconizer.m_images.GetImageCount(), 1);
}

TEST_F(ImagesGui, ToolbarImageOfAnotherSizeIsShownUnchanged)
{
    IconizerFixture f;
    CMenuIconizer small(wxSize(16, 16));
    small.m_toolbars.push_back(f.bar);
    for (int form : {kZuImageNormal, kZuImageDisabled, kZuImageHot}) {
        const wxBitmap b = small.GetItemBitmap(101, form);
        ASSERT_TRUE(b.IsOk());
        EXPECT_EQ(ZuBitmapToPixels(b), ZuBitmapToPixels(f.bar->m_imagesNormal.GetBitmap(0)));
    }
    EXPECT_EQ(small.m_images.GetImageCount(), 0);
}

TEST_F(ImagesGui, RedundantSeparatorsLeaveARealMenu)
{
    CMenu menu;
    menu.AppendSeparator();
    menu.Append(1, "a");
    menu.AppendSeparator();
    menu.AppendSeparator();
    menu.AppendSeparator();
    menu.Append(2, "b");
    menu.AppendSeparator();
    menu.AppendSeparator();
    menu.RemoveRedundantSeparators();
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
}

TEST_F(ImagesGui, FileTypeIconCreatesNoFile)
{
    char folder[] = "/tmp/ui-filetype-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const char* old = getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", folder, 1);
    EXPECT_TRUE(GetFileTypeIcon(".txt", TRUE).IsOk());
    EXPECT_TRUE(GetFileTypeIcon("../../etc/passwd", FALSE).IsOk());
    EXPECT_TRUE(GetFileTypeIcon("", TRUE).IsOk());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::filesystem::remove(folder);
}
