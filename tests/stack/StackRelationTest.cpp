// The stack relation of the finished registry: 3 when a PCO lies below another through a chain
// of transformers without flag 0x80, 2 when only through chains with it, else 1; on graphs with
// cycles it equals the transitive closure that networkx computes.
#include "tests/stack/support/GraphRegistry.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace stacktest;

namespace {

struct CRelationCase
{
    const char* name;
    int n;
    std::vector<CEdge> edges;
    std::vector<std::tuple<int, int, int>> expected; // from, to, relation
};

class StackRelation : public ::testing::TestWithParam<CRelationCase>
{
};

TEST_P(StackRelation, Table)
{
    const CRelationCase& c = GetParam();
    CGraphRegistry g(c.n, c.edges);
    g.reg.Finish(0);
    for (const auto& [from, to, rel] : c.expected)
        EXPECT_EQ(g.pcos[from]->GetRelation(g.pcos[to]), rel) << from << " over " << to;
}

// Edges are upper -> lower.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackRelation,
    ::testing::Values(
        // A PCO that no transformer leads to: 1 from every PCO, itself included.
        CRelationCase{"Unreached", 3, {{1, 0, false}}, {{0, 2, 1}, {1, 2, 1}, {2, 2, 1}, {0, 0, 1}, {1, 0, 3}}},
        // Directly above through a weak transformer only: 2; another ordinary path makes it 3.
        CRelationCase{"WeakOnly", 2, {{1, 0, true}}, {{1, 0, 2}, {0, 1, 1}}},
        CRelationCase{"WeakAndStrong", 3, {{2, 0, true}, {2, 1, false}, {1, 0, false}}, {{2, 0, 3}, {2, 1, 3}}},
        CRelationCase{"WeakInChain", 3, {{2, 1, false}, {1, 0, true}}, {{2, 0, 2}, {2, 1, 3}, {1, 0, 2}}},
        // A cycle terminates and makes its members lie below themselves.
        CRelationCase{"Cycle", 3, {{0, 1, false}, {1, 2, false}, {2, 0, false}}, {{0, 0, 3}, {0, 2, 3}, {2, 1, 3}}},
        // The memoised recursion answered 1 here for N and P (an edge on the current path was
        // blocked while they were first asked); reachability gives 3. A=0 L=1 N=2 P=3 B=4.
        CRelationCase{"CycleThroughStart",
                      5,
                      {{0, 1, false}, {0, 2, false}, {1, 3, false}, {1, 4, false}, {3, 0, false}, {2, 0, false}},
                      {{0, 4, 3}, {1, 4, 3}, {2, 4, 3}, {3, 4, 3}, {4, 0, 1}}}),
    [](const ::testing::TestParamInfo<CRelationCase>& info) { return std::string(info.param.name); });

// The stack relation equals the transitive closure that networkx computes, over all transformers
// (relation 2 or 3) and over the transformers without flag 0x80 (relation 3).
TEST(StackRelationOracle, EqualsNetworkxClosureOnRandomGraphsWithCycles)
{
    if (!ZuTestToolAvailable("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is missing";
    const char* script = R"(
import sys
import networkx as nx
lines = sys.stdin.read().split("\n")
n = int(lines[0])
every, strong = nx.DiGraph(), nx.DiGraph()
every.add_nodes_from(range(n))
strong.add_nodes_from(range(n))
for line in lines[1:]:
    if not line.strip():
        continue
    u, l, w = map(int, line.split())
    every.add_edge(u, l)
    if not w:
        strong.add_edge(u, l)
for tag, g in (("a", every), ("s", strong)):
    for u, l in sorted(nx.transitive_closure(g, reflexive=False).edges()):
        print(tag, u, l)
)";
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const int n = 12 + static_cast<int>(seed) * 5;
        const std::vector<CEdge> edges = RandomEdges(n, n * 2, seed);
        std::ostringstream input;
        input << n << "\n";
        for (const CEdge& e : edges)
            input << e.upper << " " << e.lower << " " << (e.weak ? 1 : 0) << "\n";
        std::string output;
        ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script}, input.str(), output), 0) << output;
        std::set<std::pair<int, int>> every, strong;
        std::istringstream lines(output);
        std::string tag;
        int u = 0, l = 0;
        while (lines >> tag >> u >> l)
            (tag == "a" ? every : strong).insert({u, l});
        ASSERT_FALSE(every.empty());

        CGraphRegistry g(n, edges);
        g.reg.Finish(0);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const int expected = strong.count({a, b}) ? 3 : every.count({a, b}) ? 2 : 1;
                EXPECT_EQ(g.pcos[a]->GetRelation(g.pcos[b]), expected) << "seed " << seed << ": " << a << " over " << b;
            }
    }
}

// Asking before the finishing pass computes the row on demand, in any order of questions.
TEST(StackRelationOracle, OnDemandAnswersDoNotDependOnTheOrderOfQuestions)
{
    const std::vector<CEdge> edges = RandomEdges(25, 60, 99);
    CGraphRegistry finished(25, edges);
    finished.reg.Finish(0);
    CGraphRegistry asked(25, edges);
    for (int a = 24; a >= 0; --a)
        for (int b = 0; b < 25; ++b)
            EXPECT_EQ(asked.pcos[a]->GetStackRelation(asked.pcos[b]), finished.pcos[a]->GetRelation(finished.pcos[b]));
}

} // namespace
