#include "ui/widgets/trees/ParasiticTreeView.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/thread.h>

namespace {

wxString Wx(const CString& s)
{
    return wxString::FromUTF8(s.GetString(), static_cast<size_t>(s.GetLength()));
}

wxColour Colour(COLORREF c)
{
    return wxColour(static_cast<unsigned char>(ZuGetRValue(c)), static_cast<unsigned char>(ZuGetGValue(c)),
                    static_cast<unsigned char>(ZuGetBValue(c)));
}

COLORREF ToColorRef(const wxColour& c)
{
    return ZuRGB(c.Red(), c.Green(), c.Blue());
}

wxRect Rect(const RECT& r)
{
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

// The header over the columns: its items are the layout's header items.
class CColumnHeader : public wxHeaderCtrl
{
public:
    CColumnHeader(wxWindow* parent, CColumnTreeLayout* layout)
        : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHD_DEFAULT_STYLE & ~wxHD_ALLOW_REORDER),
          m_layout(layout)
    {
    }
    wxImageList* m_images = nullptr;
    const wxHeaderColumn& GetColumn(unsigned int idx) const override
    {
        const CHeaderItem& h = m_layout->m_header[idx];
        m_column.SetTitle(Wx(h.text));
        m_column.SetWidth(h.width);
        m_column.SetMinWidth(0);
        m_column.SetAlignment((h.format & HDF_RIGHT)    ? wxALIGN_RIGHT
                              : (h.format & HDF_CENTER) ? wxALIGN_CENTER
                                                        : wxALIGN_LEFT);
        m_column.SetResizeable(true);
        wxBitmap bitmap;
        if ((h.format & HDF_IMAGE) && m_images && h.image >= 0 && h.image < m_images->GetImageCount())
            bitmap = m_images->GetBitmap(h.image);
        m_column.SetBitmap(bitmap);
        return m_column;
    }
    void Sync()
    {
        const unsigned count = static_cast<unsigned>(m_layout->m_header.size());
        if (GetColumnCount() != count) {
            SetColumnCount(count);
            return;
        }
        // A header without width (its bar hidden or not laid out yet) shows nothing, and the
        // toolkit's column update would repaint a rectangle of negative width: the columns are
        // brought up to date once it has a width.
        if (GetClientSize().x <= 0) {
            if (!m_bPending) Bind(wxEVT_SIZE, &CColumnHeader::OnSizeWhilePending, this);
            m_bPending = true;
            return;
        }
        for (unsigned i = 0; i < count; ++i)
            UpdateColumn(i);
    }

private:
    void OnSizeWhilePending(wxSizeEvent& e)
    {
        e.Skip();
        if (e.GetSize().x <= 0) return;
        Unbind(wxEVT_SIZE, &CColumnHeader::OnSizeWhilePending, this);
        m_bPending = false;
        CallAfter([this] { Sync(); });
    }

    CColumnTreeLayout* m_layout;
    mutable wxHeaderColumnSimple m_column{""};
    bool m_bPending = false;
};

CParasiticTreeView::CParasiticTreeView(std::function<CTreeViewEx*()> makeTreeView)
    : CColumnTreeLayout(nullptr), m_pTreeView(makeTreeView())
{
    m_pTree = m_pTreeView;
    AttachTree();
}

CParasiticTreeView::~CParasiticTreeView()
{
    m_pTreeView->m_pHost = nullptr;
}

bool CParasiticTreeView::Create(wxWindow* parent, wxWindowID id, DWORD treeStyle)
{
    // A size to start with: the scroll bar that is always shown needs room.
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxSize(200, 150), wxHSCROLL | wxALWAYS_SHOW_SB)) return false;
    if (!m_pTreeView->Create(this, wxID_ANY, treeStyle | TVS_NOHSCROLL)) return false;
    m_pHeader = new CColumnHeader(this, this);
    m_crWindow = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_crWindowText = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    m_crHighlight_ = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    m_crHighlightText = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    m_crButtonFace = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_nScreenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    m_measureText = [this](const CString& s) { return m_pTreeView->GetTextExtent(Wx(s)).x; };
    m_measureTitle = [this](const CString& s) { return m_pHeader->GetTextExtent(Wx(s)).x; };
    UpdateCharAdvances();
    Bind(wxEVT_SIZE, &CParasiticTreeView::OnSize, this);
    for (auto t :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(t, &CParasiticTreeView::OnScroll, this);
    m_pHeader->Bind(wxEVT_HEADER_RESIZING, &CParasiticTreeView::OnHeaderResizing, this);
    m_pHeader->Bind(wxEVT_HEADER_END_RESIZE, &CParasiticTreeView::OnHeaderEndResize, this);
    Bind(ZU_EVT_TREE_SEL_CHANGED, &CParasiticTreeView::OnTreeNotification, this);
    Bind(ZU_EVT_TREE_ITEM_EXPANDED, &CParasiticTreeView::OnTreeNotification, this);
    LayoutControls();
    return true;
}

