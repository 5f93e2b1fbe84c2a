#include "ui/app/ZuMainFrame.h"

#include "ui/flowchart_editor/ViewSDLSheet.h"

#include "app/core/CommandRouting.h"
#include "app/core/DetailLevels.h"
#include "app/core/FramePlacement.h"
#include "app/core/FrameTexts.h"
#include "app/core/MenuTrim.h"
#include "app/core/ProfileLayout.h"
#include "app/core/RunDriver.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/FrameIds.h"
#include "ui/app/ImportCommands.h"
#include "ui/app/LineLogPane.h"
#include "ui/app/OptionsEditor.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/SheetCommands.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/app/ZuStatusBar.h"
#include "ui/app/ZuToolBar.h"
#include "ui/panes/LogPane.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/dialogs/ResizableDialog.h"
#include "ui/widgets/views/TabViewEx.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/docview.h>

#include <cstdlib>
#include <set>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

CZuMainFrame* g_mainFrame = nullptr;

struct CBar
{
    int32_t id;
    const char* name;
    const char* caption;
    EZuPane pane;
};
// Output and Watch share the bottom row; Objects docks right, the palette left.
const CBar kBars[] = {
    {ZuFrameCmd::OutputBar, "Output", "Output", EZuPane::Output},
    {ZuFrameCmd::WatchBar, "Watch", "Watch", EZuPane::Watch},
    {ZuFrameCmd::ObjectsBar, "Objects", "Objects", EZuPane::Objects},
    {ZuFrameCmd::PaletteBar, "Elements", "Elements", EZuPane::Palette},
};

const CBar* FindBar(int32_t id)
{
    for (const CBar& b : kBars)
        if (b.id == id) return &b;
    return nullptr;
}

} // namespace

// The menus of the program that show now: each opens and closes with the toolkit's menu events,
// whichever window opened it (the menu bar, a pane's context menu, a drop-down).
class CZuMainFrame::COpenMenus : public wxEventFilter
{
public:
    COpenMenus() { wxEvtHandler::AddFilter(this); }
    ~COpenMenus() override { wxEvtHandler::RemoveFilter(this); }
    COpenMenus(const COpenMenus&) = delete;
    COpenMenus& operator=(const COpenMenus&) = delete;
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MENU_OPEN || type == wxEVT_MENU_CLOSE) {
            wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
            if (type == wxEVT_MENU_OPEN)
                m_open.insert(menu);
            else
                m_open.erase(menu);
        }
        return Event_Skip;
    }
    bool AnyOpen() const { return !m_open.empty(); }

private:
    std::set<wxMenu*> m_open;
};

namespace {

// The profile value of the docking layout (the docking manager's own text).
constexpr const char* kDockingValue = "Layout";
constexpr const char* kPlacementValue = "Layout";

} // namespace

CZuMainFrame* ZuGetZuMainFrame()
{
    return g_mainFrame;
}

CZuMainFrame::CZuMainFrame(const CString& title, int32_t appShowCmd)
    : wxFrame(nullptr, wxID_ANY, ZuWx(title), wxDefaultPosition, wxSize(1000, 700)), m_nShowCmd(appShowCmd),
      m_strTitle(title)
{
    g_mainFrame = this;
    m_menus = std::make_unique<COpenMenus>();
    m_aui.SetManagedWindow(this);
    BuildMenus();
    m_pToolBar = new CZuToolBar(this);
    SetToolBar(m_pToolBar);
    m_pStatusBar = new CZuStatusBar(this);
    SetStatusBar(m_pStatusBar);
    BuildBars();
    // The owner of the windows a running script opens: hidden, never shown.
    m_pPopupOwner =
        new wxFrame(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT);
    RestorePlacement();
    RestoreDocking();
    m_aui.Update();
    m_normalRect = GetRect();

    Bind(wxEVT_CLOSE_WINDOW, &CZuMainFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CZuMainFrame::OnCharHook, this);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        OnMoveOrSize();
        e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        OnMoveOrSize();
        e.Skip();
    });
    for (const CBar& b : kBars) {
        Bind(wxEVT_MENU, &CZuMainFrame::OnBarCommand, this, b.id);
        Bind(wxEVT_UPDATE_UI, &CZuMainFrame::OnUpdateBarCommand, this, b.id);
    }
    Bind(wxEVT_MENU, &CZuMainFrame::OnBarCommand, this, ZuFrameCmd::HideOutput);
    Bind(wxEVT_MENU, &CZuMainFrame::OnBarCommand, this, ZuFrameCmd::HideWatch);
    Bind(wxEVT_MENU, &CZuMainFrame::OnSaveLog, this, ZuFrameCmd::SaveLog);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!m_pLineLog || m_pLineLog->GetLineCount() > 0); },
        ZuFrameCmd::SaveLog);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, ZuFrameCmd::AppExit);
    Bind(wxEVT_TOOL_DROPDOWN, &CZuMainFrame::OnOutputDropDown, this, ZuToWxId(ZuFrameCmd::OutputBar));
    // Menu items and tools carry the toolkit's ids of the program's commands: their commands
    // and update questions go on with the program's ids.
    ZuBindDocumentCommands(*this);
    BindOutputFilterCommand();
    IconizeMenus();
    Bind(wxEVT_MENU, &CZuMainFrame::OnMappedCommand, this);
    Bind(wxEVT_UPDATE_UI, &CZuMainFrame::OnMappedUpdate, this);
}

