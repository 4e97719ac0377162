#pragma once

// The casters of one light's shadow map for one cascade level: their "shadow-caster" passes, instanced ones in an
// instanced queue of their own and the others drawn one sub-model at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/pipeline/PassDrawList.h"
#include "renderer/pipeline/QueueDeclarations.h"

namespace qz::pipeline {

class ShadowCasterQueue final {
public:
    explicit ShadowCasterQueue(RenderPipeline *pipeline);
    ~ShadowCasterQueue();
    ShadowCasterQueue(const ShadowCasterQueue &) = delete;
    ShadowCasterQueue &operator=(const ShadowCasterQueue &) = delete;

    // Rebuilds the lists for the light and level and uploads the instances; nothing is gathered without a light or
    // unless the scene's shadows are enabled shadow maps.
    void gatherLightPasses(const scene::Camera *camera, const scene::Light *light, gfx::CommandBuffer *cmdBuffer,
                           uint32_t level);
    // Adds the model's shadow-caster passes; sub-models without one are left out.
    void add(const scene::Model *model);
    void recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer) const;
    void clear();

    const std::vector<scene::SubModel *> &getSubModels() const { return _draws.getSubModels(); }
    const std::vector<scene::Pass *> &getPasses() const { return _draws.getPasses(); }
    RenderInstancedQueue *getInstancedQueue() const { return _draws.getInstancedQueue(); }

private:
    RenderPipeline *_pipeline{nullptr};
    PassDrawList _draws;
    uint32_t _phaseID{0};
};

} // namespace qz::pipeline
