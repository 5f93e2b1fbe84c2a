#include "ui/panes/LogPane.h"

#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/panes/PaneWindowHelpers.h"
#include "ui/panes/model/HeaderControls.h"
#include "ui/panes/model/LogContextMenu.h"
#include "ui/panes/model/LogSteps.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/trees/TreeClipboard.h"

#include "ui/widgets/model/IconRegistry.h"

#include <wx/aui/aui.h>
#include <wx/dcclient.h>
#include <wx/kbdstate.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <map>
#include <string>

namespace {

CZuLog::CFilterEditor& FilterEditor()
{
    static CZuLog::CFilterEditor editor;
    return editor;
}

IZuLogNavigator*& Navigator()
{
    static IZuLogNavigator* navigator = nullptr;
    return navigator;
}

// Without the instance filter dialog: the text alone, checked as the filter compiles it.
bool PlainFilterEditor(wxWindow* parent, CString& text, bool& refill)
{
    for (;;) {
        wxTextEntryDialog dlg(parent, "Instance ID:", "Output Filter", ZuWx(text));
        if (dlg.ShowModal() != wxID_OK) return false;
        const CString entered = ZuText(dlg.GetValue());
        CZuInstanceFilter probe;
        if (entered.IsEmpty() || probe.Set(entered)) {
            text = entered;
            refill = true;
            return true;
        }
        ZuMessageBox("Invalid filter string: " + entered, MB_OK | MB_ICONWARNING, IDOK);
    }
}

} // namespace

void CZuLog::SetFilterEditor(CFilterEditor editor)
{
    FilterEditor() = std::move(editor);
}

void CZuLog::SetNavigator(IZuLogNavigator* navigator)
{
    Navigator() = navigator;
}

std::unique_ptr<CZuLogNavigation> CZuLog::MakeNavigation()
{
    if (!Navigator()) return nullptr;
    return std::make_unique<CZuLogNavigation>(*m_core, *Navigator());
}

void CZuLog::OnUserCaretMoved(HTREEITEM row)
{
    // A right click moves the caret without moving the sheet.
    if (!row || Tree()->m_bRightClick || m_core->IsMovingCaret()) return;
    if (auto nav = MakeNavigation()) nav->ShowLineInSheet(row);
}

CZuLogCore::CCommandState CZuLog::FilterCommandState(UINT id) const
{
    CZuLogCore::CCommandState st;
    // The filter commands serve the flowchart layout.
    const bool filterable = m_core->IsFlowchartLayout() || m_core->m_bFlowchartProgram;
    switch (id) {
    case kZuCmdFilter:
        st.enabled = filterable;
        st.text = m_core->HasFilter() ? "Modify Filter..." : "Instance Filter...";
        break;
    case kZuCmdLeaveOnly: st = m_core->LeaveOnlyState(); break;
    case kZuCmdExclude: st = m_core->ExcludeState(); break;
    case kZuCmdRemoveFilter: st.enabled = filterable && m_core->CanRemoveFilter(); break;
    default: break;
    }
    return st;
}

void CZuLog::RunFilterCommand(UINT id)
{
    switch (id) {
    case kZuCmdFilter: EditFilter(); return;
    case kZuCmdLeaveOnly: m_core->LeaveOnlySelected(); break;
    case kZuCmdExclude: m_core->ExcludeSelected(); break;
    case kZuCmdRemoveFilter: m_core->RemoveFilter(); break;
    default: return;
    }
    Repaint();
}

bool CZuLog::EditFilter()
{
    CString text = m_core->GetFilterText();
    bool refill = true;
    const CFilterEditor& editor = FilterEditor();
    const bool ok = editor ? editor(this, text, refill) : PlainFilterEditor(this, text, refill);
    if (!ok) return false;
    m_core->ApplyFilter(text, refill);
    Repaint();
    return true;
}

