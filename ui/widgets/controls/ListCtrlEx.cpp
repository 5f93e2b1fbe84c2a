#include "ui/widgets/controls/ListCtrlEx.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

wxDEFINE_EVENT(ZU_EVT_LIST_ENDSCROLL, wxCommandEvent);

namespace {
wxColour ToColour(COLORREF c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

COLORREF FromColour(const wxColour& c)
{
    return COLORREF(c.Red()) | COLORREF(c.Green()) << 8 | COLORREF(c.Blue()) << 16;
}

// Margins of the report cells: the text starts this far in, and an image takes its width plus a
// gap.
constexpr int kCellMargin = 8;
constexpr int kImageGap = 5;
// What a header button draws around its title beyond the text: the toolkit's padding and frame
// on both sides (more than the few pixels of a system header), and beside an icon its gap.
constexpr int kHeaderPadding = 20;
constexpr int kHeaderImage = 16 + 4;
} // namespace

namespace {
const std::vector<wxEventTypeTag<wxListEvent>>& RowEvents()
{
    static const std::vector<wxEventTypeTag<wxListEvent>> events = {
        wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_INSERT_ITEM, wxEVT_LIST_DELETE_ITEM,
        wxEVT_LIST_DELETE_ALL_ITEMS};
    return events;
}
} // namespace

CListCtrlEx::~CListCtrlEx()
{
    // The base class deletes the rows as it goes: this part is gone by then.
    for (const auto& type : RowEvents())
        Unbind(type, &CListCtrlEx::OnRowsChanged, this);
}

void CListCtrlEx::OnRowsChanged(wxListEvent& event)
{
    ScheduleColours();
    event.Skip();
}

CListCtrlEx::CListCtrlEx(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CListCtrlEx::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxListCtrl::Create(parent, id, pos, size, style | wxLC_REPORT)) return false;
    m_pSavedImageList = nullptr;
    wxWindow* main = GetMainWindow();
    main->Bind(wxEVT_MOUSEWHEEL, &CListCtrlEx::OnScroll, this);
    for (wxEventType t :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        main->Bind(t, &CListCtrlEx::OnScroll, this);
    main->Bind(wxEVT_MOTION, &CListCtrlEx::OnMotion, this);
    for (const auto& type : RowEvents())
        Bind(type, &CListCtrlEx::OnRowsChanged, this);
    return true;
}

wxWindow* CListCtrlEx::GetMainWindow() const
{
    // The rows are drawn by a child window of the list; its header is the other child.
    if (!m_pMain)
        for (wxWindow* child : GetChildren())
            if (static_cast<void*>(child) == static_cast<void*>(m_mainWin)) m_pMain = child;
    return m_pMain ? m_pMain : const_cast<CListCtrlEx*>(this);
}

int CListCtrlEx::AddColumn(const char* title, UINT iconId)
{
    const int index = int(AppendColumn(wxString::FromUTF8(title ? title : ""), wxLIST_FORMAT_LEFT));
    if (!iconId || index < 0) return index;
    if (m_ilHeader.GetImageCount() == 0 && m_ilHeader.m_sizeIcon.cx == 0) {
        m_ilHeader.Create(16, 16);
        m_ilHeaderDisabled.Create(16, 16);
    }
    const int image = m_ilHeader.AddIconResource(iconId);
    if (image >= 0) {
        m_ilHeaderDisabled.AddProcessedCopy(image, &m_ilHeader, 2);
        // The header draws its icons from the small image list; the header list takes that place
        // while the rows have none of their own.
        if (!GetImageList(wxIMAGE_LIST_SMALL)) SetImageList(&m_ilHeader, wxIMAGE_LIST_SMALL);
    }
    wxListItem column;
    column.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
    column.SetText(wxString::FromUTF8(title ? title : ""));
    column.SetImage(image);
    return SetColumn(index, column) ? TRUE : FALSE;
}

int CListCtrlEx::MeasureText(const wxString& text) const
{
    // Printable ASCII adds up glyph by glyph (texts are measured often, glyphs once); other
    // texts are measured whole.
    if (m_charWidths.empty()) {
        m_charWidths.resize(0x7F - 0x20);
        wxClientDC dc(GetMainWindow());
        dc.SetFont(GetFont());
        for (int c = 0x20; c < 0x7F; ++c)
            m_charWidths[size_t(c - 0x20)] = dc.GetTextExtent(wxString(wxUniChar(c))).x;
    }
    int width = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar::value_type c = (*it).GetValue();
        if (c < 0x20 || c >= 0x7F) {
            wxClientDC dc(GetMainWindow());
            dc.SetFont(GetFont());
            return dc.GetTextExtent(text).x;
        }
        width += m_charWidths[size_t(c - 0x20)];
    }
    return width;
}

