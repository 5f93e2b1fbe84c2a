#include "flowchart/edit/SheetEdit.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <map>
#include <tuple>

namespace {

constexpr int32_t kCols = CZuSDLSheet::kCols;
constexpr int32_t kRows = CZuSDLSheet::kRows;
constexpr int32_t kW = CZuSDLSheet::kColWidth;
constexpr int32_t kH = CZuSDLSheet::kRowHeight;

ZuSheetEditHooks g_hooks;

bool InGrid(int32_t c, int32_t r)
{
    return c >= 0 && c < kCols && r >= 0 && r < kRows;
}

size_t Off(int32_t c, int32_t r, int which)
{
    return static_cast<size_t>((c * kRows + r) * 2 + which);
}

// The link byte of a side of a grid point, or null outside the grid.
BYTE* SideLink(CZuSDLSheet& s, int32_t c, int32_t r, int32_t side)
{
    switch (side) {
    case ZU_SIDE_LEFT: return InGrid(c - 1, r) ? &s.m_LinkMap[Off(c - 1, r, 0)] : nullptr;
    case ZU_SIDE_UP: return InGrid(c, r - 1) ? &s.m_LinkMap[Off(c, r - 1, 1)] : nullptr;
    case ZU_SIDE_RIGHT: return InGrid(c, r) && c + 1 < kCols ? &s.m_LinkMap[Off(c, r, 0)] : nullptr;
    case ZU_SIDE_DOWN: return InGrid(c, r) && r + 1 < kRows ? &s.m_LinkMap[Off(c, r, 1)] : nullptr;
    default: return nullptr;
    }
}

void Neighbour(int32_t c, int32_t r, int32_t side, int32_t& nc, int32_t& nr, int32_t& ns)
{
    nc = c;
    nr = r;
    switch (side) {
    case ZU_SIDE_RIGHT: nc = c + 1, ns = ZU_SIDE_LEFT; break;
    case ZU_SIDE_DOWN: nr = r + 1, ns = ZU_SIDE_UP; break;
    case ZU_SIDE_LEFT: nc = c - 1, ns = ZU_SIDE_RIGHT; break;
    default: nr = r - 1, ns = ZU_SIDE_DOWN; break;
    }
}

int32_t Pack(int32_t c, int32_t r, int32_t s)
{
    return ((c * kRows + r) << 4) | s;
}

void Busy(bool& b)
{
    b = g_hooks.isBusy && g_hooks.isBusy();
}

bool IsBusy()
{
    bool b;
    Busy(b);
    return b;
}

// The default cell deletion: the placements on every sheet, the node the cell owns, the cell.
void DeleteCellDefault(CZuSDL& model, const CTID& tid)
{
    CZuSDLNodes& n = model.m_Nodes;
    CZuSDLCell* cell = n.m_Cells.GetByTID(tid);
    for (int64_t s = 0; s < model.m_Sheets.GetSize(); ++s)
        model.m_Sheets[s].m_CellsOnSheet.RemoveByTID(tid);
    if (!cell) return;
    const CTID node = cell->m_NodeTID;
    switch (cell->m_Type) {
    case 3: n.m_Sends.RemoveByTID(node); break;
    case 17: n.m_Receives.RemoveByTID(node); break;
    case 21: n.m_Processes.RemoveByTID(node); break;
    case 34: n.m_Decisions.RemoveByTID(node); break;
    case 38: n.m_Operations.RemoveByTID(node); break;
    case 40: n.m_ProcStarts.RemoveByTID(node); break;
    default: break;
    }
    n.m_Cells.RemoveByTID(tid);
}

// The default copy of a cell at the same place: the cell, the node it owns, its placement.
CTID ImportCellDefault(CZuSDL& model, const CTID& tid, int32_t sheet)
{
    CZuSDLNodes& n = model.m_Nodes;
    const CZuSDLCell* src = n.m_Cells.GetByTID(tid);
    if (!src) return CTID();
    CTID newTID;
    newTID.Generate();
    CZuSDLCell* cell = n.m_Cells.AddCopy(newTID, *src);
    CTID node;
    node.Generate();
    auto copyNode = [&](auto& list) {
        if (auto* s = list.GetByTID(cell->m_NodeTID)) {
            list.AddCopy(node, *s);
            cell->m_NodeTID = node;
        }
    };
    switch (cell->m_Type) {
    case 3: copyNode(n.m_Sends); break;
    case 17: copyNode(n.m_Receives); break;
    case 21: copyNode(n.m_Processes); break;
    case 34: copyNode(n.m_Decisions); break;
    case 38: copyNode(n.m_Operations); break;
    case 40: copyNode(n.m_ProcStarts); break;
    default: break;
    }
    CZuSDLSheet& s = model.m_Sheets[sheet];
    if (const CZuSDLCellOnSheet* p = s.m_CellsOnSheet.GetByTID(tid)) {
        CZuSDLCellOnSheet* q = s.m_CellsOnSheet.AddNew(newTID);
        q->m_X = p->m_X;
        q->m_Y = p->m_Y;
    }
    return newTID;
}

CZuSDLNode* NodeOf(CZuSDLNodes& n, const CZuSDLCell& cell)
{
    switch (cell.m_Type) {
    case 3: return n.m_Sends.GetByTID(cell.m_NodeTID);
    case 17: return n.m_Receives.GetByTID(cell.m_NodeTID);
    case 21: return n.m_Processes.GetByTID(cell.m_NodeTID);
    case 34: return n.m_Decisions.GetByTID(cell.m_NodeTID);
    case 38: return n.m_Operations.GetByTID(cell.m_NodeTID);
    case 40: return n.m_ProcStarts.GetByTID(cell.m_NodeTID);
    default: return nullptr;
    }
}

void UpdateAllViews()
{
    if (g_hooks.updateAllViews) g_hooks.updateAllViews();
}

// Block size of a cell: its width and height in grid cells (2 x 2 when the cell is unknown).
void CellSize(const CZuSDLNodes& n, const CTID& tid, int32_t& w, int32_t& h)
{
    const CZuSDLCell* c = n.m_Cells.GetByTID(tid);
    w = c ? c->m_Columns : 2;
    h = c ? c->m_Rows : 2;
}

bool Overlap(int32_t c1, int32_t r1, int32_t w1, int32_t h1, int32_t c2, int32_t r2, int32_t w2, int32_t h2)
{
    const int32_t wl = c2 < c1 ? w2 : w1;
    const int32_t hl = r2 < r1 ? h2 : h1;
    return std::abs(c1 - c2) < wl && std::abs(r1 - r2) < hl;
}

// The pairs of a four-way record's sides by its pairing bits.
void FourWayPairs(int32_t ports, int32_t pairs[2])
{
    if (ports & 0x10) {
        pairs[0] = 1 | 2, pairs[1] = 4 | 8;
    } else if (ports & 0x20) {
        pairs[0] = 2 | 4, pairs[1] = 1 | 8;
    } else {
        pairs[0] = 1 | 4, pairs[1] = 2 | 8;
    }
}

} // namespace

