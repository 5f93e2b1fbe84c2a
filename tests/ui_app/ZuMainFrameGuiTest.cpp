// The main frame on a display: the run keys reach only enabled commands, Escape hides the Output
// bar unless the focus is in it, menu ids of the toolkit come back as the program's commands, the
// Output bar takes a registered pane, the status bar's position pane only widens, the Stop button
// blinks at most each 250 ms, and the line log writes what it holds.
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/FrameIds.h"
#include "ui/app/LineLogPane.h"
#include "ui/app/OptionsEditor.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/app/ZuStatusBar.h"
#include "ui/app/ZuToolBar.h"
#include "ui/widgets/app/CommandIds.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

CZuApp* g_app = nullptr;

class ZuMainFrameGui : public ::testing::Test
{
public:
    static void SetUpTestSuite() { g_app = ZuGuiTestApp(); }

protected:
    void SetUp() override
    {
        g_app->SetRunState(kZuRunIdle);
        m_frame = new CZuMainFrame("Marlowin", 1);
        g_app->SetTopWindow(m_frame);
        m_frame->Show();
        for (int32_t id : {ZuCmd::Run, ZuCmd::Step, ZuCmd::Pause, ZuCmd::Stop, ZuCmd::Compile})
            m_frame->Bind(
                wxEVT_MENU, [this](wxCommandEvent& e) { m_commands.push_back(e.GetId()); }, id);
        Pump();
    }
    void TearDown() override
    {
        if (wxTopLevelWindows.Find(m_frame)) m_frame->Destroy();
        g_app->SetTopWindow(nullptr);
        ZuRegisterPane(EZuPane::Output, {});
        Pump();
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            g_app->ProcessIdle();
            wxEventLoopBase::GetActive()->DispatchTimeout(10);
        }
    }
    void Key(int code, int mods)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.m_shiftDown = (mods & wxMOD_SHIFT) != 0;
        key.m_controlDown = (mods & wxMOD_CONTROL) != 0;
        key.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(key);
    }

    CZuMainFrame* m_frame = nullptr;
    std::vector<int32_t> m_commands;
};

TEST_F(ZuMainFrameGui, RunKeysReachOnlyEnabledCommands)
{
    const struct
    {
        int code, mods;
        int32_t state;
        int32_t expected; // 0: no command
    } cases[] = {
        {WXK_F5, wxMOD_NONE, kZuRunIdle, ZuCmd::Run},
        {WXK_F10, wxMOD_NONE, kZuRunIdle, ZuCmd::Step},
        {WXK_F5, wxMOD_SHIFT, kZuRunIdle, 0},
        {WXK_PAUSE, wxMOD_NONE, kZuRunIdle, 0},
        {WXK_F5, wxMOD_SHIFT, kZuRunRunning, ZuCmd::Stop},
        {WXK_PAUSE, wxMOD_NONE, kZuRunRunning, ZuCmd::Pause},
        {WXK_F5, wxMOD_NONE, kZuRunRunning, 0},
        {WXK_F5, wxMOD_NONE, kZuRunPaused, ZuCmd::Run},
        {WXK_F5, wxMOD_SHIFT, kZuRunPaused, ZuCmd::Stop},
        {WXK_F5, wxMOD_CONTROL, kZuRunIdle, 0},
    };
    for (const auto& c : cases) {
        m_commands.clear();
        g_app->SetRunState(c.state);
        Key(c.code, c.mods);
        SCOPED_TRACE(testing::Message() << "key " << c.code << " mods " << c.mods << " state " << c.state);
        if (c.expected)
            EXPECT_EQ(m_commands, std::vector<int32_t>{c.expected});
        else
            EXPECT_TRUE(m_commands.empty());
    }
    g_app->SetRunState(kZuRunIdle);
}

TEST_F(ZuMainFrameGui, ToolkitMenuIdsComeBackAsTheProgramsCommands)
{
    wxCommandEvent menu(wxEVT_MENU, ZuToWxId(ZuCmd::Step));
    menu.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(menu);
    EXPECT_EQ(m_commands, std::vector<int32_t>{ZuCmd::Step});
    // A bar toggle through the View menu's toolkit id.
    EXPECT_FALSE(m_frame->IsBarShown(ZuFrameCmd::WatchBar));
    wxCommandEvent watch(wxEVT_MENU, ZuToWxId(ZuFrameCmd::WatchBar));
    m_frame->ProcessWindowEvent(watch);
    EXPECT_TRUE(m_frame->IsBarShown(ZuFrameCmd::WatchBar));
}

