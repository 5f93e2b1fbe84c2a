#include "ui/widgets/trees/TreeViewEx.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/menus/MenuIconizer.h"
#include "ui/widgets/trees/ParasiticTreeView.h"

#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include <map>

wxDEFINE_EVENT(ZU_EVT_TREE_SEL_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(ZU_EVT_TREE_ITEM_EXPANDED, wxCommandEvent);

namespace {

std::map<UINT, std::function<wxMenu*()>>& Menus()
{
    static std::map<UINT, std::function<wxMenu*()>> menus;
    return menus;
}

const UINT kCommands[] = {ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL,      ID_EDIT_COPY,   ID_EDIT_CUT,        ID_EDIT_FIND,
                          ID_EDIT_PASTE, ID_EDIT_PASTE_INVERTED, ID_EDIT_REPEAT, ID_EDIT_SELECT_ALL, ID_COLLAPSE_ALL};

UINT KeyFlags(const wxMouseState& m)
{
    UINT keys = 0;
    if (m.ControlDown()) keys |= MK_CONTROL;
    if (m.ShiftDown()) keys |= MK_SHIFT;
    if (m.LeftIsDown()) keys |= MK_LBUTTON;
    if (m.RightIsDown()) keys |= MK_RBUTTON;
    return keys;
}

UINT CurrentKeys()
{
    return KeyFlags(wxGetMouseState());
}

UINT VirtualKey(int code)
{
    switch (code) {
    case WXK_UP: return VK_UP;
    case WXK_DOWN: return VK_DOWN;
    case WXK_LEFT: return VK_LEFT;
    case WXK_RIGHT: return VK_RIGHT;
    case WXK_HOME: return VK_HOME;
    case WXK_END: return VK_END;
    case WXK_PAGEUP: return VK_PRIOR;
    case WXK_PAGEDOWN: return VK_NEXT;
    case WXK_SHIFT: return 0x10;
    case WXK_CONTROL: return 0x11;
    case WXK_ALT: return 0x12;
    case WXK_TAB: return 0x09;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return 0x0D;
    case WXK_ESCAPE: return 0x1B;
    case WXK_BACK: return 0x08;
    case WXK_DELETE: return 0x2E;
    case WXK_INSERT: return 0x2D;
    default:
        if (code >= WXK_F1 && code <= WXK_F24) return 0x70 + UINT(code - WXK_F1);
        if (code >= 'a' && code <= 'z') return UINT(code - 'a' + 'A');
        return code > 0 && code < 0x100 ? UINT(code) : 0xFF;
    }
}

wxString Wx(const CString& s)
{
    return wxString::FromUTF8(s.GetString(), static_cast<size_t>(s.GetLength()));
}

bool SameAccelerator(const wxAcceleratorEntry& a, const wxKeyEvent& e)
{
    int flags = 0;
    if (e.ControlDown()) flags |= wxACCEL_CTRL;
    if (e.ShiftDown()) flags |= wxACCEL_SHIFT;
    if (e.AltDown()) flags |= wxACCEL_ALT;
    int code = e.GetKeyCode();
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    int accel = a.GetKeyCode();
    if (accel >= 'a' && accel <= 'z') accel -= 'a' - 'A';
    return accel == code && a.GetFlags() == flags;
}

// Whether a menu item's command is enabled now: its update rule is asked through the frame, as
// the menu asks when it opens (the item keeps the state of its menu's last opening).
bool EnabledNow(wxMenuItem& item, wxWindow& frame)
{
    wxUpdateUIEvent update(item.GetId());
    update.SetEventObject(item.GetMenu());
    frame.GetEventHandler()->ProcessEvent(update);
    return update.GetSetEnabled() ? update.GetEnabled() : item.IsEnabled();
}

// The command of a menu item whose accelerator is the key and whose command is enabled now, 0
// when none.
int FindAccelerator(wxMenu* menu, const wxKeyEvent& e, wxWindow& frame)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            if (int id = FindAccelerator(item->GetSubMenu(), e, frame)) return id;
            continue;
        }
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (accel && SameAccelerator(*accel, e) && EnabledNow(*item, frame)) return item->GetId();
    }
    return 0;
}

wxDragResult ToWx(DWORD effect)
{
    return (effect & DROPEFFECT_MOVE) ? wxDragMove : (effect & DROPEFFECT_COPY) ? wxDragCopy : wxDragNone;
}

