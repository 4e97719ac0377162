/*
 * Names ForwardStage as the default stage and keeps one static record that callers of
 * getInitializeInfo share and can change.
 */
#include "renderer/pipeline/forward/ForwardFlow.h"

#include "renderer/pipeline/forward/ForwardStage.h"

namespace qz::pipeline {

RenderFlowInfo &ForwardFlow::getInitializeInfo() {
    static RenderFlowInfo info{"ForwardFlow", 1, 0, {}};
    return info;
}

bool ForwardFlow::initialize(const RenderFlowInfo &info) {
    return initializeWithDefaultStages<ForwardStage>(info, true);
}

} // namespace qz::pipeline
