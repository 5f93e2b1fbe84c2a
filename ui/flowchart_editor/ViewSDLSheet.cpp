#include "ui/flowchart_editor/ViewSDLSheet.h"

#include "ui/flowchart_editor/ViewSDL.h"
#include "ui/flowchart_editor/WxGlyphs.h"
#include "ui/flowchart_editor/WxPainter.h"
#include "ui/flowchart_editor/model/SheetList.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/controls/SmallDialogs.h"

#include "flowchart/edit/SheetEdit.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/rawbmp.h>
#include <wx/region.h>

#include <algorithm>

namespace {

class CZuSheetPrintout : public wxPrintout
{
public:
    explicit CZuSheetPrintout(CZuViewSDLSheet* view) : wxPrintout("Flowchart"), m_view(view) {}
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override { *minPage = *maxPage = *from = *to = 1; }
    bool OnPrintPage(int) override
    {
        wxDC* dc = GetDC();
        if (!dc) return false;
        int w = 0, h = 0;
        dc->GetSize(&w, &h);
        m_view->PrintPage(*dc, w, h);
        return true;
    }

private:
    CZuViewSDLSheet* m_view;
};

} // namespace

CZuViewSDLSheet::CZuViewSDLSheet(wxWindow* parent, CZuViewSDL* tabs)
    : CZoomView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS), m_tabs(tabs)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_askSheetName = [](const CString& title, CString& name) {
        return InputBox(title, name, FALSE, CString(), wxNullBitmap) != FALSE;
    };
    m_reportError = [this](const CString& message) {
        wxMessageBox(wxString::FromUTF8(message.GetString()), "Flowchart", wxOK | wxICON_ERROR, this);
    };
    Bind(wxEVT_PAINT, &CZuViewSDLSheet::OnPaint, this);
    Bind(wxEVT_SIZE, &CZuViewSDLSheet::OnSize, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CZuViewSDLSheet::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CZuViewSDLSheet::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CZuViewSDLSheet::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CZuViewSDLSheet::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CZuViewSDLSheet::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CZuViewSDLSheet::OnScroll, this);
    BindInput();
}

int CZuViewSDLSheet::GetCurrentSheetIndex() const
{
    const int sel = m_tabs ? m_tabs->GetCurSel() : 0;
    return sel < 0 ? 0 : sel;
}

CZuSDLSheet* CZuViewSDLSheet::GetSheet() const
{
    if (!m_doc) return nullptr;
    const int i = GetCurrentSheetIndex();
    if (i < 0 || i >= m_doc->m_SDL.m_Sheets.GetSize()) return nullptr;
    return &m_doc->m_SDL.m_Sheets[i];
}

void CZuViewSDLSheet::RebuildSheetTabs()
{
    if (!m_tabs || !m_doc) return;
    const int keep = std::max(0, m_tabs->GetCurSel());
    // The tabs that stay only get their texts: deleting the page that holds this view would
    // hide it and give it the size of a fresh page until the next layout, and what the view
    // computes meanwhile (scrolling a block into view after an undo) would use that size.
    const auto& sheets = m_doc->m_SDL.m_Sheets;
    const int count = int(sheets.GetSize());
    while (m_tabs->GetTabCount() > count)
        m_tabs->DeleteTab(m_tabs->GetTabCount() - 1);
    for (int32_t i = 0; i < count; ++i) {
        const wxString text = wxString::FromUTF8(ZuSheetTabText(i, sheets[i].m_Name).GetString());
        if (i < m_tabs->GetTabCount())
            m_tabs->SetTabText(i, text);
        else
            m_tabs->InsertTab(i, text);
    }
    SelectSheet(std::min(keep, count - 1));
    if (ZuUiTraceOn() && IsShownOnScreen()) TraceShown();
}

void CZuViewSDLSheet::SelectSheet(int index)
{
    if (!m_tabs || m_tabs->GetTabCount() == 0) return;
    index = std::clamp(index, 0, m_tabs->GetTabCount() - 1);
    if (m_tabs->GetCurSel() != index) m_tabs->SetCurSel(index);
    UpdateLayout();
}

