#pragma once

// The resource access graph of one frame: a vertex per pass the frame runs between a start vertex (the state
// before the frame) and a present vertex, per resource name its ordered history of accesses, the edges that make a
// pass wait for the pass whose access conflicts with its own, the render-pass description of every raster pass, and
// the barrier lists computed from the histories.

#include <boost/container/flat_map.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renderer/gfx-device/Barriers.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/pipeline/custom/LayoutGraphTypes.h"
#include "renderer/pipeline/custom/RenderGraphTypes.h"

namespace qz::render {

// Passes and the passes each must follow: per vertex its out- and in-lists, the access vertex it stands for, and
// the dependency vertex of each access vertex. A frame's lives on the pipeline's pool, as its access graph does.
struct PassDependencyGraph : detail::RecordBase<PassDependencyGraph> {
    struct Vertex : detail::RecordBase<Vertex> {
#define QZ_PASS_DEPENDENCY_VERTEX_FIELDS(X) \
    X(PmrVector<uint32_t>, outEdges)        \
    X(PmrVector<uint32_t>, inEdges)
        QZ_PMR_RECORD(Vertex, QZ_PASS_DEPENDENCY_VERTEX_FIELDS)
    };
    using VertexIndex = PmrUnorderedMap<uint32_t, uint32_t>;
#define QZ_PASS_DEPENDENCY_GRAPH_FIELDS(X) \
    X(PmrVector<Vertex>, vertices)         \
    X(PmrVector<uint32_t>, accessVertex)   \
    X(VertexIndex, vertexIndex)
    QZ_PMR_RECORD(PassDependencyGraph, QZ_PASS_DEPENDENCY_GRAPH_FIELDS)

    // Adds a pass standing for that access vertex; returns its id.
    uint32_t addVertex(uint32_t access);
    bool hasEdge(uint32_t from, uint32_t to) const;
    // Adds the edge unless it exists.
    void addEdge(uint32_t from, uint32_t to);
    void removeEdge(uint32_t from, uint32_t to);
    void clear() {
        vertices.clear();
        accessVertex.clear();
        vertexIndex.clear();
    }
};

inline constexpr uint32_t kStartPassID = 0xFFFFFFFEU;
inline constexpr uint32_t kPresentPassID = 0xFFFFFFFFU;
// The access of a swapchain image handed to the window system.
inline constexpr uint32_t kPresentAccess = 0x40000U;

// Reads are the flags below the presentation access and the shading-rate read.
inline bool isReadOnlyAccess(uint32_t flags) { return flags < 0x40000U || flags == 0x8000000U; }

struct AccessRecord {
    uint32_t accessFlags{0};
    gfx::ResourceRange range;
};

// Access types: 0 read, 1 read-write, 2 write.
struct AccessRequest {
    std::string_view resourceName;
    uint8_t accessType{0};
    uint32_t accessFlags{0};
    gfx::ResourceRange range;
};

struct LeafPassStatus {
    bool firstExternalAccess{false};
    bool readOnly{true};
};

struct AttachmentAccess {
    uint32_t prevAccess{0};
    uint32_t nextAccess{0};
};

struct AttachmentSlot {
    std::string rootName;
    uint32_t index{kNullId}; // kNullId for a depth-stencil attachment
    uint32_t isResolveTarget{0};
};

struct RenderPassPlan {
    std::vector<AttachmentAccess> colorAccesses;
    AttachmentAccess depthStencilAccess;
    AttachmentAccess depthStencilResolveAccess;
    gfx::RenderPassInfo renderPassInfo;
    std::vector<std::string> orderedAttachments;
    // By name in name order; flat, so that emptying it keeps its storage.
    boost::container::flat_map<std::string, AttachmentSlot, std::less<>> attachmentIndex;
    uint32_t resolveCount{0};
    uint32_t uniqueAttachmentCount{0};
    // What the plan let go of when emptied, whose storage the next one made in it takes: its names (long ones
    // live on the heap) and its subpasses with their index lists.
    std::vector<std::string> spareNames;
    std::vector<gfx::SubpassInfo> spareSubpasses;
    // Back to an empty plan, the storage of its lists and names kept.
    void clear();
    // The text as a name of the plan, made in the storage of a spare name long enough when there is one.
    std::string name(std::string_view text);
    // Appends an empty subpass to the render-pass description, in the storage of a spare one when there is one.
    gfx::SubpassInfo &addSubpass();
};

// Barrier types: 0 full, 1 the begin of a split barrier, 2 its end.
struct PassBarrier {
    uint32_t resource{kNullId};
    uint32_t type{0};
    gfx::GFXObject *barrierObject{nullptr};
    uint32_t fromPassID{kNullId};
    uint32_t toPassID{kNullId};
    AccessRecord fromAccess;
    AccessRecord toAccess;
};

struct PassBarrierLists {
    std::vector<PassBarrier> beforePass;
    std::vector<PassBarrier> afterPass;
    void clear() {
        beforePass.clear();
        afterPass.clear();
    }
};

using AccessMap = PmrMap<PmrString, AccessRecord>;

// How much of a move target the moves of the frame cover: per plane, per array slice, per mip level the level
// moved there (0xFFFFFFFF while none is).
struct MoveTargetStatus {
    struct Slice {
        bool full{false};
        std::vector<uint32_t> mips;
    };
    struct Plane {
        bool full{false};
        std::vector<Slice> slices;
    };
    bool complete{false};
    std::vector<Plane> planes;
};

// The label of a range inside a move target: plane, plane count, first slice, slice count, mip, level count.
std::string rangeLabel(const gfx::ResourceRange &range);

// Filled once a frame: its lists and maps live on the memory resource it is made with (the pipeline's pool in a
// frame), which hands the last frame's storage back out, and the pipeline's own is emptied for the next frame
// rather than dropped, so that the plans' and barrier lists' storage serves it too.
struct ResourceAccessGraph {
    explicit ResourceAccessGraph(PmrResource *mr = defaultResource())
        : vertices(mr), passID(mr), accesses(mr), renderPassPlan(mr), barriers(mr), passIndex(mr),
          resourceNames(mr), resourceIndex(mr), leafPasses(mr), passOrder(mr), accessHistory(mr), sparePlans(mr),
          spareBarriers(mr) {}

