#pragma once

// The execution of a frame's render graph: the scene draws are culled into sorted queues, the passes are walked
// depth first and recorded into the pipeline's one command buffer, which is then flushed and submitted. The
// pipeline's resources are made when a frame first uses them and released when a frame does not; render passes
// and framebuffers are cached by pass description. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RefCounted.h"
#include "math/Vec3.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/KeptDrawRun.h"
#include "renderer/pipeline/SceneCulling.h"
#include "renderer/pipeline/custom/RenderGraphTypes.h"

namespace qz {
class Node;
} // namespace qz

namespace qz::geometry {
class AABB;
} // namespace qz::geometry

namespace qz::pipeline {
class InstancedBuffer;
} // namespace qz::pipeline

namespace qz::render {

class NativePipeline;

// Runs one frame of the graph. Errors of look-ups in the graphs (names the layout graph lacks, kinds that do not
// match, a material pass past the material's passes) end the frame with a log line instead of leaving it.
void executeRenderGraph(NativePipeline &pipeline, RenderGraph &graph);

// ---- resources of the resource graph ------------------------------------------------------------------------------

// Creates the vertex's device object when missing (or of another size or format) and stamps it for this frame.
void mountResource(ResourceGraph &g, gfx::Device *device, uint32_t v);
// Releases the pipeline's own buffers and textures that no frame after `frameValue` mounted.
void unmountResources(ResourceGraph &g, uint64_t frameValue);
// Drops every cached render pass when a window's swapchain changed since the last frame.
void validateRenderPassCache(ResourceGraph &g);
// The hash of a render pass description over the members its cache compares.
uint32_t hashRenderPassKey(const RenderPassData &pass);
// Whether two descriptions would give the same device render pass and framebuffer.
bool sameRenderPassKey(const RenderPassData &a, const RenderPassData &b);

// ---- culling ------------------------------------------------------------------------------------------------------

// One draw of a queue: its sort keys, its sub-model and pass index, and the pass, shader, input assembler and local
// set the fill read of the sub-model. What was read stands as long as the fill does: a change to any of them is a
// draw-state change (scene::drawStateRevision), after which the queue is filled again.
using DrawEntry = pipeline::QueuedDraw;

// Sorts a queue's draws by integer keys (priority and hash, then depth and shader) and keeps the order it found: a
// queue filled again with the same keys in the same order, as a still scene gives each frame, takes that order
// without sorting. Kept with its queue over frames.
struct DrawOrder {
    using Keys = std::pair<uint64_t, uint64_t>;
    std::vector<Keys> lastKeys;
    std::vector<uint32_t> lastOrder;
    std::vector<std::pair<Keys, uint32_t>> sortKeys;
    std::vector<DrawEntry> sorted;
    // `transparent` sorts by priority first and farther first; the opaque order is nearer first.
    void sort(std::vector<DrawEntry> &draws, bool transparent);
};

// The instanced draws of one queue: the n-th pass met in a frame fills the n-th buffer of a pool kept over frames.
struct InstancingQueue {
    std::vector<pipeline::InstancedBuffer *> sortedBatches;
    std::unordered_map<const scene::Pass *, uint32_t> passInstances;
    std::vector<CountedRef<pipeline::InstancedBuffer>> instanceBuffers;
    // Merges the sub-model's instance into the buffer of its pass at that index.
    void add(scene::SubModel *subModel, uint32_t passIndex);
    // The buffers of this frame in draw order: by their hash, then by shader.
    void sort();
    void clear();
};

struct SceneRenderQueue {
    std::vector<DrawEntry> opaqueDraws;
    std::vector<DrawEntry> transparentDraws;
    // Sub-models given the RGBE output define for this queue; the define goes once the queue is recorded.
    std::vector<scene::SubModel *> rgbePatchedSubModels;
    InstancingQueue opaqueInstancing;
    InstancingQueue transparentInstancing;
    const scene::Camera *camera{nullptr};
    uint32_t sceneFlags{0};
    uint32_t lightBufferOffset{kNullId};
    DrawOrder opaqueOrder;
    DrawOrder transparentOrder;
    // Counts the fills of the queue's draws; each list's run is handed again while its draws stand.
    uint64_t revision{0};
    pipeline::KeptDrawRun opaqueRun{pipeline::KeptDrawRun::Making::ONCE_STILL};
    pipeline::KeptDrawRun transparentRun{pipeline::KeptDrawRun::Making::ONCE_STILL};
    void clear();
    void sort();
};

struct FrustumCullingKey {
    const scene::Camera *camera{nullptr};
    const scene::ReflectionProbe *probe{nullptr};
    const scene::Light *light{nullptr};
    uint32_t level{0};
    bool castShadow{false};
    bool reflectionProbe{false};
    bool operator==(const FrustumCullingKey &o) const = default;
};
struct FrustumCullingKeyHash {
    size_t operator()(const FrustumCullingKey &k) const;
};

struct RenderQueueKey {
    uint32_t frustumQuery{0};
    uint32_t lightBoundsQuery{kNullId};
    uint32_t phaseID{0};
    bool operator==(const RenderQueueKey &o) const = default;
};
struct RenderQueueKeyHash {
    size_t operator()(const RenderQueueKey &k) const;
};

// A forward light's share of a frustum list: the models inside the light's volume.
struct LightBoundsCullingKey {
    uint32_t frustumQuery{kNullId};
    const scene::Camera *camera{nullptr};
    const scene::ReflectionProbe *probe{nullptr};
    const scene::Light *light{nullptr};
    bool operator==(const LightBoundsCullingKey &o) const = default;
};
struct LightBoundsCullingKeyHash {
    size_t operator()(const LightBoundsCullingKey &k) const;
};
struct LightBoundsResult {
    std::vector<const scene::Model *> models;
    uint32_t lightBufferOffset{kNullId};
    // The exposure the light is packed with: its camera's, or the probe's camera's.
    float exposure{1.0F};
};

struct SceneQueueEntry {
    uint32_t frustumQuery{kNullId};
    uint32_t lightBoundsQuery{kNullId};
    uint32_t queue{kNullId};
};

// What the frustum list at one position was last culled from, so that a frame whose culling would read the same
// keeps the list without testing a model. It stands while the count of culling changes (scene::cullStateRevision)
// is the one it was culled at, the query, its scene, the sky box, the camera's visibility, clear flag, position and
// forward axis and the frustum's planes are those it was culled with, and every enabled model's node layer and world
// bounds (which scripts may write in place) hold the values read then. Lists through a probe, of reflected layers,
// of planar shadow casters, through an octree or in a scene culled by level of detail are culled every frame.
struct KeptFrustumList {
    const scene::RenderScene *scene{nullptr};
    FrustumCullingKey key;
    uint64_t revision{0};
    const scene::Model *skybox{nullptr};
    uint32_t clearFlag{0};
    // The camera's visibility, position and forward axis, and the planes of the frustum culled with.
    pipeline::CullingCameraState view;
    std::vector<pipeline::CulledModelRead> models;
    bool valid{false};
};

// What the queue at one position was last filled from, so that a frame whose fill would make the same draws keeps
// them without walking the models: the queue's key, camera and flags, the default phase, a frustum list kept in
// this frame (its models, their bounds and the camera unchanged), a light's share of it made of the same models,
// the count of draw-state changes (scene::drawStateRevision), the fields a fill reads of every pass of the pass
// lists met, and the depths of the models without bounds. Fills that merged instances or patched a capture's
// output are made again every frame.
struct KeptQueueFill {
    struct PassEntry {
        const scene::Pass *pass;
        uint32_t phaseID;
        uint32_t batchingScheme;
        uint32_t priority;
        bool blends;
        bool operator==(const PassEntry &) const = default;
    };
    RenderQueueKey key;
    const scene::Camera *camera{nullptr};
    uint32_t sceneFlags{0};
    uint32_t defaultPhase{kNullId};
    uint64_t drawRevision{0};
    // A light's share only: the models it was filled from.
    std::vector<const scene::Model *> models;
    // Not held: a list goes only with the last sub-model holding it, which counts as a draw-state change, and the
    // count is compared before any list is read.
    std::vector<const std::vector<IntrusivePtr<scene::Pass>> *> lists;
    std::vector<size_t> listSizes;
    std::vector<PassEntry> passes;
    std::vector<std::pair<const scene::Model *, float>> boundlessDepths;
    bool valid{false};
};

// Every scene draw of a frame culled once per distinct query and sorted into queues; storage is kept over frames
// and reused by position, and so are the lists and the queues' draws where nothing they were made from changed.
class FrameSceneCulling {
public:
    // The frame's indexes (queries, queues and scene draws) live on `frameResource`, emptied every frame.
    explicit FrameSceneCulling(PmrResource *frameResource = defaultResource());
    // Starts a frame: the queries and queue positions are forgotten; the lists and draws stay for the next build to
    // keep or remake.
    void clear();
    void buildRenderQueues(const RenderGraph &rg, const LayoutGraphData &lg, NativePipeline &pipeline);