void CZuViewSDLSheet::OnAddNewSheet()
{
    if (!m_doc) return;
    CString name;
    if (!m_askSheetName || !m_askSheetName(ZuNewSheetPrompt(m_doc->m_SDL), name)) return;
    ZuAddSheet(m_doc->m_SDL, name);
    RebuildSheetTabs();
    SelectSheet(m_doc->m_SDL.m_Sheets.GetSize() - 1);
    RecordUndoStep(-1);
}

bool CZuViewSDLSheet::CanDeleteSheet() const
{
    return m_doc && m_doc->m_SDL.m_Sheets.GetSize() >= 2;
}

void CZuViewSDLSheet::OnDeleteSheet()
{
    if (!CanDeleteSheet()) return;
    if (!ZuDeleteSheet(*m_doc, GetCurrentSheetIndex())) return;
    RebuildSheetTabs();
    RecordUndoStep(-1);
}

void CZuViewSDLSheet::ReadScroll()
{
    int ux = 1, uy = 1;
    GetScrollPixelsPerUnit(&ux, &uy);
    int vx = 0, vy = 0;
    GetViewStart(&vx, &vy);
    m_geo.scrollX = vx * std::max(ux, 1);
    m_geo.scrollY = vy * std::max(uy, 1);
    const wxSize c = GetClientSize();
    m_geo.clientW = c.x;
    m_geo.clientH = c.y;
}

void CZuViewSDLSheet::EnsureVisible(ZuIPoint sheetPoint)
{
    ReadScroll();
    const ZuIPoint s = m_geo.EnsureVisibleScroll(sheetPoint);
    if (s.x != m_geo.scrollX || s.y != m_geo.scrollY) {
        Scroll(s.x, s.y);
        ReadScroll();
    }
}

bool CZuViewSDLSheet::ShowCellOnSheet(const CTID& cell)
{
    if (!m_doc) return false;
    const auto& sheets = m_doc->m_SDL.m_Sheets;
    for (int32_t i = 0; i < sheets.GetSize(); ++i) {
        const CZuSDLCellOnSheet* pos = sheets[i].m_CellsOnSheet.Find(cell);
        if (!pos) continue;
        SelectSheet(i);
        EnsureVisible({pos->m_X, pos->m_Y});
        Refresh(true);
        return true;
    }
    return false;
}

void CZuViewSDLSheet::PanTo(wxPoint p)
{
    ReadScroll();
    Scroll(m_panAnchor.x + m_geo.scrollX - p.x, m_panAnchor.y + m_geo.scrollY - p.y);
    ReadScroll();
    m_panAnchor = p;
    Refresh(false);
}

ZuIRect CZuViewSDLSheet::GetContentBounds() const
{
    const CZuSDLSheet* sheet = GetSheet();
    return sheet ? ZuSheetContentBounds(*sheet) : ZuIRect{};
}

void CZuViewSDLSheet::UpdateLayout()
{
    if (const CZuSDLSheet* sheet = GetSheet()) {
        m_geo.sheetW = sheet->m_Width;
        m_geo.sheetH = sheet->m_Height;
    }
    const wxSize c = GetClientSize();
    m_geo.clientW = c.x;
    m_geo.clientH = c.y;
    m_geo.UpdateOrigin();
    const ZuIPoint total = m_geo.TotalSize();
    // One scroll unit a pixel, so that scroll positions are pixels.
    int vx = 0, vy = 0;
    GetViewStart(&vx, &vy);
    SetScrollbars(1, 1, total.x, total.y, vx, vy, true);
    ReadScroll();
}

void CZuViewSDLSheet::Zoom(const wxPoint* anchor, bool in, double step)
{
    ZuIPoint logical;
    if (anchor) {
        ReadScroll();
        logical = m_geo.DeviceToLogical({anchor->x, anchor->y});
    }
    m_geo.zoom = ZuZoomStep(m_geo.zoom, in, step);
    UpdateLayout();
    if (anchor) EnsureVisible(logical);
    OnZoomChanged();
    Refresh(false);
}