wxHeaderCtrl* CParasiticTreeView::GetHeaderCtrl() const
{
    return m_pHeader;
}

bool CParasiticTreeView::IsMainThread() const
{
    return wxIsMainThread();
}

void CParasiticTreeView::OnTreeNotification(wxCommandEvent& e)
{
    // While locked nothing reaches the parent.
    if (IsLocked()) return;
    e.SetEventObject(this);
    e.SetId(GetId());
    e.Skip();
}

void CParasiticTreeView::DeleteAllItems()
{
    m_pTreeView->DeleteAllItemsAndData();
    UpdateHScroll(TRUE);
    m_pTreeView->Sync();
}

void CParasiticTreeView::UpdateCharAdvances()
{
    for (char c = 32; c < 127; ++c)
        m_charAdvance[static_cast<size_t>(c)] = m_pTreeView->GetTextExtent(wxString(c)).x;
}

bool CParasiticTreeView::SetFont(const wxFont& font)
{
    const bool changed = wxWindow::SetFont(font);
    m_pTreeView->SetFont(font);
    m_pHeader->SetFont(font);
    for (CHeaderItem& h : m_header)
        h.titleWidth = -1;
    UpdateCharAdvances();
    LayoutControls();
    return changed;
}

void CParasiticTreeView::SetImageList(CImageListEx* images)
{
    m_pTreeView->SetImageList(images);
    m_sizeImage = SIZE{0, 0};
    if (images && images->GetImageCount() > 0) m_sizeImage = images->m_sizeIcon;
}

wxImageList* CParasiticTreeView::SetHeaderImageList(wxImageList* list)
{
    wxImageList* previous = m_pHeaderImages;
    m_pHeaderImages = list;
    m_pHeader->m_images = list;
    m_pHeader->Sync();
    return previous;
}

BOOL CParasiticTreeView::SetColumnImage(int column, int image)
{
    if (column < 0 || column >= GetColumnCount()) return TRUE;
    CHeaderItem& h = m_header[static_cast<size_t>(column)];
    if (image < 0 && !(h.format & HDF_IMAGE)) return TRUE;
    if (image >= 0)
        h.format |= HDF_IMAGE;
    else
        h.format &= ~HDF_IMAGE;
    h.image = image;
    m_pHeader->UpdateColumn(static_cast<unsigned>(column));
    m_pHeader->Update();
    return TRUE;
}

int CParasiticTreeView::GetRootIndex(HTREEITEM item)
{
    if (!item) return 0;
    HTREEITEM root = m_pTreeView->GetTopLevelAncestor(item);
    int n = 0;
    for (HTREEITEM r = root->prev; r; r = r->prev)
        if (m_pTreeView->Tree().GetRowOf(r) >= 0) ++n;
    return n;
}

void CParasiticTreeView::OnHeaderChanged()
{
    if (m_pHeader) m_pHeader->Sync();
}

void CParasiticTreeView::OnScrollChanged()
{
    if (!m_pHeader) return;
    SetScrollbar(wxHORIZONTAL, m_nScrollPos, m_nScrollPage, m_nScrollMax);
    const int dx = m_nOffsetX - m_nHeaderShift;
    if (dx) {
        m_pHeader->ScrollWindow(dx, 0);
        m_nHeaderShift = m_nOffsetX;
    }
}

void CParasiticTreeView::InvalidateTree()
{
    m_pTreeView->Refresh(false);
}

void CParasiticTreeView::InvalidateCell(HTREEITEM item, int column, BOOL)
{
    RECT rc;
    if (GetCellRect(item, column, &rc)) m_pTreeView->RefreshRect(Rect(rc), false);
}

