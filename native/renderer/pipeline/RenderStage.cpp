/*
 * Holds the state stages share: initialize copies the identity fields, activate stores plain
 * pointers to the pipeline and flow, and makeRenderQueues turns descriptors kept beforehand into
 * queues that live until destroy.
 */
#include "renderer/pipeline/RenderStage.h"

#include "renderer/core/FrameView.h"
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
        // The sort order follows sortMode alone, so a transparent descriptor with mode 0 still
        // sorts by opaqueCompareFn.
        RenderQueueCreateInfo info{desc->isTransparent, convertPhase(desc->stages),
                                   desc->sortMode == 1 ? RenderQueueSortFunc(transparentCompareFn)
                                                       : RenderQueueSortFunc(opaqueCompareFn)};
        // Appends to whatever is there, so a second call without destroy between them would
        // duplicate every queue.
        _renderQueues.emplace_back(std::make_unique<RenderQueue>(pipeline, std::move(info)));
    }
}

void RenderStage::takeClearColor(const render::CameraRecord &view) {
    constexpr uint32_t clearColorFlag = 1;
    // A clearFlag of 6 (binary 110) lacks bit 0, so x, y and z keep their earlier values and only
    // w changes.
    if ((view.clearFlag & clearColorFlag) != 0) {
        _clearColors[0].x = view.clearColor.x;
        _clearColors[0].y = view.clearColor.y;
        _clearColors[0].z = view.clearColor.z;
    }
    _clearColors[0].w = view.clearColor.w;
}

void RenderStage::destroy() {
    _renderQueues.clear();
    _renderQueueDescriptors.clear();
}

} // namespace qz::pipeline