void CZuLog::BindCommands()
{
    auto bind = [this](UINT id, std::function<void()> run, std::function<void(wxUpdateUIEvent&)> update) {
        ZuBindPaneCommand(*Tree(), id, std::move(run), std::move(update));
    };
    for (UINT id : {kZuCmdFilter, kZuCmdLeaveOnly, kZuCmdExclude, kZuCmdRemoveFilter}) {
        bind(
            id, [this, id] { RunFilterCommand(id); },
            [this, id](wxUpdateUIEvent& e) {
                const CZuLogCore::CCommandState st = FilterCommandState(id);
                e.Enable(st.enabled);
                if (!st.text.IsEmpty()) e.SetText(ZuWx(st.text));
            });
    }
    bind(
        kZuCmdAutoScroll, [this] { SetAutoScroll(!m_core->GetAutoScroll()); },
        [this](wxUpdateUIEvent& e) { e.Check(m_core->GetAutoScroll()); });
    bind(
        kZuCmdLogClear, [this] { Clear(); }, nullptr);
    bind(
        kZuCmdOpenScript,
        [this] {
            if (auto nav = MakeNavigation()) nav->OpenScript();
        },
        [this](wxUpdateUIEvent& e) {
            auto nav = MakeNavigation();
            const CZuLogCore::CCommandState st = nav ? nav->OpenScriptState() : CZuLogCore::CCommandState{};
            e.Enable(st.enabled);
            if (!st.text.IsEmpty()) e.SetText(ZuWx(st.text));
        });
    bind(
        kZuCmdShowLineInSheet,
        [this] {
            if (auto nav = MakeNavigation()) nav->ShowLineInSheet(Tree()->Tree().GetCaret());
        },
        [](wxUpdateUIEvent& e) { e.Enable(Navigator() && Navigator()->IsFlowchartProgram()); });
    bind(
        kZuCmdNextTraceLine, [this] { GoToNextTraceLine(); }, [this](wxUpdateUIEvent& e) { e.Enable(!IsEmpty()); });
}

void CZuLog::GoToNextTraceLine()
{
    HTREEITEM row = m_core->GoToNextTraceLine();
    Repaint();
    if (auto nav = MakeNavigation()) nav->GoToRow(row);
}

void CZuLog::GoToNextLocatedLine()
{
    HTREEITEM row = m_core->GoToNextLocatedLine();
    Repaint();
    if (auto nav = MakeNavigation()) nav->GoToLocatedRow(row);
}

namespace {

DWORD PutCopyData(CTreeViewEx& tree, const std::vector<HTREEITEM>& items, COleDataSource* source)
{
    const CZuLogCopyData data = ZuMakeLogCopyData(tree, items, wxGetKeyState(WXK_CONTROL),
                                                  [&tree](HTREEITEM row) { return tree.GetCopyText(row); });
    if (!data.binary.empty()) source->CacheGlobalData(ZuPaneDataFormat("BinaryData-358349"), data.binary);
    if (!data.actions.empty()) source->CacheGlobalData(ZuPaneDataFormat("CZuMSAction"), data.actions);
    if (!data.sequence.empty()) source->CacheGlobalData(ZuPaneDataFormat("CZuMS"), data.sequence);
    if (!data.value.empty()) source->CacheGlobalData(ZuPaneDataFormat("CZuObjectDV"), data.value);
    if (!data.text.IsEmpty()) CacheText(source, data.text);
    const bool any = !data.text.IsEmpty() || !data.actions.empty() || !data.binary.empty() || !data.value.empty();
    return any ? DROPEFFECT_COPY : 0;
}

} // namespace

DWORD CZuLogTreeViewEx::CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL)
{
    return PutCopyData(*this, {item}, source);
}

DWORD CZuLogTreeViewEx::CopyItemsToDataSource(const std::vector<HTREEITEM>& items, COleDataSource* source, BOOL)
{
    return PutCopyData(*this, items, source);
}

void CZuLogTreeViewEx::PopulateChildren(HTREEITEM item, CTreeItemData* data)
{
    if (m_pLog) m_pLog->Core().PopulateChildren(item, data);
}

void CZuLogTreeViewEx::OnSelectionChanged()
{
    // A selection the user made stops the pane from following the log.
    if (m_pLog && GetSelectedCount() > 0 && !IsSelectionChanging() && !m_pLog->Core().IsMovingCaret())
        m_pLog->SetAutoScroll(false);
}

bool CZuLogTreeViewEx::OnItemExpanding(HTREEITEM item, UINT action)
{
    if (m_pLog) m_pLog->Core().OnRowExpanding();
    return CTreeViewEx::OnItemExpanding(item, action);
}

void CZuLogTreeViewEx::OnSelChanged(HTREEITEM oldCaret, HTREEITEM newCaret)
{
    CTreeViewEx::OnSelChanged(oldCaret, newCaret);
    if (m_pLog) {
        m_pLog->Core().OnCaretMoved(oldCaret, newCaret);
        if (newCaret != oldCaret) m_pLog->OnUserCaretMoved(newCaret);
    }
}

CZuLog::CZuLog() : CParasiticTreeView([] { return new CZuLogTreeViewEx; })
{
    m_core = std::make_unique<CZuLogCore>(*GetTreeView(), *this);
    Tree()->m_pLog = this;
}

CZuLog::~CZuLog()
{
    // The rows point into the event array, which the core owns; the tree's notifications while
    // it goes no longer reach the pane.
    Tree()->m_pLog = nullptr;
    m_core.reset();
}