// The drop target an owner registers for its tree view.
class CTreeDropTarget : public wxDropTarget
{
public:
    CTreeDropTarget(CTreeViewEx* view, const std::vector<wxDataFormat>& formats)
        : wxDropTarget(new wxDataObjectComposite), m_view(view)
    {
        auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
        for (const wxDataFormat& f : formats)
            composite->Add(new wxCustomDataObject(f));
    }
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult) override
    {
        Offer();
        return ToWx(m_view->OnDragEnter(&m_data, CurrentKeys(), POINT{x, y}));
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        Offer();
        return ToWx(m_view->OnDragOver(&m_data, CurrentKeys(), POINT{x, y}));
    }
    void OnLeave() override { m_view->OnDragLeave(); }
    bool OnDrop(wxCoord, wxCoord) override { return true; }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override
    {
        if (!GetData()) return wxDragNone;
        auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
        const wxDataFormat format = composite->GetReceivedFormat();
        auto* custom = static_cast<wxCustomDataObject*>(composite->GetObject(format));
        if (!custom) return wxDragNone;
        const auto* p = static_cast<const BYTE*>(custom->GetData());
        m_data.SetReceived(format, std::vector<BYTE>(p, p + custom->GetSize()));
        m_view->OnDrop(&m_data, def == wxDragMove ? DROPEFFECT_MOVE : DROPEFFECT_COPY, POINT{x, y});
        return def;
    }

private:
    void Offer()
    {
        const wxDataFormat f = GetMatchingPair();
        std::vector<wxDataFormat> offered;
        if (f.GetType() != wxDF_INVALID) offered.push_back(f);
        m_data.AttachOffered(std::move(offered));
    }
    CTreeViewEx* m_view;
    COleDataObject m_data;
};

} // namespace

CTreeViewEx::CTreeViewEx() = default;

CTreeViewEx::~CTreeViewEx()
{
    delete m_pDragSource;
    if (HasCapture()) ReleaseMouse();
}

bool CTreeViewEx::Create(wxWindow* parent, wxWindowID id, DWORD treeStyle)
{
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                          wxWANTS_CHARS | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxBORDER_THEME))
        return false;
    m_dwCreateStyle = treeStyle;
    m_tree.m_dwStyle = treeStyle;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_tree.m_measure = [this](const CString& s) { return GetTextExtent(Wx(s)).x; };
    UpdateMetrics();
    Bind(wxEVT_PAINT, &CTreeViewEx::OnPaint, this);
    Bind(wxEVT_SIZE, &CTreeViewEx::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CTreeViewEx::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CTreeViewEx::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CTreeViewEx::OnLeftDClick, this);
    Bind(wxEVT_RIGHT_DOWN, &CTreeViewEx::OnRightDown, this);
    Bind(wxEVT_MOTION, &CTreeViewEx::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CTreeViewEx::OnLeave, this);
    Bind(wxEVT_MOUSEWHEEL, &CTreeViewEx::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CTreeViewEx::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CTreeViewEx::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CTreeViewEx::OnFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CTreeViewEx::OnCaptureLost, this);
    Bind(wxEVT_IDLE, &CTreeViewEx::OnIdle, this);
    Bind(ZU_EVT_FINDREPLACE, &CTreeViewEx::OnFindReplace, this);
    for (auto t :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(t, &CTreeViewEx::OnScroll, this);
    for (UINT c : kCommands) {
        Bind(wxEVT_MENU, &CTreeViewEx::OnMenu, this, ZuToWxId(c));
        Bind(wxEVT_UPDATE_UI, &CTreeViewEx::OnUpdateUI, this, ZuToWxId(c));
    }
    return true;
}

CParasiticTreeView* CTreeViewEx::GetHost() const
{
    return dynamic_cast<CParasiticTreeView*>(m_pHost);
}

void CTreeViewEx::RegisterMenu(UINT id, std::function<wxMenu*()> factory)
{
    Menus()[id] = std::move(factory);
}

