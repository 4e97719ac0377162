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
        IntrusivePtr<ForwardStage> stage(new ForwardStage());
        stage->initialize(ForwardStage::getInitializeInfo());
        _stages.emplace_back(stage);
    }
    return true;
}

} // namespace qz::pipeline
