#pragma once

// The flow that draws the shadow maps of the main directional light (one atlas tile per cascade) and of the
// shadow-casting spot lights before the other flows of a camera, and its one stage. Each light's map is a colour
// texture (single-channel float where the device renders and samples it, else RGBA8 with packed depth) with a depth
// texture, in a framebuffer the scene data keeps per light; all of them share one render pass per format, cached
// by the pass description's hash.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "math/Vec2.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {

class ShadowCasterQueue;

class ShadowStage : public RenderStage {
public:
    // activate makes the caster queue and forgets any earlier clear; initialize adds one transparent,
    // back-to-front descriptor of the "default" phase; render draws the light's casters into its map (the level's
    // quarter of it for a cascade of the main light): nothing unless a light and its framebuffer are set, the light
    // casts shadows and the stage was activated on a pipeline with a command buffer.
    QZ_RENDER_STAGE_MEMBERS(ShadowStage)

    void setUsage(gfx::DescriptorSet *globalDS, const scene::Light *light, gfx::Framebuffer *framebuffer,
                  uint32_t level = 0);
    void setFramebuffer(gfx::Framebuffer *framebuffer) { _framebuffer = framebuffer; }
    // Clears the light's map over the camera's viewport of it, once until something is drawn into it again; only
    // with a light, a framebuffer and an activated pipeline that has a command buffer.
    void clearFramebuffer(scene::Camera *camera);
    bool isCleared() const { return _cleared; }
    const scene::Light *getLight() const { return _light; }
    gfx::Framebuffer *getFramebuffer() const { return _framebuffer; }
    gfx::DescriptorSet *getGlobalDS() const { return _globalDS; }
    uint32_t getLevel() const { return _level; }
    ShadowCasterQueue *getCasterQueue() const { return _casterQueue.get(); }

private:
    bool _cleared{false};
    uint32_t _level{0};
    gfx::DescriptorSet *_globalDS{nullptr};
    const scene::Light *_light{nullptr};
    gfx::Framebuffer *_framebuffer{nullptr};
    std::unique_ptr<ShadowCasterQueue> _casterQueue;
};

class ShadowFlow : public RenderFlow {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderFlowInfo &getInitializeInfo();
    // The render passes of the shadow maps made so far, by description hash; emptied by a flow's destroy.
    static size_t getRenderPassCacheSize();

    ShadowFlow() = default;
    ~ShadowFlow() override;

    // With no stage given, one shadow stage.
    bool initialize(const RenderFlowInfo &info) override;
    // Writes the shadow-map macros and the cascade support into the pipeline (one with scene data; without a
    // pipeline only the stages are activated). From then on a light that goes takes its map with it.
    void activate(RenderPipeline *pipeline) override;
    // Nothing is drawn unless the scene's shadows are enabled and of the shadow-map type.
    void render(scene::Camera *camera) override;
    // Binds the default texture at the shadow-map bindings of every global set before the maps go, and takes the
    // framebuffers of the maps out of the scene data.
    void destroy() override;
    // Lets the light's map and its framebuffer go.
    void releaseLight(const scene::Light *light);

    const std::vector<const scene::Light *> &getSpotLights() const { return _spotLights; }
    gfx::RenderPass *getRenderPass() const { return _renderPass.get(); }
    const std::vector<IntrusivePtr<gfx::Texture>> &getOwnedTextures() const { return _ownedTextures; }

private:
    void renderStages(gfx::DescriptorSet *globalDS, scene::Camera *camera, const scene::Light *light,
                      gfx::Framebuffer *framebuffer, uint32_t level);
    void clearShadowMaps(scene::Camera *camera, const scene::Light *mainLight, const Vec2 &size);
    gfx::Framebuffer *framebufferOf(const scene::Light *light) const;
    void createShadowFramebuffer(const scene::Light *light, const Vec2 &size);
    // Makes the light's map anew at the size, bound at the binding of the light's global set.
    void recreateShadowMap(const scene::Light *light, uint32_t binding, gfx::DescriptorSet *globalDS,
                           const Vec2 &size);
    void forgetTexture(const gfx::Texture *texture);
    void bindDefaultShadowMaps();

    IntrusivePtr<gfx::RenderPass> _renderPass;
    std::vector<const scene::Light *> _spotLights;
    std::vector<IntrusivePtr<gfx::Texture>> _ownedTextures;
};

} // namespace qz::pipeline
