// The dispatcher's options and its ordering of passes by their dependencies and keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "renderer/pipeline/custom/LayoutGraphTypes.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"
#include "renderer/pipeline/custom/RenderGraphTypes.h"

namespace qz::render {
namespace {

TEST(RenderGraphDispatcher, TheParallelismWeightStaysWithinZeroAndOne) {
    ResourceGraph resources;
    const RenderGraph graph;
    const LayoutGraphData layouts;
    const std::pair<float, float> cases[] = {{-0.5F, 0.0F}, {3.0F, 1.0F}, {std::nanf(""), 1.0F}, {0.25F, 0.25F}};
    for (const auto &[given, kept] : cases) {
        RenderGraphDispatcher dispatcher(resources, graph, layouts);
        dispatcher.setParallelismWeight(given);
        EXPECT_EQ(dispatcher.getParallelismWeight(), kept) << given;
    }
    RenderGraphDispatcher dispatcher(resources, graph, layouts);
    EXPECT_FALSE(dispatcher.getEnablePassReorder());
    dispatcher.setEnablePassReorder(true);
    EXPECT_TRUE(dispatcher.getEnablePassReorder());
}

TEST(RenderGraphDispatcher, PassesAreOrderedByDependencyThenKey) {
    constexpr int64_t kWritesMemoryless = std::numeric_limits<int64_t>::min();
    constexpr int64_t kReadsMemoryless = std::numeric_limits<int64_t>::max();
    struct Case {
        const char *what;
        uint32_t passes;
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        std::vector<int64_t> keys;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"two branches", 3, {{0, 1}, {0, 2}}, {0, 0, 0}, {0, 2, 1}},
        {"a branch continued", 4, {{0, 1}, {0, 2}, {1, 3}}, {0, 0, 0, 0}, {0, 2, 1, 3}},
        {"a chain beside a pass", 4, {{0, 1}, {1, 2}, {0, 3}}, {0, 0, 0, 0}, {0, 3, 1, 2}},
        {"the writer of a memoryless resource first", 4, {{0, 1}, {0, 2}, {0, 3}}, {0, 0, kWritesMemoryless, 0},
         {0, 2, 3, 1}},
        {"its reader last", 4, {{0, 1}, {0, 2}, {0, 3}}, {0, kReadsMemoryless, 0, 0}, {0, 3, 2, 1}},
    };
    for (const Case &c : cases) {
        PassDependencyGraph g;
        for (uint32_t v = 0; v < c.passes; ++v) g.addVertex(v * 10);
        for (const auto &[from, to] : c.edges) g.addEdge(from, to);
        std::vector<uint32_t> expected;
        for (uint32_t v : c.order) expected.push_back(v * 10);
        EXPECT_EQ(RenderGraphDispatcher::orderPasses(g, [&](uint32_t v) { return c.keys[v]; }), expected) << c.what;
        for (const auto &vertex : g.vertices) EXPECT_TRUE(vertex.outEdges.empty() && vertex.inEdges.empty()) << c.what;
    }
}

TEST(RenderGraphDispatcher, TheClosureTellsWhichPassesReachWhich) {
    PassDependencyGraph g;
    for (uint32_t v = 0; v < 4; ++v) g.addVertex(v);
    g.addEdge(0, 1);
    g.addEdge(1, 2);
    g.addEdge(0, 3);
    const std::vector<std::vector<bool>> reaches = RenderGraphDispatcher::closureOf(g);
    const std::vector<std::vector<bool>> expected = {
        {false, true, true, true}, {false, false, true, false}, {false, false, false, false}, {false, false, false, false}};
    EXPECT_EQ(reaches, expected);
}

TEST(RenderGraphDispatcher, PassesNothingReachesAreOrderedLastInIdOrder) {
    PassDependencyGraph g;
    for (uint32_t v = 0; v < 4; ++v) g.addVertex(v);
    g.addEdge(0, 2);
    EXPECT_EQ(RenderGraphDispatcher::orderPasses(g, [](uint32_t) { return int64_t{0}; }),
              (std::vector<uint32_t>{0, 2, 1, 3}));
}

using Edges = std::vector<std::pair<uint32_t, uint32_t>>;

PassDependencyGraph graphOf(uint32_t passes, const Edges &edges) {
    PassDependencyGraph g;
    for (uint32_t v = 0; v < passes; ++v) g.addVertex(v);
    for (const auto &[from, to] : edges) g.addEdge(from, to);
    return g;
}

Edges edgesOf(const PassDependencyGraph &g) {
    Edges out;
    for (uint32_t u = 0; u < g.vertices.size(); ++u) {
        for (uint32_t x : g.vertices[u].outEdges) out.emplace_back(u, x);
    }
    std::sort(out.begin(), out.end());
    return out;
}

BranchCircuit circuit(BranchCircuit::Edge leftFirst, BranchCircuit::Edge leftLast, BranchCircuit::Edge rightFirst,
                      BranchCircuit::Edge rightLast) {
    return BranchCircuit{leftFirst, leftLast, rightFirst, rightLast};
}

// A diamond, 0 -> 1 -> 3 and 0 -> 2 -> 3: the search meets the cross edge 2 -> 3 and finds the path through 1; the
// reduction makes one line of the two paths, woven when nothing forces an order, one after the other when a pass
// writes or reads a memoryless resource.
TEST(RenderGraphDispatcher, ADiamondIsFoundAndMadeOneLineOfPasses) {
    const Edges diamond{{0, 1}, {0, 2}, {1, 3}, {2, 3}};
    PassDependencyGraph g = graphOf(4, diamond);
    const auto closure = RenderGraphDispatcher::closureOf(g);
    const std::vector<BranchCircuit> circuits = RenderGraphDispatcher::findCircuits(g, closure);
    ASSERT_EQ(circuits.size(), 1U);
    EXPECT_EQ(circuits[0], circuit({0, 2}, {2, 3}, {0, 1}, {1, 3}));

    using Score = std::pair<bool, int64_t>;
    constexpr Score kNone{false, 0};
    constexpr Score kReadsMemoryless{true, std::numeric_limits<int64_t>::max()};
    constexpr Score kWritesMemoryless{true, std::numeric_limits<int64_t>::min()};
    struct Case {
        const char *what;
        uint32_t pass;
        bool reads;
        Score score;
        Edges edges;
    };
    const Case cases[] = {
        // Weaving from the branch: 0 -> 2, then 0 -> 3 (2's pair), 2 -> 1, and the join after 1.
        {"nothing forced", kNullId, false, kNone, {{0, 2}, {0, 3}, {1, 3}, {2, 1}}},
        {"the right path writes a memoryless resource first", 1, false, kWritesMemoryless, {{0, 1}, {1, 2}, {2, 3}}},
        {"the left path reads one first", 2, true, kReadsMemoryless, {{0, 2}, {1, 3}, {2, 1}}},
    };
    for (const Case &c : cases) {
        PassDependencyGraph h = graphOf(4, diamond);
        const auto score = [&](uint32_t v, bool reads) { return v == c.pass && reads == c.reads ? c.score : kNone; };
        EXPECT_TRUE(RenderGraphDispatcher::reduceCircuit(h, closure, circuits[0], score)) << c.what;
        EXPECT_EQ(edgesOf(h), c.edges) << c.what;
    }
}

// An inner pass with a second out-edge leaves its circuit as it is; the loop stops once the share of circuits
// reduced reaches one minus the weight, and failed attempts do not count.
TEST(RenderGraphDispatcher, CircuitsAreReducedUpToTheShareTheWeightLeaves) {
    // 0 -> 1 -> 4 -> 3 and 0 -> 2 -> 3, with 1 -> 5 beside; then three diamonds from 0.
    Edges edges{{0, 1}, {0, 2}, {1, 4}, {1, 5}, {4, 3}, {2, 3}};
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t a = 6 + 3 * k;
        edges.insert(edges.end(), {{0, a}, {0, a + 1}, {a, a + 2}, {a + 1, a + 2}});
    }
    const PassDependencyGraph original = graphOf(15, edges);
    const auto closure = RenderGraphDispatcher::closureOf(original);
    const std::vector<BranchCircuit> found = RenderGraphDispatcher::findCircuits(original, closure);
    ASSERT_EQ(found.size(), 4U);
    const BranchCircuit blocked = circuit({0, 2}, {2, 3}, {0, 1}, {4, 3});
    EXPECT_EQ(found[0], blocked);
    EXPECT_EQ(found[3], circuit({0, 13}, {13, 14}, {0, 12}, {12, 14}));
    const auto none = [](uint32_t, bool) { return std::pair<bool, int64_t>{false, 0}; };