void CZuMainFrame::OnMappedCommand(wxCommandEvent& event)
{
    const int id = static_cast<int>(ZuFromWxId(event.GetId()));
    if (id == event.GetId()) {
        event.Skip();
        return;
    }
    wxCommandEvent cmd(wxEVT_MENU, id);
    cmd.SetEventObject(this);
    cmd.SetInt(event.GetInt());
    // A handler bound to the toolkit's id (not the program's) gets the command as it came.
    if (!ProcessWindowEvent(cmd)) event.Skip();
}

void CZuMainFrame::OnMappedUpdate(wxUpdateUIEvent& event)
{
    const int id = static_cast<int>(ZuFromWxId(event.GetId()));
    if (id == event.GetId()) {
        event.Skip();
        return;
    }
    wxUpdateUIEvent update(id);
    // The menu or the toolbar that asks stays the event's object: texts differ between them.
    update.SetEventObject(event.GetEventObject() ? event.GetEventObject() : this);
    ProcessWindowEvent(update);
    if (update.GetSetEnabled()) event.Enable(update.GetEnabled());
    if (update.GetSetChecked()) event.Check(update.GetChecked());
    if (update.GetSetText()) event.SetText(update.GetText());
}

CZuMainFrame::~CZuMainFrame()
{
    m_aui.UnInit();
    if (g_mainFrame == this) g_mainFrame = nullptr;
}