    PmrVector<PassDependencyGraph::Vertex> vertices;
    PmrVector<uint32_t> passID;
    PmrVector<AccessMap> accesses;
    PmrVector<RenderPassPlan> renderPassPlan;
    PmrVector<PassBarrierLists> barriers;
    PmrUnorderedMap<uint32_t, uint32_t> passIndex;
    PmrVector<PmrString> resourceNames;
    PmrMap<PmrString, uint32_t> resourceIndex;
    uint32_t presentVertex{kNullId};
    PmrMap<uint32_t, LeafPassStatus> leafPasses;
    PmrVector<uint32_t> passOrder;
    PmrMap<PmrString, PmrMap<uint32_t, AccessRecord>> accessHistory;
    std::map<std::string, AccessRecord, std::less<>> movedSources;
    // Move target -> (range label -> the source moved there).
    std::map<std::string, std::map<std::string, std::string>, std::less<>> subresourceNames;
    std::map<std::string, MoveTargetStatus, std::less<>> moveTargets;
    // Render-pass plans and barrier lists of an earlier frame, emptied, for the pass vertices to come.
    PmrVector<RenderPassPlan> sparePlans;
    PmrVector<PassBarrierLists> spareBarriers;

    uint32_t numVertices() const { return static_cast<uint32_t>(vertices.size()); }
    // Appends a pass vertex's render-pass plan and barrier lists, both empty: the spare ones first.
    void appendPassRecords();
    // Back to an empty graph for the next frame: the plans and barrier lists become spares, and every list keeps
    // its storage.
    void clear();
};

// A frame's access and dependency graphs kept from frame to frame (by the pipeline's render context), so that each
// frame's dispatcher fills the storage the last one grew.
struct FrameAccessGraphs {
    explicit FrameAccessGraphs(PmrResource *mr = defaultResource())
        : accessGraph(mr), dependencyGraph(PmrAllocator<char>(mr)) {}
    ResourceAccessGraph accessGraph;
    PassDependencyGraph dependencyGraph;
    void clear() {
        accessGraph.clear();
        dependencyGraph.clear();
    }
};

// The look-ups that must succeed: a missing key raises std::out_of_range naming the container kind. A missing
// name also travels with it, so that whoever catches it can say which resource or pass the graph lacks.
class MissingKeyError : public std::out_of_range {
public:
    MissingKeyError(const char *what, std::string_view name) : std::out_of_range(what), _name(name) {}
    const std::string &name() const noexcept { return _name; }

private:
    std::string _name;
};
[[noreturn]] void throwMissingKey(const char *what, std::string_view name = {});
// Finds a name in an ordered map of transparent comparison through a string view: the view compares with the
// map's own strings under every compiler, where another string type may not.
template <typename Map, typename Key>
auto findKey(Map &map, const Key &key) {
    if constexpr (std::is_convertible_v<const Key &, std::string_view> &&
                  requires { typename Map::key_compare::is_transparent; }) {
        return map.find(std::string_view(key));
    } else {
        return map.find(key);
    }
}
template <typename Map, typename Key>
auto &lookupOrThrow(Map &map, const Key &key) {
    auto it = findKey(map, key);
    if (it == map.end()) {
        if constexpr (std::is_convertible_v<const Key &, std::string_view>) {
            throwMissingKey("invalid unordered_map<K, T> key", key);
        } else {
            throwMissingKey("invalid unordered_map<K, T> key");
        }
    }
    return it->second;
}

// Adds an entry of that name unless the map has one, the value made of `args`. The key is made in place from the
// name's characters, so that it lives on the map's resource: one made apart, or from a view, goes on the heap.
template <typename Map, typename... Args>
auto emplaceNamed(Map &map, std::string_view name, Args &&...args) {
    return map.emplace(std::piecewise_construct, std::forward_as_tuple(name.data(), name.size()),
                       std::forward_as_tuple(std::forward<Args>(args)...));
}

// The entry of that name, made empty (on the map's resource) when missing.
template <typename Map>
auto &entryOf(Map &map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) it = emplaceNamed(map, name).first;
    return it->second;
}

