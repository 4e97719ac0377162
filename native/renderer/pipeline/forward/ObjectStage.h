#pragma once

// The part the forward stage and the deferred pipeline's G-buffer stage share: a stage that draws the "default"
// passes of a camera's render objects through an opaque and a transparent queue, an instanced queue and the planar
// shadows, refilling its queues only when the pipeline resets them (RenderQueueFill).

#include <memory>

#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {

class PlanarShadowQueue;
class RenderInstancedQueue;

class ObjectStage : public RenderStage {
public:
    ObjectStage();
    ~ObjectStage() override;

    // Makes the queues and the planar shadows on the pipeline; a destroyed stage, or one without a pipeline, makes
    // none.
    void activate(RenderPipeline *pipeline, RenderFlow *flow) override;
    // Keeps the queue descriptors and takes the "default" phase.
    bool initialize(const RenderStageInfo &info) override;
    void destroy() override;

    RenderInstancedQueue *getInstancedQueue() const { return _instancedQueue.get(); }
    PlanarShadowQueue *getPlanarShadowQueue() const { return _planarShadowQueue.get(); }
    uint32_t getPhaseID() const { return _phaseID; }
    // What the queues were last filled from (kept while nothing they read has changed).
    const RenderQueueFill &getQueueFill() const { return _queueFill; }

protected:
    // The info of such a stage: priority 10, an opaque queue of "default" passes sorted front to back and a
    // transparent one of "default" and "planarShadow" passes sorted back to front.
    static RenderStageInfo objectStageInfo(const char *name);
    // Whether activate made the queues: false for a destroyed stage or without a pipeline.
    bool isActive() const { return _planarShadowQueue != nullptr; }

    std::unique_ptr<PlanarShadowQueue> _planarShadowQueue;
    std::unique_ptr<RenderInstancedQueue> _instancedQueue;
    uint32_t _phaseID{0};
    RenderQueueFill _queueFill;
};

} // namespace qz::pipeline
