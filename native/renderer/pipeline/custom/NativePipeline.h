#pragma once

// The one pipeline object of the custom pipeline. Scripts declare its resources by name (they persist in the
// resource graph from frame to frame) and, every frame inside the script function "buildRenderPipeline" that its
// render calls, a new render graph of passes filled through the builders it hands out. The graph is then handed
// to the render-graph execution. Main thread only.

#include <boost/container/flat_map.hpp>
#include <boost/container/pmr/unsynchronized_pool_resource.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/MacroRecord.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DefaultResources.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/custom/NativeBuilders.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativeSceneRecords.h"
#include "renderer/pipeline/custom/RenderGraphTypes.h"
#include "renderer/pipeline/custom/RenderInterface.h"

namespace qz::pipeline {
class GlobalDSManager;
class InstancedBuffer;
class PipelineSceneData;
} // namespace qz::pipeline

namespace qz::render {

class NativeProgramLibrary;

// Device objects handed out during a frame and taken back at the start of a later one: a pool grows to the most
// it handed out in one frame and never shrinks.
// Device objects handed out one at a time and taken back all at once: recycle moves the used ones to the free ones,
// which are handed out again before another is made.
template <typename Object>
struct RecyclingPool {
    std::vector<IntrusivePtr<Object>> used;
    std::vector<IntrusivePtr<Object>> free;
    void recycle() {
        for (auto &object : used) free.push_back(std::move(object));
        used.clear();
    }

protected:
    // A free object, else one `make` makes, now used.
    template <typename Make>
    Object *take(Make make) {
        if (free.empty()) free.emplace_back(make());
        used.push_back(std::move(free.back()));
        free.pop_back();
        return used.back().get();
    }
};
struct UniformBufferPool : RecyclingPool<gfx::Buffer> {
    gfx::Device *device{nullptr};
    uint32_t bufferSize{0};
    gfx::Buffer *allocate();
};
struct DescriptorSetPool : RecyclingPool<gfx::DescriptorSet> {
    gfx::Device *device{nullptr};
    IntrusivePtr<gfx::DescriptorSetLayout> layout;
    gfx::DescriptorSet *allocate();
};
struct UniformBlockResource {
    std::vector<uint8_t> cpuData;
    // The layout graph's uniform id of each member of the block, in member order (kNullId for a name it lacks).
    std::vector<uint32_t> memberIds;
    UniformBufferPool bufferPool;
};

// The uniform blocks of one layout vertex's per-pass or per-phase set, by descriptor id, and the pool of its sets.
struct LayoutNodeResources {
    std::unordered_map<uint32_t, UniformBlockResource> uniformBlocks;
    DescriptorSetPool descriptorSetPool;
};

// The light constants of the forward pass: one slot per light of the frame, each rounded up to the device's
// offset alignment; draws pick their light's slot by a dynamic offset on their local set, which binds `view`.
struct ForwardLightBuffer {
    // The slots' index lives on `frameResource`, refilled each frame.
    explicit ForwardLightBuffer(PmrResource *frameResource = defaultResource()) : lightSlots(frameResource) {}
    gfx::Device *device{nullptr};
    uint32_t elementSize{0};
    uint32_t capacity{0};
    // The buffer or its view was made anew since the local sets last bound it.
    bool changed{true};
    IntrusivePtr<gfx::Buffer> buffer;
    IntrusivePtr<gfx::Buffer> view;
    std::vector<uint8_t> data;
    std::vector<const scene::Light *> lights;
    PmrUnorderedMap<const scene::Light *, uint32_t> lightSlots;