void CParasiticTreeView::LayoutControls()
{
    if (m_bInLayout || !m_pHeader) return;
    m_bInLayout = true;
    const wxSize client = GetClientSize();
    const int headerHeight = m_pHeader->GetBestSize().y;
    m_pHeader->SetSize(0, 0, client.x, headerHeight);
    m_pTreeView->SetSize(0, headerHeight, client.x, std::max(0, client.y - headerHeight));
    const wxSize tree = m_pTreeView->GetClientSize();
    LayoutColumns(m_pHeader->GetClientSize().x, SIZE{tree.x, tree.y});
    m_pTreeView->Sync();
    m_bInLayout = false;
}

void CParasiticTreeView::OnSize(wxSizeEvent&)
{
    LayoutControls();
}

void CParasiticTreeView::OnScroll(wxScrollWinEvent& e)
{
    if (e.GetOrientation() != wxHORIZONTAL) return;
    const wxEventType t = e.GetEventType();
    UINT code = SB_ENDSCROLL;
    if (t == wxEVT_SCROLLWIN_TOP) code = SB_LEFT;
    if (t == wxEVT_SCROLLWIN_BOTTOM) code = SB_RIGHT;
    if (t == wxEVT_SCROLLWIN_LINEUP) code = SB_LINELEFT;
    if (t == wxEVT_SCROLLWIN_LINEDOWN) code = SB_LINERIGHT;
    if (t == wxEVT_SCROLLWIN_PAGEUP) code = SB_PAGELEFT;
    if (t == wxEVT_SCROLLWIN_PAGEDOWN) code = SB_PAGERIGHT;
    if (t == wxEVT_SCROLLWIN_THUMBTRACK) code = SB_THUMBTRACK;
    if (t == wxEVT_SCROLLWIN_THUMBRELEASE) code = SB_THUMBPOSITION;
    OnHScroll(code, e.GetPosition());
}

void CParasiticTreeView::OnHeaderResizing(wxHeaderCtrlEvent& e)
{
    const int column = e.GetColumn();
    if (column >= 0 && column < GetColumnCount()) {
        m_header[static_cast<size_t>(column)].width = e.GetWidth();
        RecalcLayout();
        InvalidateTree();
    }
}

void CParasiticTreeView::OnHeaderEndResize(wxHeaderCtrlEvent& e)
{
    OnHeaderEndTrack(e.GetColumn(), e.GetWidth());
    // Laid out again once the header has finished with the event.
    CallAfter([this] { LayoutControls(); });
}

void CParasiticTreeView::PaintCells(wxDC& dc, HTREEITEM item, bool focused, bool hasFocus)
{
    const CRowPaint plan = PlanRow(item, focused, hasFocus);
    wxImageList* images = m_pTreeView->GetPaintImages();
    const wxPen grid(Colour(GetFillColor()), 1);
    const int count = GetColumnCount();
    const int charHeight = m_pTreeView->GetCharHeight();
    for (const CCellPaint& c : plan.cells) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(c.bk)));
        dc.DrawRectangle(Rect(RECT{c.cell.left, c.cell.top, c.cell.right + 1, c.cell.bottom}));
        if (c.clip) dc.SetClippingRegion(Rect(c.cell));
        if (images) {
            if (c.leftImage >= 0 && c.leftImage < images->GetImageCount())
                images->Draw(c.leftImage, dc, c.leftPlace.left, c.leftPlace.top, wxIMAGELIST_DRAW_TRANSPARENT);
            if (c.rightImage >= 0 && c.rightImage < images->GetImageCount())
                images->Draw(c.rightImage, dc, c.rightPlace.left, c.rightPlace.top, wxIMAGELIST_DRAW_TRANSPARENT);
        }
        if (c.clip) dc.DestroyClippingRegion();
        if (!c.drawn.IsEmpty() && c.textArea.Width() > 0) {
            const wxFont font = m_pTreeView->GetFont();
            if (c.underline) dc.SetFont(font.Underlined());
            dc.SetTextForeground(m_pTreeView->IsEnabled() ? Colour(c.text)
                                                          : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
            // The plan measured the text: it is placed without measuring again.
            int x = c.textArea.left;
            if (c.align == 1) x = c.textArea.right - c.drawnWidth;
            if (c.align == 2) x = c.textArea.left + (c.textArea.Width() - c.drawnWidth) / 2;
            dc.DrawText(Wx(c.drawn), x, c.textArea.top + (c.textArea.Height() - charHeight) / 2);
            if (c.underline) dc.SetFont(font);
        }
        if (c.focusRect)
            wxRendererNative::Get().DrawFocusRect(m_pTreeView, dc,
                                                  Rect(RECT{c.cell.left, c.cell.top, c.cell.right, c.cell.bottom - 1}));
        if (c.gridAfter) {
            dc.SetPen(grid);
            dc.DrawLine(c.cell.right, c.cell.top, c.cell.right, c.cell.bottom);
        }
    }
    (void)count;
    if (plan.hLine) {
        dc.SetPen(grid);
        dc.DrawLine(plan.hLineLeft, plan.hLineY, plan.hLineRight, plan.hLineY);
    }
    if (plan.rootButton) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(GetBkColor(item, m_nTreeColumn, FALSE, FALSE, FALSE))));
        dc.DrawRectangle(Rect(plan.buttonArea));
        if (plan.rootButton != 3) {
            const int size = 11;
            const RECT& a = plan.buttonArea;
            wxRect r(a.left + (a.Width() - size) / 2, a.top + (a.Height() - size) / 2, size, size);
            wxRendererNative::Get().DrawTreeItemButton(m_pTreeView, dc, r,
                                                       plan.rootButton == 2 ? int(wxCONTROL_EXPANDED) : 0);
        }
    }
    if (plan.rowFocus) wxRendererNative::Get().DrawFocusRect(m_pTreeView, dc, Rect(plan.rowFocusRect));
}

