#include "ui/widgets/trees/model/ColumnTreeLayout.h"

#include <algorithm>
#include <climits>

namespace {
const CString kEllipsis("...");

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}
} // namespace

namespace {

CString EllipsizeLonger(const CString& text, int width, ZuEllipsis mode,
                        const std::function<int(const CString&)>& measure);

} // namespace

CString ZuEllipsize(const CString& text, int width, ZuEllipsis mode, const std::function<int(const CString&)>& measure,
                    int* drawnWidth)
{
    const int full = measure(text);
    if (full <= width) {
        if (drawnWidth) *drawnWidth = full;
        return text;
    }
    CString out = EllipsizeLonger(text, width, mode, measure);
    if (drawnWidth) *drawnWidth = out.IsEmpty() ? 0 : measure(out);
    return out;
}

namespace {

CString EllipsizeLonger(const CString& text, int width, ZuEllipsis mode,
                        const std::function<int(const CString&)>& measure)
{
    const std::string s(text.GetString(), static_cast<size_t>(text.GetLength()));
    auto fits = [&](const std::string& t) { return measure(CString(t)) <= width; };
    auto atEnd = [&]() {
        // The longest prefix that fits with the ellipsis (binary search: widths grow with length).
        size_t lo = 0, hi = s.size();
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (fits(s.substr(0, mid) + "..."))
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo == 0 && !fits("...")) return CString();
        return CString(s.substr(0, lo) + "...");
    };
    if (mode == ZuEllipsis::End) return atEnd();
    if (mode == ZuEllipsis::Path) {
        const size_t sep = s.find_last_of("/\\");
        if (sep != std::string::npos) {
            // "..." and the longest tail that starts at a separator.
            for (size_t i = 0; i < s.size(); ++i)
                if (IsSeparator(s[i]) && fits("..." + s.substr(i))) return CString("..." + s.substr(i));
            return atEnd();
        }
    }
    // Whole words: cut before a space.
    std::string best;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == ' ' && s[i - 1] != ' ') {
            std::string head = s.substr(0, i);
            if (fits(head + "..."))
                best = head;
            else
                break;
        }
    if (!best.empty()) return CString(best + "...");
    return atEnd();
}

} // namespace

CColumnTreeLayout::CColumnTreeLayout(CTreeViewCore* tree) : m_pTree(tree) {}

void CColumnTreeLayout::AttachTree()
{
    m_pTree->m_pHost = this;
}

int CColumnTreeLayout::TextExtent(const CString& s) const
{
    return m_measureText ? m_measureText(s) : 8 * s.GetLength();
}

int CColumnTreeLayout::TextExtentAbove(const CString& s, int limit) const
{
    if (m_charAdvance['x'] > 0 && limit > 0) {
        int sum = 0;
        const char* p = s.GetString();
        const int n = s.GetLength();
        bool plain = true;
        for (int i = 0; i < n && plain; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            plain = c >= 32 && c < 127;
            sum += plain ? m_charAdvance[c] : 0;
        }
        if (plain && sum + 2 + n / 8 <= limit) return limit;
    }
    return TextExtent(s);
}

COLORREF CColumnTreeLayout::GetTextColor(HTREEITEM, int column, BOOL selected, BOOL focused)
{
    if (selected && column >= m_nTreeColumn && (focused || m_bShowSelAlways)) return m_crHighlightText;
    return m_crWindowText;
}

COLORREF CColumnTreeLayout::GetBkColor(HTREEITEM, int column, BOOL selected, BOOL focused, BOOL)
{
    if (!selected || column < m_nTreeColumn) return m_crWindow;
    if (!focused && !m_bShowSelAlways) return m_crButtonFace;
    return m_crHighlight == static_cast<COLORREF>(-1) ? m_crHighlight_ : m_crHighlight;
}

int CColumnTreeLayout::GetTreeColumnLeft() const
{
    int x = m_nOffsetX;
    for (int c = 0; c < m_nTreeColumn && c < static_cast<int>(m_pColGeometry.size()); ++c)
        x += m_pColGeometry[static_cast<size_t>(c)].nWidth;
    return x;
}