    PmrUnorderedMap<const scene::RenderScene *, PmrUnorderedMap<FrustumCullingKey, uint32_t, FrustumCullingKeyHash>>
        frustumQueries;
    std::vector<std::vector<const scene::Model *>> frustumResults;
    PmrUnorderedMap<const scene::RenderScene *,
                    PmrUnorderedMap<LightBoundsCullingKey, uint32_t, LightBoundsCullingKeyHash>>
        lightBoundsQueries;
    std::vector<LightBoundsResult> lightBoundsResults;
    // The light-bounds queries by index, as the frame's light slots are given out.
    std::vector<const LightBoundsCullingKey *> lightQueriesInOrder;
    PmrUnorderedMap<RenderQueueKey, uint32_t, RenderQueueKeyHash> renderQueueIndex;
    std::vector<SceneRenderQueue> renderQueues;
    PmrUnorderedMap<uint32_t, SceneQueueEntry> sceneQueues;
    uint32_t numFrustumQueries{0};
    uint32_t numLightBoundsQueries{0};
    uint32_t numRenderQueues{0};
    bool enableCpuLightCulling{true};
    // By position, what the lists and queues were made from, and which lists this frame kept.
    std::vector<KeptFrustumList> keptLists;
    std::vector<uint8_t> listKept;
    std::vector<KeptQueueFill> keptFills;
};

} // namespace qz::render
