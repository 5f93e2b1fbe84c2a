#include "ui/flowchart_editor/model/SheetDamage.h"

#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/SheetGeometry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>

namespace {

constexpr int32_t kW = CZuSDLSheet::kColWidth;
constexpr int32_t kH = CZuSDLSheet::kRowHeight;
// Room around a block's box: the pens of its outline and stubs and the labels at their ends.
constexpr int32_t kCellRoom = 8;
// More pieces than this repaint the whole view.
constexpr size_t kMaxPieces = 256;

class CHash
{
public:
    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            m_h ^= b[i];
            m_h *= 1099511628211ull;
        }
    }
    template <class T> void Value(const T& v) { Bytes(&v, sizeof v); }
    uint64_t Get() const { return m_h | 1; }

private:
    uint64_t m_h = 14695981039346656037ull;
};

uint64_t Content(const CZuSDL& model, const CZuSDLCell& cell)
{
    CHash h;
    h.Value(cell.m_Type);
    h.Value(cell.m_Variant);
    h.Value(cell.m_Breakpoint);
    h.Value(cell.m_FillColor);
    h.Value(cell.m_TextColor);
    h.Value(cell.m_Border);
    h.Value(cell.m_Align);
    h.Value(cell.m_Font.lfHeight);
    h.Value(cell.m_Font.lfWeight);
    h.Value(cell.m_Font.lfItalic);
    h.Value(cell.m_Font.lfUnderline);
    h.Bytes(cell.m_Font.lfFaceName, strnlen(cell.m_Font.lfFaceName, sizeof cell.m_Font.lfFaceName));
    h.Value(ZuCellMarkerKind(model, cell));
    const CString text = model.m_Nodes.GetCellText(cell, FALSE);
    h.Bytes(text.GetString(), size_t(text.GetLength()));
    return h.Get();
}

bool SamePlace(const CZuSheetLook::CCell& a, const CZuSheetLook::CCell& b, bool contents)
{
    return a.tid == b.tid && a.x == b.x && a.y == b.y && a.columns == b.columns && a.rows == b.rows &&
           a.overlap == b.overlap && a.selected == b.selected && a.highlighted == b.highlighted &&
           (!contents || a.content == b.content);
}

// How far down a Note's text may reach at the zoom: it breaks only at blanks and line ends, so
// it has at most one line more than those; a line of a font f pixels high takes less than
// 1.5 f + 4 pixels, and the text starts less than 12 pixels (frame and margins) below the top.
int32_t NoteTextBottom(const CZuSDL& model, const CZuSDLCell& cell, int32_t boxTop, int32_t zoom)
{
    const CString text = model.m_Nodes.GetCellText(cell, FALSE);
    int64_t lines = 1;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        lines += text[i] == ' ' || text[i] == '\n';
    const int64_t z = std::max(1, zoom);
    const int64_t line = (3 * int64_t(std::abs(cell.m_Font.lfHeight)) + 1) / 2 + (4 * 256 + z - 1) / z;
    return int32_t(std::min<int64_t>(INT32_MAX / 2, boxTop + (12 * 256 + z - 1) / z + lines * line));
}

struct CTIDHash
{
    size_t operator()(const CTID& t) const { return t.Hash(); }
};

} // namespace

void ZuTakeSheetLook(const CZuDocSDL& doc, int32_t sheet, int32_t zoom, int32_t previewType, ZuIPoint previewPoint,
                     bool withContent, CZuSheetLook& look)
{
    look.cells.clear();
    look.links.clear();
    look.junctions.clear();
    look.selection.clear();
    look.withContent = withContent;
    look.previewType = previewType;
    look.previewPoint = previewPoint;
    const int32_t* band = doc.m_BandRect;
    look.band = {band[0], band[1], band[2], band[3]};
    look.hoverPoint =
        doc.m_HoverPointSheet == sheet ? ZuIPoint{doc.m_HoverPoint.x, doc.m_HoverPoint.y} : ZuIPoint{-1, -1};
    for (int32_t i = 0; i < doc.m_Selection.GetSize(); ++i)
        look.selection.push_back(doc.m_Selection[i]);
    const CZuSDL& model = doc.m_SDL;
    if (sheet < 0 || sheet >= model.m_Sheets.GetSize()) {
        look.sheetW = look.sheetH = 0;
        return;
    }
    const CZuSDLSheet& s = model.m_Sheets[sheet];
    look.sheetW = s.m_Width;
    look.sheetH = s.m_Height;
    look.cells.reserve(size_t(s.m_CellsOnSheet.GetSize()));
    for (int32_t i = 0; i < s.m_CellsOnSheet.GetSize(); ++i) {
        const CZuSDLCellOnSheet& pos = *s.m_CellsOnSheet[i];
        CZuSheetLook::CCell c;
        c.tid = pos.m_TID;
        c.x = pos.m_X;
        c.y = pos.m_Y;
        c.overlap = pos.m_Overlap;
        c.selected = doc.m_Selection.Find(pos.m_TID) >= 0;
        c.highlighted = doc.m_HoverOnCell != 0 && doc.m_HoverCellTID == pos.m_TID;
        if (const CZuSDLCell* cell = model.m_Nodes.m_Cells.Find(pos.m_TID)) {
            c.columns = cell->m_Columns;
            c.rows = cell->m_Rows;
            c.note = cell->m_Type == kZuCellNote;
            if (c.note) c.textBottom = NoteTextBottom(model, *cell, c.y - kH, zoom);
            if (withContent) c.content = Content(model, *cell);
        }
        look.cells.push_back(c);
    }
    look.links.assign(s.m_LinkMap.begin(), s.m_LinkMap.end());
    for (int32_t i = 0; i < s.m_Intersections.GetSize(); ++i)
        look.junctions.push_back(s.m_Intersections[i]);
}