void CZuViewSDLSheet::ZoomNormal()
{
    m_geo.zoom = ZU_ZOOM_NORMAL;
    UpdateLayout();
    OnZoomChanged();
    Refresh(false);
}

void CZuViewSDLSheet::OnInitialUpdate()
{
    if (!m_doc) return;
    m_doc->m_Selection.RemoveAll();
    RebuildSheetTabs();
    UpdateLayout();
    if (const auto fn = ZuGetSheetEditHooks().resolveIncludes) fn(m_doc->m_SDL);
    size_t hint = 0;
    const wxString path = wxString::FromUTF8(m_doc->GetPathName().GetString());
    if (!path.empty() && wxFileName::FileExists(path)) hint = size_t(wxFileName::GetSize(path).GetValue());
    m_undo.SetPositions(0, 0);
    PushState(hint);
}

bool CZuViewSDLSheet::PushState(size_t sizeHint)
{
    CString error;
    if (m_undo.Start(*m_doc, GetViewState(), sizeHint, &error)) return true;
    if (m_reportError) m_reportError(error);
    return false;
}

CZuSheetViewState CZuViewSDLSheet::GetViewState() const
{
    CZuSheetViewState s;
    s.sheet = GetCurrentSheetIndex();
    s.scrollX = m_geo.scrollX;
    s.scrollY = m_geo.scrollY;
    s.originX = m_geo.originX;
    s.originY = m_geo.originY;
    if (m_doc) s.selection = m_doc->m_Selection;
    return s;
}

void CZuViewSDLSheet::Changed()
{
    if (m_updateAllViews) m_updateAllViews();
    InvalidateLook();
}

void CZuViewSDLSheet::Refresh(bool eraseBackground, const wxRect* rect)
{
    if (m_refreshLog) m_refreshLog->push_back(rect ? *rect : wxRect(GetClientSize()));
    CZoomView::Refresh(eraseBackground, rect);
}

void CZuViewSDLSheet::InvalidateLook(bool now)
{
    if (m_inputDepth > 0) {
        if (now) {
            RepaintDamage();
            Update();
        }
        return;
    }
    Refresh(false);
    if (now) Update();
}

void CZuViewSDLSheet::TakeLook(CZuSheetLook& look, bool contents)
{
    ReadScroll();
    int32_t previewType = 0;
    ZuIPoint previewPoint;
    if (m_input && m_inputDoc == m_doc) {
        previewType = m_input->PreviewType();
        previewPoint = m_input->PreviewPoint();
    }
    if (m_doc) ZuTakeSheetLook(*m_doc, GetCurrentSheetIndex(), m_geo.zoom, previewType, previewPoint, contents, look);
    look.view = {GetCurrentSheetIndex(), m_geo.zoom,    m_geo.scrollX, m_geo.scrollY, m_geo.originX,
                 m_geo.originY,          m_geo.clientW, m_geo.clientH, m_doc ? 1 : 0};
}

void CZuViewSDLSheet::RepaintDamage()
{
    CZuSheetLook now;
    std::vector<ZuIRect> rects;
    bool pieces = false;
    try {
        TakeLook(now, m_inputContents);
        pieces = ZuSheetDamage(m_lookBefore, now, rects);
    } catch (CException&) {
        pieces = false;
    }
    if (!pieces) {
        Refresh(false);
    } else {
        const wxRect client(GetClientSize());
        for (const ZuIRect& r : rects) {
            const ZuIRect d = m_geo.LogicalToDeviceRect(r);
            wxRect w(wxPoint(d.left - ZU_DAMAGE_PIXELS, d.top - ZU_DAMAGE_PIXELS),
                     wxPoint(d.right + ZU_DAMAGE_PIXELS, d.bottom + ZU_DAMAGE_PIXELS));
            w.Intersect(client);
            if (!w.IsEmpty()) RefreshRect(w, false);
        }
    }
    m_lookBefore = std::move(now);
}

