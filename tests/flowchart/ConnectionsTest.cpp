#include "flowchart/links/Connections.h"
#include "tests/flowchart/SheetDrawing.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace zu_sheet_test;

namespace {

using P = std::vector<CZuSDLConnector>;
constexpr int I = CZuSDLConnector::Input, O = CZuSDLConnector::Output, O2 = CZuSDLConnector::SecondOutput,
              RP = CZuSDLConnector::ReferencePoint;

P Points(int type, int variant)
{
    CZuSDLCell c;
    c.m_Type = type;
    c.m_Variant = static_cast<BYTE>(variant);
    P out{{9, 9, 9}};
    ZuGetConnectionPoints(c, out);
    return out;
}

} // namespace

TEST(ConnectionPointsTest, ByKindAndVariant)
{
    struct Case
    {
        int type, variant;
        P points;
    } cases[] = {
        {33, 0, {{0, 1, O}}},
        {33, 1, {{0, -1, I}}},
        {33, 2, {{0, -1, I}, {0, 1, O}}},
        {33, 7, {{0, -1, I}, {0, 1, O}}},
        {34, 0, {{0, -1, I}, {0, 1, O2}, {-1, 0, O}}},
        {34, 1, {{0, -1, I}, {-1, 0, O2}, {1, 0, O}}},
        {34, 2, {{0, -1, I}, {0, 1, O2}, {1, 0, O}}},
        {34, 3, {{0, -1, I}, {-1, 0, O2}, {0, 1, O}}},
        {34, 4, {{0, -1, I}, {1, 0, O2}, {-1, 0, O}}},
        {34, 5, {{0, -1, I}, {1, 0, O2}, {0, 1, O}}},
        {34, 6, {{0, -1, I}}},
        {37, 0, {{0, -1, I}, {-1, 1, O2}, {1, 1, O}}},
        {37, 1, {{0, -1, I}, {-1, 1, O}, {1, 1, O2}}},
        {37, 2, {{0, -1, I}}},
        {39, 0, {{-1, 0, RP}}},
        {39, 1, {{0, -1, RP}}},
        {39, 2, {{1, 0, RP}}},
        {39, 3, {{0, 1, RP}}},
        {39, 4, {}},
        {40, 3, {{0, 1, O}}},
        {41, 0, {{0, -1, I}}},
        {48, 0, {}},
        {3, 0, {{0, -1, I}, {0, 1, O}}},
        {21, 1, {{0, -1, I}, {0, 1, O}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Points(c.type, c.variant), c.points) << "type " << c.type << " variant " << c.variant;
}

TEST(JunctionRuleTest, Table)
{
    CZuSDLSheet s;
    Junction(s, 5, 5, 0x0f); // straight crossing
    Junction(s, 6, 5, 0x1f);
    Junction(s, 7, 5, 0x2f);
    Junction(s, 8, 5, 0x07); // T without down
    Junction(s, 9, 5, 0x00); // cut
    Junction(s, 8, 5, 0x0f); // a later record of the same point is not read
    struct Case
    {
        int col, s, want;
    } cases[] = {
        {4, 1, 15}, {4, 0, 0}, {5, 3, 3}, {5, 20, 20}, {5, 1, 5},  {5, 4, 5}, {5, 2, 10},
        {5, 8, 10}, {6, 1, 3}, {6, 2, 3}, {6, 4, 12},  {6, 8, 12}, {7, 2, 6}, {7, 4, 6},
        {7, 1, 9},  {7, 8, 9}, {8, 1, 7}, {8, 2, 7},   {8, 8, 8},  {9, 4, 4}, {9, 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZuGetJunctionPorts(s, c.col, 5, c.s), c.want) << "col " << c.col << " side " << c.s;
}

TEST(LinkAtTest, TrianglesAndBorders)
{
    auto off = [](int c, int r, int which) { return (c * CZuSDLSheet::kRows + r) * 2 + which; };
    // Cell (2, 3): x 140..209, y 126..167.
    EXPECT_EQ(ZuGetLinkAt(140 + 35, 126 + 2), off(2, 3, 0));  // top triangle
    EXPECT_EQ(ZuGetLinkAt(140 + 2, 126 + 21), off(2, 3, 1));  // left triangle
    EXPECT_EQ(ZuGetLinkAt(140 + 68, 126 + 21), off(3, 3, 1)); // right triangle
    EXPECT_EQ(ZuGetLinkAt(140 + 35, 126 + 40), off(2, 4, 0)); // bottom triangle
    EXPECT_EQ(ZuGetLinkAt(-1, 100), -1);
    EXPECT_EQ(ZuGetLinkAt(100, -1), -1);
    EXPECT_EQ(ZuGetLinkAt(7351, 100), -1);
    EXPECT_EQ(ZuGetLinkAt(35, 126 + 2), -1);            // column 0
    EXPECT_EQ(ZuGetLinkAt(140 + 35, 2), -1);            // row 0
    EXPECT_EQ(ZuGetLinkAt(104 * 70 + 35, 210 + 2), -1); // horizontal at column 104
    EXPECT_EQ(ZuGetLinkAt(104 * 70 + 2, 210 + 21), off(104, 5, 1));
    EXPECT_EQ(ZuGetLinkAt(140 + 2, 100 * 42 + 21), -1); // vertical at row 100
    EXPECT_EQ(ZuGetLinkAt(140 + 35, 100 * 42 + 2), off(2, 100, 0));
}

TEST(CellHitTest, RectangleOverlap)
{
    CZuSDLCell c; // 2 x 2 cells: drawn at (x - 70, y - 42) .. (x + 70, y + 42)
    const int x = 700, y = 420;
    const int inside[4] = {700, 420, 701, 421};
    const int touching[4] = {770, 462, 800, 500};
    const int beyond[4] = {771, 420, 800, 500};
    const int leftOf[4] = {0, 0, 629, 500};
    EXPECT_TRUE(ZuCellHitTest(c, x, y, inside));
    EXPECT_TRUE(ZuCellHitTest(c, x, y, touching));
    EXPECT_FALSE(ZuCellHitTest(c, x, y, beyond));
    EXPECT_FALSE(ZuCellHitTest(c, x, y, leftOf));
}

class BuildLinksTest : public ::testing::Test
{
protected:
    CZuSDL m;
    void Build() { EXPECT_EQ(ZuBuildLinks(m.m_Nodes, m.m_Sheets), 1); }
    static std::vector<CTID> Outs(const CZuSDLCell* c) { return {c->m_Outs.begin(), c->m_Outs.end()}; }
};

TEST_F(BuildLinksTest, TouchingPointsConnectWithoutSegments)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10); // output (10, 11)
    CZuSDLCell* b = Place(m, 0, 38, 10, 12); // input (10, 11)
    Build();
    EXPECT_EQ(Outs(a), std::vector<CTID>{b->m_TID});
    EXPECT_TRUE(Outs(b).empty());
    EXPECT_EQ(a->m_Aux, -1);
    EXPECT_EQ(a->m_AuxByte4, 0);
}

TEST_F(BuildLinksTest, StraightCrossingKeepsLinesApart)
{
    CZuSDLCell* top = Place(m, 0, 38, 10, 5);     // output (10, 6)
    CZuSDLCell* bottom = Place(m, 0, 38, 10, 15); // input (10, 14)
    CZuSDLCell* left = Place(m, 0, 38, 5, 9);     // output (5, 10)
    CZuSDLCell* right = Place(m, 0, 38, 15, 11);  // input (15, 10)
    auto& s = m.m_Sheets[0];
    Line(s, 10, 6, 10, 14);
    Line(s, 5, 10, 15, 10);
    Junction(s, 10, 10, 0x0f);
    Build();
    EXPECT_EQ(Outs(top), std::vector<CTID>{bottom->m_TID});
    EXPECT_EQ(Outs(left), std::vector<CTID>{right->m_TID});
    // Without the record everything at the point joins.
    s.m_Intersections.RemoveAll();
    Build();
    EXPECT_EQ(Outs(top).size(), 2u);
    EXPECT_EQ(Outs(left).size(), 2u);
}

TEST_F(BuildLinksTest, ReferencesJoinSheets)
{
    m.m_Sheets.SetSize(2);
    const CTID ref = m.m_Nodes.m_References.AddNewFresh()->m_TID;
    const CTID other = m.m_Nodes.m_References.AddNewFresh()->m_TID;
    CZuSDLCell* up = Place(m, 0, 38, 10, 5); // output (10, 6)
    Place(m, 0, 39, 10, 11, 1, ref);         // point (10, 10)
    Line(m.m_Sheets[0], 10, 6, 10, 10);
    Place(m, 1, 39, 20, 20, 3, ref);            // point (20, 21)
    CZuSDLCell* down = Place(m, 1, 38, 20, 26); // input (20, 25)
    Line(m.m_Sheets[1], 20, 21, 20, 25);
    CZuSDLCell* stray = Place(m, 1, 38, 40, 26); // input (40, 25)
    Place(m, 1, 39, 40, 20, 3, other);
    Line(m.m_Sheets[1], 40, 21, 40, 25);
    Build();
    EXPECT_EQ(Outs(up), std::vector<CTID>{down->m_TID});
    (void)stray;
}

TEST_F(BuildLinksTest, DecisionSplitIndexAndReachability)
{
    CZuSDLCell* st = Place(m, 0, 33, 10, 2);   // state, output (10, 3)
    CZuSDLCell* d = Place(m, 0, 34, 10, 4, 0); // input (10, 3); second out (10, 5); out (9, 4)
    CZuSDLCell* y1 = Place(m, 0, 38, 10, 10);  // input (10, 9)
    CZuSDLCell* y2 = Place(m, 0, 38, 14, 10);  // input (14, 9)
    CZuSDLCell* n = Place(m, 0, 38, 4, 10);    // input (4, 9)
    CZuSDLCell* lone = Place(m, 0, 38, 50, 50);
    auto& s = m.m_Sheets[0];
    Line(s, 10, 5, 10, 9);
    Line(s, 10, 7, 14, 7);
    Line(s, 14, 7, 14, 9);
    Line(s, 9, 4, 4, 4);
    Line(s, 4, 4, 4, 9);
    Build();
    EXPECT_EQ(Outs(st), std::vector<CTID>{d->m_TID});
    ASSERT_EQ(Outs(d).size(), 3u);
    EXPECT_EQ(d->m_Aux, 1);
    const std::set<std::string> firstTwo{d->m_Outs[0].ToString().GetString(), d->m_Outs[1].ToString().GetString()};
    EXPECT_EQ(firstTwo, (std::set<std::string>{y1->m_TID.ToString().GetString(), y2->m_TID.ToString().GetString()}));
    EXPECT_EQ(d->m_Outs[2], n->m_TID);
    for (auto* c : {st, d, y1, y2, n})
        EXPECT_EQ(c->m_AuxByte4, 1);
    EXPECT_EQ(lone->m_AuxByte4, 0);
}

TEST_F(BuildLinksTest, InputOnlyStateLeadsToItsOtherSymbols)
{
    const CTID s1 = m.m_Nodes.m_States.AddNewFresh()->m_TID;
    CZuSDLCell* in = Place(m, 0, 33, 10, 10, 1, s1);
    CZuSDLCell* out = Place(m, 0, 33, 30, 10, 0, s1);
    CZuSDLCell* both = Place(m, 0, 33, 50, 10, 2, s1);
    Place(m, 0, 33, 70, 10, 1, s1);
    Build();
    EXPECT_EQ(Outs(in), (std::vector<CTID>{out->m_TID, both->m_TID}));
}

// Random drawings without intersection records: the successors are exactly the output-to-input
// pairs whose points networkx finds connected over the drawn links and the joins of References
// of the same name; the reachable marks are the descendants of State and Start Procedure cells.
TEST_F(BuildLinksTest, AgreesWithNetworkx)
{
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx is not installed";
    const char* script = R"PY(
import sys, networkx as nx
cells = []; segs = []
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'C':
        cells.append(dict(i=int(f[1]), sheet=int(f[2]), type=int(f[3]), var=int(f[4]), node=int(f[5]), col=int(f[6]), row=int(f[7]),
                          pts=[tuple(map(int, p.split(','))) for p in f[8:]]))
    elif f[0] == 'S':
        segs.append(tuple(map(int, f[1:])))
g = nx.Graph()
for sh, c, r, w in segs:
    g.add_edge((sh, c, r), (sh, c + 1, r) if w == 0 else (sh, c, r + 1))
def pt(cell, p): return (cell['sheet'], cell['col'] + p[0], cell['row'] + p[1])
for cell in cells:
    for p in cell['pts']:
        g.add_node(pt(cell, p))
        if p[2] == 3: g.add_edge(pt(cell, p), ('ref', cell['node']))
comp = {}
for k, cc in enumerate(nx.connected_components(g)):
    for n in cc: comp[n] = k
pairs = set()
for t in cells:
    for po in t['pts']:
        if po[2] == 1 or (po[2] == 2 and t['type'] == 34):
            for s in cells:
                for pi in s['pts']:
                    if pi[2] == 0 and comp[pt(t, po)] == comp[pt(s, pi)]:
                        pairs.add((t['i'], s['i']))
d = nx.DiGraph(); d.add_nodes_from(c['i'] for c in cells); d.add_edges_from(pairs)
reach = set()
for c in cells:
    if c['type'] in (33, 40): reach |= {c['i']} | nx.descendants(d, c['i'])
for c in cells:
    if c['type'] == 33 and c['var'] == 1:
        for o in cells:
            if o is not c and o['type'] == 33 and o['node'] == c['node'] and o['var'] != 1: pairs.add((c['i'], o['i']))
for t, s in sorted(pairs): print('E', t, s)
for i in sorted(reach): print('R', i)
)PY";
    std::mt19937 rng(20261218);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    size_t pairsSeen = 0;
    for (int round = 0; round < 6; ++round) {
        CZuSDL model;
        model.m_Sheets.SetSize(3);
        std::vector<CTID> refs, states;
        for (int i = 0; i < 3; ++i) {
            refs.push_back(model.m_Nodes.m_References.AddNewFresh()->m_TID);
            states.push_back(model.m_Nodes.m_States.AddNewFresh()->m_TID);
        }
        std::ostringstream in;
        const int kinds[] = {33, 34, 37, 39, 40, 41, 3, 17, 21, 38};
        std::vector<CZuSDLConnector> pts;
        for (int i = 0; i < 90; ++i) {
            const int type = kinds[rnd(0, 9)];
            const int variant = type == 33   ? rnd(0, 2)
                                : type == 34 ? rnd(0, 6)
                                : type == 37 ? rnd(0, 2)
                                : type == 39 ? rnd(0, 3)
                                             : 0;
            int node = -1;
            CTID nodeTID;
            if (type == 39 || type == 33) {
                node = rnd(0, 2);
                nodeTID = type == 39 ? refs[node] : states[node];
                if (type == 33) node += 10;
            }
            const int sheet = rnd(0, 2), col = rnd(1, 30), row = rnd(1, 30);
            CZuSDLCell* c = Place(model, sheet, type, col, row, variant, nodeTID);
            ZuGetConnectionPoints(*c, pts);
            in << "C " << i << ' ' << sheet << ' ' << type << ' ' << variant << ' ' << node << ' ' << col << ' ' << row;
            for (const auto& p : pts)
                in << ' ' << p.m_dx << ',' << p.m_dy << ',' << p.m_Role;
            in << '\n';
        }
        for (int s = 0; s < 3; ++s) {
            for (int k = 0; k < 40; ++k) { // random walks of unit links
                int c = rnd(0, 31), r = rnd(0, 31);
                for (int step = rnd(1, 8); step > 0; --step) {
                    const int dir = rnd(0, 3);
                    const int nc = c + (dir == 0) - (dir == 1), nr = r + (dir == 2) - (dir == 3);
                    if (nc < 0 || nr < 0 || nc > 32 || nr > 32) continue;
                    const int sc = std::min(c, nc), sr = std::min(r, nr);
                    model.m_Sheets[s].LinkAt(sc, sr, nc != c ? 0 : 1) = static_cast<BYTE>(rnd(1, 2));
                    c = nc;
                    r = nr;
                }
            }
            for (int c = 0; c < CZuSDLSheet::kCols; ++c)
                for (int r = 0; r < CZuSDLSheet::kRows; ++r)
                    for (int w = 0; w < 2; ++w)
                        if (model.m_Sheets[s].LinkAt(c, r, w) & 3)
                            in << "S " << s << ' ' << c << ' ' << r << ' ' << w << '\n';
        }
        ZuBuildLinks(model.m_Nodes, model.m_Sheets);
        bool ok = false;
        const std::string out = RunPython(script, in.str(), ok);
        ASSERT_TRUE(ok) << out;
        std::set<std::pair<int, int>> wantPairs, gotPairs;
        std::set<int> wantReach, gotReach;
        std::istringstream lines(out);
        std::string tag;
        while (lines >> tag) {
            int a, b;
            if (tag == "E") {
                lines >> a >> b;
                wantPairs.insert({a, b});
            } else {
                lines >> a;
                wantReach.insert(a);
            }
        }
        const auto& cells = model.m_Nodes.m_Cells;
        for (int i = 0; i < cells.GetSize(); ++i) {
            for (const CTID& t : cells[i]->m_Outs)
                gotPairs.insert({i, cells.FindByTID(t)});
            if (cells[i]->m_AuxByte4) gotReach.insert(i);
        }
        EXPECT_EQ(gotPairs, wantPairs) << "round " << round;
        EXPECT_EQ(gotReach, wantReach) << "round " << round;
        pairsSeen += wantPairs.size();
    }
    EXPECT_GT(pairsSeen, 40u);
}