    void clear();
    // The byte offset of the light's slot; a light met before in the frame keeps its slot. A full buffer
    // doubles.
    uint32_t addLight(const scene::Light *light, bool hdr, float exposure, const scene::Shadows *shadows);
    void upload(gfx::CommandBuffer *cmd) const;
};

// What one vertex's set of one update frequency gets: whether some uniform has a value, whether the level must
// be written, and the buffers, textures and samplers found for its descriptors.
struct DescriptorSetValues {
    bool hasConstants{false};
    bool dirty{false};
    PmrFlatMap<uint32_t, IntrusivePtr<gfx::Buffer>> buffers;
    PmrFlatMap<uint32_t, IntrusivePtr<gfx::Texture>> textures;
    PmrFlatMap<uint32_t, gfx::Sampler *> samplers;
    bool empty() const { return !hasConstants && buffers.empty() && textures.empty() && samplers.empty(); }
    void clear() {
        hasConstants = false;
        dirty = false;
        buffers.clear();
        textures.clear();
        samplers.clear();
    }
};

// Key of the per-vertex maps: the render-graph vertex in the high half, the update frequency in the low byte.
inline uint64_t vertexFrequencyKey(uint32_t vertex, UpdateFrequency frequency) {
    return (static_cast<uint64_t>(vertex) << 8U) | static_cast<uint8_t>(frequency);
}

class FrameSceneCulling;

// Descriptor id (or 128 + n for a subpass's n-th input attachment) -> resource-graph vertex.
using PassResourceIndex = boost::container::flat_map<uint32_t, uint32_t>;

// The stack of a depth-first walk of the ownership tree: each vertex on the path and its next child.
using OwnershipWalkStack = std::vector<std::pair<uint32_t, size_t>>;

// Lists a frame fills and empties again, kept with the render context so that each frame writes into the storage
// the last one grew: the colours and stacks of the passes' walk and of the descriptor-set walk inside it, the
// viewports of the passes and queues entered, and the barrier lists handed to the command buffer.
struct FrameScratch {
    std::vector<uint8_t> passColors;
    OwnershipWalkStack passStack;
    std::vector<uint8_t> setColors;
    OwnershipWalkStack setStack;
    std::vector<std::optional<gfx::Viewport>> viewports;
    std::vector<gfx::TextureBarrier *> textureBarriers;
    std::vector<gfx::Texture *> textures;
    std::vector<gfx::BufferBarrier *> bufferBarriers;
    std::vector<gfx::Buffer *> buffers;
};

struct FrameAccessGraphs;

// What the execution keeps from frame to frame. What a frame makes and drops again lives on `frameResource`, the
// pipeline's pool, which hands each frame the blocks the last one gave back.
struct PipelineRenderContext {
    explicit PipelineRenderContext(PmrResource *frameResource = defaultResource());
    ~PipelineRenderContext();
    PmrResource *frameResource;
    std::unique_ptr<gfx::DefaultDeviceResources> defaultResources;
    std::vector<LayoutNodeResources> layoutResources;
    IntrusivePtr<gfx::Buffer> fullscreenQuadVertexBuffer;
    IntrusivePtr<gfx::Buffer> fullscreenQuadIndexBuffer;
    IntrusivePtr<gfx::InputAssembler> fullscreenQuad;
    ForwardLightBuffer lightBuffer;
    std::unique_ptr<FrameSceneCulling> culling;
    // The frame's access and dependency graphs, emptied at the start of each frame into the storage they had.
    std::unique_ptr<FrameAccessGraphs> accessGraphs;
    FrameScratch scratch;
    std::unordered_map<uint64_t, DescriptorSetValues> descriptorValues;
    PmrUnorderedMap<uint64_t, gfx::DescriptorSet *> vertexDescriptorSets;
    // Per pass or subpass of the frame, the resources it views by descriptor id (input attachments from 128).
    std::unordered_map<uint32_t, PassResourceIndex> passResourceIndex;
    bool cpuLightCulling{true};
    uint64_t frame{0};
    // Instanced buffers the frames drew from, each group held until the frame of its key begins.
    using ResourceGroups = std::map<uint64_t, std::vector<CountedRef<pipeline::InstancedBuffer>>>;
    ResourceGroups resourceGroups;
    // The node of the last group let go of, emptied, for the next frame's group.
    ResourceGroups::node_type spareGroup;
    // At the start of frame `frameID`: lets go of the groups due by then, recycles the pools' objects handed out
    // before and forgets what the last frame found.
    void releaseFrame(uint64_t frameID);
};

// Counters of the pipeline's device objects, rewritten at the end of every frame.
struct RenderGraphStatistics {
    uint32_t renderPassCacheEntries{0};
    uint32_t pipelineTexturesMounted{0};
    uint32_t pipelineTexturesTotal{0};
    uint32_t pooledBuffersInUse{0};
    uint32_t pooledBufferViewsInUse{0};
    uint32_t pooledBuffersFree{0};
    uint32_t pooledBufferViewsFree{0};
    uint32_t descriptorSetsInUse{0};
    uint32_t descriptorSetsFree{0};
    uint32_t instancedBuffersRetained{0};
    uint32_t instanceBlocksRetained{0};
};

// A step of the frame's walk a game supplies in place of a built-in one, for the vertices whose custom behaviour
// names it: begin on entering the vertex, end on leaving it; either may be empty.
struct CustomCallback {
    std::function<void(const std::shared_ptr<void> &context, uint32_t vertex)> begin;
    std::function<void(const std::shared_ptr<void> &context, uint32_t vertex)> end;
};
using CustomCallbacks = std::unordered_map<std::string, CustomCallback>;
struct CustomBehaviorRegistries {
    CustomCallbacks rasterPasses;
    CustomCallbacks rasterSubpasses;
    CustomCallbacks computeSubpasses;
    CustomCallbacks computePasses;
    CustomCallbacks renderQueues;
    CustomCallbacks materialDraws;
};

// Makes the device objects of the custom resources a pipeline is asked for, by the custom type's name. A
// pipeline without one refuses custom resources; an answer of null adds nothing.
class CustomResourceContext {
public:
    virtual ~CustomResourceContext() = default;
    virtual IntrusivePtr<gfx::Buffer> createCustomBuffer(const std::string &type, const gfx::BufferInfo &info) = 0;
    virtual IntrusivePtr<gfx::Texture> createCustomTexture(const std::string &type, const gfx::TextureInfo &info) = 0;
};

class NativePipeline final : public Pipeline {
public:
    // The program library is shared with the rendering module that made it: it stays as long as the pipeline.
    NativePipeline(PmrResource *mr, std::shared_ptr<NativeProgramLibrary> library);
    ~NativePipeline() override;
    NativePipeline(const NativePipeline &) = delete;
    NativePipeline &operator=(const NativePipeline &) = delete;