CZuViewSDLSheet::CInputScope::CInputScope(CZuViewSDLSheet& view, bool contents) : m_view(view)
{
    if (m_view.m_inputDepth++ > 0) return;
    m_view.m_inputContents = contents;
    try {
        m_view.TakeLook(m_view.m_lookBefore, contents);
    } catch (CException&) {
        m_view.m_lookBefore = CZuSheetLook();
    }
    m_view.m_selectionAtInput = m_view.m_lookBefore.selection;
}

CZuViewSDLSheet::CInputScope::~CInputScope()
{
    if (--m_view.m_inputDepth > 0) return;
    m_view.RepaintDamage();
    if (m_view.m_lookBefore.selection != m_view.m_selectionAtInput && m_view.m_onUserSelection)
        m_view.m_onUserSelection();
}

bool CZuViewSDLSheet::IsSelectedBlockBreakpoint() const
{
    const CZuSDLSheet* sheet = GetSheet();
    if (!sheet || !m_doc || m_doc->CountSelectedIn(*sheet) != 1) return false;
    for (int32_t i = 0; i < m_doc->m_Selection.GetSize(); ++i)
        if (sheet->m_CellsOnSheet.Find(m_doc->m_Selection[i])) {
            const CZuSDLCell* cell = m_doc->m_SDL.m_Nodes.m_Cells.Find(m_doc->m_Selection[i]);
            return cell && cell->m_Breakpoint;
        }
    return false;
}

void CZuViewSDLSheet::RecordUndoStep(int sheetOverride)
{
    if (!m_doc) return;
    ReadScroll();
    CString error;
    if (!m_undo.RecordUndoStep(*m_doc, GetViewState(), sheetOverride, &error) && m_reportError && !error.IsEmpty())
        m_reportError(error);
    m_doc->SetModifiedFlag(true);
    Changed();
}

void CZuViewSDLSheet::ApplyViewState(const CZuSheetViewState& state)
{
    RebuildSheetTabs();
    SelectSheet(state.sheet);
    m_geo.scrollX = state.scrollX;
    m_geo.scrollY = state.scrollY;
    m_geo.originX = state.originX;
    m_geo.originY = state.originY;
    CZuSheetEditor editor(*m_doc);
    editor.RecomputeLinkSelection();
    if (m_doc->m_Selection.GetSize() > 0) ShowCellOnSheet(m_doc->m_Selection[0]);
    m_doc->SetModifiedFlag(!m_undo.IsClean());
    Changed();
}

void CZuViewSDLSheet::OnUndo()
{
    if (!m_doc || !m_undo.CanUndo()) return;
    CZuSheetViewState state;
    CString error;
    if (m_undo.Undo(*m_doc, state, &error))
        ApplyViewState(state);
    else if (m_reportError)
        m_reportError(error);
}

void CZuViewSDLSheet::OnRedo()
{
    if (!m_doc || !m_undo.CanRedo()) return;
    CZuSheetViewState state;
    CString error;
    if (m_undo.Redo(*m_doc, state, &error))
        ApplyViewState(state);
    else if (m_reportError)
        m_reportError(error);
}

void CZuViewSDLSheet::MarkModified()
{
    m_undo.MarkModified();
    if (m_doc) m_doc->SetModifiedFlag(true);
    Changed();
}

void CZuViewSDLSheet::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
    Refresh(false);
    event.Skip();
}

void CZuViewSDLSheet::OnScroll(wxScrollWinEvent& event)
{
    event.Skip();
    CallAfter([this] { Refresh(false); });
}

