#pragma once

#include <memory>

#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {

class PlanarShadowQueue;
class RenderInstancedQueue;

// Draws the opaque "default" passes of a camera's render objects into three colour targets
// ("gbufferAlbedoTexture", "gbufferNormalTexture", "gbufferEmissiveTexture") and "depthTexture", in the first
// subpass of the pass the lighting stage ends ("deferredGbufferPass"). A still scene keeps last frame's queues
// (RenderQueueFill), as the forward stage does.
class GbufferStage : public RenderStage {
public:
    static RenderStageInfo &getInitializeInfo();

    GbufferStage();
    ~GbufferStage() override;

    void activate(RenderPipeline *pipeline, RenderFlow *flow) override;
    bool initialize(const RenderStageInfo &info) override;
    void destroy() override;
    void render(scene::Camera *camera) override;

    RenderInstancedQueue *getInstancedQueue() const { return _instancedQueue.get(); }
    PlanarShadowQueue *getPlanarShadowQueue() const { return _planarShadowQueue.get(); }
    uint32_t getPhaseID() const { return _phaseID; }
    // What the queues were last filled from (kept while nothing they read has changed).
    const RenderQueueFill &getQueueFill() const { return _queueFill; }

private:
    std::unique_ptr<PlanarShadowQueue> _planarShadowQueue;
    std::unique_ptr<RenderInstancedQueue> _instancedQueue;
    uint32_t _phaseID{0};
    RenderQueueFill _queueFill;
};

} // namespace qz::pipeline
