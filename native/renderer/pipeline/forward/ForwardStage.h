#pragma once

#include <memory>

#include "renderer/pipeline/forward/ObjectStage.h"

namespace qz::pipeline {

class RenderAdditiveLightQueue;
class UIPhase;

// Draws a camera's opaque queue, instanced batches, additive lights, planar shadows, transparent queue, 2D batches
// and the profiler in one frame-graph pass ("forwardPass") into "outputTexture" and "depthTexture".
class ForwardStage : public ObjectStage {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderStageInfo &getInitializeInfo();

    ForwardStage();
    ~ForwardStage() override;

    void activate(RenderPipeline *pipeline, RenderFlow *flow) override;
    void destroy() override;
    void render(scene::Camera *camera) override;

    RenderAdditiveLightQueue *getAdditiveLightQueue() const { return _additiveLightQueue.get(); }
    UIPhase *getUIPhase() const { return _uiPhase.get(); }

private:
    std::unique_ptr<RenderAdditiveLightQueue> _additiveLightQueue;
    std::unique_ptr<UIPhase> _uiPhase;
};

} // namespace qz::pipeline
