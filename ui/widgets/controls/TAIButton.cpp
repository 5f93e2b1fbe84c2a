#include "ui/widgets/controls/TAIButton.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WinAppEx2.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace {
// What a button without image shows: the toolkit cannot take an image away again cleanly.
const wxBitmap& NoImage()
{
    static wxBitmap none = [] {
        wxImage image(1, 1);
        image.InitAlpha();
        image.SetAlpha(0, 0, 0);
        return wxBitmap(image, 32);
    }();
    return none;
}
} // namespace

std::map<std::pair<UINT, int>, CTAIButton::CImageLists>& CTAIButton::ImageListMap()
{
    // Kept for the whole process; the key holds the icon and its width apart.
    static auto* map = new std::map<std::pair<UINT, int>, CImageLists>;
    return *map;
}

CTAIButton::CImageLists& CTAIButton::LookupImageLists(UINT iconId, int width)
{
    return ImageListMap()[{iconId, width}];
}

CTAIButton::CTAIButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                       long style)
{
    Create(parent, id, label, pos, size, style);
}

bool CTAIButton::Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                        long style)
{
    if (!wxButton::Create(parent, id, label, pos, size, style)) return false;
    Init();
    return true;
}

void CTAIButton::Init()
{
    m_bThemed = IsVisualThemeActive();
    m_bHot = FALSE;
    Bind(wxEVT_ENTER_WINDOW, &CTAIButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CTAIButton::OnLeave, this);
    Bind(wxEVT_MOTION, &CTAIButton::OnMotion, this);
    Bind(wxEVT_BUTTON, &CTAIButton::OnClicked, this);
    // A second click that follows quickly is a click of its own.
    Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent& e) { e.Skip(); });
}

void CTAIButton::OnClicked(wxCommandEvent& event)
{
    if (m_pCmdTarget && m_pCmdTarget != this) {
        wxCommandEvent copy(event);
        copy.SetEventObject(this);
        if (m_pCmdTarget->ProcessEvent(copy)) return;
    }
    event.Skip();
}

void CTAIButton::SetImage(UINT iconId, SIZE size)
{
    m_nIconID = iconId;
    m_sizeIcon = size;
    if (iconId == 0) {
        ShowList(nullptr);
        return;
    }
    CImageLists& lists = LookupImageLists(iconId, size.cx);
    m_pLists = &lists;
    if (m_bThemed && !lists.pStates) {
        auto list = std::make_unique<CImageListEx>();
        list->Create(size.cx, size.cy);
        if (list->AddIconResource(iconId) == 0) {
            list->AddHotCopy(0, list.get());            // 1 hot
            list->wxImageList::Add(list->GetBitmap(1)); // 2 pressed: hot
            list->AddProcessedCopy(0, list.get(), 2);   // 3 disabled
            list->wxImageList::Add(list->GetBitmap(0)); // 4 defaulted: normal
            list->wxImageList::Add(list->GetBitmap(1)); // 5 stylus hot: hot
        }
        lists.pStates = std::move(list);
    }
    if (!m_bThemed && !lists.pNormal) {
        lists.pNormal = std::make_unique<CImageListEx>();
        lists.pHot = std::make_unique<CImageListEx>();
        lists.pDisabled = std::make_unique<CImageListEx>();
        for (CImageListEx* l : {lists.pNormal.get(), lists.pHot.get(), lists.pDisabled.get()})
            l->Create(size.cx, size.cy);
        lists.pNormal->AddIconResource(iconId);
        lists.pHot->AddHotIconResource(iconId);
        lists.pDisabled->AddProcessedIconResource(iconId, 2);
    }
    if (m_bThemed)
        ShowList(lists.pStates.get());
    else
        ShowList(IsEnabled() ? lists.pNormal.get() : lists.pDisabled.get());
}

void CTAIButton::ShowList(CImageListEx* list)
{
    m_pShown = list;
    if (!list || list->GetImageCount() == 0) {
        if (GetBitmap().IsOk()) SetBitmap(NoImage());
        Refresh();
        return;
    }
    if (list->GetImageCount() >= 6) {
        // The toolkit draws the states from the six images.
        SetBitmap(list->GetBitmap(0));
        SetBitmapCurrent(list->GetBitmap(1));
        SetBitmapPressed(list->GetBitmap(2));
        SetBitmapDisabled(list->GetBitmap(3));
        SetBitmapFocus(list->GetBitmap(4));
    } else {
        const wxBitmap b = list->GetBitmap(0);
        SetBitmap(b);
        SetBitmapCurrent(b);
        SetBitmapPressed(b);
        SetBitmapDisabled(b);
        SetBitmapFocus(b);
    }
    SetBitmapPosition(wxLEFT);
    SetBitmapMargins(4, 0);
    Refresh();
}

void CTAIButton::SetCaptionColor(COLORREF colour)
{
    m_crCaption = colour;
    if (colour == 0)
        SetForegroundColour(wxNullColour);
    else
        SetForegroundColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    Refresh();
}

bool CTAIButton::Enable(bool enable)
{
    const bool changed = wxButton::Enable(enable);
    if (!m_bThemed && m_pLists && m_nIconID) {
        ShowList(enable ? m_pLists->pNormal.get() : m_pLists->pDisabled.get());
        m_bHot = FALSE;
    }
    return changed;
}