TEST_F(ZuMainFrameGui, EscapeHidesTheOutputBarUnlessTheFocusIsInIt)
{
    ASSERT_TRUE(m_frame->IsBarShown(ZuFrameCmd::OutputBar));
    m_frame->GetLineLog()->SetFocus();
    Pump();
    if (wxWindow::FindFocus() == m_frame->GetLineLog()) {
        Key(WXK_ESCAPE, wxMOD_NONE);
        EXPECT_TRUE(m_frame->IsBarShown(ZuFrameCmd::OutputBar));
    }
    m_frame->GetZuToolBar()->SetFocus();
    Pump();
    Key(WXK_ESCAPE, wxMOD_NONE);
    EXPECT_FALSE(m_frame->IsBarShown(ZuFrameCmd::OutputBar));
    // A running Find in Files search takes the first Escape as its interrupt.
    m_frame->ShowBar(ZuFrameCmd::OutputBar, true);
    g_app->GetDriver().m_bSearching = TRUE;
    g_app->GetDriver().m_bSearchInterrupt = FALSE;
    Key(WXK_ESCAPE, wxMOD_NONE);
    EXPECT_TRUE(g_app->GetDriver().m_bSearchInterrupt);
    EXPECT_TRUE(m_frame->IsBarShown(ZuFrameCmd::OutputBar));
    g_app->GetDriver().m_bSearching = FALSE;
}

TEST_F(ZuMainFrameGui, TheOutputBarTakesARegisteredPane)
{
    static IZuRunOutput registered;
    wxWindow* made = nullptr;
    ZuRegisterPane(EZuPane::Output, {[&made](wxWindow* parent) { return made = new wxTextCtrl(parent, wxID_ANY); },
                                     [](wxWindow*) { return &registered; }});
    auto* frame = new CZuMainFrame("Marlowin", 1);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(frame->GetLineLog(), nullptr);
    EXPECT_EQ(&frame->GetRunOutput(), &registered);
    EXPECT_EQ(frame->GetDockManager().GetPane("Output").window, made);
    frame->Destroy();
    // Without a registration: the line log.
    EXPECT_NE(m_frame->GetLineLog(), nullptr);
    EXPECT_EQ(&m_frame->GetRunOutput(), static_cast<IZuRunOutput*>(m_frame->GetLineLog()));
}

TEST_F(ZuMainFrameGui, PositionPaneOnlyWidens)
{
    CZuStatusBar* bar = m_frame->GetZuStatusBar();
    const int start = bar->GetPositionWidth();
    bar->SetPositionText("Sheet 1, Col 12, Row 345");
    const int wide = bar->GetPositionWidth();
    EXPECT_GT(wide, start);
    bar->SetPositionText("1");
    EXPECT_EQ(bar->GetPositionWidth(), wide);
}

TEST_F(ZuMainFrameGui, StopButtonBlinksAtMostEach250ms)
{
    CZuToolBar* tb = m_frame->GetZuToolBar();
    tb->StartBlink(1000);
    const struct
    {
        uint32_t tick;
        bool dimmed;
    } steps[] = {{1100, false}, {1250, true}, {1400, true}, {1500, false}, {1749, false}, {1750, true}};
    for (const auto& s : steps) {
        tb->Blink(s.tick);
        EXPECT_EQ(tb->IsStopDimmed(), s.dimmed) << s.tick;
    }
    tb->ShowNormal();
    EXPECT_FALSE(tb->IsStopDimmed());
}

