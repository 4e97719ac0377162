/*
 * Checks the pool that graph nodes come from and the graph that runs their tasks in dependency
 * order. The pool is shared by all tests in the process, so they compare its counts with values
 * read beforehand or empty its free list first. Nodes allocated by hand are freed by hand, while
 * those made by a graph go back through the graph.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/JobGraph.h"

namespace {

using qz::DummyGraph;
using qz::DummyGraphNode;

TEST(JobGraphTest, PoolGrowsByBlocksOf64AndReusesLastFreedFirst) {
    // Drain whatever earlier users left in the free list, so the next allocation must grow the pool.
    std::vector<DummyGraphNode *> taken;
    while (DummyGraphNode::freeCount() > 0) taken.push_back(DummyGraphNode::alloc());
    const size_t blocks = DummyGraphNode::blockCount();
    for (int i = 0; i < 64; ++i) taken.push_back(DummyGraphNode::alloc());
    EXPECT_EQ(DummyGraphNode::blockCount(), blocks + 1);
    EXPECT_EQ(DummyGraphNode::freeCount(), 0U);
    taken.push_back(DummyGraphNode::alloc()); // the 65th
    EXPECT_EQ(DummyGraphNode::blockCount(), blocks + 2);
    EXPECT_EQ(DummyGraphNode::freeCount(), 63U);
    // A fresh block hands its nodes out in address order.
    EXPECT_EQ(DummyGraphNode::alloc(), taken.back() + 1);
    // This node was not added to taken, so it is freed here; a, b and c below can then be handed
    // back in exactly the reverse of the order they were freed.
    DummyGraphNode::free(taken.back() + 1);

    DummyGraphNode *a = taken[taken.size() - 3];
    DummyGraphNode *b = taken[taken.size() - 2];
    DummyGraphNode *c = taken[taken.size() - 1];
    DummyGraphNode::free(a);
    DummyGraphNode::free(b);
    DummyGraphNode::free(c);
    EXPECT_EQ(DummyGraphNode::alloc(), c);
    EXPECT_EQ(DummyGraphNode::alloc(), b);
    EXPECT_EQ(DummyGraphNode::alloc(), a);
    for (DummyGraphNode *node : taken) DummyGraphNode::free(node);
}

TEST(JobGraphTest, AllocResetsLinksAndTaskButKeepsRunCount) {
    int destroyed = 0;
    struct Probe {
        int *destroyed;
        Probe(int *d) : destroyed(d) {}
        // Clearing the source's pointer keeps moved-from probes from counting, so the counter
        // rises only when the task itself is destroyed.
        Probe(Probe &&o) noexcept : destroyed(o.destroyed) { o.destroyed = nullptr; }
        ~Probe() {
            if (destroyed) ++*destroyed;
        }
        void operator()() const {}
    };
    DummyGraphNode *node = nullptr;
    {
        DummyGraph graph;
        node = graph.createNode(Probe(&destroyed));
        DummyGraphNode *other = graph.createNode([] {});
        DummyGraph::link(node, other);
        // Graph and nodes start from the same number, and the run brings it to 42. Finding 42
        // after the next alloc shows that the count survives reuse.
        graph.generation = 41;
        node->runCount = 41;
        other->runCount = 41;
        graph.run();
    }
    EXPECT_EQ(destroyed, 0); // a freed node keeps its task until it is handed out again
    DummyGraphNode *again = DummyGraphNode::alloc();
    // Two nodes were given back, in an order not assumed here: if the first alloc returns the
    // other one, the second must return node.
    DummyGraphNode *first = again == node ? again : DummyGraphNode::alloc();
    ASSERT_EQ(first, node);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(node->task, nullptr);
    EXPECT_TRUE(node->successors.empty());
    EXPECT_TRUE(node->predecessors.empty());
    EXPECT_EQ(node->runCount, 42);
    if (again != node) DummyGraphNode::free(again);
    DummyGraphNode::free(node);
}

TEST(JobGraphTest, RunsEachTaskOnceAfterItsPredecessors) {
    std::string order;
    DummyGraph graph;
    // Added in an order that contradicts the links: d <- c <- b <- a, plus a -> c and a -> d.
    DummyGraphNode *d = graph.createNode([&] { order += 'd'; });
    DummyGraphNode *c = graph.createNode([&] { order += 'c'; });
    DummyGraphNode *b = graph.createNode([&] { order += 'b'; });
    DummyGraphNode *a = graph.createNode([&] { order += 'a'; });
    DummyGraph::link(a, b);
    DummyGraph::link(b, c);
    DummyGraph::link(c, d);
    DummyGraph::link(a, c);
    DummyGraph::link(a, d);
    DummyGraphNode *lone = graph.createNode([&] { order += 'x'; });
    (void)lone;
    graph.run();
    // d was added first but waits for c, b and a in turn, and the extra links from a must not run
    // it twice.
    EXPECT_EQ(order, "abcdx");
    EXPECT_EQ(graph.generation, 1);
    EXPECT_TRUE(graph.nodes.empty());

    graph.run(); // nothing added: only the generation moves
    EXPECT_EQ(order, "abcdx");
    EXPECT_EQ(graph.generation, 2);

    graph.createNode([&] { order += 'y'; });
    graph.run();
    EXPECT_EQ(order, "abcdxy");
}

TEST(JobGraphTest, DestroyingAGraphReturnsItsNodes) {
    const size_t before = DummyGraphNode::freeCount();
    {
        DummyGraph graph;
        graph.createNode([] {});
        graph.createNode([] {});
    }
    // Not an equality, because creating nodes may grow the pool: with 1 free before, the second
    // node adds a block of 64 and 65 are free at the end.
    EXPECT_GE(DummyGraphNode::freeCount(), before);
    const size_t blocks = DummyGraphNode::blockCount();
    // A node lost on each pass would drain 1000 from the free list, over 15 blocks' worth, and the
    // block count would rise once the list ran out.
    for (int i = 0; i < 1000; ++i) {
        DummyGraph graph;
        graph.createNode([] {});
        graph.run();
    }
    EXPECT_EQ(DummyGraphNode::blockCount(), blocks); // recycled, not grown
}

} // namespace
