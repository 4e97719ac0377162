#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qz {

class DummyGraphNodeTaskItf {
public:
    virtual ~DummyGraphNodeTaskItf() = default;
    virtual void execute() = 0;
};

template <typename F>
class DummyGraphNodeTaskImpl final : public DummyGraphNodeTaskItf {
public:
    template <typename U>
    explicit DummyGraphNodeTaskImpl(U &&f) : _f(std::forward<U>(f)) {}
    void execute() override { _f(); }

private:
    F _f;
};

// A node of the single-threaded job graph. Nodes come from a process-wide pool that grows by blocks of 64 and
// recycles them through a free list; blocks are never returned while the process runs. One thread only.
class DummyGraphNode {
public:
    DummyGraphNode() = default;
    DummyGraphNode(const DummyGraphNode &) = delete;
    DummyGraphNode &operator=(const DummyGraphNode &) = delete;

    // Takes a node from the free list with empty sets and no task; runCount keeps its value.
    static DummyGraphNode *alloc();
    // Puts the node at the head of the free list (its task lives on until the node is handed out again).
    static void free(DummyGraphNode *node);

    // Pool state, for diagnostics.
    static size_t blockCount();
    static size_t freeCount();

    std::unique_ptr<DummyGraphNodeTaskItf> task;
    std::unordered_set<DummyGraphNode *> successors;
    std::unordered_set<DummyGraphNode *> predecessors;
    DummyGraphNode *nextFree{nullptr};
    int32_t runCount{0};
};

// Runs the tasks of its nodes inline on the calling thread, each once per pass and after its predecessors.
class DummyGraph {
public:
    static constexpr size_t kBlockSize = 64;

    DummyGraph() = default;
    DummyGraph(const DummyGraph &) = delete;
    DummyGraph &operator=(const DummyGraph &) = delete;
    ~DummyGraph();

    // Allocates a node running f, marks it not yet run in this pass and appends it.
    template <typename F>
    DummyGraphNode *createNode(F &&f) {
        DummyGraphNode *node = DummyGraphNode::alloc();
        node->task = std::make_unique<DummyGraphNodeTaskImpl<std::decay_t<F>>>(std::forward<F>(f));
        addNode(node);
        return node;
    }
    void addNode(DummyGraphNode *node);
    // `after` runs after `before`. The links must not form a cycle.
    static void link(DummyGraphNode *before, DummyGraphNode *after);

    // Runs every node once, advances the generation, and returns all nodes to the pool.
    void run();

    int32_t generation{0};
    std::vector<DummyGraphNode *> nodes;

private:
    void runNode(DummyGraphNode *node);
};

} // namespace qz