void CZuMainFrame::BuildMenus()
{
    auto* file = new wxMenu;
    file->Append(ZuToWxId(kZuNewFlowchartCommand), "&New\tCtrl+N", "Create new QDL flowchart");
    file->Append(ZuToWxId(ZuFrameCmd::FileOpen), "&Open...\tCtrl+O", "Open an existing flowchart");
    file->Append(ZuToWxId(ZuFrameCmd::FileSave), "&Save\tCtrl+S", "Save the flowchart");
    file->Append(ZuToWxId(ZuFrameCmd::FileSaveAs), "Save &As...", "Save the flowchart with a new name");
    file->AppendSeparator();
    file->Append(ZuToWxId(ZuCmd::ImportCapture), "Import Capture",
                 "Import a pcap or pcapng capture into a new flowchart");
    file->AppendSeparator();
    // The sheet view's printing.
    file->Append(ZuToWxId(ZuFrameCmd::FilePrint), "&Print...\tCtrl+P", "Print the current sheet");
    file->Append(ZuToWxId(ZuFrameCmd::FilePrintPreview), "Print Pre&view", "Show the printed pages of the sheet");
    file->AppendSeparator();
    // The recent-file list takes the place of its first item.
    file->Append(ZuToWxId(ZuCmd::RecentFirst), "Recent File")->Enable(false);
    file->AppendSeparator();
    file->Append(ZuToWxId(ZuFrameCmd::AppExit), "E&xit", "Quit the application");
    m_pFileMenu = file;
    auto* sheets = new wxMenu;
    sheets->Append(ZuToWxId(ZU_ID_ADD_NEW_SHEET), "Add New Sheet");
    sheets->Append(ZuToWxId(ZU_ID_DELETE_SHEET), "Delete Sheet");
    ZuAppendSheetListItems(*sheets);
    auto* edit = new wxMenu;
    edit->Append(ZuToWxId(ZU_ID_EDIT_UNDO), "&Undo\tCtrl+Z");
    edit->Append(ZuToWxId(ZU_ID_EDIT_REDO), "&Redo\tCtrl+Y");
    ZuAppendSheetEditItems(*edit);
    edit->AppendSeparator();
    edit->AppendSubMenu(sheets, "Sheets");
    // Output Details Level: the detail levels in their order (texts and check marks come from
    // the update rule).
    auto* detail = new wxMenu;
    for (int32_t level : ZuMenuDetailLevels())
        detail->AppendCheckItem(ZuToWxId(ZuDetailLevelCommand(level)), ZuWx(ZuDetailLevelName(level)));
    auto* view = new wxMenu;
    view->AppendCheckItem(ZuToWxId(ZuFrameCmd::OutputBar), "&Output", "Show or hide the Output pane");
    view->AppendSubMenu(detail, "Output &Details Level");
    view->AppendCheckItem(ZuToWxId(ZuFrameCmd::WatchBar), "&Watch", "Show or hide the Watch pane");
    view->AppendCheckItem(ZuToWxId(ZuFrameCmd::ObjectsBar), "O&bjects", "Show or hide the object browser");
    view->AppendCheckItem(ZuToWxId(ZuFrameCmd::PaletteBar), "Toolbo&x", "Show or hide the block palette");
    view->AppendSeparator();
    view->Append(ZuToWxId(ZU_ID_ZOOM_IN), "Zoom &In\tCtrl+KP_ADD", "Zoom in");
    view->Append(ZuToWxId(ZU_ID_ZOOM_OUT), "Zoom &Out\tCtrl+KP_SUBTRACT", "Zoom out");
    view->Append(ZuToWxId(ZU_ID_ZOOM_NORMAL), "Zoom &Normal\tCtrl+KP_0", "Zoom normal");
    auto* run = new wxMenu;
    run->Append(ZuToWxId(ZuCmd::Run), "&Run\tF5", "Run the script");
    run->Append(ZuToWxId(ZuCmd::Step), "&Step\tF10", "Run the script up to the next block");
    run->Append(ZuToWxId(ZuCmd::Pause), "&Pause\tPause", "Pause the running script");
    run->Append(ZuToWxId(ZuCmd::Stop), "&Stop\tShift+F5", "Stop the script");
    run->AppendSeparator();
    run->Append(ZuToWxId(ZuCmd::Compile), "&Compile\tF7", "Compile the flowchart");
    ZuAppendSheetRunItems(*run);
    auto* tools = new wxMenu;
    tools->Append(ZuToWxId(ZuCmd::Options), "&Options...", "Change the program's options");
    ZuAppendShellMenuItems(edit, tools);
    // The recompile commands' submenu is the Tools menu's "Advanced" (trimmed at start-up).
    for (wxMenuItem* item : tools->GetMenuItems())
        if (item->GetSubMenu()) item->SetItemLabel("Advanced");
    auto* help = new wxMenu;
    help->Append(ZuToWxId(ZuCmd::OnlineDocumentation), "Online &Documentation",
                 "Open the documentation in the browser");
    help->AppendSeparator();
    help->Append(ZuToWxId(ZuCmd::About), "&About", "Display program information, version number and copyright");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(view, "&View");
    bar->Append(run, "&Run");
    bar->Append(tools, "&Tools");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

namespace {
CZuMenuEntry MenuEntry(wxMenuItem* item)
{
    CZuMenuEntry e;
    e.handle = item;
    e.id = static_cast<int32_t>(ZuFromWxId(item->GetId()));
    e.separator = item->IsSeparator();
    CString text = ZuText(item->GetItemLabel());
    if (text.Find('\t') >= 0) text = text.Left(text.Find('\t'));
    e.text = text;
    if (wxMenu* sub = item->GetSubMenu()) {
        e.popup = true;
        for (wxMenuItem* child : sub->GetMenuItems())
            e.items.push_back(MenuEntry(child));
    }
    return e;
}

void KeptHandles(const std::vector<CZuMenuEntry>& items, std::set<void*>& kept,
                 std::vector<const CZuMenuEntry*>& madeCommands)
{
    for (const CZuMenuEntry& e : items) {
        kept.insert(e.handle);
        if (e.madeCommand) madeCommands.push_back(&e);
        KeptHandles(e.items, kept, madeCommands);
    }
}

void RemoveDropped(wxMenu* menu, const std::set<void*>& kept)
{
    std::vector<wxMenuItem*> items(menu->GetMenuItems().begin(), menu->GetMenuItems().end());
    for (wxMenuItem* item : items) {
        if (!kept.count(item)) {
            menu->Destroy(item);
            continue;
        }
        if (wxMenu* sub = item->GetSubMenu()) RemoveDropped(sub, kept);
    }
}
} // namespace

void CZuMainFrame::IconizeMenus()
{
    // The toolkit lays a menu out when it opens: the icons are set before, on every menu of the
    // bar (a disabled item's icon is greyed by the toolkit).
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return;
    std::vector<wxMenu*> menus;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        menus.push_back(bar->GetMenu(i));
    while (!menus.empty()) {
        wxMenu* menu = menus.back();
        menus.pop_back();
        m_iconizer.OnInitMenuPopup(menu, 0, FALSE);
        for (wxMenuItem* item : menu->GetMenuItems())
            if (wxMenu* sub = item->GetSubMenu()) menus.push_back(sub);
    }
}

void CZuMainFrame::TrimMenusToEdition()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return;
    std::vector<CZuMenuEntry> entries;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        CZuMenuEntry e;
        e.popup = true;
        e.text = ZuText(bar->GetMenuLabel(i));
        for (wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
            e.items.push_back(MenuEntry(item));
        entries.push_back(std::move(e));
    }
    ZuTrimMenusToEdition(entries);
    std::set<void*> kept;
    std::vector<const CZuMenuEntry*> madeCommands;
    KeptHandles(entries, kept, madeCommands);
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        RemoveDropped(bar->GetMenu(i), kept);
    // A popup that became a plain command keeps its place and text.
    for (const CZuMenuEntry* e : madeCommands) {
        auto* item = static_cast<wxMenuItem*>(e->handle);
        wxMenu* menu = item->GetMenu();
        const size_t position = size_t(menu->GetMenuItems().IndexOf(item));
        const wxString label = item->GetItemLabel();
        menu->Destroy(item);
        menu->Insert(position, ZuToWxId(kZuNewFlowchartCommand), label);
    }
    IconizeMenus();
}

