// How the root takes its pipeline. The root belongs to the scene, below the pipelines, and drives whatever
// pipeline it has through the runtime interface; presenting a classic pipeline as that runtime, and choosing
// between a classic and the custom pipeline, is done here, with the classic pipeline.

#include <string>
#include <variant>
#include <vector>

#include "2d/renderer/Batcher2d.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/custom/RenderInterface.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "scene/Root.h"

namespace qz {

namespace {

// Presents a classic pipeline as the pipeline runtime the frame drives. It holds the pipeline, and on its way out
// unhooks itself from the pipeline when it is still the pipeline's runtime.
class RenderPipelineBridge final : public render::PipelineRuntime {
public:
    explicit RenderPipelineBridge(pipeline::RenderPipeline *pipeline) : _pipeline(pipeline) {}
    ~RenderPipelineBridge() override {
        if (_pipeline->getPipelineRuntime() == this) _pipeline->setPipelineRuntime(nullptr);
    }
    RenderPipelineBridge(const RenderPipelineBridge &) = delete;
    RenderPipelineBridge &operator=(const RenderPipelineBridge &) = delete;

    bool activate(gfx::Swapchain *swapchain) override { return _pipeline->activate(swapchain); }
    bool destroy() override { return _pipeline->destroy(); }
    void render(const std::vector<scene::Camera *> &cameras) override { _pipeline->render(cameras); }
    gfx::Device *getDevice() const override { return _pipeline->getDevice(); }
    const MacroRecord &getMacros() const override { return _pipeline->getMacros(); }
    pipeline::GlobalDSManager *getGlobalDSManager() const override { return _pipeline->getGlobalDSManager(); }
    gfx::DescriptorSetLayout *getDescriptorSetLayout() const override { return _pipeline->getDescriptorSetLayout(); }
    gfx::DescriptorSet *getDescriptorSet() const override { return _pipeline->getDescriptorSet(); }
    const std::vector<gfx::CommandBuffer *> &getCommandBuffers() const override {
        return _pipeline->getCommandBuffers();
    }
    pipeline::PipelineSceneData *getPipelineSceneData() const override { return _pipeline->getPipelineSceneData(); }
    const std::string &getConstantMacros() const override { return _pipeline->getConstantMacros(); }
    RefCounted *getProfiler() const override { return _pipeline->getProfiler(); }
    void setProfiler(RefCounted *profiler) override { _pipeline->setProfiler(profiler); }
    pipeline::GeometryRenderer *getGeometryRenderer() const override { return nullptr; }
    float getShadingScale() const override { return _pipeline->getShadingScale(); }
    void setShadingScale(float scale) override { _pipeline->setShadingScale(scale); }

    // A define of another type reads as absent.
    const std::string &getMacroString(const std::string &name) const override {
        static const std::string empty;
        const auto *value = find<std::string>(name);
        return value ? *value : empty;
    }
    int32_t getMacroInt(const std::string &name) const override {
        const auto *value = find<int32_t>(name);
        return value ? *value : 0;
    }
    bool getMacroBool(const std::string &name) const override {
        const auto *value = find<bool>(name);
        return value ? *value : false;
    }
    void setMacroString(const std::string &name, const std::string &value) override {
        _pipeline->getMacros()[name] = value;
    }
    void setMacroInt(const std::string &name, int32_t value) override { _pipeline->getMacros()[name] = value; }
    void setMacroBool(const std::string &name, bool value) override { _pipeline->getMacros()[name] = value; }
    void onGlobalPipelineStateChanged() override { _pipeline->onGlobalPipelineStateChanged(); }
    void setValue(const std::string &name, bool value) override { setMacroBool(name, value); }
    void setValue(const std::string &name, int32_t value) override { setMacroInt(name, value); }
    bool isOcclusionQueryEnabled() const override { return false; }
    void resetRenderQueue(bool reset) override { _pipeline->resetRenderQueue(reset); }
    bool isRenderQueueReset() const override { return _pipeline->isRenderQueueReset(); }
    render::SceneSettings *getSceneSettings() const override { return _pipeline->getPipelineSceneData(); }

private:
    template <typename T>
    const T *find(const std::string &name) const {
        const MacroRecord &macros = _pipeline->getMacros();
        auto it = macros.find(name);
        return it == macros.end() ? nullptr : std::get_if<T>(&it->second);
    }

    IntrusivePtr<pipeline::RenderPipeline> _pipeline;
};

} // namespace

bool Root::setRenderPipeline(pipeline::RenderPipeline *renderPipeline) {
    gfx::Swapchain *swapchain = _mainWindow ? _mainWindow->getSwapchain() : nullptr;
    if (renderPipeline) {
        if (dynamic_cast<pipeline::DeferredPipeline *>(renderPipeline)) _useDeferredPipeline = true;
        // The new bridge takes its hold on the pipeline before the old runtime (maybe a bridge over this very
        // pipeline) lets go of it.
        auto *bridge = new RenderPipelineBridge(renderPipeline);
        installRuntime(bridge, false);
        renderPipeline->setPipelineRuntime(bridge);
        if (!_useDeferredPipeline || !_device || !_device->hasFeature(gfx::Feature::COMPUTE_SHADER)) {
            renderPipeline->setClusterEnabled(false);
        }
        renderPipeline->setBloomEnabled(false);
        if (!renderPipeline->activate(swapchain)) {
            // The bridge goes, and the pipeline with it, rather than outliving the failure.
            releaseRuntime();
            return false;
        }
    } else {
        releaseRuntime();
        // The root owns the custom pipeline it installs: one that fails to activate goes at once (and the factory
        // forgets it), an installed one when another pipeline replaces it or the root is destroyed.
        render::PipelineRuntime *custom = render::Factory::createPipeline();
        render::Factory::claimPipeline(custom);
        installRuntime(custom, true);
        if (custom == nullptr || !custom->activate(swapchain)) {
            if (custom) custom->destroy();
            releaseRuntime();
            return false;
        }
    }
    onGlobalPipelineStateChanged();
    if (_batcher == nullptr) {
        auto *batcher = new Batcher2d(this);
        _batcher = batcher;
        _frameBatcher.reset(batcher);
        if (!batcher->initialize()) {
            destroy();
            return false;
        }
    }
    return true;
}

} // namespace qz
