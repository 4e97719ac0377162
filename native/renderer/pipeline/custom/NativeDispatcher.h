#pragma once

// The per-frame dispatcher between the render graph scripts built and the pass walk: its options and the
// ordering of passes by their dependencies. The frame runs with reordering off, so passes are recorded in the
// order the graph holds them; the ordering is a mode of its own.

#include <cstdint>
#include <functional>
#include <vector>

namespace qz::render {

// Passes and the passes each must follow: per vertex its out- and in-lists, and the access vertex it stands for.
struct PassDependencyGraph {
    struct Vertex {
        std::vector<uint32_t> outEdges;
        std::vector<uint32_t> inEdges;
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> accessVertex;

    // Adds a pass standing for that access vertex; returns its id.
    uint32_t addVertex(uint32_t access);
    bool hasEdge(uint32_t from, uint32_t to) const;
    // Adds the edge unless it exists.
    void addEdge(uint32_t from, uint32_t to);
    void removeEdge(uint32_t from, uint32_t to);
};

class RenderGraphDispatcher {
public:
    void setEnablePassReorder(bool enable) { passReorder = enable; }
    bool getEnablePassReorder() const { return passReorder; }
    // Kept within [0, 1]: below 0 is 0, and a NaN is 1.
    void setParallelismWeight(float weight);
    float getParallelismWeight() const { return parallelismWeight; }

    // The access vertices of the passes in dependency order, from vertex 0: among the passes whose predecessors
    // are all placed, the one of the smallest key goes first (the last of equal keys), and the passes a placed
    // pass makes ready wait until the next one is chosen unless nothing else is left. Consumes the edges.
    static std::vector<uint32_t> orderPasses(PassDependencyGraph &g, const std::function<int64_t(uint32_t)> &key);

private:
    bool passReorder{false};
    float parallelismWeight{0.0F};
};

} // namespace qz::render