    // ---- runtime ----
    bool activate(gfx::Swapchain *swapchain) override;
    bool destroy() override;
    void render(const std::vector<scene::Camera *> &cameras) override;
    gfx::Device *getDevice() const override { return device; }
    const MacroRecord &getMacros() const override { return macros; }
    pipeline::GlobalDSManager *getGlobalDSManager() const override { return globalDSManager.get(); }
    gfx::DescriptorSetLayout *getDescriptorSetLayout() const override;
    gfx::DescriptorSet *getDescriptorSet() const override;
    const std::vector<gfx::CommandBuffer *> &getCommandBuffers() const override { return commandBuffers; }
    pipeline::PipelineSceneData *getPipelineSceneData() const override { return pipelineSceneData.get(); }
    const std::string &getConstantMacros() const override { return constantMacros; }
    RefCounted *getProfiler() const override { return profiler.get(); }
    void setProfiler(RefCounted *value) override { profiler = value; }
    pipeline::GeometryRenderer *getGeometryRenderer() const override { return nullptr; }
    float getShadingScale() const override;
    void setShadingScale(float scale) override;
    // A macro of another kind raises std::bad_variant_access.
    const std::string &getMacroString(const std::string &name) const override;
    int32_t getMacroInt(const std::string &name) const override;
    bool getMacroBool(const std::string &name) const override;
    void setMacroString(const std::string &name, const std::string &value) override { macros[name] = value; }
    void setMacroInt(const std::string &name, int32_t value) override { macros[name] = value; }
    void setMacroBool(const std::string &name, bool value) override { macros[name] = value; }
    void onGlobalPipelineStateChanged() override;
    void setValue(const std::string &name, bool value) override { setMacroBool(name, value); }
    void setValue(const std::string &name, int32_t value) override { setMacroInt(name, value); }
    bool isOcclusionQueryEnabled() const override { return false; }
    void resetRenderQueue(bool /*reset*/) override {}
    bool isRenderQueueReset() const override { return true; }