void CZuMainFrame::BuildBars()
{
    auto* centre = new wxPanel(this, wxID_ANY);
    centre->SetName("Sheet");
    centre->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_pSheetHost = centre;
    m_aui.AddPane(centre, wxAuiPaneInfo().Name("Sheet").CenterPane());
    for (const CBar& b : kBars) {
        wxWindow* pane = nullptr;
        const CZuPaneRegistration* reg = ZuFindPane(b.pane);
        if (reg) pane = reg->create(this);
        if (!pane && b.pane == EZuPane::Output) {
            m_pLineLog = new CZuLineLogPane(this);
            m_pLineLog->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
                wxMenu menu;
                menu.Append(ZuToWxId(ZuFrameCmd::SaveLog), "&Save...");
                menu.Append(ZuToWxId(ZuFrameCmd::HideOutput), "&Hide");
                PopupMenu(&menu);
            });
            pane = m_pLineLog;
            m_pRunOutput = m_pLineLog;
        } else if (b.pane == EZuPane::Output) {
            m_pRunOutput = reg->runOutput ? reg->runOutput(pane) : nullptr;
        }
        if (!pane) pane = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(160, 120));
        pane->SetName(b.name);
        wxAuiPaneInfo info;
        info.Name(b.name).Caption(b.caption).CloseButton(true).MinSize(60, 40);
        switch (b.pane) {
        case EZuPane::Output: info.Bottom().Row(0).Position(0).BestSize(700, 180); break;
        case EZuPane::Watch: info.Bottom().Row(0).Position(1).BestSize(300, 180).Hide(); break;
        case EZuPane::Objects: info.Right().BestSize(220, 300); break;
        case EZuPane::Palette: info.Left().BestSize(90, 60).CaptionVisible(false); break;
        }
        m_aui.AddPane(pane, info);
    }
    if (!m_pRunOutput) {
        static IZuRunOutput none;
        m_pRunOutput = &none;
    }
}

