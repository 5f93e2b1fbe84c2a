#include "flowchart/links/Connections.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int32_t kCols = CZuSDLSheet::kCols;
constexpr int32_t kRows = CZuSDLSheet::kRows;
constexpr int32_t kW = CZuSDLSheet::kColWidth;
constexpr int32_t kH = CZuSDLSheet::kRowHeight;

using C = CZuSDLConnector;

void Put(std::vector<C>& out, int32_t dx, int32_t dy, int32_t role)
{
    out.push_back(C{dx, dy, role});
}

// The rule of one intersection record (or none) for entry side s.
int32_t JunctionRule(const CZuSDLSegmentsIntersection* rec, int32_t s)
{
    if (s != 1 && s != 2 && s != 4 && s != 8) return s;
    if (!rec) return ZU_SIDES_ALL;
    const int32_t f = rec->m_bPorts;
    if (!(s & f)) return s;
    const int32_t sides = f & 15;
    if (sides != 15) return sides;
    if (f & 0x10) return (s == 1 || s == 2) ? 3 : 12;
    if (f & 0x20) return (s == 2 || s == 4) ? 6 : 9;
    return (s == 2 || s == 8) ? 10 : 5;
}

struct PointKey
{
    int32_t col;
    int32_t row;
    int32_t sides;
    int32_t sheet;
    bool operator==(const PointKey&) const = default;
};