bool CZuLog::Create(wxWindow* parent, wxWindowID id, bool flowchart)
{
    // Has buttons, lines, lines at root, show selection always, no tooltips.
    if (!CParasiticTreeView::Create(parent, id, 0xA7)) return false;
    LoadImages();
    // The command id of "scroll" (34926) lies beyond the toolkit's window ids; the box binds its own event.
    m_pScroll = new wxCheckBox(this, wxID_ANY, "scroll");
    m_pScroll->SetValue(true);
    m_pScroll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { SetAutoScroll(e.IsChecked()); });
    wxFont base = GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_font = wxFont(base.GetPointSize(), wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                    "Lucida Console");
    if (m_font.IsOk()) {
        SetFont(m_font);
        m_pScroll->SetFont(m_font);
    }
    const wxSize text = m_pScroll->GetTextExtent("scroll  ");
    m_pScroll->SetSize(text.x + 10 + 16, -1);
    Tree()->m_bMultiSelect = TRUE;
    m_core->SetupColumns(flowchart);
    m_core->m_setRedraw = [this](bool on) {
        if (on) {
            if (IsFrozen()) Thaw();
            Repaint();
        } else if (!IsFrozen()) {
            Freeze();
        }
    };
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        CallAfter([this] { PlaceCheckBox(); });
    });
    // The check box follows what the user's actions do to auto-scroll.
    m_core->m_autoScrollChanged = [this](bool on) {
        if (m_pScroll && m_pScroll->GetValue() != on) m_pScroll->SetValue(on);
    };
    // A click on a row's icon or text stops the pane from following the log; End resumes it.
    Tree()->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        UINT flags = 0;
        if (Tree()->HitTestView(POINT{e.GetX(), e.GetY()}, &flags)) m_core->OnRowClick(flags);
        e.Skip();
    });
    Tree()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_END && !e.HasAnyModifiers() && m_core->OnEndKey()) {
            Repaint();
            return;
        }
        if (e.GetKeyCode() == WXK_F4 && !e.HasAnyModifiers()) {
            GoToNextTraceLine();
            return;
        }
        e.Skip();
    });
    // A double-click in column "Inst." filters on the selected rows' instances, or removes the filter.
    Tree()->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        int column = -1;
        UINT flags = 0;
        if (CColumnTreeLayout::HitTest(POINT{e.GetX(), e.GetY()}, &column, &flags) && column >= 0 &&
            column == m_core->GetInstColumn()) {
            m_core->ToggleFilterOnSelection();
            Repaint();
            return;
        }
        // On the icon, text or state icon of an error or a located message: its script.
        HTREEITEM row = Tree()->HitTestView(POINT{e.GetX(), e.GetY()}, &flags);
        if (row && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
            if (auto nav = MakeNavigation(); nav && nav->OnDoubleClick(row)) return;
        }
        e.Skip();
    });
    m_core->m_waitCursor = [](bool on) {
        if (on)
            wxBeginBusyCursor();
        else
            wxEndBusyCursor();
    };
    m_core->m_instHeaderImage = [this](int) { Refresh(); };
    // While a script runs, typed characters are its console input.
    Tree()->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        if (!m_core->OnTypedChar(e.GetKeyCode())) e.Skip();
    });
    m_core->m_giveFocus = [this] { Tree()->SetFocus(); };
    // The context menu: the frame handles its commands.
    static const bool menuRegistered = [] {
        CTreeViewEx::RegisterMenu(kZuLogMenuId, [] {
            auto* menu = new wxMenu;
            for (const CZuLogMenuItem& item : ZuLogContextMenu()) {
                if (item.id)
                    menu->Append(ZuToWxId(item.id), ZuWx(item.text));
                else
                    menu->AppendSeparator();
            }
            return menu;
        });
        return true;
    }();
    (void)menuRegistered;
    Tree()->m_nMenuId = kZuLogMenuId;
    // A right click's caret move does not move the sheet.
    Tree()->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
        Tree()->m_bRightClick = true;
        e.Skip();
        CallAfter([this] { Tree()->m_bRightClick = false; });
    });
    BindCommands();
    SetAutoScroll(true);
    return true;
}

void CZuLog::LoadImages()
{
    ZuRegisterPaneIcons();
    CreateDataTypeImageList(m_images, false);
    const std::vector<UINT>& ids = ZuLogImageIds();
    for (UINT id : ids) {
        const int index = m_images.AddIconResource(id);
        m_core->SetImageIndex(id, index);
    }
    SetImageList(&m_images);
    m_stateImages = std::make_unique<wxImageList>(16, 16, true, 4);
    for (UINT id : {148u, 145u, 146u, 147u})
        m_stateImages->Add(ZuPaneIconBitmap(id));
    GetTreeView()->SetStateImageList(m_stateImages.get());
    m_headerImages = std::make_unique<wxImageList>(16, 16, true, 1);
    m_headerImages->Add(ZuPaneIconBitmap(kZuIconFilter));
    SetHeaderImageList(m_headerImages.get());
}