ZuSheetEditHooks ZuSetSheetEditHooks(const ZuSheetEditHooks& hooks)
{
    ZuSheetEditHooks old = g_hooks;
    g_hooks = hooks;
    return old;
}

const ZuSheetEditHooks& ZuGetSheetEditHooks()
{
    return g_hooks;
}

int32_t ZuJunctionChoicePorts(int32_t junctionCase, int32_t choice)
{
    static const int32_t kFour[15] = {0x3f, 0x0f, 0x1f, 0x2f, 0x07, 0x0d, 0x0e, 0x0b,
                                      0x0c, 0x09, 0x03, 0x06, 0x05, 0x0a, 0x00};
    static const int32_t kThree[4][5] = {{0x07, 0x05, 0x03, 0x06, 0x00},
                                         {0x0e, 0x0a, 0x06, 0x0c, 0x00},
                                         {0x0d, 0x05, 0x09, 0x0c, 0x00},
                                         {0x0b, 0x0a, 0x03, 0x09, 0x00}};
    if (junctionCase == 0 && choice >= 0 && choice < 15) return kFour[choice];
    if (junctionCase >= 1 && junctionCase <= 4 && choice >= 0 && choice < 5) return kThree[junctionCase - 1][choice];
    return -1;
}

CZuSDLSheet* CZuSheetEditor::Sheet(int32_t i) const
{
    if (i < 0 || i >= m_Doc.m_SDL.m_Sheets.GetSize()) return nullptr;
    return &m_Doc.m_SDL.m_Sheets[i];
}

// ---- Selection ------------------------------------------------------------------------------

void CZuSheetEditor::Select(const CTID& cell)
{
    m_Doc.m_UserPicked = 1;
    if (IsSelected(cell)) return;
    m_Doc.m_Selection.Add(cell);
    RecomputeLinkSelection();
}

void CZuSheetEditor::AddToSelection(const CTID& cell)
{
    m_Doc.m_UserPicked = 1;
    if (!IsSelected(cell)) m_Doc.m_Selection.Add(cell);
}

void CZuSheetEditor::Deselect(const CTID& cell)
{
    m_Doc.m_UserPicked = 1;
    const int32_t i = m_Doc.m_Selection.Find(cell);
    if (i < 0) return;
    m_Doc.m_Selection.RemoveAt(i);
    RecomputeLinkSelection();
}

bool CZuSheetEditor::IsHoverCell(const CTID& cell) const
{
    return m_Doc.m_HoverOnCell && m_Doc.m_HoverCellTID == cell;
}

void CZuSheetEditor::PruneSelection(int32_t sheet)
{
    CZuSDLSheet* s = Sheet(sheet);
    CZuTIDSet& sel = m_Doc.m_Selection;
    for (int32_t i = 0; i < sel.GetSize();) {
        if (!s || s->m_CellsOnSheet.FindByTID(sel[i]) < 0)
            sel.RemoveAt(i);
        else
            ++i;
    }
    RecomputeLinkSelection();
}

void CZuSheetEditor::ClearSelection()
{
    m_Doc.m_Selection.RemoveAll();
    RecomputeLinkSelection();
}

// ---- Link states ----------------------------------------------------------------------------

void CZuSheetEditor::GetPointSides(int32_t sheet, int32_t col, int32_t row, bool sides[4], bool selectedOnly) const
{
    sides[0] = sides[1] = sides[2] = sides[3] = false;
    CZuSDLSheet* s = Sheet(sheet);
    if (!s) return;
    const BYTE mask = selectedOnly ? 2 : 3;
    static const int32_t kSide[4] = {ZU_SIDE_LEFT, ZU_SIDE_UP, ZU_SIDE_RIGHT, ZU_SIDE_DOWN};
    for (int i = 0; i < 4; ++i) {
        const BYTE* b = SideLink(*s, col, row, kSide[i]);
        sides[i] = b && (*b & mask);
    }
    std::vector<CZuSDLConnector> pts;
    const auto& places = s->m_CellsOnSheet;
    for (int32_t i = 0; i < places.GetSize(); ++i) {
        const CZuSDLCellOnSheet* p = places[i];
        if (selectedOnly && !IsSelected(p->m_TID)) continue;
        const CZuSDLCell* cell = m_Doc.m_SDL.m_Nodes.m_Cells.GetByTID(p->m_TID);
        if (!cell) continue;
        ZuGetConnectionPoints(*cell, pts);
        for (const auto& pt : pts) {
            if (p->m_X / kW + pt.m_dx != col || p->m_Y / kH + pt.m_dy != row) continue;
            const int32_t side = ZuConnectorBlockSide(pt);
            if (side == ZU_SIDE_RIGHT) sides[2] = true;
            if (side == ZU_SIDE_LEFT) sides[0] = true;
            if (side == ZU_SIDE_DOWN) sides[3] = true;
            if (side == ZU_SIDE_UP) sides[1] = true;
        }
    }
}