void CTreeViewEx::UpdateMetrics()
{
    const int imageHeight = m_pImages && m_pImages->GetImageCount() > 0 ? m_pImages->m_sizeIcon.cy : 0;
    m_tree.m_nItemHeight = std::max(GetCharHeight() + 4, imageHeight + 2);
    m_tree.m_nImageWidth = m_pImages && m_pImages->GetImageCount() > 0 ? m_pImages->m_sizeIcon.cx : 0;
    int stateWidth = 0, stateHeight = 0;
    if (m_pStateImages && m_pStateImages->GetImageCount() > 0) m_pStateImages->GetSize(0, stateWidth, stateHeight);
    m_tree.m_nStateImageWidth = stateWidth;
    m_tree.m_nItemHeight = std::max(m_tree.m_nItemHeight, stateHeight + 2);
    const wxSize s = GetClientSize();
    m_tree.m_sizeClient = SIZE{s.x, s.y};
}

void CTreeViewEx::SetStateImageList(wxImageList* images)
{
    m_pStateImages = images;
    UpdateMetrics();
    Refresh();
}

void CTreeViewEx::SetImageList(CImageListEx* images)
{
    m_pImages = images;
    m_greyedImages.reset();
    UpdateMetrics();
    Refresh();
}

bool CTreeViewEx::Enable(bool enable)
{
    if (!enable && m_pImages && m_pImages->GetImageCount() > 0 && !m_greyedImages) {
        // The greyed copy is made once.
        m_greyedImages = std::make_unique<CImageListEx>();
        m_greyedImages->Create(m_pImages->m_sizeIcon.cx, m_pImages->m_sizeIcon.cy);
        for (int i = 0; i < m_pImages->GetImageCount(); ++i)
            m_greyedImages->AddProcessedCopy(i, m_pImages, 2);
    }
    const bool changed = wxWindow::Enable(enable);
    Refresh();
    return changed;
}

void CTreeViewEx::Sync()
{
    if (m_bNeedsRepaint) {
        m_bNeedsRepaint = false;
        Refresh();
    }
    const int rows = m_tree.GetRowCount();
    const int visible = m_tree.GetVisibleCount();
    const int top = m_tree.GetFirstVisibleRow();
    if (rows != m_nScrollRows || visible != m_nScrollVisible || top != m_nScrollTop) {
        m_nScrollRows = rows;
        m_nScrollVisible = visible;
        m_nScrollTop = top;
        SetScrollbar(wxVERTICAL, top, visible, rows);
    }
}

void CTreeViewEx::OnIdle(wxIdleEvent& e)
{
    // Items added or removed by the owner between events reach the scroll bar and the screen.
    Sync();
    e.Skip();
}

void CTreeViewEx::Notify(const wxEventType& type, HTREEITEM item)
{
    wxCommandEvent e(type, GetId());
    e.SetEventObject(this);
    e.SetClientData(item);
    e.SetInt(item ? m_tree.GetRowOf(item) : -1);
    ProcessWindowEvent(e);
}

void CTreeViewEx::OnItemExpanded(HTREEITEM item, UINT action, UINT oldState)
{
    CTreeViewCore::OnItemExpanded(item, action, oldState);
    if (action == TVE_EXPAND) Notify(ZU_EVT_TREE_ITEM_EXPANDED, item);
}

void CTreeViewEx::OnSelChanged(HTREEITEM oldCaret, HTREEITEM newCaret)
{
    CTreeViewCore::OnSelChanged(oldCaret, newCaret);
    Notify(ZU_EVT_TREE_SEL_CHANGED, newCaret);
}

wxImageList* CTreeViewEx::GetPaintImages() const
{
    return !IsEnabled() && m_greyedImages ? m_greyedImages.get() : m_pImages;
}