    // ---- basic pipeline ----
    uint8_t getType() const override { return 1; }
    PipelineCapabilities getCapabilities() const override { return {}; }
    void beginSetup() override;
    void endSetup() override {}
    bool getEnableCpuLightCulling() const override { return renderContext.cpuLightCulling; }
    void setEnableCpuLightCulling(bool enable) override { renderContext.cpuLightCulling = enable; }
    bool containsResource(const std::string &name) const override;
    uint32_t addRenderWindow(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                             scene::RenderWindow *renderWindow, const std::string &depthStencilName) override;
    void updateRenderWindow(const std::string &name, scene::RenderWindow *renderWindow,
                            const std::string &depthStencilName) override;
    uint32_t addRenderTarget(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                             uint8_t residency) override;
    uint32_t addDepthStencil(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                             uint8_t residency) override;
    void updateRenderTarget(const std::string &name, uint32_t width, uint32_t height, gfx::Format format) override;
    void updateDepthStencil(const std::string &name, uint32_t width, uint32_t height, gfx::Format format) override;
    uint32_t addBuffer(const std::string &name, uint32_t size, uint32_t flags, uint8_t residency) override;
    void updateBuffer(const std::string &name, uint32_t size) override;
    uint32_t addExternalTexture(const std::string &name, gfx::Texture *texture, uint32_t flags) override;
    void updateExternalTexture(const std::string &name, gfx::Texture *texture) override;
    uint32_t addTexture(const std::string &name, gfx::TextureType type, gfx::Format format, uint32_t width,
                        uint32_t height, uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                        gfx::SampleCount sampleCount, uint32_t flags, uint8_t residency) override;
    void updateTexture(const std::string &name, gfx::Format format, uint32_t width, uint32_t height, uint32_t depth,
                       uint32_t arraySize, uint32_t mipLevels, gfx::SampleCount sampleCount) override;
    uint32_t addResource(const std::string &name, uint8_t dimension, gfx::Format format, uint32_t width,
                         uint32_t height, uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                         gfx::SampleCount sampleCount, uint32_t flags, uint8_t residency) override;
    void updateResource(const std::string &name, gfx::Format format, uint32_t width, uint32_t height, uint32_t depth,
                        uint32_t arraySize, uint32_t mipLevels, gfx::SampleCount sampleCount) override;
    void beginFrame() override {}
    void update(const scene::Camera *camera) override;
    void endFrame() override {}
    NativeRenderPassBuilder *addRenderPass(uint32_t width, uint32_t height, const std::string &passName) override;
    NativeMultisampleRenderPassBuilder *addMultisampleRenderPass(uint32_t width, uint32_t height, uint32_t count,
                                                                 uint32_t quality,
                                                                 const std::string &passName) override;
    void addResolvePass(const std::vector<ResolvePair> &resolvePairs) override;
    void addCopyPass(const std::vector<CopyPair> &copyPairs) override;
    void addBuiltinReflectionProbePass(const scene::Camera *camera) override;
    using Pipeline::getDescriptorSetLayout;
    gfx::DescriptorSetLayout *getDescriptorSetLayout(const std::string &shaderName, UpdateFrequency freq) override;
    void setMat4(const std::string &name, const Mat4 &mat) override;
    void setQuaternion(const std::string &name, const Quaternion &quat) override;
    void setColor(const std::string &name, const gfx::Color &color) override;
    void setVec4(const std::string &name, const Vec4 &vec) override;
    void setVec2(const std::string &name, const Vec2 &vec) override;
    void setFloat(const std::string &name, float v) override;
    void setArrayBuffer(const std::string &name, const ArrayBuffer *buffer) override;
    void setBuffer(const std::string &name, gfx::Buffer *buffer) override;
    void setTexture(const std::string &name, gfx::Texture *texture) override;
    void setSampler(const std::string &name, gfx::Sampler *sampler) override;
    void setBuiltinCameraConstants(const scene::Camera *camera) override;
    void setBuiltinDirectionalLightConstants(const scene::DirectionalLight *light,
                                             const scene::Camera *camera) override;
    void setBuiltinSphereLightConstants(const scene::SphereLight *light, const scene::Camera *camera) override;
    void setBuiltinSpotLightConstants(const scene::SpotLight *light, const scene::Camera *camera) override;
    void setBuiltinPointLightConstants(const scene::PointLight *light, const scene::Camera *camera) override;
    void setBuiltinRangedDirectionalLightConstants(const scene::RangedDirectionalLight * /*light*/,
                                                   const scene::Camera * /*camera*/) override {}
    void setBuiltinDirectionalLightFrustumConstants(const scene::Camera *camera, const scene::DirectionalLight *light,
                                                    uint32_t level) override;
    void setBuiltinSpotLightFrustumConstants(const scene::SpotLight *light) override;

