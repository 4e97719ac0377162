#pragma once

// The execution of a frame's render graph: the scene draws are culled into sorted queues, the passes are walked
// depth first and recorded into the pipeline's one command buffer, which is then flushed and submitted. The
// pipeline's resources are made when a frame first uses them and released when a frame does not; render passes
// and framebuffers are cached by pass description. Main thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "renderer/pipeline/custom/RenderGraphTypes.h"

namespace qz::gfx {
class Device;
class Shader;
} // namespace qz::gfx

namespace qz::scene {
class SubModel;
} // namespace qz::scene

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

struct DrawEntry {
    scene::SubModel *subModel{nullptr};
    uint32_t priority{0};
    uint32_t hash{0};
    float depth{0.0F};
    uint32_t shaderID{0};
    uint32_t passIndex{0};
};

struct SceneRenderQueue {
    std::vector<DrawEntry> opaqueDraws;
    std::vector<DrawEntry> transparentDraws;
    const scene::Camera *camera{nullptr};
    uint32_t sceneFlags{0};
    uint32_t lightBufferOffset{kNullId};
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
};

struct SceneQueueEntry {
    uint32_t frustumQuery{kNullId};
    uint32_t lightBoundsQuery{kNullId};
    uint32_t queue{kNullId};
};

// Every scene draw of a frame culled once per distinct query and sorted into queues; storage is kept over frames
// and reused by position.
class FrameSceneCulling {
public:
    void clear();
    void buildRenderQueues(const RenderGraph &rg, const LayoutGraphData &lg, NativePipeline &pipeline);

    std::unordered_map<const scene::RenderScene *,
                       std::unordered_map<FrustumCullingKey, uint32_t, FrustumCullingKeyHash>>
        frustumQueries;
    std::vector<std::vector<const scene::Model *>> frustumResults;
    std::unordered_map<const scene::RenderScene *,
                       std::unordered_map<LightBoundsCullingKey, uint32_t, LightBoundsCullingKeyHash>>
        lightBoundsQueries;
    std::vector<LightBoundsResult> lightBoundsResults;
    std::unordered_map<RenderQueueKey, uint32_t, RenderQueueKeyHash> renderQueueIndex;
    std::vector<SceneRenderQueue> renderQueues;
    std::unordered_map<uint32_t, SceneQueueEntry> sceneQueues;
    uint32_t numFrustumQueries{0};
    uint32_t numLightBoundsQueries{0};
    uint32_t numRenderQueues{0};
    bool enableCpuLightCulling{true};
};

} // namespace qz::render
