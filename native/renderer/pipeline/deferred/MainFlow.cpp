/*
 * Supplies the main flow's shared info record, a function-local static built on the first call,
 * and hands the ordered list of default stage types to the base class's initializer.
 */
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
    return initializeWithDefaultStages<GbufferStage, LightingStage, BloomStage, PostProcessStage>(info, true);
}

} // namespace qz::pipeline