void CColumnTreeLayout::CaptureButtonImages()
{
    // Our tree draws its own buttons: the text of a root item starts after the root level's
    // indent (with lines at root) and the images.
    CTreeItems& t = m_pTree->Tree();
    m_nTextIndent = ((t.m_dwStyle & TVS_LINESATROOT) ? t.m_nIndent : 0) + t.m_nStateImageWidth +
                    (t.m_nImageWidth > 0 ? t.m_nImageWidth + 3 : 0);
    const DWORD all = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    m_nButtonWidth = (t.m_dwStyle & all) == all ? t.m_nIndent : -1;
}

int CColumnTreeLayout::InsertColumn(const char* text, UINT flags, int leftMargin, int rightMargin, int position,
                                    int width, BOOL afterTree)
{
    if (GetColumnCount() == 0 && m_nTextIndent == -1) CaptureButtonImages();
    CHeaderItem h;
    h.text = text;
    h.width = width == -1 ? 0 : width;
    if ((flags & COL_RIGHT) && !(flags & COL_CONTENT_WIDTH)) h.format |= HDF_RIGHT;
    if (flags & COL_CENTER) h.format |= HDF_CENTER;
    if (flags & (COL_HDR_IMAGE | COL_HDR_IMAGE_ALT)) h.format |= HDF_IMAGE;
    if (flags & COL_HDR_IMAGE_RIGHT) h.format |= HDF_BITMAP_ON_RIGHT;
    const int count = GetColumnCount();
    const int index = position < 0 || position > count ? count : position;
    m_header.insert(m_header.begin() + index, h);
    CColData d;
    d.nFlags = static_cast<int>(flags);
    d.nLeftMargin = leftMargin;
    d.nRightMargin = rightMargin;
    m_arrColumns.InsertAt(index, d);
    if (!afterTree) m_nTreeColumn = m_nTreeColumn == -1 ? GetColumnCount() - 1 : m_nTreeColumn + 1;
    RecalcLayout();
    OnHeaderChanged();
    return index;
}

void CColumnTreeLayout::DeleteAllColumns()
{
    m_header.clear();
    m_arrColumns.RemoveAll();
    m_nTreeColumn = -1;
    RecalcLayout();
    OnHeaderChanged();
}

void CColumnTreeLayout::RecalcLayout()
{
    m_nTotalWidth = 0;
    const int count = GetColumnCount();
    m_pColGeometry.assign(static_cast<size_t>(count), CColGeometry());
    int left = 0;
    for (int c = 0; c < count; ++c) {
        CColGeometry& g = m_pColGeometry[static_cast<size_t>(c)];
        CHeaderItem& h = m_header[static_cast<size_t>(c)];
        g.nWidth = h.width;
        if (h.titleWidth < 0) h.titleWidth = m_measureTitle ? m_measureTitle(h.text) : TextExtent(h.text);
        g.nTitleWidth = h.titleWidth + 5;
        m_nTotalWidth += g.nWidth;
        if (c == count - 1) m_nLastColWidth = g.nWidth + m_pTree->Tree().m_sizeClient.cx - m_nHeaderClientWidth;
        g.rc.left = left;
        g.rc.right = left + g.nWidth;
        left = g.rc.right;
    }
}