bool ZuSheetDamage(const CZuSheetLook& before, const CZuSheetLook& after, std::vector<ZuIRect>& rects)
{
    rects.clear();
    if (before.view != after.view || before.sheetW != after.sheetW || before.sheetH != after.sheetH) return false;
    const int32_t bottom = after.sheetH + ZU_SHEET_MARGINS;
    const auto extent = [bottom](const CZuSheetLook::CCell& c) {
        ZuIRect r{c.x - kW - kCellRoom, c.y - kH - kCellRoom, c.x - kW + kW * c.columns + kCellRoom,
                  c.y - kH + kH * c.rows + kCellRoom};
        // A Note's text may run on below its box.
        if (c.note) r.bottom = std::max(r.bottom, std::min(c.textBottom, bottom));
        return r;
    };
    const auto point = [](int32_t x, int32_t y) { return ZuIRect{x, y, x + 1, y + 1}; };
    const bool contents = before.withContent && after.withContent;

    // Blocks: where a block's place or look differs, its box before and after.
    const auto& b = before.cells;
    const auto& a = after.cells;
    bool sameOrder = b.size() == a.size();
    for (size_t i = 0; sameOrder && i < a.size(); ++i)
        sameOrder = a[i].tid == b[i].tid;
    if (sameOrder) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!SamePlace(b[i], a[i], contents)) {
                rects.push_back(extent(b[i]));
                rects.push_back(extent(a[i]));
            }
    } else {
        std::unordered_map<CTID, size_t, CTIDHash> was;
        for (size_t i = 0; i < b.size(); ++i)
            was[b[i].tid] = i;
        for (const CZuSheetLook::CCell& c : a) {
            const auto it = was.find(c.tid);
            if (it == was.end()) {
                rects.push_back(extent(c));
                continue;
            }
            if (!SamePlace(b[it->second], c, contents)) {
                rects.push_back(extent(b[it->second]));
                rects.push_back(extent(c));
            }
            was.erase(it);
        }
        for (const auto& [tid, i] : was)
            rects.push_back(extent(b[i]));
    }

    // Connector segments whose bits differ.
    if (before.links != after.links) {
        const size_t n = std::min(before.links.size(), after.links.size());
        for (size_t i = 0; i < n; ++i) {
            if (before.links[i] == after.links[i]) continue;
            const int32_t cr = int32_t(i / 2), c = cr / CZuSDLSheet::kRows, r = cr % CZuSDLSheet::kRows;
            rects.push_back(i % 2 == 0 ? ZuIRect{kW * c, kH * r, kW * (c + 1) + 1, kH * r + 1}
                                       : ZuIRect{kW * c, kH * r, kW * c + 1, kH * (r + 1) + 1});
            if (rects.size() > kMaxPieces) return false;
        }
    }

    // Junction markers that came, went or changed.
    if (before.junctions != after.junctions) {
        using Key = std::tuple<int32_t, int32_t, int, int>;
        std::set<Key> was, now;
        for (const auto& j : before.junctions)
            was.insert({j.m_nCol, j.m_nRow, j.m_bSelected, j.m_bPorts});
        for (const auto& j : after.junctions)
            now.insert({j.m_nCol, j.m_nRow, j.m_bSelected, j.m_bPorts});
        for (const Key& k : was)
            if (!now.count(k)) rects.push_back(point(kW * std::get<0>(k), kH * std::get<1>(k)));
        for (const Key& k : now)
            if (!was.count(k)) rects.push_back(point(kW * std::get<0>(k), kH * std::get<1>(k)));
    }

    // The rubber band (and the junctions it marks), the hovered grid point, the place preview.
    if (!(before.band == after.band)) {
        rects.push_back(before.band);
        rects.push_back(after.band);
    }
    if (!(before.hoverPoint == after.hoverPoint)) {
        if (before.hoverPoint.x >= 0) rects.push_back(point(kW * before.hoverPoint.x, kH * before.hoverPoint.y));
        if (after.hoverPoint.x >= 0) rects.push_back(point(kW * after.hoverPoint.x, kH * after.hoverPoint.y));
    }
    if (before.previewType != after.previewType || !(before.previewPoint == after.previewPoint)) {
        const auto preview = [&](int32_t type, ZuIPoint p) {
            if (type > kZuCellConnector) {
                CZuSheetLook::CCell c;
                c.x = p.x;
                c.y = p.y;
                rects.push_back(extent(c));
            }
        };
        preview(before.previewType, before.previewPoint);
        preview(after.previewType, after.previewPoint);
    }
    // Empty rectangles (a band that was not there) need no repaint.
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const ZuIRect& r) { return r.right <= r.left || r.bottom <= r.top; }),
                rects.end());
    return rects.size() <= kMaxPieces;
}