void CZuViewSDLSheet::PaintSheet(IZuPainter& painter, const ZuIRect& device)
{
    if (!m_doc) return;
    CZuSheetPaintState st;
    st.sheet = GetCurrentSheetIndex();
    st.zoom = m_geo.zoom;
    st.originX = m_geo.originX;
    st.originY = m_geo.originY;
    const int32_t z = m_geo.zoom;
    st.paper = {z * m_geo.originX / 256 - m_geo.scrollX, z * m_geo.originY / 256 - m_geo.scrollY};
    st.cells = {st.paper.x + z * ZU_SHEET_MARGIN / 256, st.paper.y + z * ZU_SHEET_MARGIN / 256};
    if (m_input && m_inputDoc == m_doc) {
        st.previewType = m_input->PreviewType();
        st.previewPoint = m_input->PreviewPoint();
    }
    const ZuIPoint va = m_geo.DeviceToLogical({0, 0});
    const ZuIPoint vb = m_geo.DeviceToLogical({m_geo.clientW, m_geo.clientH});
    st.visible = {va.x, va.y, vb.x, vb.y};
    ZuDrawSheetBackground(painter, *m_doc, st);
    // The cells meeting the rectangle, with a pixel of room for their outlines.
    const ZuIPoint a = m_geo.DeviceToLogical({device.left - 2, device.top - 2});
    const ZuIPoint b = m_geo.DeviceToLogical({device.right + 2, device.bottom + 2});
    ZuDrawCells(painter, *m_doc, st, {a.x, a.y, b.x, b.y}, z);
}

std::vector<ZuIRect> CZuViewSDLSheet::RenderRects(const std::vector<ZuIRect>& rects)
{
    std::vector<ZuIRect> shown;
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0 || !m_doc) return shown;
    if (m_frame.width != client.x || m_frame.height != client.y) m_frame.Resize(client.x, client.y);
    // The glyph cache lets go of its glyphs only between paints.
    CZuGlyphCache& glyphs = ZuSheetGlyphs();
    glyphs.Trim();
    for (const ZuIRect& r : rects) {
        const ZuIRect c{std::max(0, r.left), std::max(0, r.top), std::min(client.x, r.right),
                        std::min(client.y, r.bottom)};
        if (c.left >= c.right || c.top >= c.bottom) continue;
        CZuRasterPainter painter(m_frame, glyphs, c);
        PaintSheet(painter, c);
        shown.push_back(c);
    }
    return shown;
}

wxBitmap CZuViewSDLSheet::FrameBitmap(const ZuIRect& c) const
{
    // A new bitmap written through its raw pixels: the toolkit takes it as it is when it is drawn
    // (a bitmap made from an image, or one written again after being drawn, is converted whole).
    wxBitmap bitmap(c.Width(), c.Height(), 24);
    wxNativePixelData data(bitmap);
    if (!data) return bitmap;
    wxNativePixelData::Iterator row(data);
    for (int32_t y = c.top; y < c.bottom; ++y) {
        wxNativePixelData::Iterator p = row;
        const uint32_t* src = m_frame.Row(y) + c.left;
        for (int32_t x = c.left; x < c.right; ++x, ++p, ++src) {
            p.Red() = static_cast<unsigned char>(*src >> 16);
            p.Green() = static_cast<unsigned char>(*src >> 8);
            p.Blue() = static_cast<unsigned char>(*src);
        }
        row.OffsetY(data, 1);
    }
    return bitmap;
}

void CZuViewSDLSheet::PaintRects(wxDC& dc, const std::vector<ZuIRect>& rects)
{
    // Each rectangle goes to the window as a bitmap of its own size: a small repaint stays small.
    for (const ZuIRect& c : RenderRects(rects))
        dc.DrawBitmap(FrameBitmap(c), c.left, c.top);
}

wxBitmap CZuViewSDLSheet::PaintBitmap()
{
    ReadScroll();
    const ZuIRect all{0, 0, m_geo.clientW, m_geo.clientH};
    return RenderRects({all}).empty() ? wxBitmap() : FrameBitmap(all);
}

void CZuViewSDLSheet::DrawView(wxDC& dc)
{
    ReadScroll();
    PaintRects(dc, {{0, 0, m_geo.clientW, m_geo.clientH}});
}

void CZuViewSDLSheet::OnPaint(wxPaintEvent&)
{
    // Only what the window asks for is drawn; the background is never erased.
    wxPaintDC dc(this);
    ReadScroll();
    std::vector<ZuIRect> rects;
    for (wxRegionIterator it(GetUpdateRegion()); it; ++it) {
        const wxRect r = it.GetRect();
        rects.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    // A region of many pieces is drawn as one rectangle.
    if (rects.size() > 32) {
        ZuIRect all = rects[0];
        for (const ZuIRect& r : rects)
            all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                   std::max(all.bottom, r.bottom)};
        rects.assign(1, all);
    }
    PaintRects(dc, rects);
    if (ZuUiTraceOn()) TraceShown();
}