int32_t CZuSheetEditor::GetPointSideSet(int32_t sheet, int32_t col, int32_t row, bool selectedOnly) const
{
    bool f[4];
    GetPointSides(sheet, col, row, f, selectedOnly);
    return (f[0] ? 1 : 0) | (f[1] ? 2 : 0) | (f[2] ? 4 : 0) | (f[3] ? 8 : 0);
}

void CZuSheetEditor::Walk(CZuSDLSheet& sheet, std::vector<int32_t>& list, bool select)
{
    std::vector<BYTE> visited(static_cast<size_t>(kCols * kRows), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        const int32_t e = list[i];
        const int32_t s = e & 15;
        const int32_t cr = e >> 4;
        const int32_t c = cr / kRows, r = cr % kRows;
        BYTE& seen = visited[static_cast<size_t>(cr)];
        if (seen & s) continue;
        const int32_t J = ZuGetJunctionPorts(sheet, c, r, s);
        seen |= static_cast<BYTE>(J);
        for (int32_t own : {ZU_SIDE_RIGHT, ZU_SIDE_DOWN}) {
            if (!(J & own)) continue;
            if (BYTE* b = SideLink(sheet, c, r, own)) {
                if (select && (*b & 1)) *b = static_cast<BYTE>((*b & ~3) | 2);
                if (!select && (*b & 2)) *b = static_cast<BYTE>((*b & ~3) | 1);
            }
        }
        for (int32_t side : {ZU_SIDE_RIGHT, ZU_SIDE_DOWN, ZU_SIDE_LEFT, ZU_SIDE_UP}) {
            if (!(J & side)) continue;
            const BYTE* b = SideLink(sheet, c, r, side);
            if (!b || !(*b & 3)) continue;
            int32_t nc, nr, ns;
            Neighbour(c, r, side, nc, nr, ns);
            list.push_back(Pack(nc, nr, ns));
        }
    }
}

void CZuSheetEditor::RecomputeLinkSelection()
{
    auto& sheets = m_Doc.m_SDL.m_Sheets;
    std::vector<CZuSDLConnector> pts;
    std::vector<int32_t> selected, unselected;
    for (int64_t si = 0; si < sheets.GetSize(); ++si) {
        CZuSDLSheet& sheet = sheets[si];
        for (BYTE& b : sheet.m_LinkMap)
            if (b & 2) b = static_cast<BYTE>(1 | (b & 4));
        for (auto& rec : sheet.m_Intersections)
            rec.m_bSelected = 0;
        selected.clear();
        unselected.clear();
        const auto& places = sheet.m_CellsOnSheet;
        for (int32_t i = 0; i < places.GetSize(); ++i) {
            const CZuSDLCellOnSheet* p = places[i];
            const CZuSDLCell* cell = m_Doc.m_SDL.m_Nodes.m_Cells.GetByTID(p->m_TID);
            if (!cell) continue;
            const bool sel = IsSelected(p->m_TID);
            ZuGetConnectionPoints(*cell, pts);
            for (const auto& pt : pts) {
                const int32_t c = p->m_X / kW + pt.m_dx, r = p->m_Y / kH + pt.m_dy;
                const int32_t side = ZuConnectorBlockSide(pt);
                // Stubs on the sheet's border (and outside the grid) seed nothing.
                if (c <= 0 || c >= kCols || r <= 0 || r >= kRows || side == 0) continue;
                (sel ? selected : unselected).push_back(Pack(c, r, side));
            }
        }
        Walk(sheet, selected, true);
        Walk(sheet, unselected, false);
        for (int pass = 0; pass < 2; ++pass) {
            for (auto& rec : sheet.m_Intersections) {
                const int32_t selSides = GetPointSideSet(static_cast<int32_t>(si), rec.m_nCol, rec.m_nRow, true);
                if (pass == 0 && selSides) rec.m_bSelected = 1;
                if (pass == 1 && (rec.m_bPorts & 15 & ~selSides)) rec.m_bSelected = 0;
            }
        }
    }
}

