#pragma once

// The interface through which the root drives its active pipeline: the custom pipeline implements it natively,
// the bridge over a classic pipeline (renderer/pipeline/root/RootPipeline.cpp) forwards it. The operations keep this
// order. It sits below the scene, with the other faces of the pipelines the scene reaches.

#include <cstdint>
#include <string>
#include <vector>

#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::pipeline {
class GlobalDSManager;
class PipelineSceneData;
class GeometryRenderer;
} // namespace qz::pipeline

namespace qz::render {

class SceneSettings;

class PipelineRuntime {
public:
    virtual ~PipelineRuntime() = default;
    virtual bool activate(gfx::Swapchain *swapchain) = 0;
    virtual bool destroy() = 0;
    virtual void render(const std::vector<scene::Camera *> &cameras) = 0;
    virtual gfx::Device *getDevice() const = 0;
    virtual const MacroRecord &getMacros() const = 0;
    virtual pipeline::GlobalDSManager *getGlobalDSManager() const = 0;
    virtual gfx::DescriptorSetLayout *getDescriptorSetLayout() const = 0;
    virtual gfx::DescriptorSet *getDescriptorSet() const = 0;
    virtual const std::vector<gfx::CommandBuffer *> &getCommandBuffers() const = 0;
    virtual pipeline::PipelineSceneData *getPipelineSceneData() const = 0;
    virtual const std::string &getConstantMacros() const = 0;
    virtual RefCounted *getProfiler() const = 0;
    virtual void setProfiler(RefCounted *profiler) = 0;
    virtual pipeline::GeometryRenderer *getGeometryRenderer() const = 0;
    virtual float getShadingScale() const = 0;
    virtual void setShadingScale(float scale) = 0;
    virtual const std::string &getMacroString(const std::string &name) const = 0;
    virtual int32_t getMacroInt(const std::string &name) const = 0;
    virtual bool getMacroBool(const std::string &name) const = 0;
    virtual void setMacroString(const std::string &name, const std::string &value) = 0;
    virtual void setMacroInt(const std::string &name, int32_t value) = 0;
    virtual void setMacroBool(const std::string &name, bool value) = 0;
    virtual void onGlobalPipelineStateChanged() = 0;
    virtual void setValue(const std::string &name, bool value) = 0;
    virtual void setValue(const std::string &name, int32_t value) = 0;
    virtual bool isOcclusionQueryEnabled() const = 0;
    virtual void resetRenderQueue(bool reset) = 0;
    virtual bool isRenderQueueReset() const = 0;

    // The scene data of getPipelineSceneData as the scene reads it: the scene sits below the pipelines and knows
    // them only through this interface. None for a runtime without scene data.
    virtual SceneSettings *getSceneSettings() const { return nullptr; }
};

// The layout graph's ids of the custom pipeline; each look-up gives 0xFFFFFFFF for a name the graph does not hold.
class RenderingModule {
public:
    virtual ~RenderingModule() = default;
    virtual uint32_t getPassID(const std::string &name) const = 0;
    virtual uint32_t getSubpassID(uint32_t passID, const std::string &name) const = 0;
    virtual uint32_t getPhaseID(uint32_t subpassOrPassID, const std::string &name) const = 0;
};

namespace detail {
inline RenderingModule *renderingModule = nullptr;
} // namespace detail

// The custom pipeline's module; null while the custom pipeline was never set up.
inline RenderingModule *getRenderingModule() { return detail::renderingModule; }
inline void setRenderingModule(RenderingModule *module) { detail::renderingModule = module; }

} // namespace qz::render