void CZuMainFrame::RestorePlacement()
{
    CString text;
    ZuProfileGetString(ZuProfileSection::MainFrame, kPlacementValue, text);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const CZuPlacementRestore r = ZuRestoreFramePlacement(text, screen.width, screen.height, m_nShowCmd);
    m_nShowCmd = r.appShowCmd;
    if (r.applyRect) {
        m_restoredRect = wxRect(r.rect.left, r.rect.top, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top);
        SetSize(m_restoredRect);
    }
}

void CZuMainFrame::RestoreDocking()
{
    CString text;
    if (!ZuProfileGetString(ZuProfileSection::Docking, kDockingValue, text) || text.IsEmpty()) return;
    // A layout that lacks one of the bars (an older one, or a damaged one) is not applied.
    const wxString layout = ZuWx(text);
    for (const CBar& b : kBars)
        if (!layout.Contains(wxString("name=") + b.name + ";")) return;
    m_aui.LoadPerspective(layout, false);
}

void CZuMainFrame::ShowWithPlacement()
{
    switch (m_nShowCmd) {
    case 3: Maximize(true); break;
    case 2:
    case 6:
    case 7: Iconize(true); break;
    default: break;
    }
    // The toolkit lays a frame out once when it maps it, before the window manager's decorations
    // and the frame's final size are known: its menu bar and toolbar get a few pixels and the
    // panes the sizes of the frame as it was made, less than some of their controls need, and the
    // toolkit complains. The frame is mapped with its bars and panes hidden; they are shown and
    // laid out once the frame has its size.
    if (m_pToolBar) m_pToolBar->Hide();
    if (GetMenuBar()) GetMenuBar()->Hide();
    wxAuiPaneInfoArray& panes = m_aui.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (panes[i].window && std::getenv("NOHIDE") == nullptr) panes[i].window->Hide();
    Bind(wxEVT_SIZE, &CZuMainFrame::OnFirstSize, this);
    Show(true);
    // Window managers place a new window on their own, some only a moment after it is shown:
    // the restored rectangle is applied again while the frame stands elsewhere during its first
    // half second on the screen.
    if (!m_restoredRect.IsEmpty() && m_nShowCmd != 3) {
        m_nPlacementTries = 5;
        m_placementTimer.SetOwner(this);
        Bind(
            wxEVT_TIMER,
            [this](wxTimerEvent&) {
                if (IsMaximized() || IsIconized() || m_nPlacementTries-- <= 0) {
                    m_placementTimer.Stop();
                    return;
                }
                const wxPoint at = GetPosition();
                if (std::abs(at.x - m_restoredRect.x) > 2 || std::abs(at.y - m_restoredRect.y) > 2)
                    SetSize(m_restoredRect);
            },
            m_placementTimer.GetId());
        CallAfter([this] {
            if (!IsMaximized() && !IsIconized()) SetSize(m_restoredRect);
        });
        m_placementTimer.Start(100);
    }
}

void CZuMainFrame::OnFirstSize(wxSizeEvent& event)
{
    event.Skip();
    if (!IsShown()) return;
    Unbind(wxEVT_SIZE, &CZuMainFrame::OnFirstSize, this);
    CallAfter([this] {
        if (GetMenuBar()) GetMenuBar()->Show();
        if (m_pToolBar) m_pToolBar->Show();
        // The docking manager shows the panes its layout holds, at the frame's size.
        m_aui.Update();
        LayOutChildrenNow(this);
    });
}

void CZuMainFrame::OnMoveOrSize()
{
    if (IsShown() && !IsMaximized() && !IsIconized() && !IsFullScreen()) m_normalRect = GetRect();
}

void CZuMainFrame::SaveLayout()
{
    ZuProfileWriteString(ZuProfileSection::Docking, kDockingValue, ZuText(m_aui.SavePerspective()));
    if (!IsMaximized() && !IsIconized()) m_normalRect = GetRect();
    CZuFramePlacement p;
    p.left = m_normalRect.x;
    p.top = m_normalRect.y;
    p.right = m_normalRect.x + m_normalRect.width;
    p.bottom = m_normalRect.y + m_normalRect.height;
    p.showCmd = IsMaximized() ? 3 : IsIconized() ? 2 : 1;
    ZuProfileWriteString(ZuProfileSection::MainFrame, kPlacementValue, ZuFormatFramePlacement(p));
}