void CZuSheetEditor::SelectNetwork(int32_t sheetIndex, const CTID& start)
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return;
    auto& cells = m_Doc.m_SDL.m_Nodes.m_Cells;
    // Every cell under every (column, row, side set) key of its stubs: all of them are kept,
    // however many blocks share a stub.
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<CTID>> byKey;
    std::vector<CZuSDLConnector> pts;
    const auto& places = sheet->m_CellsOnSheet;
    for (int32_t i = 0; i < cells.GetSize(); ++i) {
        const CZuSDLCellOnSheet* p = places.GetByTID(cells[i]->m_TID);
        if (!p) continue;
        ZuGetConnectionPoints(*cells[i], pts);
        for (const auto& pt : pts) {
            const int32_t c = p->m_X / kW + pt.m_dx, r = p->m_Y / kH + pt.m_dy;
            byKey[{c, r, ZuGetJunctionPorts(*sheet, c, r, ZuConnectorBlockSide(pt))}].push_back(cells[i]->m_TID);
        }
    }
    std::deque<CTID> pendingCells{start};
    std::deque<std::tuple<int32_t, int32_t, int32_t>> pendingPoints;
    std::map<std::tuple<int32_t, int32_t, int32_t>, bool> visited;
    while (!pendingCells.empty() || !pendingPoints.empty()) {
        if (!pendingCells.empty()) {
            const CTID tid = pendingCells.front();
            pendingCells.pop_front();
            if (!IsSelected(tid)) {
                m_Doc.m_Selection.Add(tid);
                RecomputeLinkSelection();
            }
            m_Doc.m_UserPicked = 1;
            const CZuSDLCell* cell = cells.GetByTID(tid);
            const CZuSDLCellOnSheet* p = places.GetByTID(tid);
            if (!cell || !p) continue;
            ZuGetConnectionPoints(*cell, pts);
            for (const auto& pt : pts)
                pendingPoints.emplace_back(p->m_X / kW + pt.m_dx, p->m_Y / kH + pt.m_dy, ZuConnectorBlockSide(pt));
            continue;
        }
        const auto [c, r, s] = pendingPoints.front();
        pendingPoints.pop_front();
        const int32_t J = ZuGetJunctionPorts(*sheet, c, r, s);
        const auto key = std::make_tuple(c, r, J);
        if (visited[key]) continue;
        visited[key] = true;
        if (auto it = byKey.find(key); it != byKey.end())
            for (const CTID& t : it->second)
                pendingCells.push_back(t);
        for (int32_t side : {ZU_SIDE_RIGHT, ZU_SIDE_DOWN, ZU_SIDE_LEFT, ZU_SIDE_UP}) {
            if (!(J & side)) continue;
            const BYTE* b = SideLink(*sheet, c, r, side);
            if (!b || !(*b & 3)) continue;
            int32_t nc, nr, ns;
            Neighbour(c, r, side, nc, nr, ns);
            pendingPoints.emplace_back(nc, nr, ns);
        }
    }
    RecomputeLinkSelection();
}

void CZuSheetEditor::SelectAllOnSheet(int32_t sheetIndex)
{
    ClearSelection();
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return;
    for (int32_t i = 0; i < sheet->m_CellsOnSheet.GetSize(); ++i)
        m_Doc.m_Selection.Add(sheet->m_CellsOnSheet[i]->m_TID);
    for (BYTE& b : sheet->m_LinkMap)
        if (b & 1) b = static_cast<BYTE>((b & ~3) | 2);
    for (auto& rec : sheet->m_Intersections)
        rec.m_bSelected = 1;
    UpdateAllViews();
}

void CZuSheetEditor::TrackLinkHover(int32_t sheetIndex, CZuPoint point)
{
    auto dropHoverBit = [this] {
        if (CZuSDLSheet* s = Sheet(m_Doc.m_HoverLinkSheet))
            if (m_Doc.m_HoverLinkOffset >= 0 &&
                static_cast<size_t>(m_Doc.m_HoverLinkOffset) < CZuSDLSheet::kLinkMapSize)
                s->m_LinkMap[static_cast<size_t>(m_Doc.m_HoverLinkOffset)] &= static_cast<BYTE>(~4);
        m_Doc.m_HoverLinkSheet = -1;
        m_Doc.m_HoverLinkOffset = -1;
    };
    if (point.x == -1 && point.y == -1) {
        dropHoverBit();
        m_Doc.m_HoverPoint = {-1, -1};
        m_Doc.m_HoverPointSheet = -1;
        return;
    }
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return;
    const int32_t col = (point.x + kW / 2) / kW, row = (point.y + kH / 2) / kH;
    if (col >= 1 && col <= kCols - 1 && row >= 1 && row <= kRows - 1 && std::abs(point.x - col * kW) < 7 &&
        std::abs(point.y - row * kH) < 7 &&
        std::popcount(static_cast<unsigned>(GetPointSideSet(sheetIndex, col, row, false))) >= 2) {
        m_Doc.m_HoverPoint = {col, row};
        m_Doc.m_HoverPointSheet = sheetIndex;
        dropHoverBit();
        return;
    }
    m_Doc.m_HoverPoint = {-1, -1};
    m_Doc.m_HoverPointSheet = -1;
    const int32_t link = ZuGetLinkAt(point.x, point.y);
    if (link >= 0 && m_Doc.m_HoverLinkSheet == sheetIndex && m_Doc.m_HoverLinkOffset == link) return;
    if (link < 0 && m_Doc.m_HoverLinkOffset < 0) return;
    if (link >= 0 && (sheet->m_LinkMap[static_cast<size_t>(link)] & 2)) return;
    dropHoverBit();
    if (link >= 0) {
        sheet->m_LinkMap[static_cast<size_t>(link)] |= 4;
        m_Doc.m_HoverLinkSheet = sheetIndex;
        m_Doc.m_HoverLinkOffset = link;
    }
}

void CZuSheetEditor::ToggleHoveredLink(int32_t sheetIndex)
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet || m_Doc.m_HoverLinkOffset < 0 ||
        static_cast<size_t>(m_Doc.m_HoverLinkOffset) >= CZuSDLSheet::kLinkMapSize)
        return;
    sheet->m_LinkMap[static_cast<size_t>(m_Doc.m_HoverLinkOffset)] ^= 1;
    CleanJunctions(sheetIndex);
}

