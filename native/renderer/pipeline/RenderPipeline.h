#pragma once

// The classic pipeline object as the root drives it: initialisation with its flows, activation on a swapchain,
// rendering a camera list, destruction, and the members the root's bridge forwards. The forward and deferred
// pipelines derive from it. It owns what every classic pipeline shares: the global descriptor-set manager, the
// per-frame uniforms, the scene data, the shader macros and their constant header, full-screen quads and the frame
// graph. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/Asset.h"
#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "math/Vec4.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/FrameView.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/pipeline/PipelineDescriptions.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/RenderFlow.h"

namespace qz::render {
class PipelineRuntime;
} // namespace qz::render

namespace qz::pipeline {

class GeometryRenderer;
class RenderFlow;
class RenderStage;

struct RenderPipelineInfo {
    uint32_t tag{0};
    std::vector<IntrusivePtr<RenderFlow>> flows;
};

// The frame-graph names several stages share.
struct RenderPipelineNames {
    static const framegraph::NameHandle &fgStrHandleOutColorTexture();
    static const framegraph::NameHandle &fgStrHandleOutDepthTexture();
    static const framegraph::NameHandle &fgStrHandlePostprocessPass();
    static const framegraph::NameHandle &fgStrHandleBloomOutTexture();
};

// A flow of that type, initialised from its own info record.
template <typename Flow>
IntrusivePtr<RenderFlow> makeFlow() {
    IntrusivePtr<Flow> flow(new Flow());
    flow->initialize(Flow::getInitializeInfo());
    return IntrusivePtr<RenderFlow>(flow.get());
}

// Logs a failed step of an activation, the unit and line first and the message on its own line; false.
bool activationFailed(const char *unitPath, int line, const char *message);

class RenderPipeline : public Asset {
public:
    // Render calls between two collections of the frame graph's pools, and the idle age they collect.
    static constexpr uint32_t kGcInterval = 1800;

    RenderPipeline();
    ~RenderPipeline() override;
    RenderPipeline(const RenderPipeline &) = delete;
    RenderPipeline &operator=(const RenderPipeline &) = delete;

    // The pipeline made last and not yet gone, or null.
    static RenderPipeline *getInstance();

    // Lets the flows, the manager, the per-frame uniforms, the scene data, the pipeline states and the pooled
    // frame-graph objects go. Runs once; later calls do nothing.
    virtual bool destroy();
    // ---- virtual operations, in this order ----
    virtual bool activate(gfx::Swapchain *swapchain);
    virtual bool initialize(const RenderPipelineInfo &info);
    virtual void render(const std::vector<scene::Camera *> &cameras);
    virtual void onGlobalPipelineStateChanged() {}