void CZuLog::PlaceCheckBox()
{
    if (!m_pScroll || !GetHeaderCtrl()) return;
    const wxSize header = GetHeaderCtrl()->GetSize();
    const wxSize box = m_pScroll->GetSize();
    const int x = ZuHeaderControlLeft(GetClientSize().x, box.x, ZuColumnsExtent(*this));
    m_pScroll->SetSize(x, 0, box.x, header.y > 0 ? header.y : box.y);
    m_pScroll->Raise();
}

void CZuLog::OnScrollChanged()
{
    CParasiticTreeView::OnScrollChanged();
    PlaceCheckBox();
}

void CZuLog::Repaint()
{
    Tree()->Sync();
    Refresh(false);
    if (ZuUiTraceOn()) TraceRows();
}

void CZuLog::TraceRows()
{
    // The first top-level rows as the pane shows them, for the acceptance suite: where each row's
    // text lies on the screen (its middle; -1 when out of sight) and its "N", "Cell" and event
    // texts, rows apart by ";".
    constexpr int kTracedRows = 60;
    const int n = m_core->GetColumnIndex("N"), cell = m_core->GetColumnIndex("Cell");
    const bool shown = Tree()->IsShownOnScreen();
    std::string rows;
    int count = 0;
    for (HTREEITEM item = Tree()->Tree().GetRootItem(); item && count < kTracedRows; item = item->next, ++count) {
        RECT r{};
        int x = -1, y = -1;
        if (shown && Tree()->Tree().GetItemRect(item, &r, true) && r.bottom > 0 && r.top < Tree()->GetClientSize().y) {
            // The tree draws its labels in its own column, after the columns before it.
            const int left = GetTreeColumnLeft();
            const wxPoint at = Tree()->ClientToScreen(wxPoint(left + (r.left + r.right) / 2, (r.top + r.bottom) / 2));
            x = at.x;
            y = at.y;
        }
        CString text = item->text;
        text.Replace(";", ",");
        if (!rows.empty()) rows += ';';
        rows += std::to_string(x) + "|" + std::to_string(y) + "|" + (n >= 0 ? GetColumnText(item, n).GetString() : "") +
                "|" + (cell >= 0 ? GetColumnText(item, cell).GetString() : "") + "|" + text.GetString();
    }
    if (rows == m_strTraced) return;
    m_strTraced = rows;
    ZuUiTrace("output", {{"rows", rows}});
}

void CZuLog::StartSession(bool flowchart, const CString& scriptPath, bool applyFilter)
{
    m_core->StartSession(flowchart, scriptPath, applyFilter);
    Repaint();
}

void CZuLog::AppendEvent(const CZuLogEvent& event)
{
    m_core->AppendEvent(event);
    Repaint();
}

void CZuLog::AddMessage(const CString& text, int severity, const CZuScriptPos& pos, int32_t lineNo,
                        const CString& sourcePath, bool newLine, bool located, int32_t sourceLine, int32_t firstColumn,
                        int32_t lastColumn)
{
    m_core->AddMessage(text, severity, pos, lineNo, sourcePath, newLine, located, sourceLine, firstColumn, lastColumn);
    Repaint();
}

void CZuLog::Clear()
{
    m_core->Clear();
    Repaint();
}

void CZuLog::BlinkPendingLine()
{
    if (m_core->BlinkPendingLine()) Tree()->Sync();
}

void CZuLog::StopBlinking()
{
    m_core->StopBlinking();
    Tree()->Sync();
}

void CZuLog::SetAutoScroll(bool on)
{
    m_core->SetAutoScroll(on);
    if (m_pScroll && m_pScroll->GetValue() != on) m_pScroll->SetValue(on);
    Repaint();
}

COLORREF CZuLog::GetTextColor(HTREEITEM item, int column, BOOL selected, BOOL focused)
{
    if (m_core->IsGreyColumn(column)) return kZuLogGrey;
    return CParasiticTreeView::GetTextColor(item, column, selected, focused);
}

bool CZuLogBar::Create(wxWindow* parent, bool flowchart)
{
    // The toolkit keeps window ids below 32767: the bar id names its saved layout only.
    if (!wxPanel::Create(parent, wxID_ANY)) return false;
    m_pLog = new CZuLog;
    // The pane's own window id.
    if (!m_pLog->Create(this, 5, flowchart)) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pLog, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
}

CZuLogBar* ZuRegisterOutputBar(wxWindow* frame, wxAuiManager& manager, bool flowchart)
{
    auto* bar = new CZuLogBar;
    if (!bar->Create(frame, flowchart)) {
        bar->Destroy();
        return nullptr;
    }
    manager.AddPane(bar, wxAuiPaneInfo()
                             .Name(kZuOutputBarProfile)
                             .Caption(kZuOutputBarTitle)
                             .Bottom()
                             .BestSize(600, 200)
                             .CloseButton(true)
                             .Dockable(true));
    return bar;
}