void CZuSheetEditor::EditJunction()
{
    CZuSDLSheet* sheet = Sheet(m_Doc.m_HoverPointSheet);
    if (!sheet) return;
    const int32_t c = m_Doc.m_HoverPoint.x, r = m_Doc.m_HoverPoint.y;
    const int32_t A = GetPointSideSet(m_Doc.m_HoverPointSheet, c, r, false);
    int32_t jcase;
    if (A == 15)
        jcase = 0;
    else if (A == 7)
        jcase = 1;
    else if (A == 14)
        jcase = 2;
    else if (A == 13)
        jcase = 3;
    else if (A == 11)
        jcase = 4;
    else if (std::popcount(static_cast<unsigned>(A)) == 2)
        jcase = 5;
    else
        return;
    auto& recs = sheet->m_Intersections;
    int64_t at = -1;
    for (int64_t i = 0; i < recs.GetSize(); ++i)
        if (recs[i].m_nCol == c && recs[i].m_nRow == r) {
            at = i;
            break;
        }
    if (jcase == 5) {
        if (at >= 0) {
            recs.RemoveAt(at);
        } else {
            CZuSDLSegmentsIntersection rec;
            rec.m_nCol = c, rec.m_nRow = r, rec.m_bSelected = 0, rec.m_bPorts = 0;
            recs.Add(rec);
        }
        return;
    }
    if (!g_hooks.chooseJunction) return;
    const int32_t choice = jcase == 0 ? g_hooks.chooseJunction(4, 4, 15) : g_hooks.chooseJunction(1, 5, 5);
    if (choice < 0) return;
    if (choice == 0) {
        if (at >= 0) recs.RemoveAt(at);
        return;
    }
    const int32_t ports = ZuJunctionChoicePorts(jcase, choice);
    if (ports < 0) return;
    if (at < 0) {
        CZuSDLSegmentsIntersection rec;
        rec.m_nCol = c, rec.m_nRow = r, rec.m_bSelected = 0;
        at = recs.Add(rec);
    }
    recs[at].m_bPorts = static_cast<BYTE>(ports);
}

void CZuSheetEditor::CleanJunctions(int32_t sheetIndex)
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return;
    auto& recs = sheet->m_Intersections;
    for (int64_t i = 0; i < recs.GetSize();) {
        auto& rec = recs[i];
        const int32_t A = GetPointSideSet(sheetIndex, rec.m_nCol, rec.m_nRow, false);
        const int32_t old = rec.m_bPorts;
        int32_t ports = (old & 0x30) | (old & 15 & A);
        if ((old & 15) == 15 && old != 0x3f) {
            int32_t pairs[2];
            FourWayPairs(old, pairs);
            for (int32_t pair : pairs)
                if ((ports & pair) != pair) ports &= ~pair;
        }
        const int32_t sides = ports & 15;
        const int n = std::popcount(static_cast<unsigned>(sides));
        bool remove = false;
        if (n == 4) {
            remove = ports == 0x3f;
        } else if (sides == A) {
            remove = true;
        } else if (n == 1) {
            ports = 0;
        } else if (n == 0) {
            remove = std::popcount(static_cast<unsigned>(A)) == 1;
        }
        if (remove) {
            recs.RemoveAt(i);
            continue;
        }
        rec.m_bPorts = static_cast<BYTE>(ports);
        ++i;
    }
}

// ---- Blocks on the grid ---------------------------------------------------------------------

bool CZuSheetEditor::HitTest(int32_t sheetIndex, CZuPoint point, CTID* cell, CZuPoint* anchor, int32_t* nearFlag,
                             int32_t* edges, int32_t* size) const
{
    if (nearFlag) *nearFlag = 0;
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return false;
    for (int32_t i = 0; i < sheet->m_CellsOnSheet.GetSize(); ++i) {
        const CZuSDLCellOnSheet* p = sheet->m_CellsOnSheet[i];
        int32_t w, h;
        CellSize(m_Doc.m_SDL.m_Nodes, p->m_TID, w, h);
        const int32_t L = p->m_X - kW, T = p->m_Y - kH, R = p->m_X + (w - 1) * kW, B = p->m_Y + (h - 1) * kH;
        if (point.x >= L && point.x < R && point.y >= T && point.y < B) {
            if (cell) *cell = p->m_TID;
            if (anchor) *anchor = {p->m_X, p->m_Y};
            if (size) *size = (w & 0xffff) | (h << 16);
            if (edges) {
                *edges = 0;
                if (point.x < L + 14) *edges |= 1;
                if (point.x >= R - 14) *edges |= 4;
                if (point.y < T + 14) *edges |= 2;
                if (point.y >= B - 14) *edges |= 8;
            }
            return true;
        }
        if (nearFlag && point.x >= L - 35 && point.x < R + 35 && point.y >= T - 21 && point.y < B + 21) *nearFlag = 1;
    }
    return false;
}

bool CZuSheetEditor::IsLinkUnderBlock(CZuPoint anchor, int32_t size, int32_t link)
{
    const int32_t w = size & 0xffff, h = size >> 16;
    for (int32_t c = anchor.x / kW; c <= anchor.x / kW + w - 2; ++c)
        for (int32_t r = anchor.y / kH; r <= anchor.y / kH + h - 2; ++r) {
            if (link == static_cast<int32_t>(Off(c, r, 0)) || link == static_cast<int32_t>(Off(c, r, 1))) return true;
            if (c > 0 && link == static_cast<int32_t>(Off(c - 1, r, 0))) return true;
            if (r > 0 && link == static_cast<int32_t>(Off(c, r - 1, 1))) return true;
        }
    return false;
}

void CZuSheetEditor::BeginDrag(int32_t sheet, CZuPoint anchor, CZuPoint point, int32_t edges)
{
    m_Doc.m_DragMoved = 0;
    m_Doc.m_DragStartPoint = point;
    m_Doc.m_DragSheet = sheet;
    m_Doc.m_DragCopied = 0;
    m_Doc.m_DragAnchor = anchor;
    m_Doc.m_DragOffset = {anchor.x - point.x, anchor.y - point.y};
    m_Doc.m_SelectionAtDragStart = m_Doc.m_Selection;
    m_Doc.m_DragEdges = edges;
}