BOOL CColumnTreeLayout::MeasureCells(HTREEITEM item, const std::vector<CString>* samples, int column,
                                     const CString& text)
{
    BOOL changed = FALSE;
    const int count = GetColumnCount();
    int last = count - 2;
    if (!item && samples && static_cast<int>(samples->size()) > count - 1) last = count - 1;
    const int imageWidth = m_sizeImage.cx;
    bool headerChanged = false;
    for (int i = 0; i <= last; ++i) {
        CColData& d = m_arrColumns[i];
        if (column != -1 && column != i) continue;
        if (!samples && column != i && (d.nFlags & COL_NO_ITEM_MEASURE)) continue;
        if ((m_bAutoSize || (d.nFlags & COL_CONTENT_WIDTH)) && (item || samples || column == i)) {
            if ((d.nFlags & COL_RIGHT_IMAGE) && !d.bRightImage && item && GetColumnImage(item, i, TRUE) != -1)
                d.bRightImage = 1;
            CString cell;
            if (item)
                cell = i == m_nTreeColumn ? item->text : GetColumnText(item, i);
            else if (samples && i < static_cast<int>(samples->size()))
                cell = (*samples)[static_cast<size_t>(i)];
            else
                cell = text;
            int w = 0;
            if (!((d.nFlags & COL_ZERO_IF_EMPTY) && cell.IsEmpty())) {
                const int fixed = d.nLeftMargin + ((d.nFlags & COL_LEFT_IMAGE) ? imageWidth : 0) +
                                  (d.bRightImage ? imageWidth : 0) + 1;
                // Rows that cannot widen the column are not measured (sample rows always are).
                w = fixed + (item ? TextExtentAbove(cell, d.nContentWidth - fixed) : TextExtent(cell));
            }
            if (w > d.nContentWidth) {
                d.nContentWidth = w;
                if (d.nFlags & COL_CONTENT_WIDTH) changed = TRUE;
            }
            if (!item) d.nSampleWidth = w;
        }
        if (m_bAutoSize) {
            const CColGeometry& g = m_pColGeometry[static_cast<size_t>(i)];
            int want = std::max(g.nTitleWidth, d.nContentWidth) + d.nRightMargin;
            if ((d.nFlags & COL_ZERO_IF_EMPTY) && d.nContentWidth == 0) want = 0;
            CHeaderItem& h = m_header[static_cast<size_t>(i)];
            if (want > h.width) {
                h.width = want;
                changed = TRUE;
                headerChanged = true;
            }
        }
    }
    if (MeasureLastColumn(item)) changed = TRUE;
    if (headerChanged) OnHeaderChanged();
    return changed;
}

BOOL CColumnTreeLayout::MeasureLastColumn(HTREEITEM item)
{
    const int count = GetColumnCount();
    if (count == 0) return FALSE;
    BOOL changed = FALSE;
    const int last = count - 1;
    CColData& d = m_arrColumns[last];
    if (item) {
        CTreeItems& t = m_pTree->Tree();
        int w;
        if (m_nTreeColumn == last)
            w = t.GetTextRight(item);
        else if (HasColumns(item)) {
            w = TextExtentAbove(GetColumnText(item, last), d.nContentWidth - 2 * m_sizeImage.cx);
            if ((d.nFlags & COL_LEFT_IMAGE) && GetColumnImage(item, last, FALSE) != -1) w += m_sizeImage.cx;
            if ((d.nFlags & COL_RIGHT_IMAGE) && GetColumnImage(item, last, TRUE) != -1) w += m_sizeImage.cx;
        } else {
            w = t.GetTextLeft(item) + TextExtent(item->text) + 16;
            for (int c = std::max(0, m_nTreeColumn); c < last; ++c)
                w -= m_header[static_cast<size_t>(c)].width;
        }
        const int limit = 32767 - m_nScreenWidth;
        if (limit > 0) w = std::min(w, limit);
        if (w > d.nContentWidth) {
            d.nContentWidth = w;
            changed = TRUE;
        }
    }
    int available = m_nHeaderClientWidth;
    for (int c = 0; c < last; ++c)
        available -= m_header[static_cast<size_t>(c)].width;
    const int want = std::max(available, d.nContentWidth);
    if (want != m_header[static_cast<size_t>(last)].width) {
        m_header[static_cast<size_t>(last)].width = want;
        changed = TRUE;
        OnHeaderChanged();
    }
    return changed;
}

void CColumnTreeLayout::UpdateColumnWidths(HTREEITEM item, const std::vector<CString>* samples)
{
    if (MeasureCells(item, samples, -1, CString())) {
        RecalcLayout();
        UpdateHScroll(FALSE);
        InvalidateTree();
    }
}

void CColumnTreeLayout::MeasureItemRange(HTREEITEM first, HTREEITEM last)
{
    BOOL changed = FALSE;
    for (HTREEITEM item = first; item; item = item->next) {
        // All columns but the last; columns measured only from samples are left out.
        changed |= MeasureCells(item, nullptr, -1, CString());
        if (!last || item == last) break;
    }
    if (changed) {
        RecalcLayout();
        if (IsMainThread()) UpdateHScroll(FALSE);
        InvalidateTree();
    }
}

