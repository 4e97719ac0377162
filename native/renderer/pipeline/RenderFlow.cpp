/*
 * Runs an ordered list of stages for a camera and forwards activation and destruction to them. The
 * order is settled in activate, so stages have to be in the list by then.
 */
#include "renderer/pipeline/RenderFlow.h"

#include <algorithm>

namespace qz::pipeline {

RenderFlow::~RenderFlow() = default;

bool RenderFlow::initialize(const RenderFlowInfo &info) {
    _name = info.name;
    _priority = info.priority;
    _tag = info.tag;
    _stages.clear();
    for (const auto &stage : info.stages) {
        if (stage) _stages.push_back(stage); // an empty entry has nothing to run
    }
    // Cleared on every initialize; initializeWithDefaultStages sets it afterwards, so the order of
    // the two matters.
    _isResourceOwner = false;
    return true;
}

void RenderFlow::activate(RenderPipeline *pipeline) {
    _pipeline = pipeline;
    // std::sort is not stable: stages of equal priority may end up in either order.
    std::sort(_stages.begin(), _stages.end(),
              [](const IntrusivePtr<RenderStage> &a, const IntrusivePtr<RenderStage> &b) {
                  return a->getPriority() < b->getPriority();
              });
    for (const auto &stage : _stages) stage->activate(pipeline, this);
}

void RenderFlow::render(scene::Camera *camera) {
    for (const auto &stage : _stages) stage->render(camera);
}

void RenderFlow::destroy() {
    for (const auto &stage : _stages) stage->destroy();
    _stages.clear();
}

RenderStage *RenderFlow::getRenderstageByName(const std::string &name) const {
    for (const auto &stage : _stages) {
        if (stage->getName() == name) return stage.get();
    }
    return nullptr;
}

} // namespace qz::pipeline
