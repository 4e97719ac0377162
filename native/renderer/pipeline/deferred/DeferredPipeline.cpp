/*
 * Starts, runs and ends the deferred pipeline and keeps the passes its full-screen draws use. The
 * scene data makes three built-in materials once and looks up their passes and shaders as bare
 * pointers, then looks them up again whenever the global pipeline state changes. Activation fixes
 * the clustering mode first, then brings up the flows and the classic renderer, and last makes the
 * cluster culling object if that mode is on. For each camera, model culling runs before the
 * cluster culling.
 */
#include "renderer/pipeline/deferred/DeferredPipeline.h"

#include "base/Log.h"
#include "renderer/core/BuiltinMaterials.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/deferred/ClusterLightCulling.h"
#include "renderer/pipeline/deferred/MainFlow.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"

namespace qz::pipeline {

namespace {

// The unit's path, which its errors name with the line of the call that failed.
constexpr const char *kUnitPath = "renderer/pipeline/deferred/DeferredPipeline";

// The lighting and post-process effects are the game's: without one its stage draws nothing, and the frame shows
// whatever the targets held.
IntrusivePtr<RefCounted> requireEffect(render::BuiltinMaterial made, const char *effect) {
    // A missing effect is only logged: the material comes back either way, so start-up goes on and
    // users of the pass and shader still have to cope with null.
    if (!made.hasEffect) {
        QZ_LOGE("The deferred pipeline found no effect '%s': register it before the pipeline starts", effect);
    }
    return made.material;
}

} // namespace

// ---- scene data -----------------------------------------------------------------------------------------------------

DeferredPipelineSceneData::~DeferredPipelineSceneData() {
    _lightingMaterial = nullptr;
    _bloomMaterial = nullptr;
    _postProcessMaterial = nullptr;
    _bloomUpsamplePasses.clear();
    _bloomDownsamplePasses.clear();
}

void DeferredPipelineSceneData::activate(gfx::Device *device) {
    PipelineSceneData::activate(device);
    createBuiltinMaterials();
}

void DeferredPipelineSceneData::updatePipelineSceneData() { resolveBuiltinPasses(); }

void DeferredPipelineSceneData::createBuiltinMaterials() {
    _lightingMaterial = requireEffect(
        render::makeBuiltinMaterial("builtin-deferred-material", "pipeline/deferred-lighting"),
        "pipeline/deferred-lighting");
    // Not sent through requireEffect: a missing or short bloom effect is no error at this point,
    // and startRenderer turns bloom off if it was asked for.
    _bloomMaterial = render::makeBuiltinMaterial("builtin-bloom-material", "pipeline/bloom").material;
    MacroRecord defines;
    // The value goes into the material as it is made. Later updates only look the passes up again,
    // so they do not bring a new value in.
    defines["ANTIALIAS_TYPE"] = _antiAliasing;
    _postProcessMaterial = requireEffect(
        render::makeBuiltinMaterial("builtin-post-process-material", "pipeline/post-process", defines),
        "pipeline/post-process");
    resolveBuiltinPasses();
}

void DeferredPipelineSceneData::resolveBuiltinPasses() {
    resolveBloomPasses();
    if (_postProcessMaterial) {
        _postProcessPass = render::passOf(_postProcessMaterial.get(), 0);
        _postProcessShader = render::compileQuietly(_postProcessPass);
    }
    if (!_lightingMaterial) return;
    // Set ahead of the lighting compile below, so the value is on the pipeline by the time that
    // shader is compiled.
    if (RenderPipeline *pipeline = RenderPipeline::getInstance()) pipeline->setValue("QZ_RECEIVE_SHADOW", 1);
    _lightingPass = render::passOf(_lightingMaterial.get(), 0);
    _lightingShader = render::compileQuietly(_lightingPass);
}

void DeferredPipelineSceneData::resolveBloomPasses() {
    if (!_bloomMaterial) return;
    // Every role looks its pass up by position: an effect with fewer passes would leave some of them null, so
    // such an effect leaves bloom unusable rather than half resolved.
    _bloomUsable = render::passCountOf(_bloomMaterial.get()) >= BLOOM_PASSES_NEEDED;
    _bloomUpsamplePasses.clear();
    _bloomDownsamplePasses.clear();
    if (!_bloomUsable) {
        _bloomPrefilterPass = _bloomCombinePass = nullptr;
        _bloomPrefilterShader = _bloomCombineShader = _bloomUpsampleShader = _bloomDownsampleShader = nullptr;
        return;
    }
    _bloomPrefilterPass = render::passOf(_bloomMaterial.get(), 0);
    _bloomPrefilterShader = render::compileQuietly(_bloomPrefilterPass);
    // Level 0 takes passes 1 and 2, level 5 takes passes 6 and 7. Index 7 is the highest one read,
    // hence the eight passes asked for above.
    for (size_t i = 0; i < BLOOM_LEVELS; ++i) {
        scene::Pass *down = render::passOf(_bloomMaterial.get(), 1 + i);
        scene::Pass *up = render::passOf(_bloomMaterial.get(), 2 + i);
        render::compileQuietly(down);
        render::compileQuietly(up);
        _bloomUpsamplePasses.push_back(up);
        _bloomDownsamplePasses.push_back(down);
    }
    _bloomCombinePass = render::passOf(_bloomMaterial.get(), 3);
    _bloomCombineShader = render::compileQuietly(_bloomCombinePass);
    // The shared shaders are those of the first level's passes, which the loop has compiled by
    // now.
    _bloomUpsampleShader = render::shaderOf(render::passOf(_bloomMaterial.get(), 2));
    _bloomDownsampleShader = render::shaderOf(render::passOf(_bloomMaterial.get(), 1));
}

// ---- pipeline -------------------------------------------------------------------------------------------------------

DeferredPipeline::DeferredPipeline() { _pipelineSceneData = new DeferredPipelineSceneData(); }

DeferredPipeline::~DeferredPipeline() = default;

bool DeferredPipeline::initialize(const RenderPipelineInfo &info) {
    return initializeWithDefaultFlows<ShadowFlow, MainFlow>(info);
}

bool DeferredPipeline::activate(gfx::Swapchain *swapchain) {
    _macros["QZ_PIPELINE_TYPE"] = static_cast<int32_t>(1);
    // The stages make the objects of one clustering mode while the flows activate; the mode stays the one of
    // this activation until the next.
    _clusterActive = _clusterEnabled;
    if (!RenderPipeline::activate(swapchain)) return activationFailed(kUnitPath, __LINE__, "RenderPipeline active failed.");
    if (!startRenderer(swapchain)) return activationFailed(kUnitPath, __LINE__, "DeferredPipeline startup failed!");
    return true;
}

bool DeferredPipeline::startRenderer(gfx::Swapchain *swapchain) {
    if (!startClassicRenderer(swapchain)) return false;

    // Each bloom role takes its pass by position: an effect too short for them all turns bloom off.
    if (auto *data = getDeferredSceneData(); data && _bloomEnabled && !data->isBloomUsable()) {
        QZ_LOGE("The bloom effect needs %d passes: bloom is off.", static_cast<int>(DeferredPipelineSceneData::BLOOM_PASSES_NEEDED));
        // Clears the setting itself, so bloom stays off until something sets it again.
        _bloomEnabled = false;
    }

    // A new activation drops the previous one's object even when clustering is now off.
    _clusterLightCulling.reset();
    if (_clusterActive) {
        _clusterLightCulling = std::make_unique<ClusterLightCulling>(this);
        _clusterLightCulling->initialize(_device);
    }
    return true;
}

void DeferredPipeline::cullCamera(scene::Camera *camera) {
    RenderPipeline::cullCamera(camera);
    // _clusterEnabled is the live switch: clearing it stops the culling from the next camera on,
    // while isClusterActive keeps its value until the next activation.
    if (_clusterActive && _clusterEnabled && _clusterLightCulling) _clusterLightCulling->clusterLightCulling(camera);
}

void DeferredPipeline::render(const std::vector<scene::Camera *> &cameras) { renderClassicFrame(cameras); }

// Keeps the materials but renews the pass and shader pointers, so users should fetch them through
// the getters at each use rather than hold on to them.
void DeferredPipeline::onGlobalPipelineStateChanged() {
    if (_pipelineSceneData) _pipelineSceneData->updatePipelineSceneData();
}

bool DeferredPipeline::destroy() {
    if (_destroyed) return true;
    // Goes before the classic teardown, as this object was made with the pipeline and its device.
    if (_clusterLightCulling) _clusterLightCulling->destroy();
    _clusterLightCulling.reset();
    return destroyClassic();
}

} // namespace qz::pipeline