void CTreeViewEx::PaintRowTree(wxDC& dc, HTREEITEM item, const RECT& row, bool plain)
{
    wxImageList* images = GetPaintImages();
    const int x0 = plain ? 0 : (GetHost() ? GetHost()->GetTreeColumnLeft() : 0);
    const int mid = row.top + (row.bottom - row.top) / 2;
    // Lines from the parent level.
    if (m_tree.m_dwStyle & TVS_HASLINES) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), 1, wxPENSTYLE_DOT));
        const int bx = x0 + m_tree.GetButtonLeft(item) + m_tree.m_nIndent / 2;
        if (item->depth > 0 || (m_tree.m_dwStyle & TVS_LINESATROOT)) {
            dc.DrawLine(bx, mid, x0 + m_tree.GetImageLeft(item) - 1, mid);
            dc.DrawLine(bx, (item->prev || item->parent) ? row.top : mid, bx, item->next ? row.bottom : mid + 1);
        }
        int level = item->depth - 1;
        for (HTREEITEM p = item->parent; p; p = p->parent, --level)
            if (p->next && (level > 0 || (m_tree.m_dwStyle & TVS_LINESATROOT))) {
                const int px = x0 + m_tree.GetButtonLeft(p) + m_tree.m_nIndent / 2;
                dc.DrawLine(px, row.top, px, row.bottom);
            }
    }
    if (m_tree.HasButton(item)) {
        const int size = 11;
        wxRect r(x0 + m_tree.GetButtonLeft(item) + (m_tree.m_nIndent - size) / 2, mid - size / 2, size, size);
        wxRendererNative::Get().DrawTreeItemButton(this, dc, r,
                                                   (item->state & TVIS_EXPANDED) ? int(wxCONTROL_EXPANDED) : 0);
    }
    const int state = static_cast<int>((item->state & TVIS_STATEIMAGEMASK) >> 12);
    if (m_pStateImages && state > 0 && state < m_pStateImages->GetImageCount())
        m_pStateImages->Draw(state, dc, x0 + m_tree.GetImageLeft(item) - m_tree.m_nStateImageWidth, row.top + 1,
                             wxIMAGELIST_DRAW_TRANSPARENT);
    if (images && images->GetImageCount() > 0) {
        const int index = (item->state & TVIS_SELECTED) ? item->selectedImage : item->image;
        if (index >= 0 && index < images->GetImageCount())
            images->Draw(index, dc, x0 + m_tree.GetImageLeft(item), row.top + 1, wxIMAGELIST_DRAW_TRANSPARENT);
    }
    if (!plain) return;
    RECT label;
    m_tree.GetItemRect(item, &label, true);
    const bool selected = item->state & TVIS_SELECTED;
    const bool focused = HasFocus();
    if (selected) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(focused || (m_tree.m_dwStyle & TVS_SHOWSELALWAYS) || IsKey(item)
                                                            ? wxSYS_COLOUR_HIGHLIGHT
                                                            : wxSYS_COLOUR_BTNFACE)));
        dc.DrawRectangle(label.left, label.top, label.Width(), label.Height());
    }
    dc.SetTextForeground(!IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                         : selected && (focused || IsKey(item))
                             ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                             : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxString text = Wx(item->text);
    // The item under the mouse of a tracking tree is underlined.
    const wxFont font = dc.GetFont();
    if (item == m_hHotItem) dc.SetFont(font.Underlined());
    dc.DrawText(text, label.left + 3, label.top + (label.Height() - dc.GetCharHeight()) / 2);
    if (item == m_hHotItem) dc.SetFont(font);
    if (focused && item == m_tree.GetCaret())
        wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(label.left, label.top, label.Width(), label.Height()));
}

void CTreeViewEx::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const auto& rows = m_tree.Rows();
    CParasiticTreeView* host = GetHost();
    const int first = m_tree.GetFirstVisibleRow();
    const int last = std::min<int>(static_cast<int>(rows.size()), first + m_tree.GetVisibleCount() + 1);
    for (int r = first; r < last; ++r) {
        HTREEITEM item = rows[static_cast<size_t>(r)];
        RECT row;
        if (!m_tree.GetItemRect(item, &row, false)) continue;
        if (host && host->GetColumnCount() > 0) {
            PaintRowTree(dc, item, row, false);
            host->PaintCells(dc, item, HasFocus(), HasFocus() && item == m_tree.GetCaret());
        } else
            PaintRowTree(dc, item, row, true);
    }
    if (m_hMarkItem) {
        RECT row;
        if (m_tree.GetItemRect(m_hMarkItem, &row, false)) {
            const int y = m_bMarkAfter ? row.bottom - 1 : row.top;
            const int x = (host ? host->GetTreeColumnLeft() : 0) + m_tree.GetTextLeft(m_hMarkItem);
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 2));
            dc.DrawLine(x, y, GetClientSize().x, y);
        }
    }
    if (IsRubberBandActive()) {
        const RECT b = GetBandRect();
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(b.left, b.top, std::max(1, b.Width()), std::max(1, b.Height()));
    }
}

void CTreeViewEx::OnSize(wxSizeEvent& e)
{
    UpdateMetrics();
    m_tree.SetFirstVisibleRow(m_tree.GetFirstVisibleRow());
    m_bNeedsRepaint = true;
    Sync();
    e.Skip();
}