    gfx::Device *getDevice() const { return _device; }
    void setDevice(gfx::Device *device) { _device = device; }
    MacroRecord &getMacros() { return _macros; }
    const MacroRecord &getMacros() const { return _macros; }
    void setValue(const std::string &name, int32_t value) { _macros[name] = value; }
    void setValue(const std::string &name, bool value) { _macros[name] = value; }
    void setValue(const std::string &name, const std::string &value) { _macros[name] = value; }
    GlobalDSManager *getGlobalDSManager() const { return _globalDSManager; }
    gfx::DescriptorSetLayout *getDescriptorSetLayout() const {
        return _globalDSManager ? _globalDSManager->getDescriptorSetLayout() : _descriptorSetLayout;
    }
    gfx::DescriptorSet *getDescriptorSet() const { return _descriptorSet; }
    const std::vector<gfx::CommandBuffer *> &getCommandBuffers() const { return _commandBuffers; }
    const std::vector<gfx::QueryPool *> &getQueryPools() const { return _queryPools; }
    PipelineUBO *getPipelineUBO() const { return _pipelineUBO.get(); }
    PipelineSceneData *getPipelineSceneData() const { return _pipelineSceneData.get(); }
    const std::string &getConstantMacros() const { return _constantMacros; }
    const std::vector<IntrusivePtr<RenderFlow>> &getFlows() const { return _flows; }
    uint32_t getTag() const { return _tag; }
    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }
    framegraph::FrameGraph &getFrameGraph() { return _fg; }
    // The profiler's model (counted).
    RefCounted *getProfiler() const { return _profiler.get(); }
    void setProfiler(RefCounted *model) { _profiler = model; }
    float getShadingScale() const { return _pipelineSceneData->getShadingScale(); }
    void setShadingScale(float scale) { _pipelineSceneData->setShadingScale(scale); }
    void resetRenderQueue(bool reset) { _resetRenderQueue = reset; }
    bool isRenderQueueReset() const { return _resetRenderQueue; }
    bool getClusterEnabled() const { return _clusterEnabled; }
    void setClusterEnabled(bool value) { _clusterEnabled = value; }
    bool getBloomEnabled() const { return _bloomEnabled; }
    void setBloomEnabled(bool value) { _bloomEnabled = value; }
    bool isOcclusionQueryEnabled() const { return false; }
    void setOcclusionQueryEnabled(bool value) { _occlusionQueryEnabled = value; }
    bool isEnvmapEnabled() const;
    GeometryRenderer *getGeometryRenderer() const { return nullptr; }
    render::PipelineRuntime *getPipelineRuntime() const { return _pipelineRuntime; }
    void setPipelineRuntime(render::PipelineRuntime *runtime) { _pipelineRuntime = runtime; }

    // The first stage of that name in flow order, or null.
    RenderStage *getRenderstageByName(const std::string &name) const;
    // True when the sub-model's query of the last frame let no sample pass and the camera stands outside its
    // model's bounds.
    bool isOccluded(const scene::Camera *camera, const scene::SubModel *subModel) const;
    // The same for a model: true when the queries of all its sub-models let no sample pass.
    bool isOccluded(const scene::Camera *camera, const scene::Model *model) const;
    // The built-in bindings of the global set by name, each with what is bound to it. The pipeline itself adds
    // none; a configuration may.
    std::unordered_map<std::string, InternalBindingInst> &getGlobalBindings() { return _globalBindings; }

    static gfx::Rect getRenderArea(const scene::Camera *camera);
    gfx::Rect getScissor(const scene::Camera *camera) const;
    gfx::Viewport getViewport(const scene::Camera *camera) const;
    static gfx::Color getClearcolor(const scene::Camera *camera);
    void ensureEnoughSize(const std::vector<scene::Camera *> &cameras);

    // Four vertices of (clip x, clip y, u, v) covering the normalised area (x, y, width, height).
    void genQuadVertexData(const Vec4 &renderArea, std::array<float, 16> &data) const;
    void updateQuadVertexData(const Vec4 &renderArea, gfx::Buffer *buffer) const;
    bool createQuadInputAssembler(gfx::Buffer *indexBuffer, IntrusivePtr<gfx::Buffer> &vertexBuffer,
                                  IntrusivePtr<gfx::InputAssembler> &inputAssembler) const;
    // The cached quad of the pixel area, made on first use.
    gfx::InputAssembler *getIAByRenderArea(const gfx::Rect &renderArea);
    gfx::Buffer *getQuadIndexBuffer() const { return _quadIB.get(); }
    size_t getQuadCount() const { return _quadIA.size(); }

    // The view of the frame being rendered (closed between frames), and its figures.
    const render::FrameView &getFrameView() const { return _frameView; }
    // The view a stage reads the camera from: the frame's while it holds the camera, otherwise one published for
    // that camera alone (a stage or flow driven outside a frame). Its findCamera(camera) is never null for a camera.
    const render::FrameView &frameViewOf(const scene::Camera *camera);
    // The frame's view with its draw records, packed on the first call of a frame.
    const render::FrameView &getFrameViewWithDraws();
    // frameViewOf(camera) with the 2D batch draws of its cameras' scenes, packed on the first call for that view.
    const render::FrameView &frameViewWithBatchesOf(const scene::Camera *camera);
    // The record of a camera (not null) in frameViewOf(camera).
    const render::CameraRecord &cameraRecord(const scene::Camera *camera);
    // Whether the shadow maps are to be made again (their size was set since they were last made), and noting
    // them made.
    bool isShadowMapDirty() const;
    void markShadowMapsMade();

