#pragma once

#include <memory>

#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {

class PlanarShadowQueue;
class RenderAdditiveLightQueue;
class RenderInstancedQueue;
class UIPhase;

// Draws a camera's opaque queue, instanced batches, additive lights, planar shadows, transparent queue, 2D batches
// and the profiler in one frame-graph pass ("forwardPass") into "outputTexture" and "depthTexture".
class ForwardStage : public RenderStage {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderStageInfo &getInitializeInfo();

    ForwardStage();
    ~ForwardStage() override;

    void activate(RenderPipeline *pipeline, RenderFlow *flow) override;
    bool initialize(const RenderStageInfo &info) override;
    void destroy() override;
    void render(scene::Camera *camera) override;

    RenderInstancedQueue *getInstancedQueue() const { return _instancedQueue.get(); }
    PlanarShadowQueue *getPlanarShadowQueue() const { return _planarShadowQueue.get(); }
    RenderAdditiveLightQueue *getAdditiveLightQueue() const { return _additiveLightQueue.get(); }
    UIPhase *getUIPhase() const { return _uiPhase.get(); }
    uint32_t getPhaseID() const { return _phaseID; }
    // What the opaque and transparent queues were last filled from (kept while nothing they read has changed).
    const RenderQueueFill &getQueueFill() const { return _queueFill; }

private:
    std::unique_ptr<PlanarShadowQueue> _planarShadowQueue;
    std::unique_ptr<RenderInstancedQueue> _instancedQueue;
    std::unique_ptr<RenderAdditiveLightQueue> _additiveLightQueue;
    std::unique_ptr<UIPhase> _uiPhase;
    uint32_t _phaseID{0};
    RenderQueueFill _queueFill;
};

} // namespace qz::pipeline