void CParasiticTreeView::OnTreeMouseMoveHook(POINT point)
{
    int column = -1;
    UINT flags = 0;
    HTREEITEM item = CColumnTreeLayout::HitTest(point, &column, &flags);
    // The hand over hyperlink cells.
    if (item && column >= 0 && IsHyperlink(item, column)) {
        if (item != m_hLinkItem || column != m_nLinkColumn) {
            if (m_hLinkItem) InvalidateCell(m_hLinkItem, m_nLinkColumn, FALSE);
            m_hLinkItem = item;
            m_nLinkColumn = column;
            InvalidateCell(item, column, FALSE);
        }
        m_pTreeView->SetCursor(wxCursor(wxCURSOR_HAND));
    } else {
        if (m_hLinkItem) {
            m_hLinkItem = nullptr;
            m_nLinkColumn = -1;
            InvalidateTree();
        }
        m_pTreeView->SetCursor(wxNullCursor);
    }
    // Cell tooltips.
    if (flags & TVHT_ONITEMRIGHT) flags = (flags & ~TVHT_ONITEMRIGHT) | TVHT_ONITEMLABEL;
    if (item == m_hTipItem && column == m_nTipColumn && flags == m_nTipFlags) return;
    CString text, title;
    int image = -1;
    if (m_bToolTips && item && column >= 0) {
        if (flags & TVHT_ONITEMICON)
            image = column == m_nTreeColumn ? item->image : GetColumnImage(item, column, FALSE);
        else if ((flags & TVHT_ONITEMSTATEICON) && column == m_nTreeColumn) {
            const int state = static_cast<int>((item->state & TVIS_STATEIMAGEMASK) >> 12);
            image = state == 0 ? -1 : state;
        } else if (flags & HT_RIGHTIMAGE)
            image = GetColumnImage(item, column, TRUE);
        text = GetColumnToolTip(item, column, flags, image, title);
    }
    m_pTreeView->UnsetToolTip();
    m_tipText.clear();
    if (!text.IsEmpty() || !title.IsEmpty()) {
        // Title, an empty line, then the text.
        wxString tip = Wx(title);
        if (!title.IsEmpty() && !text.IsEmpty()) tip += "\n\n";
        tip += Wx(text);
        m_tipText = tip;
        m_pTreeView->SetToolTip(tip);
    }
    m_hTipItem = item;
    m_nTipColumn = column;
    m_nTipFlags = flags;
}

void CParasiticTreeView::OnTreeMouseLeave()
{
    const wxPoint p = m_pTreeView->ScreenToClient(wxGetMousePosition());
    if (m_hLinkItem && !wxRect(m_pTreeView->GetClientSize()).Contains(p)) {
        InvalidateCell(m_hLinkItem, m_nLinkColumn, FALSE);
        m_hLinkItem = nullptr;
        m_nLinkColumn = -1;
    }
}

void PaintBuffered(wxWindow* window, const std::function<void(wxDC&)>& paint)
{
    wxBufferedPaintDC dc(window);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    paint(dc);
}