    // ---- pipeline ----
    uint32_t addStorageBuffer(const std::string &name, gfx::Format format, uint32_t size, uint8_t residency) override;
    uint32_t addStorageTexture(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                               uint8_t residency) override;
    uint32_t addShadingRateTexture(const std::string &name, uint32_t width, uint32_t height,
                                   uint8_t residency) override;
    void updateStorageBuffer(const std::string &name, uint32_t size, gfx::Format format) override;
    void updateStorageTexture(const std::string &name, uint32_t width, uint32_t height, gfx::Format format) override;
    void updateShadingRateTexture(const std::string &name, uint32_t width, uint32_t height) override;
    NativeComputePassBuilder *addComputePass(const std::string &passName) override;
    void addUploadPass(std::vector<UploadPair> &uploadPairs) override;
    void addMovePass(const std::vector<MovePair> &movePairs) override;
    uint32_t addCustomBuffer(const std::string &name, const gfx::BufferInfo &info, const std::string &type) override;
    uint32_t addCustomTexture(const std::string &name, const gfx::TextureInfo &info,
                              const std::string &type) override;

    // ---- for the builders and the execution ----
    LayoutGraphData &layoutGraph() const;
    NativeProgramLibrary *getProgramLibrary() const { return programLibrary; }
    const CascadeSnapshot *getOrCreateShadowSnapshot(const scene::Camera *camera,
                                                     const scene::DirectionalLight *light);
    // Each setup has a number of its own: builders made in one refuse to work in another.
    uint64_t getSetupGeneration() const { return setupGeneration; }
    // Whether a builder made by `pipeline` during `generation` may still be used.
    static bool isCurrentSetup(const NativePipeline *pipeline, uint64_t generation);
    // The pipelines alive now.
    static size_t liveCount();

    std::vector<gfx::CommandBuffer *> commandBuffers;
    boost::container::pmr::unsynchronized_pool_resource unsycPool;
    gfx::Device *device{nullptr};
    gfx::Swapchain *swapchain{nullptr};
    MacroRecord macros;
    std::string constantMacros;
    std::unique_ptr<pipeline::GlobalDSManager> globalDSManager;
    PmrResource *memoryResource{nullptr};
    NativeProgramLibrary *programLibrary{nullptr};
    std::shared_ptr<NativeProgramLibrary> programLibraryHandle;
    IntrusivePtr<RefCounted> profiler;
    IntrusivePtr<pipeline::PipelineSceneData> pipelineSceneData;
    PipelineRenderContext renderContext;
    ResourceGraph resourceGraph;
    RenderGraph renderGraph;
    ShadowSnapshotCache shadowSnapshots;
    // The planar probes of the last built-in probe pass, kept for their storage.
    std::vector<PlanarProbeView> planarProbes;
    std::shared_ptr<void> customContext;
    // The custom steps of the walk by vertex kind, found by the vertices' custom-behaviour names.
    CustomBehaviorRegistries customBehaviors;
    // Makes the device objects of addCustomBuffer and addCustomTexture; none: both answer kNullId.
    std::shared_ptr<CustomResourceContext> customResources;
    RenderGraphStatistics statistics;
    bool isGLBackBuffer{false};

private:
    uint32_t addDepthStencilOn(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                               uint8_t residency, gfx::Swapchain *swapchain);
    void updateDepthStencilOf(uint32_t id, uint32_t width, uint32_t height, gfx::Format format,
                              gfx::Swapchain *swapchain);
    bool activateOnDevice(gfx::Swapchain *swapchainIn);
    uint32_t findResource(const std::string &name) const;
    uint64_t setupGeneration{0};
};

// Called with the address of a pipeline about to be deleted, so that what shows it elsewhere (script objects)
// lets go of it first. Installed by the script bindings.
using PipelineReleasedCallback = void (*)(void *pipeline);
void setPipelineReleasedCallback(PipelineReleasedCallback callback);

} // namespace qz::render