    // The render calls counted by every classic pipeline since start.
    static uint64_t getRenderedFrames();

protected:
    // The start-up both classic pipelines run once the base activated: the device's command buffer and query pool,
    // the point sampler on the two shadow-map bindings, the HDR and float-texture macros, the full-screen quads'
    // index buffer and the swapchain's size. False when the index buffer cannot be made.
    bool startClassicRenderer(gfx::Swapchain *swapchain);
    // A frame of the classic pipelines: the camera and global uniforms, then per camera its culling (cullCamera),
    // its flows and the frame graph; the command buffer submitted and the frame counted.
    void renderClassicFrame(const std::vector<scene::Camera *> &cameras);
    // The culling before a camera's flows: the scene's models, when the camera culls.
    virtual void cullCamera(scene::Camera *camera);
    // The classic teardown: the quads, the render passes, the device's query pools and command buffers (which
    // stay the device's), then the base.
    bool destroyClassic();

    // RenderPipeline::initialize, then, when no flow is there yet, one flow of each type in that order, made from its
    // own info record.
    template <typename... Flows>
    bool initializeWithDefaultFlows(const RenderPipelineInfo &info) {
        RenderPipeline::initialize(info);
        if (_flows.empty()) {
            _flows.reserve(sizeof...(Flows));
            (_flows.push_back(makeFlow<Flows>()), ...);
        }
        return true;
    }
    bool occludedAt(const scene::Camera *camera, const scene::Model *model, uint32_t queryId) const;
    // The frame-counter step every render ends with: the frame graph's pools are collected every kGcInterval frames.
    static void countFrame();
    void destroyQuadInputAssembler();

    std::vector<gfx::CommandBuffer *> _commandBuffers;
    std::vector<gfx::QueryPool *> _queryPools;
    std::unordered_map<std::string, InternalBindingInst> _globalBindings;
    std::vector<IntrusivePtr<RenderFlow>> _flows;
    MacroRecord _macros;
    uint32_t _tag{0};
    std::string _constantMacros;
    gfx::Device *_device{nullptr};
    std::unique_ptr<GlobalDSManager> _ownedGlobalDSManager;
    GlobalDSManager *_globalDSManager{nullptr};
    gfx::DescriptorSetLayout *_descriptorSetLayout{nullptr};
    gfx::DescriptorSet *_descriptorSet{nullptr};
    std::unique_ptr<PipelineUBO> _pipelineUBO;
    IntrusivePtr<RefCounted> _profiler;
    IntrusivePtr<PipelineSceneData> _pipelineSceneData;
    uint32_t _width{0};
    uint32_t _height{0};
    IntrusivePtr<gfx::Buffer> _quadIB;
    std::vector<IntrusivePtr<gfx::Buffer>> _quadVB;
    struct AreaHash {
        size_t operator()(const Vec4 &v) const;
    };
    struct AreaEqual {
        bool operator()(const Vec4 &a, const Vec4 &b) const {
            return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
        }
    };
    std::unordered_map<Vec4, IntrusivePtr<gfx::InputAssembler>, AreaHash, AreaEqual> _quadIA;
    framegraph::FrameGraph _fg;
    std::unordered_map<uint32_t, IntrusivePtr<gfx::RenderPass>> _renderPasses;
    bool _clusterEnabled{false};
    bool _bloomEnabled{false};
    bool _occlusionQueryEnabled{false};
    bool _resetRenderQueue{true};
    bool _destroyed{false};
    render::PipelineRuntime *_pipelineRuntime{nullptr};
    render::FrameView _frameView;
    render::FrameView _looseView;
};

} // namespace qz::pipeline
