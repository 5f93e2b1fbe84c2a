// The main frame's menu icons and faces: the menu items of commands with icons carry them, the
// pane toggles and the zoom items none; the application answers the frame's iconizer; the
// frame's wizard face proposes no name and accepts every name; with the Output and Watch panes
// registered the Watch bar holds the Watch pane fed through the Output bar's run face, and the
// filter command ("filter...", no longer in the View menu) names the Output pane's filter state.
#include "operations/formula/FormulaNode.h"
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/FrameIds.h"
#include "ui/app/OutputPane.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"
#include "ui/panes/WatchPane.h"
#include "ui/widgets/app/CommandIds.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/menu.h>

namespace {

void Pump(CZuApp* app)
{
    for (int i = 0; i < 5; ++i) {
        app->ProcessIdle();
        wxEventLoopBase::GetActive()->DispatchTimeout(10);
    }
}

wxMenuItem* Item(CZuMainFrame* frame, int32_t id)
{
    return frame->GetMenuBar()->FindItem(ZuToWxId(id));
}

TEST(MainFrameIconsGui, MenuItemsShowTheirCommandsIcons)
{
    CZuApp* app = ZuGuiTestApp();
    auto* frame = new CZuMainFrame("Marlowin", 1);
    EXPECT_EQ(app->GetMenuIconizer(), &frame->GetMenuIconizer());
    for (int32_t id : {ZuCmd::Run, ZuCmd::Stop, ZuFrameCmd::FileOpen}) {
        ASSERT_NE(Item(frame, id), nullptr) << id;
        EXPECT_TRUE(Item(frame, id)->GetBitmap().IsOk()) << id;
    }
    // View "filter..." is gone from the menu bar (the Watch pane's menu holds the filter).
    EXPECT_EQ(Item(frame, ZuFrameCmd::OutputFilter), nullptr);
    for (int32_t id : {ZuFrameCmd::OutputBar, ZuFrameCmd::WatchBar}) {
        ASSERT_NE(Item(frame, id), nullptr) << id;
        EXPECT_FALSE(Item(frame, id)->GetBitmap().IsOk()) << id;
    }
    // The wizard face.
    CString why;
    EXPECT_EQ(frame->GetWZControl().CheckName("anything", nullptr, why), 1);
    frame->Destroy();
    Pump(app);
    EXPECT_EQ(app->GetMenuIconizer(), nullptr);
}

TEST(MainFrameIconsGui, TheWatchBarFollowsTheOutputBar)
{
    CZuApp* app = ZuGuiTestApp();
    ZuRegisterOutputPane();
    auto* frame = new CZuMainFrame("Marlowin", 1);
    frame->Show();
    Pump(app);
    CZuWatch* watch = ZuWatchOf(frame->GetDockManager().GetPane("Watch").window);
    ASSERT_NE(watch, nullptr);
    CZuLog* log = frame->GetOutputLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(watch->GetLog(), log);
    IZuRunOutput& run = frame->GetRunOutput();
    EXPECT_FALSE(run.WatchHasItems());
    CZuWatch::SetVariablesChooser([](wxWindow*, std::vector<CZuWatch::CVarDef>& chosen) {
        chosen = {{"x", 0}};
        return true;
    });
    watch->OnAddRemoveVariables();
    EXPECT_TRUE(run.WatchHasItems());
    run.WatchResetForRun();
    EXPECT_EQ(watch->GetTreeView()->Tree().GetRootItem(), nullptr);
    CZuWatch::SetVariablesChooser(nullptr);

    // The filter command names the filter state.
    wxUpdateUIEvent update(ZuFrameCmd::OutputFilter);
    frame->ProcessWindowEvent(update);
    EXPECT_EQ(update.GetText(), "Set Filter...");
    ZuInstallFormulaFactory();
    log->Core().StartSession(true, "a.qdl", true);
    ASSERT_TRUE(log->Core().ApplyFilter("Instance == 2", true));
    wxUpdateUIEvent again(ZuFrameCmd::OutputFilter);
    frame->ProcessWindowEvent(again);
    EXPECT_EQ(again.GetText(), "Modify/Remove Filter...");

    frame->Destroy();
    ZuRegisterPane(EZuPane::Output, {});
    ZuRegisterPane(EZuPane::Watch, {});
    Pump(app);
}

TEST(MainFrameIconsGui, TheWatchPaneReadsTheEngineThatRunsTheScripts)
{
    // The program's own engine, made on first use, stands in front of the kernel: the Watch pane
    // reaches the kernel through it (its instances and their variables).
    CZuApp* app = ZuGuiTestApp();
    app->SetEngine(nullptr);
    ZuRegisterOutputPane();
    auto* frame = new CZuMainFrame("Marlowin", 1);
    frame->Show();
    Pump(app);
    CZuWatch* watch = ZuWatchOf(frame->GetDockManager().GetPane("Watch").window);
    ASSERT_NE(watch, nullptr);
    app->GetDriver().GetEngine().ResetEventCounter();
    CZuEngine* engine = app->GetDriver().GetEngine().GetScriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(watch->Source().m_engine(), engine);
    EXPECT_TRUE(watch->Source().Instances().empty());
    frame->Destroy();
    ZuRegisterPane(EZuPane::Output, {});
    ZuRegisterPane(EZuPane::Watch, {});
    Pump(app);
}

} // namespace
