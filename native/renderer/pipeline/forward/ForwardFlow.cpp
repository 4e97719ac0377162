#include "renderer/pipeline/forward/ForwardFlow.h"

#include "renderer/pipeline/forward/ForwardStage.h"

namespace qz::pipeline {

RenderFlowInfo &ForwardFlow::getInitializeInfo() {
    static RenderFlowInfo info{"ForwardFlow", 1, 0, {}};
    return info;
}

bool ForwardFlow::initialize(const RenderFlowInfo &info) {
    RenderFlow::initialize(info);
    if (_stages.empty()) {
        _isResourceOwner = true;
        _stages.push_back(makeStage<ForwardStage>());
    }
    return true;
}

} // namespace qz::pipeline
