#include "ui/panes/WatchPane.h"

#include "engine/folders/Folders.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/PaneWindowHelpers.h"
#include "ui/panes/model/HeaderControls.h"
#include "ui/panes/model/LogContextMenu.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/model/IconRegistry.h"

#include <wx/clntdata.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

CZuWatch::CChooser& Chooser()
{
    static CZuWatch::CChooser chooser;
    return chooser;
}

// The menu of the watched variables (menu 403).
std::vector<CZuLogMenuItem> WatchMenu()
{
    return {{kZuCmdWatchAddRemove, "Add/Remove Variables..."},
            {kZuCmdLogClear, "&Clear"},
            {kZuCmdHideOutput, "&Hide"},
            {kZuCmdCollapseAll, "Co&llapse All"},
            {0, CString()},
            {kZuCmdWatchAutoScroll, "Auto-scroll"},
            {0, CString()},
            {kZuCmdFilter, "Filter..."},
            {kZuCmdLeaveOnly, "Leave Only Lines with Selected Instance(s)"},
            {kZuCmdExclude, "Exclude Lines with Selected Instance(s)"},
            {kZuCmdRemoveFilter, "Remove Filter"}};
}

// The "&Clear" and "&Hide" items of the Watch menu carry the pane's own ids.
constexpr UINT kZuCmdHideWatch = 34973;

std::function<int32_t(const CString&)>& GlobalFlagSource()
{
    static std::function<int32_t(const CString&)> source;
    return source;
}

} // namespace

void CZuWatch::SetGlobalFlagSource(std::function<int32_t(const CString& name)> source)
{
    GlobalFlagSource() = std::move(source);
}

bool CZuWatchTreeViewEx::OnItemExpanding(HTREEITEM item, UINT action)
{
    if (m_pWatch) m_pWatch->SetAutoScroll(false);
    return CTreeViewEx::OnItemExpanding(item, action);
}

void CZuWatch::SetVariablesChooser(CChooser chooser)
{
    Chooser() = std::move(chooser);
}

CZuWatch::CZuWatch() : CParasiticTreeView([] { return new CZuWatchTreeViewEx; })
{
    m_core = std::make_unique<CZuWatchCore>(*GetTreeView(), m_source, m_images.Indexes());
    m_feed = std::make_unique<CZuWatchFeed>(*m_core, m_source);
    Tree()->m_pWatch = this;
}

CZuWatch::~CZuWatch()
{
    Tree()->m_pWatch = nullptr;
    if (m_pLog) m_pLog->Core().m_filterRefilled = nullptr;
    m_feed.reset();
    m_core.reset();
}