void CZuSheetEditor::DragStep(CZuPoint point, int32_t fromSheet, int32_t toSheet)
{
    if (IsBusy()) return;
    CZuDocSDL& d = m_Doc;
    int32_t B = ((d.m_DragOffset.x + kW / 2 + point.x) / kW * kW - d.m_DragAnchor.x) / kW;
    int32_t C = ((d.m_DragOffset.y + kH / 2 + point.y) / kH * kH - d.m_DragAnchor.y) / kH;
    CZuSDLSheet* to = Sheet(toSheet);
    if (!to) return;
    CZuTIDSet& sel = d.m_Selection;

    if (fromSheet != toSheet) {
        if (CZuSDLSheet* from = Sheet(fromSheet)) {
            for (int32_t i = 0; i < sel.GetSize(); ++i) {
                const int32_t at = from->m_CellsOnSheet.FindByTID(sel[i]);
                if (at < 0) continue;
                CZuSDLCellOnSheet* p = from->m_CellsOnSheet[at];
                to->m_CellsOnSheet.AddCopy(p->m_TID, *p);
                from->m_CellsOnSheet.RemoveByTID(sel[i]);
            }
            for (size_t k = 0; k < CZuSDLSheet::kLinkMapSize; ++k)
                if (from->m_LinkMap[k] & 2) {
                    to->m_LinkMap[k] |= 2;
                    from->m_LinkMap[k] &= static_cast<BYTE>(~2);
                }
            for (int64_t i = 0; i < from->m_Intersections.GetSize();) {
                if (from->m_Intersections[i].m_bSelected) {
                    to->m_Intersections.Add(from->m_Intersections[i]);
                    from->m_Intersections.RemoveAt(i);
                } else {
                    ++i;
                }
            }
            d.m_DragMoved = 1;
        }
    }

    const bool move = d.m_DragEdges == 0;
    if (move) {
        for (int32_t c = 0; c < kCols; ++c)
            for (int32_t r = 0; r < kRows; ++r)
                for (int w = 0; w < 2; ++w) {
                    if (!(to->m_LinkMap[Off(c, r, w)] & 2)) continue;
                    B = std::max(B, 1 - c);
                    B = std::min(B, (w == 0 ? 103 : 104) - c);
                    C = std::max(C, 1 - r);
                    C = std::min(C, (w == 1 ? 99 : 100) - r);
                }
    }

    // The prospective anchor and size of a selected block under the current step.
    auto prospective = [&](const CZuSDLCellOnSheet& p, int32_t w, int32_t h, int32_t& e, int32_t& f, int32_t& g,
                           int32_t& k) {
        const int32_t ac = p.m_X / kW, ar = p.m_Y / kH;
        e = ac, f = w, g = ar, k = h;
        if (move) {
            e = ac + B, g = ar + C;
            return;
        }
        if (d.m_DragEdges & 4) {
            B = std::max(B, 2 - w);
            f = w + B;
        }
        if (d.m_DragEdges & 1) {
            B = std::min(B, w - 2);
            f = w - B;
            e = ac + B;
        }
        if (d.m_DragEdges & 8) {
            C = std::max(C, 2 - h);
            k = h + C;
        }
        if (d.m_DragEdges & 2) {
            C = std::min(C, h - 2);
            k = h - C;
            g = ar + C;
        }
    };
    for (int32_t i = 0; i < sel.GetSize(); ++i) {
        const CZuSDLCellOnSheet* p = to->m_CellsOnSheet.GetByTID(sel[i]);
        if (!p) continue;
        int32_t w, h, e, f, g, k;
        CellSize(d.m_SDL.m_Nodes, p->m_TID, w, h);
        for (int guard = 0; guard < 1000; ++guard) {
            prospective(*p, w, h, e, f, g, k);
            const bool fits = e >= 1 && e + f - 1 <= kCols && g >= 1 && g + k - 1 <= kRows;
            if (fits || f >= kCols || k >= kRows) break;
            if (e < 1)
                ++B;
            else if (e + f - 1 > kCols)
                --B;
            else if (g < 1)
                ++C;
            else
                --C;
        }
    }

    if (move && (B || C) && !d.m_DragMoved && g_hooks.isCtrlDown && g_hooks.isCtrlDown()) {
        d.m_DragCopied = 1;
        std::vector<CTID> copies;
        bool procStart = false;
        for (int32_t i = 0; i < sel.GetSize(); ++i) {
            if (to->m_CellsOnSheet.FindByTID(sel[i]) < 0) continue;
            const CTID copy = g_hooks.importCell ? g_hooks.importCell(d.m_SDL, sel[i], toSheet)
                                                 : ImportCellDefault(d.m_SDL, sel[i], toSheet);
            if (copy.IsNull()) continue;
            if (CZuSDLCell* cell = d.m_SDL.m_Nodes.m_Cells.GetByTID(copy)) {
                if (cell->m_Type == 40) procStart = true;
                if (CZuSDLNode* node = NodeOf(d.m_SDL.m_Nodes, *cell))
                    if (CZuMSAction* a = node->GetAction(); a && g_hooks.adjustAction)
                        g_hooks.adjustAction(d.m_SDL, *a);
            }
            copies.push_back(copy);
        }
        if (procStart && g_hooks.resolveIncludes) g_hooks.resolveIncludes(d.m_SDL);
        sel.RemoveAll();
        for (const CTID& t : copies)
            sel.Add(t);
        UpdateAllViews();
        for (int64_t s = 0; s < d.m_SDL.m_Sheets.GetSize(); ++s) {
            CZuSDLSheet& sh = d.m_SDL.m_Sheets[s];
            for (BYTE& b : sh.m_LinkMap)
                if (b & 2) b |= 1;
            for (int64_t i = 0; i < sh.m_Intersections.GetSize(); ++i) {
                if (!sh.m_Intersections[i].m_bSelected) continue;
                CZuSDLSegmentsIntersection dup = sh.m_Intersections[i];
                dup.m_bSelected = 0;
                sh.m_Intersections.InsertAt(i, dup);
                ++i;
            }
        }
    }

    d.m_DragOverlap = 0;
    struct Target
    {
        CZuSDLCellOnSheet* p;
        int32_t e, f, g, k;
    };
    std::vector<Target> targets;
    for (int32_t i = 0; i < sel.GetSize(); ++i) {
        CZuSDLCellOnSheet* p = to->m_CellsOnSheet.GetByTID(sel[i]);
        if (!p) continue;
        int32_t w, h;
        Target t{p, 0, 0, 0, 0};
        CellSize(d.m_SDL.m_Nodes, p->m_TID, w, h);
        prospective(*p, w, h, t.e, t.f, t.g, t.k);
        p->m_Overlap = 0;
        for (int32_t j = 0; j < to->m_CellsOnSheet.GetSize(); ++j) {
            const CZuSDLCellOnSheet* o = to->m_CellsOnSheet[j];
            if (IsSelected(o->m_TID)) continue;
            int32_t ow, oh;
            CellSize(d.m_SDL.m_Nodes, o->m_TID, ow, oh);
            if (Overlap(t.e, t.g, t.f, t.k, o->m_X / kW, o->m_Y / kH, ow, oh)) {
                p->m_Overlap = 1;
                d.m_DragOverlap = 1;
            }
        }
        targets.push_back(t);
    }

    if (B == 0 && C == 0) return;
    for (const Target& t : targets) {
        t.p->m_X = t.e * kW;
        t.p->m_Y = t.g * kH;
        if (!move)
            if (CZuSDLCell* cell = d.m_SDL.m_Nodes.m_Cells.GetByTID(t.p->m_TID)) {
                cell->m_Columns = t.f;
                cell->m_Rows = t.k;
            }
    }
    if (move) {
        for (int32_t ci = 0; ci < kCols; ++ci) {
            const int32_t c = B > 0 ? kCols - 1 - ci : ci;
            for (int32_t ri = 0; ri < kRows; ++ri) {
                const int32_t r = C > 0 ? kRows - 1 - ri : ri;
                for (int w = 0; w < 2; ++w) {
                    BYTE& b = to->m_LinkMap[Off(c, r, w)];
                    if (!(b & 2)) continue;
                    b &= static_cast<BYTE>(~2);
                    if (InGrid(c + B, r + C)) to->m_LinkMap[Off(c + B, r + C, w)] |= 2;
                }
            }
        }
        for (auto& rec : to->m_Intersections)
            if (rec.m_bSelected) {
                rec.m_nCol += B;
                rec.m_nRow += C;
            }
    }
    d.m_DragAnchor.x += kW * B;
    d.m_DragAnchor.y += kH * C;
    d.m_DragMoved = 1;
}