// Adds u -> v unless v is already in u's out-list.
template <typename Vertices>
void addEdgeOnce(Vertices &vertices, uint32_t u, uint32_t v) {
    auto &out = vertices[u].outEdges;
    if (std::find(out.begin(), out.end(), v) != out.end()) return;
    out.push_back(v);
    vertices[v].inEdges.push_back(u);
}

// Builds the access graph and the dependency graph of the frame from the render graph: one walk over the passes
// in the graph's order, recording each pass's accesses and the render-pass plans of raster passes.
class AccessGraphBuilder {
public:
    AccessGraphBuilder(const RenderGraph &renderGraph, const LayoutGraphData &layoutGraph, ResourceGraph &resourceGraph,
                       ResourceAccessGraph &accessGraph, PassDependencyGraph &dependencyGraph)
        : rg(renderGraph), lg(layoutGraph), resg(resourceGraph), ag(accessGraph), dg(dependencyGraph) {}

    void build();

    // Whether every pair of the move may alias its source onto the target's sub-range; marks the targets' coverage
    // either way.
    bool canMoveByAliasing(const MovePassData &move);
    // Aliases the sources of a move, or carries it out as one copy vertex per pair.
    void discoverMovePass(uint32_t id, const MovePassData &move);
    // Gives each target that several sources moved into one sub-range view per source.
    void finishMoves();
    // Points each source name (and the sources moved into it before) at its part of the target.
    void resolveMoveTargetNames(const std::map<std::string, std::string> &sources, const std::string &target);

    // {previous access flags, vertex to depend on}.
    std::pair<uint32_t, uint32_t> recordAccess(uint32_t vertex, const AccessRequest &request);
    void registerResource(AccessMap &passAccesses, const AccessRequest &request);
    // {access flags, stage flags used}.
    std::pair<uint32_t, uint32_t> textureAccessOf(std::string_view name, uint8_t accessType, uint32_t stages,
                                                  bool attachment) const;
    uint32_t descriptorVisibility(uint32_t passVertex, std::string_view slotName) const;
    gfx::ResourceRange rangeOf(uint32_t resource) const;
    uint32_t ownerOf(uint32_t resource) const;
    // The resource of that name; a missing name raises std::out_of_range.
    uint32_t resourceAt(std::string_view name) const;

    struct Candidate;

private:
    using CandidateList = PmrVector<Candidate>;

    uint32_t addPassVertex(uint32_t passID);
    void walkFrom(uint32_t start, PmrVector<uint8_t> &colours);
    void discover(uint32_t v);
    void finish(uint32_t v);
    // One recorded access and its edge in both graphs; the vertex it depends on.
    std::pair<uint32_t, uint32_t> access(uint32_t vertex, const AccessRequest &request);
    // {has a depth-stencil view, has a dependency}.
    std::pair<bool, bool> discoverRasterViews(uint32_t passVertex, uint32_t vertex, const AttachmentMap &views,
                                              CandidateList &candidates, bool subpassOrder);
    bool discoverComputeViews(uint32_t passVertex, uint32_t vertex, const BindingViewMap &views);
    bool addResolveTargets(uint32_t vertex, const PmrVector<ResolvePair> &pairs, CandidateList &candidates,
                           bool subpassOrder);
    void mergeAttachmentCandidates(const CandidateList &candidates, RenderPassPlan &plan) const;
    void buildSubpass(uint32_t subpassVertex, uint32_t vertex, uint32_t passVertex, bool ofMany);
    void discoverCopyPass(uint32_t id);
    void discoverCopyPairs(uint32_t v, const PmrVector<CopyPair> &copies, const PmrVector<UploadPair> &uploads);
    // Where the source lands inside the target of the pair.
    gfx::ResourceRange rangeInTarget(const MovePair &pair) const;
    void redirectMovedNames(const std::string &source, uint32_t vertex, int depth);
    void registerPlaneName(std::string_view name);

    const RenderGraph &rg;
    const LayoutGraphData &lg;
    ResourceGraph &resg;
    ResourceAccessGraph &ag;
    PassDependencyGraph &dg;
};

// Sets the subpasses' preserved attachments: those a later subpass reads and this one does not use.
void computePreserves(gfx::RenderPassInfo &info);

} // namespace qz::render