bool CZuWatch::Create(wxWindow* parent, wxWindowID id)
{
    // Has buttons, has lines, lines at root, show selection always.
    if (!CParasiticTreeView::Create(parent, id, 0x27)) return false;
    LoadImages();
    wxFont base = GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_font = wxFont(base.GetPointSize(), wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                    "Lucida Console");
    if (m_font.IsOk()) SetFont(m_font);
    // The header buttons, each sized to its text plus two blanks.
    auto makeButton = [this](const char* text) {
        auto* b = new wxButton(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        if (m_font.IsOk()) b->SetFont(m_font);
        const wxSize t = b->GetTextExtent(wxString(text) + "  ");
        b->SetSize(t.x + 8, -1);
        return b;
    };
    m_pAddRemove = makeButton("Add/Remove");
    m_pClear = makeButton("Clear");
    m_pScroll = new wxCheckBox(this, wxID_ANY, "scroll");
    if (m_font.IsOk()) m_pScroll->SetFont(m_font);
    m_pScroll->SetSize(m_pScroll->GetTextExtent("scroll  ").x + 10 + 16, -1);
    m_pScroll->SetValue(true);
    m_pAddRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddRemoveVariables(); });
    m_pClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
    m_pScroll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { SetAutoScroll(e.IsChecked()); });
    // Columns "Inst.", "Name" (the tree's), "Value" (the last, stretching one), sized by their
    // titles followed by "12", the last by "1234567".
    InsertColumn("Inst.", 0x60001, 5, 0);
    InsertColumn("Name", 0, 0, 0);
    InsertColumn("Value", 0, 5, 0, -1, -1, TRUE);
    const std::vector<CString> samples{"Inst.12", "Name12", "1234567"};
    UpdateColumnWidths(nullptr, &samples);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        CallAfter([this] { PlaceButtons(); });
    });
    Tree()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_END && !e.HasAnyModifiers() && !m_bAutoScroll) {
            SetAutoScroll(true);
            return;
        }
        e.Skip();
    });
    Tree()->Bind(wxEVT_LEFT_DCLICK, &CZuWatch::OnDoubleClick, this);
    static const bool menuRegistered = [] {
        CTreeViewEx::RegisterMenu(kZuWatchMenuId, [] {
            auto* menu = new wxMenu;
            for (const CZuLogMenuItem& item : WatchMenu()) {
                if (!item.id) {
                    menu->AppendSeparator();
                    continue;
                }
                const UINT id = item.id == kZuCmdLogClear     ? kZuCmdWatchClear
                                : item.id == kZuCmdHideOutput ? kZuCmdHideWatch
                                                              : item.id;
                if (id == kZuCmdWatchAutoScroll)
                    menu->AppendCheckItem(ZuToWxId(id), ZuWx(item.text));
                else
                    menu->Append(ZuToWxId(id), ZuWx(item.text));
            }
            return menu;
        });
        return true;
    }();
    (void)menuRegistered;
    Tree()->m_nMenuId = kZuWatchMenuId;
    BindCommands();
    return true;
}

void CZuWatch::BindCommands()
{
    // The pane's own commands are handled here, the filter commands go to the Output pane's
    // handlers (its selection and filter).
    auto bind = [this](UINT id, std::function<void()> run, std::function<void(wxUpdateUIEvent&)> update) {
        ZuBindPaneCommand(*Tree(), id, std::move(run), std::move(update));
    };
    bind(
        kZuCmdWatchAddRemove, [this] { OnAddRemoveVariables(); }, nullptr);
    bind(
        kZuCmdWatchClear, [this] { OnClear(); }, nullptr);
    bind(
        kZuCmdWatchAutoScroll, [this] { SetAutoScroll(!m_bAutoScroll); },
        [this](wxUpdateUIEvent& e) { e.Check(m_bAutoScroll); });
    bind(
        kZuCmdHideWatch,
        [this] {
            wxCommandEvent hide(wxEVT_MENU, static_cast<int>(kZuCmdHideWatch));
            if (wxWindow* top = wxGetTopLevelParent(this)) top->GetEventHandler()->ProcessEvent(hide);
        },
        nullptr);
    bind(
        kZuCmdCollapseAll,
        [this] {
            for (HTREEITEM item = Tree()->Tree().GetRootItem(); item; item = item->next)
                Tree()->Tree().Expand(item, TVE_COLLAPSE);
            Repaint();
        },
        nullptr);
    for (UINT id : {kZuCmdFilter, kZuCmdLeaveOnly, kZuCmdExclude, kZuCmdRemoveFilter}) {
        bind(
            id,
            [this, id] {
                if (m_pLog) m_pLog->RunFilterCommand(id);
            },
            [this, id](wxUpdateUIEvent& e) {
                CZuLogCore::CCommandState st;
                if (m_pLog) st = m_pLog->FilterCommandState(id);
                e.Enable(st.enabled);
                if (!st.text.IsEmpty()) e.SetText(ZuWx(st.text));
            });
    }
}

void CZuWatch::LoadImages()
{
    ZuRegisterPaneIcons();
    CreateDataTypeImageList(m_images, true);
    m_images.AddIconResource(141);
    m_nEndedImage = m_images.AddIconResource(274);
    SetImageList(&m_images);
    m_headerImages = std::make_unique<wxImageList>(16, 16, true, 1);
    m_headerImages->Add(ZuPaneIconBitmap(kZuIconFilter));
    SetHeaderImageList(m_headerImages.get());
}

