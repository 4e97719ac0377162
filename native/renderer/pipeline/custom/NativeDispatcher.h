#pragma once

// The per-frame dispatcher between the render graph scripts built and the pass walk: it builds the frame's
// resource access graph, optionally reorders passes by their dependencies, and computes the barriers the walk
// submits around each pass. The frame runs with reordering off, so passes are recorded in the order the graph
// holds them; the ordering is a mode of its own.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "renderer/pipeline/custom/NativeAccessGraph.h"

namespace qz::render {

// Two paths that leave one branch pass and meet again at one join pass, by their first and last dependency edges.
struct BranchCircuit {
    using Edge = std::pair<uint32_t, uint32_t>;
    Edge leftFirst;
    Edge leftLast;
    Edge rightFirst;
    Edge rightLast;
    bool operator==(const BranchCircuit &) const = default;
};

// What a raster pass's device render pass and framebuffer are made from: the plan's description with its
// attachment barriers, the textures behind the attachments and the clear values of the pass's views. The
// framebuffer description's render pass is left for the caller to set once it has made one.
struct RasterPassBeginInfo {
    gfx::RenderPassInfo renderPassInfo;
    gfx::FramebufferInfo framebufferInfo;
    std::vector<gfx::Color> clearColors; // one per colour attachment, resolve targets included, in attachment order
    float clearDepth{0.0F};
    uint8_t clearStencil{0};
};

// Appends the colour texture a resource stands for; buffers, reserved resources and format aliases add none. A
// framebuffer resource without colour textures raises std::out_of_range.
void appendColorTexture(uint32_t v, const ResourceGraph &resources, std::vector<gfx::Texture *> &textures);

class RenderGraphDispatcher {
public:
    // Graphs of its own, on `mr`.
    RenderGraphDispatcher(ResourceGraph &resourceGraph, const RenderGraph &renderGraph,
                          const LayoutGraphData &layoutGraph, PmrResource *mr = defaultResource());
    // The graphs kept from frame to frame, emptied first: the frame fills the storage the last one grew.
    RenderGraphDispatcher(ResourceGraph &resourceGraph, const RenderGraph &renderGraph,
                          const LayoutGraphData &layoutGraph, FrameAccessGraphs &kept);
    RenderGraphDispatcher(const RenderGraphDispatcher &) = delete;
    RenderGraphDispatcher &operator=(const RenderGraphDispatcher &) = delete;

    void setEnablePassReorder(bool enable) { passReorder = enable; }
    bool getEnablePassReorder() const { return passReorder; }
    // Kept within [0, 1]: below 0 is 0, and a NaN is 1.
    void setParallelismWeight(float weight);
    float getParallelismWeight() const { return parallelismWeight; }

    // Reorders when asked to, then computes the barriers; the access graph is built once, by whichever needs it.
    void dispatch();
    void reorderPasses();
    void buildBarriers();
    // The barrier lists of the pass; a vertex that is no pass of the frame raises std::out_of_range.
    const PassBarrierLists &getPassBarriers(uint32_t passID) const;
    // The begin description of a raster pass from its render-pass plan. Another kind of vertex is a bad variant
    // access; a pass the frame does not run, or an attachment the plan or the pass lacks, raises std::out_of_range.
    RasterPassBeginInfo buildRasterPassBeginInfo(uint32_t passID, const ResourceGraph &resources) const;

    // The access vertices of the passes in dependency order, from vertex 0: among the passes whose predecessors
    // are all placed, the one of the smallest key goes first (the last of equal keys), and the passes a placed
    // pass makes ready wait until the next one is chosen unless nothing else is left. Consumes the edges.
    static std::vector<uint32_t> orderPasses(PassDependencyGraph &g, const std::function<int64_t(uint32_t)> &key);
    // The transitive closure of the dependency graph as a reachability table: [a][b] when b can be reached from a.
    static std::vector<std::vector<bool>> closureOf(const PassDependencyGraph &g);
    using Reachability = std::vector<std::vector<bool>>;
    // {forced, value} of a dependency vertex's reads (or writes).
    using ScoreFunction = std::function<std::pair<bool, int64_t>(uint32_t dependencyVertex, bool reads)>;
    // The circuits a depth-first search meets: one per forward or cross edge whose target can also be reached on
    // another path from a pass before the edge's source. Searches that find no second path give no circuit.
    static std::vector<BranchCircuit> findCircuits(const PassDependencyGraph &g, const Reachability &closure);
    // Rewires the two paths of the circuit into one line of passes: one after the other when a memoryless
    // resource forces it, else woven by the passes' read values. False, with the graph unchanged, when an inner
    // pass of either path has more than one out-edge.
    static bool reduceCircuit(PassDependencyGraph &g, const Reachability &closure, const BranchCircuit &circuit,
                              const ScoreFunction &score);
    // Reduces circuits from the start of the list until the share reduced reaches 1 - weight; reduced circuits
    // leave the list, the others stay. Returns how many were reduced.
    static uint32_t reduceCircuits(PassDependencyGraph &g, const Reachability &closure,
                                   std::vector<BranchCircuit> &circuits, float weight, const ScoreFunction &score);
    // A pass's ordering key: a memoryless resource it writes puts it first, one it only reads last.
    int64_t orderingKey(uint32_t dependencyVertex) const;

private:
    // Held by a dispatcher made without kept graphs; declared before the references to its graphs.
    std::optional<FrameAccessGraphs> ownGraphs;

public:
    ResourceAccessGraph &accessGraph;
    PassDependencyGraph &dependencyGraph;

private:
    void ensureAccessGraph();
    // {forced, value} of the reads (or writes) of the pass.
    std::pair<bool, int64_t> passResidencyScore(uint32_t accessVertex, bool reads) const;
    void appendBarrier(std::vector<PassBarrier> &list, PassBarrier barrier);

    ResourceGraph &resourceGraph;
    const RenderGraph &renderGraph;
    const LayoutGraphData &layoutGraph;
    bool passReorder{false};
    bool accessGraphReady{false};
    float parallelismWeight{0.0F};
};

} // namespace qz::render