TEST_F(ZuMainFrameGui, LineLogWritesItsLinesAndANewSessionClearsThem)
{
    CZuLineLogPane* log = m_frame->GetLineLog();
    log->AddMessage("compiled", 1);
    CZuEngine::CEvent error;
    error.m_nKind = 15;
    log->AppendEvent(error);
    EXPECT_EQ(log->GetLineCount(), 2u);
    EXPECT_EQ(log->GetErrorCount(), 1);
    const std::string path = testing::TempDir() + "linelog.txt";
    CString why;
    ASSERT_TRUE(log->SaveToFile(path.c_str(), why)) << why.GetString();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("compiled\n", 0), 0u);
    EXPECT_FALSE(log->SaveToFile("/nonexistent-dir/x.txt", why));
    EXPECT_FALSE(why.IsEmpty());
    log->StartSession(true, "", true);
    EXPECT_EQ(log->GetLineCount(), 0u);
    EXPECT_EQ(log->GetErrorCount(), 0);
}

} // namespace

namespace {

// The interface names `ip -j link` lists.
std::vector<std::string> IpLinkNames()
{
    std::vector<std::string> names;
    FILE* p = popen("ip -j link 2>/dev/null", "r");
    if (!p) return names;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    const std::string key = "\"ifname\":\"";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
        const size_t start = at + key.size();
        names.push_back(out.substr(start, out.find('"', start) - start));
    }
    return names;
}

TEST_F(ZuMainFrameGui, OptionsDialogListsTheSystemsInterfacesAndResets)
{
    CZuSettings settings;
    settings.SetDefaults();
    settings.ShowTypeNames = 1;
    CZuOptionsEditor dlg(settings, m_frame);
    ASSERT_TRUE(dlg.Create(IDD_OPTIONS, m_frame));
    const std::vector<std::string> names = IpLinkNames();
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(dlg.GetInterfaceCount(), static_cast<int>(names.size()));
    auto* list = wxDynamicCast(dlg.FindWindow(1162), wxListCtrl);
    ASSERT_NE(list, nullptr);
    for (const std::string& name : names)
        EXPECT_NE(list->FindItem(-1, wxString::FromUTF8(name)), -1) << name;
    EXPECT_TRUE(dlg.GetToolTipText(1024).IsEmpty());
    EXPECT_FALSE(dlg.GetToolTipText(1025).IsEmpty());
    EXPECT_FALSE(dlg.GetToolTipText(1026).IsEmpty());
    // The removed groups are gone, the hidden ones too; the switches stay.
    for (int id : {1152, 1153, 1115, 1154, 1155, 1158, 1161})
        EXPECT_FALSE(dlg.FindWindow(id)->IsShown()) << id;
    EXPECT_TRUE(wxDynamicCast(dlg.FindWindow(1024), wxCheckBox)->GetValue());
    dlg.OnReset();
    EXPECT_FALSE(wxDynamicCast(dlg.FindWindow(1024), wxCheckBox)->GetValue());
    EXPECT_EQ(dlg.m_settings.ShowTypeNames, 0);
    // The caller's record is untouched until OK.
    EXPECT_EQ(settings.ShowTypeNames, 1);
    dlg.Destroy();
}

TEST_F(ZuMainFrameGui, MenusAreTrimmedToThisEdition)
{
    wxMenu* file = m_frame->GetFileMenu();
    const size_t before = file->GetMenuItemCount();
    file->AppendSeparator();
    file->Append(ZuToWxId(34873), "&Export...");
    file->AppendSeparator();
    auto* newPopup = new wxMenu;
    newPopup->Append(ZuToWxId(34929), "Flowchart");
    file->Insert(1, wxID_ANY, "New", newPopup);
    m_frame->TrimMenusToEdition();
    EXPECT_EQ(file->FindItem(ZuToWxId(34873)), nullptr);
    // The popup at position 1 is the plain new-flowchart command now.
    wxMenuItem* made = file->FindItemByPosition(1);
    EXPECT_EQ(made->GetSubMenu(), nullptr);
    EXPECT_EQ(ZuFromWxId(made->GetId()), 34929u);
    EXPECT_EQ(file->GetMenuItemCount(), before + 1);
    // No separator starts or ends a menu or follows another one.
    wxMenuBar* bar = m_frame->GetMenuBar();
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
        bool last = true;
        for (wxMenuItem* item : items) {
            EXPECT_FALSE(item->IsSeparator() && last) << m;
            last = item->IsSeparator();
        }
        EXPECT_FALSE(last && !items.empty()) << m;
    }
}

} // namespace