void CZuWatch::PlaceButtons()
{
    if (!m_pScroll || !GetHeaderCtrl()) return;
    const int height = GetHeaderCtrl()->GetSize().y > 0 ? GetHeaderCtrl()->GetSize().y : m_pScroll->GetSize().y;
    const int right = GetClientSize().x;
    const wxSize s = m_pScroll->GetSize(), c = m_pClear->GetSize(), a = m_pAddRemove->GetSize();
    int xScroll = right - s.x;
    int xClear = xScroll - 10 - c.x;
    int xAdd = xClear - 5 - a.x;
    // Never over the columns: all three move right together when "Add/Remove" would start left
    // of the columns' total width.
    const int total = ZuColumnsExtent(*this);
    if (xAdd < total) {
        const int shift = total - xAdd;
        xAdd += shift;
        xClear += shift;
        xScroll += shift;
    }
    m_pAddRemove->SetSize(xAdd, 0, a.x, height);
    m_pClear->SetSize(xClear, 0, c.x, height);
    m_pScroll->SetSize(xScroll, 0, s.x, height);
    for (wxWindow* w :
         {static_cast<wxWindow*>(m_pAddRemove), static_cast<wxWindow*>(m_pClear), static_cast<wxWindow*>(m_pScroll)})
        w->Raise();
}

void CZuWatch::OnScrollChanged()
{
    CParasiticTreeView::OnScrollChanged();
    PlaceButtons();
}

void CZuWatch::WidenToFit()
{
    HTREEITEM first = Tree()->Tree().GetRootItem();
    if (!first) return;
    HTREEITEM last = first;
    while (last->next)
        last = last->next;
    MeasureItemRange(first, last);
    // The tree column holds the names after their indent and icon: it is widened by the fixed
    // text the pane gives that column, not by a name.
    const int names = GetTreeColumn();
    if (names >= 0) MeasureCells(nullptr, nullptr, names, m_core->GetColumnText(first, names));
    for (HTREEITEM item = first; item; item = item->next)
        MeasureLastColumn(item);
    RecalcLayout();
    UpdateHScroll(FALSE);
    PlaceButtons();
}

void CZuWatch::Repaint()
{
    Tree()->Sync();
    Refresh(false);
    if (ZuUiTraceOn()) TraceRows();
}

void CZuWatch::TraceRows()
{
    // The top-level rows as the pane shows them, for the acceptance suite: each row's instance,
    // name and value, rows apart by ";".
    std::string rows;
    for (HTREEITEM item = Tree()->Tree().GetRootItem(); item; item = item->next) {
        if (!rows.empty()) rows += ';';
        rows += std::string(GetColumnText(item, 0).GetString()) + "|" + item->text.GetString() + "|" +
                GetColumnText(item, 2).GetString();
    }
    if (rows == m_strTraced) return;
    m_strTraced = rows;
    ZuUiTrace("watch", {{"rows", rows}});
}

void CZuWatch::BringLastWrittenIntoView()
{
    if (!m_bAutoScroll) return;
    if (HTREEITEM last = m_core->GetLastRowWritten()) {
        Tree()->SetCaretKeepSelection(last);
        Tree()->EnsureVisibleIfNeeded(last);
    }
}

void CZuWatch::SetLog(CZuLog* log)
{
    m_pLog = log;
    m_core->SetFilter(log ? &log->Core().GetFilter() : nullptr);
    // The rows follow the Output pane's filter whenever it refills.
    if (log) log->Core().m_filterRefilled = [this](const CZuInstanceFilter&) { ApplyInstanceFilter(); };
}

void CZuWatch::ResetForRun()
{
    m_feed->ResetForRun(
        [](const CString& name, void*) -> int32_t { return GlobalFlagSource() ? GlobalFlagSource()(name) : 0; },
        nullptr);
    WidenToFit();
    Repaint();
}

void CZuWatch::Step(int32_t instance, int32_t where)
{
    // The columns widen for new rows and ended instances; a value update only redraws.
    auto shape = [this] {
        size_t shown = 0, ended = 0;
        for (const auto& row : m_core->Rows()) {
            if (row->m_hItem) ++shown;
            if (row->m_bEnded) ++ended;
        }
        return std::make_pair(shown, ended);
    };
    const auto before = shape();
    m_feed->Step(instance, where);
    if (shape() != before) WidenToFit();
    BringLastWrittenIntoView();
    Repaint();
}