void CTreeViewEx::OnLeftDown(wxMouseEvent& e)
{
    SetFocus();
    m_click = OnLButtonDown(POINT{e.GetX(), e.GetY()}, KeyFlags(e));
    if (m_click->done)
        m_click.reset();
    else if (!HasCapture())
        CaptureMouse();
    Sync();
}

void CTreeViewEx::OnLeftUp(wxMouseEvent& e)
{
    if (m_click) {
        CTreeClick click = *m_click;
        m_click.reset();
        OnClickEnd(click, false);
    }
    if (IsRubberBandActive()) OnLButtonUp(POINT{e.GetX(), e.GetY()});
    if (HasCapture()) ReleaseMouse();
    Sync();
}

void CTreeViewEx::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_click.reset();
    if (IsRubberBandActive()) OnLButtonUp(POINT{0, 0});
    Sync();
}

void CTreeViewEx::OnLeftDClick(wxMouseEvent& e)
{
    OnLButtonDblClk(POINT{e.GetX(), e.GetY()});
    Sync();
}

void CTreeViewEx::OnRightDown(wxMouseEvent& e)
{
    SetFocus();
    HTREEITEM item = OnRButtonDown(POINT{e.GetX(), e.GetY()});
    Sync();
    Update();
    (void)item;
    auto it = m_nMenuId ? Menus().find(m_nMenuId) : Menus().end();
    if (it != Menus().end()) {
        std::unique_ptr<wxMenu> menu(it->second());
        if (menu) {
            CMenu::RemoveRedundantSeparators(menu.get());
            // A default item cannot be shown in bold on this toolkit; the item stays as it is.
            PopupMenu(menu.get(), e.GetPosition());
        }
    }
}

void CTreeViewEx::OnMotion(wxMouseEvent& e)
{
    const POINT pt{e.GetX(), e.GetY()};
    if (m_click && e.LeftIsDown()) {
        const int dx = std::abs(pt.x - m_click->point.x), dy = std::abs(pt.y - m_click->point.y);
        const int tx = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this) / 2);
        const int ty = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this) / 2);
        if (dx > tx || dy > ty) {
            CTreeClick click = *m_click;
            m_click.reset();
            if (OnClickDragDetected(click)) {
                if (HasCapture()) ReleaseMouse();
                BeginDrag(click.item);
                OnClickEnd(click, true);
            } else if (!StartRubberBand(click, pt)) {
                OnClickEnd(click, false);
            }
        }
    }
    OnMouseMove(pt);
    if (!m_pHost) {
        UINT flags = 0;
        HTREEITEM item = HitTestView(pt, &flags);
        if (!(flags & TVHT_ONITEM)) item = nullptr;
        if (item != m_hTipItem) {
            m_hTipItem = item;
            const CString tip = item ? GetItemToolTip(item) : CString();
            if (tip.IsEmpty())
                UnsetToolTip();
            else
                SetToolTip(Wx(tip));
        }
    }
    Sync();
}

void CTreeViewEx::OnLeave(wxMouseEvent&)
{
    if (CParasiticTreeView* host = GetHost()) host->OnTreeMouseLeave();
}

void CTreeViewEx::OnWheel(wxMouseEvent& e)
{
    const int lines = e.GetWheelRotation() / std::max(1, e.GetWheelDelta()) * e.GetLinesPerAction();
    if (m_tree.SetFirstVisibleRow(m_tree.GetFirstVisibleRow() - lines)) m_bNeedsRepaint = true;
    Sync();
}

void CTreeViewEx::OnScroll(wxScrollWinEvent& e)
{
    if (e.GetOrientation() != wxVERTICAL) {
        e.Skip();
        return;
    }
    int top = m_tree.GetFirstVisibleRow();
    const int page = std::max(1, m_tree.GetVisibleCount() - 1);
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_SCROLLWIN_TOP)
        top = 0;
    else if (t == wxEVT_SCROLLWIN_BOTTOM)
        top = m_tree.GetRowCount();
    else if (t == wxEVT_SCROLLWIN_LINEUP)
        --top;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        ++top;
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        top -= page;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        top += page;
    else
        top = e.GetPosition();
    if (m_tree.SetFirstVisibleRow(top)) m_bNeedsRepaint = true;
    Sync();
}