int CListCtrlEx::RowsWidth() const
{
    // A list sized before its dialog was laid out has no room for its rows yet (the toolkit
    // places the rows' window at the first size event): the list's own width stands in, or the
    // last column would be sized to nothing.
    const int rows = GetMainWindow()->GetClientSize().x;
    return rows > 1 ? rows : GetClientSize().x;
}

void CListCtrlEx::AutoSizeColumns(int fillColumn, int firstColumn, int headerColumn)
{
    const int columns = GetColumnCount();
    if (columns <= 0 || columns > kZuMaxSizedColumns) return;
    std::vector<int> order(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        order[size_t(i)] = i;
#ifdef wxHAS_LISTCTRL_COLUMN_ORDER
    const wxArrayInt shown = GetColumnsOrder();
    if (int(shown.size()) == columns)
        for (int i = 0; i < columns; ++i)
            order[size_t(i)] = shown[size_t(i)];
#endif
    Freeze();
    const int items = GetItemCount();
    wxImageList* small = GetImageList(wxIMAGE_LIST_SMALL);
    int imageWidth = 0, imageHeight = 0;
    if (small && small->GetImageCount() > 0) small->GetSize(0, imageWidth, imageHeight);
    // Items are measured once: their average width and the widest of each column.
    std::vector<CColumnMeasure> measure(static_cast<size_t>(columns));
    std::vector<int> widest(static_cast<size_t>(columns), 0);
    std::vector<bool> hasImage(static_cast<size_t>(columns), false);
    for (int pos = 0; pos < columns; ++pos) {
        const int col = order[size_t(pos)];
        if (pos < firstColumn || items == 0) continue;
        long long sum = 0;
        int maxWidth = 0;
        for (int item = 0; item < items; ++item) {
            const int w = MeasureText(GetItemText(item, col));
            sum += w;
            // Row images count only where the list has images to show.
            const int image = small ? GetItemImage(item, col) : -1;
            maxWidth = std::max(maxWidth, w + (image >= 0 ? imageWidth + kImageGap : 0));
        }
        hasImage[size_t(pos)] = GetItemImage(0, col) >= 0;
        measure[size_t(pos)].itemWidth = ZuAverageItemWidth(sum, items, hasImage[size_t(pos)], true);
        widest[size_t(pos)] = maxWidth + kCellMargin;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int clientWidth = RowsWidth();
        for (int pos = 0; pos < columns; ++pos) {
            const int col = order[size_t(pos)];
            CColumnMeasure& m = measure[size_t(pos)];
            m.labelColumn = col == 0;
            if (pos < firstColumn) {
                m.titleWidth = 0;
                m.autoWidth = 0;
                continue;
            }
            wxListItem header;
            header.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
            GetColumn(col, header);
            m.titleWidth = MeasureText(header.GetText()) + kHeaderPadding + (header.GetImage() >= 0 ? kHeaderImage : 0);
            // The width the list gives a column sized to its contents: the widest item, or the
            // header text for a list without items.
            m.autoWidth = items ? widest[size_t(pos)] : m.titleWidth + kCellMargin;
        }
        const CColumnChoice choice = ZuChooseColumnWidths(measure, clientWidth, fillColumn, headerColumn);
        for (int pos = 0; pos < columns; ++pos)
            SetColumnWidth(order[size_t(pos)], std::max(0, choice.widths[size_t(pos)]));
        // A scroll bar that came or went changes the client width: one more pass.
        if (RowsWidth() == clientWidth) break;
    }
    Thaw();
    Refresh();
}

int CListCtrlEx::GetFirstSelectedItem() const
{
    return int(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CListCtrlEx::GetSelectedItems(CArrayEx<int>& items) const
{
    items.RemoveAll();
    for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        items.Add(int(i));
}

int CListCtrlEx::SelectOnly(int index)
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        const bool want = i == index;
        if (bool(GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != want)
            SetItemState(i, want ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
    return count;
}

void CListCtrlEx::SelectItems(const CArrayEx<int>& items)
{
    const int count = GetItemCount();
    std::vector<bool> want(size_t(count), false);
    for (int k = 0; k < items.GetSize(); ++k)
        if (items[k] >= 0 && items[k] < count) want[size_t(items[k])] = true;
    for (int i = 0; i < count; ++i)
        if (bool(GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != want[size_t(i)])
            SetItemState(i, want[size_t(i)] ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

void CListCtrlEx::TruncateItems(int from, BOOL keepBlank)
{
    if (from < 0) from = 0;
    if (keepBlank) {
        if (from < GetItemCount()) {
            const bool images = GetImageList(wxIMAGE_LIST_SMALL) != nullptr;
            for (int col = 0; col < GetColumnCount(); ++col) {
                SetItem(from, col, wxEmptyString, images ? 0 : -1);
                if (GetItemStateImage(from, col) > 0) SetItemStateImage(from, col, 1);
            }
        } else {
            InsertItem(from, wxEmptyString);
        }
        ++from;
    }
    Freeze();
    for (int i = GetItemCount() - 1; i >= from; --i)
        DeleteItem(i);
    Thaw();
}

int CListCtrlEx::GetItemImage(int item, int subItem) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= GetColumnCount()) return -1;
    wxListItem info;
    info.SetId(item);
    info.SetColumn(subItem);
    info.SetMask(wxLIST_MASK_IMAGE);
    if (!GetItem(info)) return -1;
    return info.GetImage();
}

namespace {
long long StateKey(int item, int subItem)
{
    return (long long)item << 8 | (subItem & 0xFF);
}
} // namespace

int CListCtrlEx::GetItemStateImage(int item, int subItem) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= GetColumnCount()) return -1;
    auto it = m_stateImages.find(StateKey(item, subItem));
    return it == m_stateImages.end() ? 0 : it->second;
}

void CListCtrlEx::SetItemStateImage(int item, int subItem, int stateImage)
{
    if (item < 0 || item >= GetItemCount()) return;
    m_stateImages[StateKey(item, subItem)] = stateImage & 0xF;
    if (subItem == 0 && HasCheckBoxes()) CheckItem(item, stateImage == 2);
}

void CListCtrlEx::SetItemEnabled(int item, BOOL enable)
{
    if (item < 0 || item >= GetItemCount()) return;
    for (int col = 0; col < GetColumnCount(); ++col) {
        const int image = GetItemImage(item, col);
        const int wanted = ZuImageForState(image, enable != FALSE);
        if (wanted != image) SetItemColumnImage(item, col, wanted);
        const int state = GetItemStateImage(item, col);
        const int wantedState = ZuStateImageForState(state, enable != FALSE);
        if (wantedState != state) SetItemStateImage(item, col, wantedState);
    }
    ScheduleColours();
}

BOOL CListCtrlEx::IsItemEnabled(int item) const
{
    return ZuIsEnabledImage(GetItemImage(item, 0)) ? TRUE : FALSE;
}

bool CListCtrlEx::Enable(bool enable)
{
    wxImageList* small = GetImageList(wxIMAGE_LIST_SMALL);
    const bool headerIcons = m_ilHeader.GetImageCount() > 0;
    if (!enable) {
        if (small && small != &m_ilHeader && small->GetImageCount() > 0) {
            if (m_ilDisabled.GetImageCount() == 0) {
                int w = 0, h = 0;
                small->GetSize(0, w, h);
                m_ilDisabled.Create(w, h);
                for (int i = 0; i < small->GetImageCount(); ++i)
                    m_ilDisabled.AddProcessedIcon(small->GetBitmap(i), 2);
            }
            if (!m_pSavedImageList) m_pSavedImageList = small;
            SetImageList(&m_ilDisabled, wxIMAGE_LIST_SMALL);
        } else if (headerIcons && small == &m_ilHeader) {
            SetImageList(&m_ilHeaderDisabled, wxIMAGE_LIST_SMALL);
        }
    } else {
        if (m_pSavedImageList)
            SetImageList(m_pSavedImageList, wxIMAGE_LIST_SMALL);
        else if (headerIcons && small == &m_ilHeaderDisabled)
            SetImageList(&m_ilHeader, wxIMAGE_LIST_SMALL);
    }
    const bool changed = wxListCtrl::Enable(enable);
    ApplyRowColours();
    return changed;
}

void CListCtrlEx::ScheduleColours()
{
    if (m_coloursPending) return;
    m_coloursPending = true;
    CallAfter([this] {
        m_coloursPending = false;
        ApplyRowColours();
    });
}

void CListCtrlEx::ApplyRowColours()
{
    CRowStyle style;
    style.controlEnabled = IsThisEnabled();
    style.grayDisabledItems = m_bGrayDisabledItems;
    style.striped = m_bStriped;
    style.selBk = m_crSelBk;
    style.selText = m_crSelText;
    style.bk = m_crBk;
    style.altBk = m_crAltBk;
    style.text = m_crText;
    const COLORREF gray = FromColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        const bool selected = !m_bNoItemState && (GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED);
        const CRowColours c = ZuRowColours(style, i, IsItemEnabled(i) != FALSE, selected, gray);
        if (!c.keepText) SetItemTextColour(i, ToColour(c.text));
        if (!c.keepBack)
            SetItemBackgroundColour(i, ToColour(c.back));
        else if (c.selectionDrawnByList)
            SetItemBackgroundColour(i, ToColour(m_crBk));
    }
}

wxString CListCtrlEx::GetCellToolTip(int item, int subItem) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= GetColumnCount()) return wxString();
    const wxString text = GetItemText(item, subItem);
    const int needed = ZuCellNeededWidth(MeasureText(text), GetItemImage(0, subItem) >= 0, true);
    if (GetColumnWidth(subItem) >= needed) return wxString();
    return text;
}

void CListCtrlEx::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    long subItem = -1;
    const long item = HitTest(event.GetPosition(), flags, &subItem);
    wxString tip;
    if (item >= 0 && subItem >= 0) tip = GetCellToolTip(int(item), int(subItem));
    wxWindow* main = GetMainWindow();
    if (tip.empty()) {
        if (main->GetToolTip()) main->UnsetToolTip();
    } else if (!main->GetToolTip() || main->GetToolTipText() != tip) {
        main->SetToolTip(tip);
    }
}

void CListCtrlEx::NotifyScroll()
{
    wxCommandEvent notify(ZU_EVT_LIST_ENDSCROLL, GetId());
    notify.SetEventObject(this);
    if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(notify);
}

void CListCtrlEx::OnScroll(wxEvent& event)
{
    NotifyScroll();
    GetMainWindow()->Refresh(false);
    event.Skip();
}