void CTAIButton::OnEnter(wxMouseEvent& event)
{
    OnMotion(event);
}

void CTAIButton::OnMotion(wxMouseEvent& event)
{
    // Without mouse activation, moves are not processed at all.
    if (!m_bMouseActivate) return;
    event.Skip();
    if (!m_bThemed && m_pLists && m_nIconID && IsEnabled() && !m_bHot) {
        ShowList(m_pLists->pHot.get());
        m_bHot = TRUE;
    }
}

void CTAIButton::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    if (!m_bThemed && m_pLists && m_nIconID && IsEnabled() && m_bHot) {
        ShowList(m_pLists->pNormal.get());
        m_bHot = FALSE;
    }
}

// ---- Split button ----

CSplitBtn::CSplitBtn(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                     long style)
{
    Create(parent, id, label, pos, size, style);
}

bool CSplitBtn::Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                       long style)
{
    if (!CTAIButton::Create(parent, id, label, pos, size, style)) return false;
    Bind(wxEVT_LEFT_DOWN, &CSplitBtn::OnLeftDown, this);
    return true;
}

BOOL CSplitBtn::AddMenuItem(UINT id, const CString& text, UINT flags)
{
    const int wxId = ZuToWxId(id);
    wxMenuItem* item = (flags & MF_CHECKED) ? m_menu.AppendCheckItem(wxId, wxString::FromUTF8(text.GetString()))
                                            : m_menu.Append(wxId, wxString::FromUTF8(text.GetString()));
    if (!item) return FALSE;
    if (flags & MF_CHECKED) item->Check(true);
    if (flags & MF_GRAYED) item->Enable(false);
    if (flags & MF_DEFAULT) {
        // GTK menus show no default item; the button keeps which one it is.
        m_nDefault = id;
    }
    m_bHasItems = TRUE;
    UpdateArrow();
    return TRUE;
}

BOOL CSplitBtn::RemoveMenuItem(UINT id)
{
    wxMenuItem* item = m_menu.FindItem(ZuToWxId(id));
    if (!item) return FALSE;
    m_menu.Destroy(item);
    if (m_nDefault == id) m_nDefault = 0;
    m_bHasItems = m_menu.GetMenuItemCount() > 0;
    UpdateArrow();
    return TRUE;
}

bool CSplitBtn::IsOnArrow(const wxPoint& point) const
{
    if (!m_bHasItems) return false;
    const wxSize size = GetSize();
    return point.x >= size.x - kZuSplitArrowWidth && point.x < size.x && point.y >= 0 && point.y < size.y;
}

void CSplitBtn::UpdateArrow()
{
    // The arrow zone is drawn as a picture at the button's right end: a separator and the
    // down-pointing arrow, beside the icon when the button has one.
    if (!m_bHasItems) {
        SetBitmapPosition(wxLEFT);
        if (GetShownList())
            ShowList(GetShownList());
        else if (GetBitmap().IsOk())
            SetBitmap(NoImage());
        return;
    }
    const int h = 16;
    const wxBitmap icon =
        GetShownList() && GetShownList()->GetImageCount() ? GetShownList()->GetBitmap(0) : wxNullBitmap;
    const int iconW = icon.IsOk() ? icon.GetWidth() + 4 : 0;
    wxBitmap pic(iconW + kZuSplitArrowWidth, std::max(h, icon.IsOk() ? icon.GetHeight() : 0), 32);
    pic.UseAlpha();
    {
        wxImage clear(pic.GetWidth(), pic.GetHeight());
        clear.InitAlpha();
        std::fill_n(clear.GetAlpha(), pic.GetWidth() * pic.GetHeight(), 0);
        pic = wxBitmap(clear, 32);
    }
    {
        wxMemoryDC dc(pic);
        if (icon.IsOk()) dc.DrawBitmap(icon, 0, (pic.GetHeight() - icon.GetHeight()) / 2, true);
        const int left = iconW;
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(left, 1, left, pic.GetHeight() - 1);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
        dc.DrawLine(left + 1, 1, left + 1, pic.GetHeight() - 1);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT)));
        const int x = left + kZuSplitArrowWidth / 2, y = pic.GetHeight() / 2 + 2;
        dc.DrawPoint(x, y);
        for (int row = 1; row <= 3; ++row)
            dc.DrawLine(x - row, y - row, x + row + 1, y - row);
    }
    SetBitmap(pic);
    SetBitmapDisabled(pic.ConvertToDisabled());
    SetBitmapPosition(wxRIGHT);
}

void CSplitBtn::OnLeftDown(wxMouseEvent& event)
{
    if (m_bMenuShown) {
        // The click that closed the menu.
        m_bMenuShown = FALSE;
        Refresh();
        return;
    }
    if (IsOnArrow(event.GetPosition())) {
        m_bMenuShown = TRUE;
        Refresh();
        const wxPoint at(0, GetSize().y);
        if (m_showMenu)
            m_showMenu(m_menu, at);
        else
            PopupMenu(&m_menu, at);
        m_bMenuShown = FALSE;
        Refresh();
        return;
    }
    Refresh();
    event.Skip();
}