    PassDependencyGraph g = original;
    EXPECT_FALSE(RenderGraphDispatcher::reduceCircuit(g, closure, blocked, none));
    EXPECT_EQ(edgesOf(g), edgesOf(original));

    struct Case {
        float weight;
        uint32_t reduced;
        std::vector<BranchCircuit> left;
    };
    const Case cases[] = {
        {0.5F, 2, {found[0], found[3]}},
        {0.0F, 3, {found[0]}},
        {1.0F, 0, found},
    };
    for (const Case &c : cases) {
        PassDependencyGraph h = original;
        std::vector<BranchCircuit> circuits = found;
        EXPECT_EQ(RenderGraphDispatcher::reduceCircuits(h, closure, circuits, c.weight, none), c.reduced) << c.weight;
        EXPECT_EQ(circuits, c.left) << c.weight;
    }
}

// A cycle among the passes: the closure holds both directions, the search sees only a back edge and finds no
// circuit, and the passes of the cycle, which never become ready, are ordered last by id.
TEST(RenderGraphDispatcher, AGraphWithACycleIsSearchedAndOrderedWithoutACircuit) {
    PassDependencyGraph g = graphOf(4, {{0, 1}, {1, 2}, {2, 1}, {0, 3}});
    const auto closure = RenderGraphDispatcher::closureOf(g);
    EXPECT_TRUE(closure[1][2] && closure[2][1]);
    EXPECT_TRUE(RenderGraphDispatcher::findCircuits(g, closure).empty());
    EXPECT_EQ(RenderGraphDispatcher::orderPasses(g, [](uint32_t) { return int64_t{0}; }),
              (std::vector<uint32_t>{0, 3, 1, 2}));

    // A diamond closed into a cycle by 3 -> 0: the left path from the pass the closure names cannot avoid the
    // right one, so nothing is reduced.
    PassDependencyGraph closed = graphOf(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 0}});
    const auto around = RenderGraphDispatcher::closureOf(closed);
    EXPECT_TRUE(RenderGraphDispatcher::findCircuits(closed, around).empty());
}

} // namespace
} // namespace qz::render