void CZuMainFrame::OnClose(wxCloseEvent& event)
{
    CZuApp* app = ZuGetApp();
    if (app && app->GetDriver().IsInsideRun()) {
        // The frame closes once the engine has returned.
        app->OnFrameClose(event);
        return;
    }
    // The documents close first; a modified one is offered for saving, and Cancel keeps the
    // frame open.
    if (wxDocManager* manager = wxDocManager::GetDocumentManager())
        if (!manager->CloseDocuments(!event.CanVeto()) && event.CanVeto()) {
            event.Veto();
            return;
        }
    if (!m_bSaved) {
        SaveLayout();
        m_bSaved = true;
    }
    Hide();
    if (m_pPopupOwner) m_pPopupOwner->Hide();
    Destroy();
}

bool CZuMainFrame::TryBefore(wxEvent& event)
{
    if (!m_bRouting && (event.GetEventType() == wxEVT_MENU || event.GetEventType() == wxEVT_UPDATE_UI)) {
        m_bRouting = true;
        const bool handled = RouteFirst(event);
        m_bRouting = false;
        if (handled) return true;
    }
    return wxFrame::TryBefore(event);
}

bool CZuMainFrame::RouteFirst(wxEvent& event)
{
    const int id = event.GetId();
    // Toolkit ids of the program's commands come back mapped; those are routed then.
    if (static_cast<int>(ZuFromWxId(id)) != id) return false;
    // Offered to a window without going up its parents (they end at this frame).
    auto offer = [&event](wxWindow* w) { return w && w->GetEventHandler()->ProcessEventLocally(event); };
    if (ZuIsOutputPaneFirstCommand(id))
        return IsBarShown(ZuFrameCmd::OutputBar) && offer(PaneWindow(ZuFrameCmd::OutputBar));
    if (!ZuIsFocusFirstCommand(id)) return false;
    wxWindow* focus = wxWindow::FindFocus();
    auto isView = [](wxWindow* w) { return dynamic_cast<CTabViewEx*>(w) || dynamic_cast<CZoomView*>(w); };
    CZuFocusWindow f;
    f.exists = focus != nullptr;
    if (focus) {
        CZuViewSDLSheet* sheet = ZuGetSheetView();
        f.isFrame = focus == this;
        f.isActiveView = sheet && (focus == sheet || focus == sheet->GetParent());
        f.isFrameDialog = dynamic_cast<wxDialog*>(focus) && focus->GetParent() == this;
        f.parentIsView = focus->GetParent() && isView(focus->GetParent());
    }
    switch (ZuFocusCommandTarget(id, f)) {
    case EZuFocusTarget::None: return false;
    case EZuFocusTarget::Focus: return offer(focus);
    case EZuFocusTarget::FocusThenParentView: return offer(focus) || offer(focus->GetParent());
    }
    return false;
}

wxWindow* CZuMainFrame::SheetCandidate()
{
    // The open flowchart's sheet view while the engine's kind is flowchart.
    CZuApp* app = ZuGetApp();
    if (app && app->GetEngineKind() != 0) return nullptr;
    return ZuGetSheetView();
}

wxWindow* CZuMainFrame::PaneWindow(int32_t barId)
{
    const CBar* b = FindBar(barId);
    if (!b) return nullptr;
    wxAuiPaneInfo& info = m_aui.GetPane(b->name);
    return info.IsOk() ? info.window : nullptr;
}

bool CZuMainFrame::IsBarShown(int32_t barId)
{
    const CBar* b = FindBar(barId);
    if (!b) return false;
    wxAuiPaneInfo& info = m_aui.GetPane(b->name);
    return info.IsOk() && info.IsShown();
}

void CZuMainFrame::ShowBar(int32_t barId, bool show)
{
    const CBar* b = FindBar(barId);
    if (!b) return;
    wxAuiPaneInfo& info = m_aui.GetPane(b->name);
    if (!info.IsOk() || info.IsShown() == show) return;
    info.Show(show);
    m_aui.Update();
}

void CZuMainFrame::OnBarCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ZuFrameCmd::HideOutput: ShowBar(ZuFrameCmd::OutputBar, false); return;
    case ZuFrameCmd::HideWatch: ShowBar(ZuFrameCmd::WatchBar, false); return;
    default: ShowBar(event.GetId(), !IsBarShown(event.GetId())); return;
    }
}

