// The dispatcher's options and its ordering of passes by their dependencies and keys.

#include <gtest/gtest.h>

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

} // namespace
} // namespace qz::render
