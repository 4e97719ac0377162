#include "renderer/pipeline/deferred/MainFlow.h"

#include "renderer/pipeline/deferred/BloomStage.h"
#include "renderer/pipeline/deferred/GbufferStage.h"
#include "renderer/pipeline/deferred/LightingStage.h"
#include "renderer/pipeline/deferred/PostProcessStage.h"

namespace qz::pipeline {

RenderFlowInfo &MainFlow::getInitializeInfo() {
    static RenderFlowInfo info{"MainFlow", 1, 0, {}};
    return info;
}

bool MainFlow::initialize(const RenderFlowInfo &info) {
    RenderFlow::initialize(info);
    if (_stages.empty()) {
        _isResourceOwner = true;
        _stages.push_back(makeStage<GbufferStage>());
        _stages.push_back(makeStage<LightingStage>());
        _stages.push_back(makeStage<BloomStage>());
        _stages.push_back(makeStage<PostProcessStage>());
    }
    return true;
}

} // namespace qz::pipeline