void CColumnTreeLayout::OnItemExpanded(HTREEITEM item)
{
    for (HTREEITEM c = item->firstChild; c; c = c->next)
        MeasureLastColumn(c);
    RecalcLayout();
    UpdateHScroll(FALSE);
    InvalidateTree();
}

void CColumnTreeLayout::ResetColumnWidths()
{
    for (int64_t c = 0; c < m_arrColumns.GetSize(); ++c) {
        m_arrColumns[c].nContentWidth = 0;
        m_arrColumns[c].bRightImage = 0;
    }
    m_bAutoSize = TRUE;
}

int CColumnTreeLayout::CalcTotalWidth()
{
    const int count = GetColumnCount();
    if (count == 0) {
        m_nTotalWidth = 0;
        return 0;
    }
    int sum = 0;
    for (int c = 0; c < count - 1; ++c)
        sum += m_header[static_cast<size_t>(c)].width;
    m_nTotalWidth = sum + m_arrColumns[count - 1].nContentWidth;
    return sum + m_arrColumns[count - 1].nSampleWidth;
}

void CColumnTreeLayout::UpdateHScroll(BOOL reset)
{
    CalcTotalWidth();
    if (reset) {
        m_nScrollMax = m_nScrollPage = m_nScrollPos = 0;
    } else {
        m_nScrollMax = m_nTotalWidth;
        m_nScrollPage = m_pTree->Tree().m_sizeClient.cx;
        m_nScrollPos = std::clamp(m_nScrollPos, 0, std::max(0, m_nTotalWidth - m_nScrollPage));
    }
    m_nOffsetX = -m_nScrollPos;
    OnScrollChanged();
}

int CColumnTreeLayout::OnHScroll(UINT code, int trackPos)
{
    const int page = m_pTree->Tree().m_sizeClient.cx;
    const int maxPos = m_nScrollMax;
    int pos = m_nScrollPos;
    switch (code) {
    case SB_LINELEFT: pos = std::max(0, pos - 6); break;
    case SB_LINERIGHT: pos = std::min(maxPos, pos + 6); break;
    case SB_PAGELEFT: pos = std::max(0, pos - page); break;
    case SB_PAGERIGHT: pos = std::min(maxPos, pos + page); break;
    case SB_LEFT: pos = 0; break;
    case SB_RIGHT: pos = maxPos; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = trackPos == 0 ? 0 : std::min(maxPos, (trackPos / 6 + 1) * 6); break;
    default: break;
    }
    m_nScrollPos = pos;
    m_nOffsetX = -pos;
    OnScrollChanged();
    InvalidateTree();
    return pos;
}

void CColumnTreeLayout::OnHeaderEndTrack(int column, int width)
{
    if (column >= 0 && column < GetColumnCount()) m_header[static_cast<size_t>(column)].width = width;
    m_bAutoSize = FALSE;
}

void CColumnTreeLayout::LayoutColumns(int headerClientWidth, SIZE treeClient)
{
    m_nHeaderClientWidth = headerClientWidth;
    m_pTree->Tree().m_sizeClient = treeClient;
    RecalcLayout();
    MeasureLastColumn(nullptr);
    RecalcLayout();
    UpdateHScroll(FALSE);
    InvalidateTree();
}

int CColumnTreeLayout::ColumnRight(int column) const
{
    const CColGeometry& g = m_pColGeometry[static_cast<size_t>(column)];
    return column == GetColumnCount() - 1 ? g.rc.left + m_nLastColWidth : g.rc.right;
}

bool CColumnTreeLayout::GetCellRect(HTREEITEM item, int column, RECT* rc)
{
    RECT row;
    if (column < 0 || column >= GetColumnCount() || !m_pTree->Tree().GetItemRect(item, &row, false)) return false;
    rc->top = row.top;
    rc->bottom = row.bottom;
    rc->left = m_pColGeometry[static_cast<size_t>(column)].rc.left + m_nOffsetX;
    rc->right = ColumnRight(column) + m_nOffsetX;
    return true;
}