void CZuMainFrame::OnUpdateBarCommand(wxUpdateUIEvent& event)
{
    event.Check(IsBarShown(event.GetId()));
    if (event.GetId() == ZuFrameCmd::PaletteBar) {
        CZuApp* app = ZuGetApp();
        event.Enable(!app || app->GetEngineKind() == 0);
    }
}

void CZuMainFrame::OnOutputDropDown(wxCommandEvent&)
{
    // One item for each item of the View menu's detail-level submenu, with the same commands; the
    // update rule gives their texts and check marks.
    wxMenu menu;
    wxMenuBar* bar = GetMenuBar();
    wxMenu* view = bar && bar->GetMenuCount() > 2 ? bar->GetMenu(2) : nullptr;
    wxMenuItem* levels = view && view->GetMenuItemCount() > 1 ? view->FindItemByPosition(1) : nullptr;
    if (levels && levels->GetSubMenu())
        for (wxMenuItem* item : levels->GetSubMenu()->GetMenuItems())
            if (!item->IsSeparator()) menu.AppendCheckItem(item->GetId(), item->GetItemLabel());
    if (!menu.GetMenuItemCount()) return;
    // Below the Output button, its left edge at the button's: where the toolkit placed the button
    // (its buttons are wider than their images, by the theme's padding).
    const wxRect button = m_pToolBar->GetItemRect(m_pToolBar->GetToolPos(ZuToWxId(ZuFrameCmd::OutputBar)));
    if (button.IsEmpty()) {
        PopupMenu(&menu);
        return;
    }
    PopupMenu(&menu, ScreenToClient(m_pToolBar->ClientToScreen(button.GetBottomLeft() + wxPoint(0, 1))));
}

void CZuMainFrame::OnSaveLog(wxCommandEvent&)
{
    const CString proposal = ZuSaveLogProposal(m_strDocPath, m_strDocTitle);
    wxFileDialog dlg(this, "Save Log", wxEmptyString, ZuWx(proposal), "Text File (*.txt)|*.txt",
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    CString path = ZuText(dlg.GetPath());
    if (path.Find('.', path.ReverseFind('/') + 1) < 0) path += ".txt";
    CString error;
    if (!m_pRunOutput->SaveToFile(path, error)) ZuMessageBox(error, MB_OK | MB_ICONERROR, IDOK);
}

void CZuMainFrame::UpdateCaption(const CString& path, const CString& title, bool modified)
{
    m_strDocPath = path;
    m_strDocTitle = title;
    const CString caption = ZuMakeFrameCaption(path, title, modified, m_strTitle);
    if (caption == m_strCaption) return;
    m_strCaption = caption;
    SetTitle(ZuWx(caption));
}

void CZuMainFrame::SetOutputLayout(bool flowchart)
{
    if (auto* bar = dynamic_cast<CZuLogBar*>(PaneWindow(ZuFrameCmd::OutputBar)))
        if (bar->GetLog()) bar->GetLog()->Core().SetupColumns(flowchart);
}

CZuLog* CZuMainFrame::GetOutputLog()
{
    auto* bar = dynamic_cast<CZuLogBar*>(PaneWindow(ZuFrameCmd::OutputBar));
    return bar ? bar->GetLog() : nullptr;
}

bool CZuMainFrame::HasCellColumns()
{
    CZuApp* app = ZuGetApp();
    CZuLog* log = GetOutputLog();
    const bool flowchartEngine = !app || app->GetEngineKind() == 0;
    return flowchartEngine || (log && log->IsFlowchartLayout());
}

void CZuMainFrame::BindOutputFilterCommand()
{
    // View "filter...": the Output pane's instance filter dialog.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (CZuLog* log = GetOutputLog(); log && HasCellColumns()) log->EditFilter();
        },
        ZuFrameCmd::OutputFilter);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            CZuLog* log = GetOutputLog();
            e.Enable(log && HasCellColumns());
            e.SetText(log && log->Core().HasFilter() ? "Modify/Remove Filter..." : "Set Filter...");
        },
        ZuFrameCmd::OutputFilter);
}

void CZuMainFrame::SetOutputScriptPath(const CString& path)
{
    if (auto* bar = dynamic_cast<CZuLogBar*>(PaneWindow(ZuFrameCmd::OutputBar)))
        if (bar->GetLog()) bar->GetLog()->SetScriptPathIfEmpty(path);
}

