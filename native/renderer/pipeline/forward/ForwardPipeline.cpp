/*
 * Puts together the forward pipeline from the shared classic-pipeline helpers, adding its own
 * default flows, shader macros and culling order. The activate method runs the base activation
 * first and then the classic renderer's start, and a failure in either ends it. Rendering and
 * destruction are passed straight on to the classic helpers.
 */
#include "renderer/pipeline/forward/ForwardPipeline.h"

#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/SceneCulling.h"
#include "renderer/pipeline/forward/ForwardFlow.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"

namespace qz::pipeline {

namespace {

// The unit's path, which its errors name with the line of the call that failed.
constexpr const char *kUnitPath = "renderer/pipeline/forward/ForwardPipeline";

} // namespace

bool ForwardPipeline::initialize(const RenderPipelineInfo &info) {
    return initializeWithDefaultFlows<ShadowFlow, ReflectionProbeFlow, ForwardFlow>(info);
}

bool ForwardPipeline::activate(gfx::Swapchain *swapchain) {
    // The macro is set before the base activation, so whatever reads the macros from there on sees
    // it.
    _macros["QZ_PIPELINE_TYPE"] = static_cast<int32_t>(0);
    if (!RenderPipeline::activate(swapchain)) return activationFailed(kUnitPath, __LINE__, "RenderPipeline active failed.");
    if (!activeRenderer(swapchain)) return activationFailed(kUnitPath, __LINE__, "ForwardPipeline startup failed!");
    return true;
}

bool ForwardPipeline::activeRenderer(gfx::Swapchain *swapchain) {
    _macros["QZ_USE_DEBUG_VIEW"] = static_cast<int32_t>(0);
    return startClassicRenderer(swapchain);
}

// Lights are culled before models, and a camera with culling disabled skips both.
void ForwardPipeline::cullCamera(scene::Camera *camera) {
    if (!cameraRecord(camera).cullingEnabled) return;
    lightCulling(this, camera);
    sceneCulling(this, camera);
}

void ForwardPipeline::render(const std::vector<scene::Camera *> &cameras) { renderClassicFrame(cameras); }

bool ForwardPipeline::destroy() { return destroyClassic(); }

} // namespace qz::pipeline