struct PointKeyHash
{
    size_t operator()(const PointKey& k) const
    {
        uint64_t h = static_cast<uint32_t>(k.sheet);
        h = h * 0x9E3779B97F4A7C15ULL ^
            (static_cast<uint64_t>(static_cast<uint32_t>(k.col)) << 24 |
             static_cast<uint64_t>(static_cast<uint32_t>(k.row)) << 8 | static_cast<uint32_t>(k.sides));
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

struct TIDHash
{
    size_t operator()(const CTID& t) const { return static_cast<size_t>(t.Low() ^ (t.High() * 0x9E3779B97F4A7C15ULL)); }
};

// The first intersection record of every grid point of a sheet, for the walk's rule lookups.
struct SheetJunctions
{
    const CZuSDLSheet* sheet = nullptr;
    std::vector<int32_t> first; // per grid point: index of its first record, or -1

    void Build(const CZuSDLSheet& s)
    {
        sheet = &s;
        first.clear();
        if (s.m_Intersections.GetSize() == 0) return;
        first.assign(static_cast<size_t>(kCols * kRows), -1);
        for (int64_t i = s.m_Intersections.GetSize() - 1; i >= 0; --i) {
            const auto& rec = s.m_Intersections[i];
            if (rec.m_nCol >= 0 && rec.m_nCol < kCols && rec.m_nRow >= 0 && rec.m_nRow < kRows)
                first[static_cast<size_t>(rec.m_nCol * kRows + rec.m_nRow)] = static_cast<int32_t>(i);
        }
    }
    int32_t Rule(int32_t col, int32_t row, int32_t s) const
    {
        if (s != 1 && s != 2 && s != 4 && s != 8) return s;
        if (first.empty()) return ZU_SIDES_ALL;
        if (col < 0 || col >= kCols || row < 0 || row >= kRows) {
            return ZuGetJunctionPorts(*sheet, col, row, s);
        }
        const int32_t i = first[static_cast<size_t>(col * kRows + row)];
        return JunctionRule(i < 0 ? nullptr : &sheet->m_Intersections[i], s);
    }
};

bool InGrid(int32_t col, int32_t row)
{
    return col >= 0 && col < kCols && row >= 0 && row < kRows;
}

BYTE LinkByte(const CZuSDLSheet& sheet, int32_t col, int32_t row, int which)
{
    return sheet.m_LinkMap[static_cast<size_t>((col * kRows + row) * 2 + which)];
}

int32_t EntryCode(const C& p)
{
    if (p.m_dx < 0) return 4;
    if (p.m_dx > 0) return 1;
    if (p.m_dy < 0) return 8;
    if (p.m_dy > 0) return 2;
    return 0;
}

} // namespace

void ZuGetConnectionPoints(const CZuSDLCell& cell, std::vector<CZuSDLConnector>& out)
{
    out.clear();
    const int v = cell.m_Variant;
    switch (cell.m_Type) {
    case 33:
        if (v == 0) {
            Put(out, 0, 1, C::Output);
        } else if (v == 1) {
            Put(out, 0, -1, C::Input);
        } else {
            Put(out, 0, -1, C::Input);
            Put(out, 0, 1, C::Output);
        }
        return;
    case 34: {
        Put(out, 0, -1, C::Input);
        // second output, then output, per variant
        static const int32_t kTable[6][4] = {{0, 1, -1, 0}, {-1, 0, 1, 0}, {0, 1, 1, 0},
                                             {-1, 0, 0, 1}, {1, 0, -1, 0}, {1, 0, 0, 1}};
        if (v <= 5) {
            Put(out, kTable[v][0], kTable[v][1], C::SecondOutput);
            Put(out, kTable[v][2], kTable[v][3], C::Output);
        }
        return;
    }
    case 37:
        Put(out, 0, -1, C::Input);
        if (v == 0) {
            Put(out, -1, 1, C::SecondOutput);
            Put(out, 1, 1, C::Output);
        } else if (v == 1) {
            Put(out, -1, 1, C::Output);
            Put(out, 1, 1, C::SecondOutput);
        }
        return;
    case 39: {
        static const int32_t kRef[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        if (v <= 3) Put(out, kRef[v][0], kRef[v][1], C::ReferencePoint);
        return;
    }
    case 40: Put(out, 0, 1, C::Output); return;
    case 41: Put(out, 0, -1, C::Input); return;
    case 48: return;
    default:
        Put(out, 0, -1, C::Input);
        Put(out, 0, 1, C::Output);
        return;
    }
}

int32_t ZuConnectorBlockSide(const CZuSDLConnector& p)
{
    if (p.m_dx < 0) return ZU_SIDE_RIGHT;
    if (p.m_dx > 0) return ZU_SIDE_LEFT;
    if (p.m_dy < 0) return ZU_SIDE_DOWN;
    if (p.m_dy > 0) return ZU_SIDE_UP;
    return 0;
}

int32_t ZuGetJunctionPorts(const CZuSDLSheet& sheet, int32_t col, int32_t row, int32_t s)
{
    if (s != 1 && s != 2 && s != 4 && s != 8) return s;
    for (const auto& rec : sheet.m_Intersections)
        if (rec.m_nCol == col && rec.m_nRow == row) return JunctionRule(&rec, s);
    return ZU_SIDES_ALL;
}

int32_t ZuGetLinkAt(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x > kCols * kW || y > kRows * kH) return -1;
    int32_t c = x / kW;
    int32_t r = y / kH;
    const int32_t u = x % kW;
    const int32_t v = y % kH;
    int which;
    if (u * kH + v * kW < kW * kH) {
        which = (u * kH > v * kW) ? 0 : 1; // top or left edge of the cell
    } else if (u * kH > v * kW) {
        which = 1; // right edge: the left edge of the next cell
        c += 1;
    } else {
        which = 0; // bottom edge: the top edge of the cell below
        r += 1;
    }
    if (c <= 0 || c > kCols - 1 || (c == kCols - 1 && which == 0)) return -1;
    if (r <= 0 || r > kRows - 1 || (r == kRows - 1 && which == 1)) return -1;
    return (c * kRows + r) * 2 + which;
}

bool ZuCellHitTest(const CZuSDLCell& cell, int32_t x, int32_t y, const int32_t rect[4])
{
    return rect[2] >= x - kW && rect[3] >= y - kH && x - kW + kW * cell.m_Columns >= rect[0] &&
           y - kH + kH * cell.m_Rows >= rect[1];
}

int32_t ZuBuildLinks(CZuSDLNodes& nodes, const CArrayEx<CZuSDLSheet>& sheets)
{
    auto& cells = nodes.m_Cells;
    const int32_t nCells = cells.GetSize();
    for (int32_t i = 0; i < nCells; ++i) {
        CZuSDLCell* c = cells[i];
        c->m_Outs.RemoveAll();
        c->m_Aux = -1;
        c->m_AuxByte4 = 0;
    }
    const int32_t nSheets = static_cast<int32_t>(sheets.GetSize());
    // The cells' positions, and per sheet the placed cells in cell-list order.
    std::unordered_map<CTID, int32_t, TIDHash> cellIndex;
    cellIndex.reserve(static_cast<size_t>(nCells));
    for (int32_t i = 0; i < nCells; ++i)
        cellIndex.emplace(cells[i]->m_TID, i);
    std::vector<std::vector<std::pair<int32_t, const CZuSDLCellOnSheet*>>> placed(static_cast<size_t>(nSheets));
    for (int32_t s = 0; s < nSheets; ++s) {
        const auto& places = sheets[s].m_CellsOnSheet;
        auto& list = placed[static_cast<size_t>(s)];
        for (int32_t k = 0; k < places.GetSize(); ++k) {
            const CZuSDLCellOnSheet* p = places[k];
            auto it = cellIndex.find(p->m_TID);
            if (it == cellIndex.end() || places.GetByTID(p->m_TID) != p) continue;
            list.emplace_back(it->second, p);
        }
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::vector<SheetJunctions> junctions(static_cast<size_t>(nSheets));
    for (int32_t s = 0; s < nSheets; ++s)
        junctions[static_cast<size_t>(s)].Build(sheets[s]);

    std::unordered_map<PointKey, std::vector<int32_t>, PointKeyHash> exits, secondExits;
    std::unordered_map<PointKey, std::vector<CTID>, PointKeyHash> refPoints;
    std::unordered_map<CTID, std::vector<PointKey>, TIDHash> refLists;
    std::vector<CZuSDLConnector> points;

    auto keyOf = [&](const CZuSDLCellOnSheet& place, const CZuSDLConnector& p, int32_t sheet) {
        const int32_t col = place.m_X / kW + p.m_dx;
        const int32_t row = place.m_Y / kH + p.m_dy;
        return PointKey{col, row, junctions[static_cast<size_t>(sheet)].Rule(col, row, EntryCode(p)), sheet};
    };

    // Pass 1: the exits and the reference points.
    for (int32_t s = 0; s < nSheets; ++s) {
        for (const auto& [i, place] : placed[static_cast<size_t>(s)]) {
            const CZuSDLCell* cell = cells[i];
            ZuGetConnectionPoints(*cell, points);
            for (const auto& p : points) {
                if (p.m_Role == C::Output) {
                    exits[keyOf(*place, p, s)].push_back(i);
                } else if (p.m_Role == C::SecondOutput && cell->m_Type == 34) {
                    secondExits[keyOf(*place, p, s)].push_back(i);
                } else if (p.m_Role == C::ReferencePoint) {
                    const PointKey k = keyOf(*place, p, s);
                    refPoints[k].push_back(cell->m_NodeTID);
                    refLists[cell->m_NodeTID].push_back(k);
                }
            }
        }
    }

    // Pass 2: from every input point, a breadth-first walk over the line points.
    std::unordered_map<PointKey, uint32_t, PointKeyHash> visited;
    uint32_t stamp = 0;
    std::vector<PointKey> work;
    for (int32_t s = 0; s < nSheets; ++s) {
        for (const auto& [i, place] : placed[static_cast<size_t>(s)]) {
            const CZuSDLCell* source = cells[i];
            ZuGetConnectionPoints(*source, points);
            for (const auto& p : points) {
                if (p.m_Role != C::Input) continue;
                ++stamp;
                work.clear();
                work.push_back(keyOf(*place, p, s));
                for (size_t w = 0; w < work.size(); ++w) {
                    const PointKey e = work[w];
                    const SheetJunctions& wj = junctions[static_cast<size_t>(e.sheet)];
                    const int32_t R = wj.Rule(e.col, e.row, e.sides);
                    const PointKey key{e.col, e.row, R, e.sheet};
                    uint32_t& mark = visited[key];
                    if (mark == stamp) continue;
                    mark = stamp;
                    if (auto it = exits.find(key); it != exits.end())
                        for (int32_t t : it->second)
                            cells[t]->m_Outs.Add(source->m_TID);
                    if (auto it = secondExits.find(key); it != secondExits.end())
                        for (int32_t t : it->second) {
                            cells[t]->m_Outs.InsertAt(0, source->m_TID);
                            cells[t]->m_Aux += 1;
                        }
                    if (InGrid(e.col, e.row)) {
                        const CZuSDLSheet& ws = sheets[e.sheet];
                        const int32_t c = e.col, r = e.row;
                        if ((R & 4) && c + 1 < kCols && (LinkByte(ws, c, r, 0) & 3))
                            work.push_back({c + 1, r, 1, e.sheet});
                        if ((R & 8) && r + 1 < kRows && (LinkByte(ws, c, r, 1) & 3))
                            work.push_back({c, r + 1, 2, e.sheet});
                        if ((R & 1) && c - 1 >= 0 && (LinkByte(ws, c - 1, r, 0) & 3))
                            work.push_back({c - 1, r, 4, e.sheet});
                        if ((R & 2) && r - 1 >= 0 && (LinkByte(ws, c, r - 1, 1) & 3))
                            work.push_back({c, r - 1, 8, e.sheet});
                    }
                    if (auto it = refPoints.find(key); it != refPoints.end()) {
                        for (const CTID& ref : it->second)
                            for (const PointKey& other : refLists[ref])
                                if (!(other == key)) work.push_back(other);
                    }
                }
            }
        }
    }

    // Reachability: every cell downstream of a State or Start Procedure cell.
    std::vector<int32_t> queue;
    for (int32_t i = 0; i < nCells; ++i) {
        CZuSDLCell* start = cells[i];
        if ((start->m_Type != 33 && start->m_Type != 40) || start->m_AuxByte4) continue;
        start->m_AuxByte4 = 1;
        queue.assign(1, i);
        for (size_t q = 0; q < queue.size(); ++q) {
            for (const CTID& next : cells[queue[q]]->m_Outs) {
                const auto it = cellIndex.find(next);
                if (it == cellIndex.end()) continue;
                const int32_t j = it->second;
                if (cells[j]->m_AuxByte4) continue;
                cells[j]->m_AuxByte4 = 1;
                queue.push_back(j);
            }
        }
    }

    // A state symbol with only an input leads on to the other symbols of the same state.
    std::unordered_map<CTID, std::vector<int32_t>, TIDHash> stateCells;
    for (int32_t i = 0; i < nCells; ++i)
        if (cells[i]->m_Type == 33) stateCells[cells[i]->m_NodeTID].push_back(i);
    for (int32_t i = 0; i < nCells; ++i) {
        CZuSDLCell* c = cells[i];
        if (c->m_Type != 33 || c->m_Variant != 1) continue;
        for (int32_t j : stateCells[c->m_NodeTID])
            if (j != i && cells[j]->m_Variant != 1) c->m_Outs.Add(cells[j]->m_TID);
    }
    return 1;
}

void ZuBuildModelLinks(CZuSDL& model)
{
    ZuBuildLinks(model.m_Nodes, model.m_Sheets);
}