void CTreeViewEx::OnKeyDown(wxKeyEvent& e)
{
    // A key with Alt (and without Ctrl) is the menu bar's: its mnemonics open the menus wherever
    // the focus is, so the tree leaves it alone.
    if (e.AltDown() && !e.ControlDown()) {
        e.Skip();
        return;
    }
    // The frame's accelerators come first.
    const int code = e.GetKeyCode();
    const bool ctrl = e.ControlDown();
    UINT command = 0;
    if (ctrl && (code == 'C' || code == WXK_INSERT)) command = ID_EDIT_COPY;
    if (ctrl && code == 'X') command = ID_EDIT_CUT;
    if (ctrl && code == 'V') command = ID_EDIT_PASTE;
    if (ctrl && code == 'A') command = ID_EDIT_SELECT_ALL;
    if (!ctrl && code == WXK_DELETE) command = ID_EDIT_CLEAR;
    if (command) {
        if (IsCommandEnabled(command)) DoCommand(command);
        Sync();
        return;
    }
    // The frame's menu accelerators before the view sees the key.
    if (auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this)))
        if (wxMenuBar* bar = frame->GetMenuBar())
            for (size_t m = 0; m < bar->GetMenuCount(); ++m)
                if (int id = FindAccelerator(bar->GetMenu(m), e, *frame)) {
                    wxCommandEvent menu(wxEVT_MENU, id);
                    menu.SetEventObject(frame);
                    frame->GetEventHandler()->ProcessEvent(menu);
                    return;
                }
    const UINT vk = VirtualKey(code);
    if (vk == 0x09) {
        e.Skip();
        return;
    }
    if (CTreeViewCore::OnKeyDown(vk, e.ShiftDown())) DefaultKey(vk);
    Sync();
}

void CTreeViewEx::OnFocus(wxFocusEvent& e)
{
    Refresh();
    e.Skip();
}

void CTreeViewEx::OnMenu(wxCommandEvent& e)
{
    const UINT id = ZuFromWxId(e.GetId());
    if (IsCommandEnabled(id)) DoCommand(id);
    Sync();
}

void CTreeViewEx::OnUpdateUI(wxUpdateUIEvent& e)
{
    e.Enable(IsCommandEnabled(ZuFromWxId(e.GetId())));
}

bool CTreeViewEx::IsCommandEnabled(UINT id)
{
    switch (id) {
    case ID_EDIT_CLEAR:
    case ID_EDIT_CUT: return CanDelete();
    case ID_EDIT_CLEAR_ALL: return CanClearAll();
    case ID_EDIT_COPY: {
        std::vector<HTREEITEM> items;
        GetSelectedItems(items);
        return items.size() > 1 || (items.size() == 1 && !items[0]->text.IsEmpty());
    }
    case ID_EDIT_FIND:
    case ID_COLLAPSE_ALL: return m_tree.GetCount() > 0;
    case ID_EDIT_REPEAT: return m_tree.GetCount() > 0 && !ZuGetFindState().strFind.IsEmpty();
    case ID_EDIT_PASTE:
    case ID_EDIT_PASTE_INVERTED: {
        COleDataObject data;
        return data.AttachClipboard() && CanAcceptData(&data, FALSE, id == ID_EDIT_PASTE_INVERTED);
    }
    case ID_EDIT_SELECT_ALL: return CanSelectAll();
    default: return false;
    }
}

void CTreeViewEx::DoCommand(UINT id)
{
    switch (id) {
    case ID_EDIT_CLEAR: Delete(); break;
    case ID_EDIT_CLEAR_ALL: ClearAll(); break;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: {
        std::vector<HTREEITEM> items;
        GetSelectedItems(items);
        if (items.empty()) return;
        auto* source = new COleDataSourceEx;
        DWORD put = 0;
        if (items.size() == 1) {
            if (id == ID_EDIT_CUT || !items[0]->text.IsEmpty()) put = CopyItemToDataSource(items[0], source, FALSE);
        } else
            put = CopyItemsToDataSource(items, source, FALSE);
        if (put)
            source->SetClipboard();
        else
            delete source;
        if (id == ID_EDIT_CUT) Delete();
        break;
    }
    case ID_EDIT_PASTE:
    case ID_EDIT_PASTE_INVERTED: {
        const BOOL inverted = id == ID_EDIT_PASTE_INVERTED;
        COleDataObject data;
        if (data.AttachClipboard() && CanAcceptData(&data, FALSE, inverted)) {
            HTREEITEM caret = m_tree.GetCaret();
            InsertData(caret ? caret->next : nullptr, &data, inverted, nullptr);
        }
        break;
    }
    case ID_EDIT_SELECT_ALL: SelectAll(); break;
    case ID_COLLAPSE_ALL: CollapseAll(); break;
    case ID_EDIT_FIND: OnEditFind(); break;
    case ID_EDIT_REPEAT: OnEditRepeat(); break;
    default: break;
    }
    m_bNeedsRepaint = true;
}