HTREEITEM CColumnTreeLayout::HitTest(POINT point, int* column, UINT* flags)
{
    UINT treeFlags = 0;
    HTREEITEM item = m_pTree->HitTestView(point, &treeFlags);
    int col = -1;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int left = m_pColGeometry[static_cast<size_t>(c)].rc.left + m_nOffsetX;
        const int right = ColumnRight(c) + m_nOffsetX;
        if (point.x >= left && point.x <= right) {
            col = c;
            break;
        }
    }
    if (column) *column = col;
    if (flags) {
        UINT f = treeFlags;
        if (item && col >= 0) {
            const CColData& d = m_arrColumns[col];
            const int cellLeft = m_pColGeometry[static_cast<size_t>(col)].rc.left + m_nOffsetX;
            const int cellRight = ColumnRight(col) + m_nOffsetX;
            const int iw = m_sizeImage.cx;
            if (col != m_nTreeColumn) {
                if ((d.nFlags & COL_LEFT_IMAGE) && GetColumnImage(item, col, FALSE) != -1 && point.x <= cellLeft + iw)
                    f = TVHT_ONITEMICON;
                else
                    f = TVHT_ONITEMLABEL;
            }
            if ((d.nFlags & COL_RIGHT_IMAGE) && !(d.nFlags & COL_CONTENT_WIDTH) &&
                GetColumnImage(item, col, TRUE) != -1 && iw < cellRight - cellLeft && point.x >= cellRight - iw)
                f |= HT_RIGHTIMAGE;
        }
        *flags = f;
    }
    return item;
}

void CColumnTreeLayout::ClearSelectionColumn()
{
    if (!m_bSelecting) m_nSelColumn = -1;
    if (m_bSubtreeHighlight) InvalidateTree();
}

