/*
 * Builds and tears down the queues its derived stages draw through. The constructor makes the
 * instanced queue, initialize stores the descriptors, and activate makes the render queues from
 * them, so initialize has to run before activate. Destruction is final, because activate does not
 * remake the instanced queue.
 */
#include "renderer/pipeline/forward/ObjectStage.h"

#include "base/RenderPhase.h"
#include "renderer/pipeline/RenderInstancedQueue.h"
#include "renderer/pipeline/forward/ForwardQueues.h"

namespace qz::pipeline {

ObjectStage::ObjectStage() : _instancedQueue(new RenderInstancedQueue()) {}

ObjectStage::~ObjectStage() = default;

RenderStageInfo ObjectStage::objectStageInfo(const char *name) {
    // The list order matters: the forward stage draws the first entry as its opaque queue and the
    // second as its transparent one.
    return {name,
            10,
            0,
            {IntrusivePtr<RenderQueueDesc>(new RenderQueueDesc(false, 0, {"default"})),
             IntrusivePtr<RenderQueueDesc>(new RenderQueueDesc(true, 1, {"default", "planarShadow"}))}};
}

bool ObjectStage::initialize(const RenderStageInfo &info) {
    RenderStage::initialize(info);
    keepQueueDescriptors(info);
    _phaseID = pipeline::getPhaseID("default");
    return true;
}

void ObjectStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    RenderStage::activate(pipeline, flow);
    // Without a pipeline, or once destroyed, the stage has nothing to make its queues for.
    if (pipeline == nullptr || !_instancedQueue) return;
    makeRenderQueues(pipeline);
    _planarShadowQueue = std::make_unique<PlanarShadowQueue>(pipeline);
}

void ObjectStage::destroy() {
    _queueFill.reset();
    if (_instancedQueue) _instancedQueue->clear();
    _instancedQueue.reset();
    if (_planarShadowQueue) _planarShadowQueue->clear();
    _planarShadowQueue.reset();
    RenderStage::destroy();
}

} // namespace qz::pipeline
