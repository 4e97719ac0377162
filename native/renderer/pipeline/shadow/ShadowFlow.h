#pragma once

// The flow that draws the shadow maps of the main directional light and the shadow-casting spot lights before the
// other flows of a camera, and its one stage.

#include <memory>
#include <vector>

#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::gfx {
class DescriptorSet;
class Framebuffer;
} // namespace qz::gfx

namespace qz::scene {
class Light;
} // namespace qz::scene

namespace qz::pipeline {

class ShadowStage : public RenderStage {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderStageInfo &getInitializeInfo();

    ShadowStage() = default;
    ~ShadowStage() override = default;

    void activate(RenderPipeline *pipeline, RenderFlow *flow) override;
    // Adds one transparent, back-to-front descriptor of the "default" phase.
    bool initialize(const RenderStageInfo &info) override;
    void destroy() override;
    // Draws nothing unless a light and its framebuffer are set and the light casts shadows.
    void render(scene::Camera *camera) override;

    void setUsage(gfx::DescriptorSet *globalDS, const scene::Light *light, gfx::Framebuffer *framebuffer,
                  uint32_t level = 0);
    void setFramebuffer(gfx::Framebuffer *framebuffer) { _framebuffer = framebuffer; }
    // Clears the light's map over the camera's viewport of it, once until something is drawn into it again; only
    // with a light, a framebuffer and an activated pipeline that has a command buffer.
    void clearFramebuffer(scene::Camera *camera);
    bool isCleared() const { return _cleared; }
    const scene::Light *getLight() const { return _light; }
    gfx::Framebuffer *getFramebuffer() const { return _framebuffer; }
    uint32_t getLevel() const { return _level; }

private:
    bool _cleared{false};
    uint32_t _level{0};
    gfx::DescriptorSet *_globalDS{nullptr};
    const scene::Light *_light{nullptr};
    gfx::Framebuffer *_framebuffer{nullptr};
};

class ShadowFlow : public RenderFlow {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderFlowInfo &getInitializeInfo();

    ShadowFlow() = default;
    ~ShadowFlow() override = default;

    // With no stage given, one shadow stage.
    bool initialize(const RenderFlowInfo &info) override;
    // Writes the shadow-map macros and the cascade support into the pipeline (one with scene data; without a
    // pipeline only the stages are activated).
    void activate(RenderPipeline *pipeline) override;
    // Nothing is drawn unless the scene's shadows are enabled and of the shadow-map type.
    void render(scene::Camera *camera) override;
    void destroy() override;

    const std::vector<const scene::Light *> &getSpotLights() const { return _spotLights; }

private:
    std::vector<const scene::Light *> _spotLights;
};

} // namespace qz::pipeline