CRowPaint CColumnTreeLayout::PlanRow(HTREEITEM item, bool focused, bool hasFocus)
{
    CRowPaint plan;
    CTreeItems& t = m_pTree->Tree();
    RECT row;
    if (!t.GetItemRect(item, &row, false)) return plan;
    const int count = GetColumnCount();
    if (count == 0) return plan;
    const bool selected = item->state & TVIS_SELECTED;
    bool inSelectedSubtree = false;
    if (m_bSubtreeHighlight) {
        HTREEITEM caret = t.GetCaret();
        if (caret && caret->parent)
            for (HTREEITEM p = item; p; p = p->parent)
                if (p == caret) inSelectedSubtree = true;
    }
    const bool isRoot = !item->parent;
    const bool hasOpenChildren = item->firstChild && (item->state & TVIS_EXPANDED);
    const int treeCol = m_nTreeColumn;
    const bool treeLast = treeCol == count - 1;
    const bool hasColumns = HasColumns(item);
    const int iw = m_sizeImage.cx, ih = m_sizeImage.cy;
    const bool imageList = iw > 0;
    int focusLeft = 0, focusRight = 0;
    for (int c = 0; c < count; ++c) {
        CCellPaint p;
        p.column = c;
        const CColData& d = m_arrColumns[c];
        const UINT flags = static_cast<UINT>(d.nFlags);
        RECT cell = row;
        cell.left = m_pColGeometry[static_cast<size_t>(c)].rc.left + m_nOffsetX;
        cell.right = m_pColGeometry[static_cast<size_t>(c)].rc.right + m_nOffsetX;
        if (c == treeCol) {
            cell.left += t.GetTextLeft(item);
            if (!treeLast && !hasColumns) cell.right = m_pColGeometry.back().rc.right + m_nOffsetX;
        }
        p.selected = selected && (c == GetSelectionColumn() || m_pTree->m_bFullRowHit);
        p.bk = GetBkColor(item, c, p.selected, focused, inSelectedSubtree);
        p.text = GetTextColor(item, c, p.selected, focused);
        if (c == treeCol) focusLeft = cell.left;
        focusRight = cell.right;
        cell.right -= 1;
        p.cell = cell;
        RECT area = cell;
        if (c == treeCol) area.left += 2;
        int leftImage = -1, rightImage = -1;
        int imageW = 0;
        if ((flags & (COL_LEFT_IMAGE | COL_RIGHT_IMAGE)) && imageList) {
            imageW = iw;
            if (flags & COL_LEFT_IMAGE) leftImage = GetColumnImage(item, c, FALSE);
            if ((flags & COL_RIGHT_IMAGE) && ((flags & COL_CONTENT_WIDTH) || area.Width() > iw))
                rightImage = GetColumnImage(item, c, TRUE);
        }
        const int imageTop = area.top + (area.Height() - ih) / 2;
        const CString text = c == treeCol ? item->text : GetColumnText(item, c);
        if (!text.IsEmpty() || leftImage != -1 || rightImage != -1) {
            int anchor = area.right;
            if (flags & COL_CONTENT_WIDTH) {
                anchor = area.left + d.nContentWidth;
                area.right = std::min(area.right, anchor);
            }
            const bool showRight =
                (flags & COL_RIGHT_IMAGE) && ((flags & COL_CONTENT_WIDTH) ? d.bRightImage != 0 : rightImage != -1);
            if (flags & COL_LEFT_IMAGE) {
                p.leftPlace = RECT{area.left, imageTop, area.left + imageW, imageTop + ih};
                if (leftImage != -1 && !p.cell.Encloses(p.leftPlace)) p.clip = true;
                p.leftImage = leftImage;
                area.left = p.leftPlace.right;
            }
            area.left += d.nLeftMargin;
            if (showRight) {
                p.rightPlace = RECT{anchor - imageW, imageTop, anchor, imageTop + ih};
                if (rightImage != -1 && !p.cell.Encloses(p.rightPlace)) p.clip = true;
                p.rightImage = rightImage;
                area.right = std::min(area.right, p.rightPlace.left);
            }
            const UINT align = flags & (COL_RIGHT | COL_CENTER);
            p.align = align == COL_RIGHT ? 1 : align == COL_CENTER ? 2 : 0;
            if (p.align == 1 && !(flags & COL_CONTENT_WIDTH)) area.right -= d.nRightMargin;
            if (c == treeCol || c == count - 1)
                p.ellipsis = ZuEllipsis::End;
            else if (p.align == 1 && !(flags & COL_CONTENT_WIDTH))
                p.ellipsis = ZuEllipsis::Path;
            else
                p.ellipsis = ZuEllipsis::Word;
            if (!text.IsEmpty() && area.Width() > 0) {
                p.underline = item == m_hLinkItem && c == m_nLinkColumn;
                area.right = std::min(area.right, area.left + 32767);
                p.drawn = ZuEllipsize(
                    text, area.Width(), p.ellipsis, [this](const CString& s) { return TextExtent(s); }, &p.drawnWidth);
            }
        }
        p.textArea = area;
        p.focusRect = hasFocus && !m_pTree->m_bFullRowHit && c == treeCol && m_crHighlight == static_cast<COLORREF>(-1);
        const bool endsHere = c == treeCol && !treeLast && !hasColumns;
        p.gridAfter = !endsHere && (isRoot || m_bFullGrid || (!treeLast && c >= treeCol - 1));
        plan.cells.push_back(p);
        if (endsHere) break;
    }
    bool lastOfGroup = !hasOpenChildren;
    for (HTREEITEM p = item; lastOfGroup && p && p->parent; p = p->parent)
        if (p->next) lastOfGroup = false;
    if (lastOfGroup || !treeLast || m_bFullGrid) {
        plan.hLine = true;
        plan.hLineY = row.bottom - 1;
        plan.hLineLeft = (lastOfGroup || m_bFullGrid) ? m_nOffsetX : GetTreeColumnLeft();
        plan.hLineRight = GetTreeColumnLeft() + std::max(m_nTotalWidth, row.right);
    }
    const int treeLeft = GetTreeColumnLeft();
    if ((t.m_dwStyle & TVS_HASBUTTONS) && m_bRootButtons && m_nButtonWidth != -1) {
        plan.buttonArea = RECT{treeLeft, row.top, treeLeft + m_nButtonWidth, row.bottom - (plan.hLine ? 1 : 0)};
        if (isRoot && item->firstChild)
            plan.rootButton = (item->state & TVIS_EXPANDED) ? 2 : 1;
        else if (t.m_dwStyle & TVS_LINESATROOT)
            plan.rootButton = 3;
    }
    if (hasFocus && m_pTree->m_bFullRowHit) {
        plan.rowFocus = true;
        plan.rowFocusRect = RECT{focusLeft, row.top, focusRight, row.bottom - 1};
    }
    return plan;
}