bool CZuSheetEditor::Drop(int32_t sheet, bool commit)
{
    CZuDocSDL& d = m_Doc;
    if (!d.m_DragMoved) return false;
    int32_t current = sheet;
    if (d.m_DragOverlap == 1) {
        if (d.m_DragSheet >= 0) {
            if (current != d.m_DragSheet && g_hooks.setViewSheet) g_hooks.setViewSheet(d.m_DragSheet);
            const int32_t shown = current;
            current = d.m_DragSheet;
            DragStep(d.m_DragStartPoint, shown, d.m_DragSheet);
        }
        if (d.m_DragOverlap == 1 && (d.m_DragCopied || d.m_DragSheet == -1)) {
            DeleteSelectedOnSheet(current);
            d.m_Selection = d.m_SelectionAtDragStart;
            RecomputeLinkSelection();
        }
    } else {
        if (CZuSDLSheet* s = Sheet(current)) {
            for (int32_t i = 0; i < s->m_CellsOnSheet.GetSize(); ++i) {
                const CZuSDLCellOnSheet* p = s->m_CellsOnSheet[i];
                int32_t w, h;
                CellSize(d.m_SDL.m_Nodes, p->m_TID, w, h);
                ClearUnderBlock(current, {p->m_X, p->m_Y}, (w & 0xffff) | (h << 16));
            }
            CleanJunctions(current);
        }
        if (commit && g_hooks.commitEdit) g_hooks.commitEdit(d.m_DragSheet);
    }
    for (int64_t s = 0; s < d.m_SDL.m_Sheets.GetSize(); ++s)
        ApplyToSelectedLinks(static_cast<int32_t>(s), 1, 0);
    RecomputeLinkSelection();
    return true;
}

namespace {

CZuPoint ClampToSheet(const CZuSDLSheet* s, CZuPoint p)
{
    const int32_t w = s ? s->m_Width : kCols * kW, h = s ? s->m_Height : kRows * kH;
    return {std::clamp(p.x, 0, w), std::clamp(p.y, 0, h)};
}

} // namespace

void CZuSheetEditor::BeginBand(int32_t sheet, CZuPoint point)
{
    m_Doc.m_BandStart = ClampToSheet(Sheet(sheet), point);
    if (g_hooks.isCtrlDown && g_hooks.isCtrlDown())
        PruneSelection(sheet);
    else
        ClearSelection();
    UpdateBand(sheet, point);
}

void CZuSheetEditor::UpdateBand(int32_t sheetIndex, CZuPoint point)
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    m_Doc.m_BandEnd = ClampToSheet(sheet, point);
    const CZuPoint a = m_Doc.m_BandStart, b = m_Doc.m_BandEnd;
    int32_t* rc = m_Doc.m_BandRect;
    rc[0] = std::min(a.x, b.x) / kW * kW;
    rc[1] = std::min(a.y, b.y) / kH * kH;
    rc[2] = (std::max(a.x, b.x) + kW - 1) / kW * kW;
    rc[3] = (std::max(a.y, b.y) + kH - 1) / kH * kH;
    if (g_hooks.isCtrlDown && g_hooks.isCtrlDown())
        PruneSelection(sheetIndex);
    else
        ClearSelection();
    if (!sheet) return;
    for (int32_t i = 0; i < sheet->m_CellsOnSheet.GetSize(); ++i) {
        const CZuSDLCellOnSheet* p = sheet->m_CellsOnSheet[i];
        int32_t w, h;
        CellSize(m_Doc.m_SDL.m_Nodes, p->m_TID, w, h);
        const int32_t L = std::max(rc[0], p->m_X - kW), T = std::max(rc[1], p->m_Y - kH);
        const int32_t R = std::min(rc[2], p->m_X + (w - 1) * kW), B = std::min(rc[3], p->m_Y + (h - 1) * kH);
        if (L < R && T < B && !IsSelected(p->m_TID)) m_Doc.m_Selection.Add(p->m_TID);
    }
    RecomputeLinkSelection();
}