void CZuWatch::Pause()
{
    m_feed->Pause();
    Repaint();
}

void CZuWatch::ApplyInstanceFilter()
{
    m_core->ApplyInstanceFilter();
    SetColumnImage(0, m_pLog && m_pLog->Core().HasFilter() ? 0 : -1);
    WidenToFit();
    Repaint();
}

void CZuWatch::OnAddRemoveVariables()
{
    if (!m_source.IsFlowchart()) {
        const ZuScriptLangDescr* lang = GetScriptLangDescr(0);
        const CString text = CString(kWatchOnlyLead) + (lang ? lang->strName : CString("QDL")) + " scripts only";
        ZuMessageBox(text, MB_OK | MB_ICONWARNING, IDOK);
        return;
    }
    if (!Chooser()) return;
    std::vector<CVarDef> chosen = m_core->Variables();
    if (!Chooser()(this, chosen)) return;
    m_core->ChooseVariables(chosen);
    WidenToFit();
    BringLastWrittenIntoView();
    Repaint();
}

void CZuWatch::OnClear()
{
    m_core->Clear();
    Repaint();
}

void CZuWatch::SetAutoScroll(bool on)
{
    m_bAutoScroll = on;
    if (m_pScroll && m_pScroll->GetValue() != on) m_pScroll->SetValue(on);
    if (on) BringLastWrittenIntoView();
    Repaint();
}

void CZuWatch::OnDoubleClick(wxMouseEvent& e)
{
    int column = -1;
    UINT flags = 0;
    HTREEITEM item = CColumnTreeLayout::HitTest(POINT{e.GetX(), e.GetY()}, &column, &flags);
    if (item && column == 0 && m_source.IsFlowchart()) {
        // Only a top-level row filters; a member row's double-click there does nothing.
        if (auto* row = dynamic_cast<CItemData*>(Tree()->GetItemData(item)); row && m_pLog) {
            CZuLogCore& log = m_pLog->Core();
            log.ApplyFilter(log.HasFilter() ? CString() : MakeInstanceFilterText({row->m_nInstance}), true);
            m_pLog->Refresh();
        }
        return;
    }
    e.Skip();
}

int CZuWatch::GetColumnImage(HTREEITEM item, int column, BOOL right)
{
    if (column != 0 || !right) return -1;
    auto* row = dynamic_cast<CItemData*>(Tree()->GetItemData(item));
    return row && row->m_bEnded ? m_nEndedImage : -1;
}

COLORREF CZuWatch::GetTextColor(HTREEITEM item, int column, BOOL selected, BOOL focused)
{
    if (column == 2) {
        const COLORREF c = m_core->GetValueColor(item);
        if (c != kZuWatchBaseColor) return c;
    }
    return CParasiticTreeView::GetTextColor(item, column, selected, focused);
}

namespace {
// The bar's client object: the pane it holds.
class CWatchMark : public wxClientData
{
public:
    explicit CWatchMark(CZuWatch* w) : watch(w) {}
    CZuWatch* watch;
};
} // namespace

bool CZuWatchBar::Create(wxWindow* parent)
{
    if (!wxPanel::Create(parent, wxID_ANY)) return false;
    m_pWatch = new CZuWatch;
    // The pane's own window id.
    if (!m_pWatch->Create(this, 5)) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pWatch, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientObject(new CWatchMark(m_pWatch));
    return true;
}

CZuWatchBar* ZuCreateWatchBar(wxWindow* parent, CZuLog* log)
{
    auto* bar = new CZuWatchBar;
    if (!bar->Create(parent)) {
        bar->Destroy();
        return nullptr;
    }
    bar->GetWatch()->SetLog(log);
    return bar;
}

CZuWatch* ZuWatchOf(wxWindow* bar)
{
    auto* b = dynamic_cast<CZuWatchBar*>(bar);
    return b ? b->GetWatch() : nullptr;
}