void CZuViewSDLSheet::TraceShown()
{
    // What the sheet shows now, for the acceptance suite: where the client lies on the screen, the
    // zoom, scroll and centring, the sheet's blocks, selection, breakpoints and connectors, and
    // the texts of the tabs.
    const CZuSDLSheet* sheet = GetSheet();
    if (!sheet || !m_doc) return;
    const wxPoint at = ClientToScreen(wxPoint(0, 0));
    std::string selected, breakpoints;
    for (int32_t i = 0; i < sheet->m_CellsOnSheet.GetSize(); ++i) {
        const CZuSDLCellOnSheet& pos = *sheet->m_CellsOnSheet[i];
        const auto add = [&pos](std::string& list) {
            if (!list.empty()) list += ';';
            list += std::to_string(pos.m_X);
            list += ',';
            list += std::to_string(pos.m_Y);
        };
        if (m_doc->m_Selection.Find(pos.m_TID) >= 0) add(selected);
        const CZuSDLCell* cell = m_doc->m_SDL.m_Nodes.m_Cells.Find(pos.m_TID);
        if (cell && cell->m_Breakpoint) add(breakpoints);
    }
    int32_t links = 0;
    for (BYTE b : sheet->m_LinkMap)
        links += (b & 3) != 0;
    // The tabs' texts as they show, one after another with "|" between.
    std::string tabs;
    for (int i = 0; m_tabs && i < m_tabs->GetTabCount(); ++i)
        tabs += (i ? "|" : "") + std::string(m_tabs->GetTabText(i).utf8_str());
    const std::vector<std::pair<const char*, std::string>> fields = {
        {"x", std::to_string(at.x)},
        {"y", std::to_string(at.y)},
        {"w", std::to_string(m_geo.clientW)},
        {"h", std::to_string(m_geo.clientH)},
        {"zoom", std::to_string(m_geo.zoom)},
        {"sx", std::to_string(m_geo.scrollX)},
        {"sy", std::to_string(m_geo.scrollY)},
        {"ox", std::to_string(m_geo.originX)},
        {"oy", std::to_string(m_geo.originY)},
        {"sheet", std::to_string(GetCurrentSheetIndex())},
        {"blocks", std::to_string(sheet->m_CellsOnSheet.GetSize())},
        {"selected", selected},
        {"breakpoints", breakpoints},
        {"links", std::to_string(links)},
        {"junctions", std::to_string(sheet->m_Intersections.GetSize())},
        {"tabs", tabs},
    };
    std::string key;
    for (const auto& f : fields) {
        key += f.second;
        key += '|';
    }
    if (key == m_lastTrace) return;
    m_lastTrace = key;
    ZuUiTrace("sheet", fields);
}

void CZuViewSDLSheet::PrintPage(wxDC& dc, int pageW, int pageH)
{
    const CZuSDLSheet* sheet = GetSheet();
    if (!sheet || !m_doc) return;
    // The cell boxes, so that no block is cut at the page edge.
    ZuIRect bounds = ZuSheetCellBoxBounds(m_doc->m_SDL, *sheet);
    bounds = {bounds.left - 40, bounds.top - 40, bounds.right + 40, bounds.bottom + 40};
    const int32_t z = ZuPrintZoom(pageW, pageH, bounds);
    CZuWxPainter painter(dc, 1.0, false);
    CZuSheetPaintState st;
    st.sheet = GetCurrentSheetIndex();
    st.zoom = z;
    st.cells = {-(bounds.left * z / 256), -(bounds.top * z / 256)};
    ZuDrawCells(painter, *m_doc, st, bounds, z);
}

wxPrintout* CZuViewSDLSheet::CreatePrintout()
{
    return new CZuSheetPrintout(this);
}