void CZuSheetEditor::EndBand()
{
    m_Doc.m_BandStart = {};
    m_Doc.m_BandEnd = {};
    for (int32_t& v : m_Doc.m_BandRect)
        v = 0;
}

bool CZuSheetEditor::IsSelectionAtEdge(int32_t sheetIndex, int32_t arrowKey) const
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet || !g_hooks.clientRect || !g_hooks.toDevice) return false;
    int32_t client[4];
    g_hooks.clientRect(client);
    for (int32_t i = 0; i < m_Doc.m_Selection.GetSize(); ++i) {
        const CZuSDLCellOnSheet* p = sheet->m_CellsOnSheet.GetByTID(m_Doc.m_Selection[i]);
        if (!p) continue;
        int32_t l = p->m_X - kW, t = p->m_Y - kH, r = p->m_X + kW, b = p->m_Y + kH;
        g_hooks.toDevice(l, t);
        g_hooks.toDevice(r, b);
        if ((arrowKey == 37 && l < client[0]) || (arrowKey == 38 && t < client[1]) ||
            (arrowKey == 39 && r > client[2]) || (arrowKey == 40 && b > client[3]))
            return true;
    }
    return false;
}

void CZuSheetEditor::ClearUnderBlock(int32_t sheetIndex, CZuPoint anchor, int32_t size)
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return;
    const int32_t w = size & 0xffff, h = size >> 16;
    for (int32_t c = anchor.x / kW; c <= anchor.x / kW + w - 2; ++c)
        for (int32_t r = anchor.y / kH; r <= anchor.y / kH + h - 2; ++r) {
            if (!InGrid(c, r)) continue;
            sheet->m_LinkMap[Off(c, r, 0)] = 0;
            sheet->m_LinkMap[Off(c, r, 1)] = 0;
            if (c > 0) sheet->m_LinkMap[Off(c - 1, r, 0)] = 0;
            if (r > 0) sheet->m_LinkMap[Off(c, r - 1, 1)] = 0;
            auto& recs = sheet->m_Intersections;
            for (int64_t i = 0; i < recs.GetSize();) {
                if (recs[i].m_nCol == c && recs[i].m_nRow == r)
                    recs.RemoveAt(i);
                else
                    ++i;
            }
        }
}

void CZuSheetEditor::ApplyToSelectedLinks(int32_t sheetIndex, BYTE a, BYTE b)
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return;
    for (BYTE& x : sheet->m_LinkMap)
        if (x & 2) x = static_cast<BYTE>(b | (x & ~a));
    auto& recs = sheet->m_Intersections;
    if (a == 2 && b == 0) {
        for (int64_t i = 0; i < recs.GetSize();)
            if (recs[i].m_bSelected)
                recs.RemoveAt(i);
            else
                ++i;
    } else if (a == 1 && b == 0) {
        for (int64_t i = 0; i < recs.GetSize(); ++i) {
            if (!recs[i].m_bSelected) continue;
            const int32_t c = recs[i].m_nCol, r = recs[i].m_nRow;
            for (int64_t j = 0; j < recs.GetSize();) {
                if (!recs[j].m_bSelected && recs[j].m_nCol == c && recs[j].m_nRow == r) {
                    recs.RemoveAt(j);
                    if (j < i) --i;
                } else {
                    ++j;
                }
            }
        }
    } else if (a == 2 && b == 1) {
        for (auto& rec : recs)
            rec.m_bSelected = 0;
    } else if (a == 0 && b == 1) {
        for (int64_t i = 0; i < recs.GetSize(); ++i) {
            if (!recs[i].m_bSelected) continue;
            CZuSDLSegmentsIntersection dup = recs[i];
            dup.m_bSelected = 0;
            recs.InsertAt(i, dup);
            ++i;
        }
    }
}

bool CZuSheetEditor::DeleteSelectedOnSheet(int32_t sheetIndex)
{
    CZuSDLSheet* sheet = Sheet(sheetIndex);
    if (!sheet) return false;
    ApplyToSelectedLinks(sheetIndex, 2, 0);
    bool deleted = false;
    CZuTIDSet& sel = m_Doc.m_Selection;
    for (int32_t i = 0; i < sel.GetSize();) {
        if (sheet->m_CellsOnSheet.FindByTID(sel[i]) < 0) {
            ++i;
            continue;
        }
        const CTID tid = sel[i];
        DeleteCell(tid);
        deleted = true;
        const int32_t at = sel.Find(tid);
        if (at >= 0) sel.RemoveAt(at);
    }
    return deleted;
}

void CZuSheetEditor::DeleteCell(const CTID& tid)
{
    const CZuSDLCell* cell = m_Doc.m_SDL.m_Nodes.m_Cells.GetByTID(tid);
    const bool procStart = cell && cell->m_Type == 40;
    if (g_hooks.deleteCell)
        g_hooks.deleteCell(m_Doc.m_SDL, tid);
    else
        DeleteCellDefault(m_Doc.m_SDL, tid);
    if (procStart && g_hooks.resolveIncludes) g_hooks.resolveIncludes(m_Doc.m_SDL);
}