DWORD CTreeViewEx::CopyItemsToDataSource(const std::vector<HTREEITEM>&, COleDataSource*, BOOL)
{
    return 0;
}

DWORD CTreeViewEx::CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL)
{
    const CString text = GetCopyText(item);
    if (text.IsEmpty()) return 0;
    CacheText(source, text);
    return DROPEFFECT_COPY;
}

BOOL CTreeViewEx::CanAcceptData(COleDataObject*, BOOL, BOOL)
{
    return FALSE;
}

void CTreeViewEx::InsertData(HTREEITEM, COleDataObject*, BOOL, POINT*) {}

DWORD CTreeViewEx::GetDragEffect(HTREEITEM, COleDataObject*, UINT keys)
{
    return DefaultDragEffect(keys);
}

void CTreeViewEx::BeginDrag(HTREEITEM item)
{
    if (!item) return;
    if (!m_pDragSource)
        m_pDragSource = new COleDataSourceEx;
    else
        m_pDragSource->Empty();
    std::vector<HTREEITEM> items{item};
    GetSelectedItems(items);
    const DWORD effects = items.size() >= 2 ? CopyItemsToDataSource(items, m_pDragSource, TRUE)
                                            : CopyItemToDataSource(items[0], m_pDragSource, TRUE);
    BOOL finished = FALSE;
    if (effects) {
        m_bDroppedOnSelf = m_bRightDrag = FALSE;
        m_bIsDragSource = TRUE;
        const DWORD result = m_pDragSource->DoDragDrop(this, effects);
        m_bIsDragSource = FALSE;
        if (result == DROPEFFECT_MOVE) {
            for (HTREEITEM i : items)
                DeleteItem(i, TRUE);
            finished = TRUE;
        } else
            finished = m_bDroppedOnSelf;
    }
    OnDragFinished(finished);
    m_bNeedsRepaint = true;
}

DWORD CTreeViewEx::OnDragEnter(COleDataObject* data, UINT keys, POINT)
{
    const BOOL inverted = (keys & (MK_RBUTTON | MK_SHIFT)) != 0;
    return DragEnterEffect(CanAcceptData(data, TRUE, inverted), keys);
}

DWORD CTreeViewEx::OnDragOver(COleDataObject* data, UINT keys, POINT point)
{
    const BOOL inverted = m_bRightDrag || (keys & MK_SHIFT);
    if (!CanAcceptData(data, TRUE, inverted)) return DROPEFFECT_NONE;
    HTREEITEM item = DropHitTest(point);
    DWORD effect = GetDragEffect(item, data, keys);
    if (!CanDeleteItem(nullptr)) return effect & ~DROPEFFECT_MOVE;
    HTREEITEM mark = nullptr;
    bool after = false;
    if (PlaceInsertMark(item, &mark, &after)) {
        m_hMarkItem = mark;
        m_bMarkAfter = after;
        if (GetHost() && GetHost()->m_nScrollPos != 0) GetHost()->OnHScroll(SB_LEFT, 0);
    }
    Sync();
    return effect;
}

void CTreeViewEx::OnDragLeave()
{
    ClearInsertMark();
    m_hMarkItem = nullptr;
    Sync();
}

BOOL CTreeViewEx::OnDrop(COleDataObject* data, DWORD, POINT point)
{
    ClearInsertMark();
    m_hMarkItem = nullptr;
    const BOOL inverted = m_bRightDrag || wxGetKeyState(WXK_SHIFT);
    InsertData(DropHitTest(point), data, inverted, m_bIsDragSource ? &point : nullptr);
    m_bDroppedOnSelf = TRUE;
    Sync();
    return TRUE;
}

void CTreeViewEx::RegisterDropTarget()
{
    const std::vector<wxDataFormat> formats = GetDropFormats();
    if (!formats.empty()) SetDropTarget(new CTreeDropTarget(this, formats));
}
