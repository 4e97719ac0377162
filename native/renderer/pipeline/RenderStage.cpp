#include "renderer/pipeline/RenderStage.h"

#include "renderer/gfx-device/Device.h"

namespace qz::pipeline {

RenderStage::RenderStage() : _device(gfx::Device::getInstance()) {}

RenderStage::~RenderStage() = default;

void RenderStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    _pipeline = pipeline;
    _flow = flow;
}

bool RenderStage::initialize(const RenderStageInfo &info) {
    _name = info.name;
    _priority = info.priority;
    _tag = info.tag;
    return true;
}

void RenderStage::makeRenderQueues(RenderPipeline *pipeline) {
    for (const auto &desc : _renderQueueDescriptors) {
        RenderQueueCreateInfo info{desc->isTransparent, convertPhase(desc->stages),
                                   desc->sortMode == 1 ? RenderQueueSortFunc(transparentCompareFn)
                                                       : RenderQueueSortFunc(opaqueCompareFn)};
        _renderQueues.emplace_back(std::make_unique<RenderQueue>(pipeline, std::move(info)));
    }
}

void RenderStage::destroy() {
    _renderQueues.clear();
    _renderQueueDescriptors.clear();
}

} // namespace qz::pipeline