void CZuMainFrame::ClosePopupOwnedWindows()
{
    if (!m_pPopupOwner) return;
    for (wxWindow* child : m_pPopupOwner->GetChildren())
        if (child->IsTopLevel()) child->Close();
}

void CZuMainFrame::AcceptDroppedFiles(std::function<void(const CString&)> open)
{
    m_openDropped = std::move(open);
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
        if (e.GetNumberOfFiles() < 1 || !m_openDropped) return;
        const CString path = ZuText(e.GetFiles()[0]);
        Raise();
        // The drag source waits for the drop's answer: the file opens once it has it.
        CallAfter([this, path] {
            if (m_openDropped) m_openDropped(path);
        });
    });
}

void CZuMainFrame::OnCharHook(wxKeyEvent& event)
{
    // The run keys reach the commands before the toolkit's menu bar takes F10; a command whose
    // update rule disables it is not executed.
    int32_t id = 0;
    const int key = event.GetKeyCode();
    const int mods = event.GetModifiers();
    if (key == WXK_F5 && mods == wxMOD_NONE)
        id = ZuCmd::Run;
    else if (key == WXK_F5 && mods == wxMOD_SHIFT)
        id = ZuCmd::Stop;
    else if (key == WXK_F10 && mods == wxMOD_NONE)
        id = ZuCmd::Step;
    else if (key == WXK_PAUSE && mods == wxMOD_NONE)
        id = ZuCmd::Pause;
    else if (key == WXK_F7 && mods == wxMOD_NONE)
        id = ZuCmd::Compile;
    if (id) {
        CZuApp* app = ZuGetApp();
        if (app && app->GetDriver().GetCommandState(id).enabled) {
            wxCommandEvent cmd(wxEVT_MENU, id);
            cmd.SetEventObject(this);
            ProcessWindowEvent(cmd);
        }
        return;
    }
    if (key == WXK_ESCAPE && mods == wxMOD_NONE) {
        CZuApp* app = ZuGetApp();
        CZuEscapeState state;
        // A menu that the mouse opened leaves the keyboard focus here: its Escape comes this way.
        state.menuOpen = m_menus && m_menus->AnyOpen();
        state.searching = app && app->GetDriver().m_bSearching && !app->GetDriver().m_bSearchInterrupt;
        state.outputShown = IsBarShown(ZuFrameCmd::OutputBar);
        wxWindow* output = PaneWindow(ZuFrameCmd::OutputBar);
        for (wxWindow* w = wxWindow::FindFocus(); w && w != this; w = w->GetParent())
            if (w == output) state.focusInOutput = true;
        wxWindow* sheet = SheetCandidate();
        state.hasSheet = sheet != nullptr;
        switch (ZuEscapeAction(state)) {
        case EZuEscapeAction::InterruptSearch: app->GetDriver().m_bSearchInterrupt = TRUE; break;
        case EZuEscapeAction::HideOutput: ShowBar(ZuFrameCmd::OutputBar, false); return;
        case EZuEscapeAction::FocusSheet: sheet->SetFocus(); return;
        case EZuEscapeAction::PassOn: break;
        }
        event.Skip();
        return;
    }
    if (key == WXK_F6 && mods == wxMOD_NONE) {
        std::vector<wxWindow*> candidates;
        if (wxWindow* sheet = SheetCandidate()) candidates.push_back(sheet);
        if (IsBarShown(ZuFrameCmd::ObjectsBar)) candidates.push_back(PaneWindow(ZuFrameCmd::ObjectsBar));
        if (IsBarShown(ZuFrameCmd::OutputBar)) candidates.push_back(PaneWindow(ZuFrameCmd::OutputBar));
        wxWindow* focus = wxWindow::FindFocus();
        int32_t matched = focus ? -2 : -1;
        for (wxWindow* w = focus; w && w != this && matched == -2; w = w->GetParent())
            for (size_t i = 0; i < candidates.size(); ++i)
                if (candidates[i] == w) matched = static_cast<int32_t>(i);
        const int32_t next = ZuNextFocusCandidate(static_cast<int32_t>(candidates.size()), matched);
        if (next >= 0) candidates[static_cast<size_t>(next)]->SetFocus();
        return;
    }
    event.Skip();
}
