#pragma once

// The classic pipeline object as the root drives it: activation on a swapchain, rendering a camera list,
// destruction, and the members the root's bridge forwards. The forward and deferred pipelines derive from it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "renderer/pipeline/BuiltinUniforms.h"
#include "renderer/pipeline/DebugView.h"
#include "renderer/pipeline/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/PipelineSceneData.h"

namespace qz::gfx {
class Device;
class Swapchain;
class DescriptorSet;
class DescriptorSetLayout;
class CommandBuffer;
} // namespace qz::gfx

namespace qz::scene {
class Camera;
} // namespace qz::scene

namespace qz::render {
class PipelineRuntime;
} // namespace qz::render

namespace qz::pipeline {


class GeometryRenderer;

class RenderPipeline : public RefCounted {
public:
    RenderPipeline() : _pipelineSceneData(new PipelineSceneData()) {}
    ~RenderPipeline() override = default;

    virtual bool activate(gfx::Swapchain * /*swapchain*/) { return true; }
    virtual bool destroy() { return true; }
    virtual void render(const std::vector<scene::Camera *> & /*cameras*/) {}
    virtual void onGlobalPipelineStateChanged() {}

    gfx::Device *getDevice() const { return _device; }
    void setDevice(gfx::Device *device) { _device = device; }
    MacroRecord &getMacros() { return _macros; }
    GlobalDSManager *getGlobalDSManager() const { return _globalDSManager; }
    gfx::DescriptorSetLayout *getDescriptorSetLayout() const { return _descriptorSetLayout; }
    gfx::DescriptorSet *getDescriptorSet() const { return _descriptorSet; }
    const std::vector<gfx::CommandBuffer *> &getCommandBuffers() const { return _commandBuffers; }
    PipelineSceneData *getPipelineSceneData() const { return _pipelineSceneData.get(); }
    const std::string &getConstantMacros() const { return _constantMacros; }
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
    render::PipelineRuntime *getPipelineRuntime() const { return _pipelineRuntime; }
    void setPipelineRuntime(render::PipelineRuntime *runtime) { _pipelineRuntime = runtime; }

protected:
    gfx::Device *_device{nullptr};
    MacroRecord _macros;
    GlobalDSManager *_globalDSManager{nullptr};
    gfx::DescriptorSetLayout *_descriptorSetLayout{nullptr};
    gfx::DescriptorSet *_descriptorSet{nullptr};
    std::vector<gfx::CommandBuffer *> _commandBuffers;
    IntrusivePtr<PipelineSceneData> _pipelineSceneData;
    std::string _constantMacros;
    IntrusivePtr<RefCounted> _profiler;
    bool _resetRenderQueue{true};
    bool _clusterEnabled{false};
    bool _bloomEnabled{false};
    render::PipelineRuntime *_pipelineRuntime{nullptr};
};

class ForwardPipeline : public RenderPipeline {};
class DeferredPipeline : public RenderPipeline {};

// Sizes the skinning block's per-joint storage for `capacity` joints and refreshes its entry in the local
// descriptor-set layout.
inline void setSkinningJointCapacity(uint32_t capacity) { UBOSkinning::initLayout(capacity); }

} // namespace qz::pipeline
