#include "renderer/pipeline/deferred/DeferredPipeline.h"

#include "base/Log.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/deferred/ClusterLightCulling.h"
#include "renderer/pipeline/deferred/MainFlow.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Pass.h"

namespace qz::pipeline {

namespace {

// The unit's path, which its errors name with the line of the call that failed.
constexpr const char *kUnitPath = "renderer/pipeline/deferred/DeferredPipeline";

IntrusivePtr<Material> builtinMaterial(const char *name, const char *effect, std::optional<MacroRecord> defines = {}) {
    IntrusivePtr<Material> material(new Material());
    material->setName(name);
    IMaterialInfo info;
    info.effectName = effect;
    if (defines) info.defines = std::move(*defines);
    material->initialize(info);
    if (const auto &passes = material->getPasses()) {
        for (const auto &pass : *passes) pass->tryCompile();
    }
    return material;
}

// The lighting and post-process effects are the game's: without one its stage draws nothing, and the frame shows
// whatever the targets held.
void requireEffect(const Material *material, const char *effect) {
    if (material->getEffectAsset() == nullptr) {
        QZ_LOGE("The deferred pipeline found no effect '%s': register it before the pipeline starts", effect);
    }
}

scene::Pass *passAt(const Material *material, size_t index) {
    const auto &passes = material->getPasses();
    return passes && index < passes->size() ? (*passes)[index].get() : nullptr;
}

// The pass compiled quietly, and its shader variant.
gfx::Shader *resolve(scene::Pass *pass) {
    if (pass == nullptr) return nullptr;
    pass->beginChangeStatesSilently();
    pass->tryCompile();
    pass->endChangeStatesSilently();
    return pass->getShaderVariant();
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
    _lightingMaterial = builtinMaterial("builtin-deferred-material", "pipeline/deferred-lighting");
    _bloomMaterial = builtinMaterial("builtin-bloom-material", "pipeline/bloom");
    MacroRecord defines;
    defines["ANTIALIAS_TYPE"] = _antiAliasing;
    _postProcessMaterial = builtinMaterial("builtin-post-process-material", "pipeline/post-process", defines);
    requireEffect(_lightingMaterial.get(), "pipeline/deferred-lighting");
    requireEffect(_postProcessMaterial.get(), "pipeline/post-process");
    resolveBuiltinPasses();
}

void DeferredPipelineSceneData::resolveBuiltinPasses() {
    resolveBloomPasses();
    if (_postProcessMaterial) {
        _postProcessPass = passAt(_postProcessMaterial.get(), 0);
        _postProcessShader = resolve(_postProcessPass);
    }
    if (!_lightingMaterial) return;
    if (RenderPipeline *pipeline = RenderPipeline::getInstance()) pipeline->setValue("QZ_RECEIVE_SHADOW", 1);
    _lightingPass = passAt(_lightingMaterial.get(), 0);
    _lightingShader = resolve(_lightingPass);
}

void DeferredPipelineSceneData::resolveBloomPasses() {
    if (!_bloomMaterial) return;
    // Every role looks its pass up by position: an effect with fewer passes would leave some of them null, so
    // such an effect leaves bloom unusable rather than half resolved.
    const auto &passes = _bloomMaterial->getPasses();
    const size_t count = passes ? passes->size() : 0;
    _bloomUsable = count >= BLOOM_PASSES_NEEDED;
    _bloomUpsamplePasses.clear();
    _bloomDownsamplePasses.clear();
    if (!_bloomUsable) {
        _bloomPrefilterPass = _bloomCombinePass = nullptr;
        _bloomPrefilterShader = _bloomCombineShader = _bloomUpsampleShader = _bloomDownsampleShader = nullptr;
        return;
    }
    _bloomPrefilterPass = passAt(_bloomMaterial.get(), 0);
    _bloomPrefilterShader = resolve(_bloomPrefilterPass);
    for (size_t i = 0; i < BLOOM_LEVELS; ++i) {
        scene::Pass *down = passAt(_bloomMaterial.get(), 1 + i);
        scene::Pass *up = passAt(_bloomMaterial.get(), 2 + i);
        resolve(down);
        resolve(up);
        _bloomUpsamplePasses.push_back(up);
        _bloomDownsamplePasses.push_back(down);
    }
    _bloomCombinePass = passAt(_bloomMaterial.get(), 3);
    _bloomCombineShader = resolve(_bloomCombinePass);
    _bloomUpsampleShader = passAt(_bloomMaterial.get(), 2)->getShaderVariant();
    _bloomDownsampleShader = passAt(_bloomMaterial.get(), 1)->getShaderVariant();
}

// ---- pipeline -------------------------------------------------------------------------------------------------------

DeferredPipeline::DeferredPipeline() { _pipelineSceneData = new DeferredPipelineSceneData(); }

DeferredPipeline::~DeferredPipeline() = default;

bool DeferredPipeline::initialize(const RenderPipelineInfo &info) {
    RenderPipeline::initialize(info);
    if (_flows.empty()) {
        _flows.reserve(2);
        _flows.push_back(makeFlow<ShadowFlow>());
        _flows.push_back(makeFlow<MainFlow>());
    }
    return true;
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
        _bloomEnabled = false;
    }

    _clusterLightCulling.reset();
    if (_clusterActive) {
        _clusterLightCulling = std::make_unique<ClusterLightCulling>(this);
        _clusterLightCulling->initialize(_device);
    }
    return true;
}

void DeferredPipeline::cullCamera(scene::Camera *camera) {
    RenderPipeline::cullCamera(camera);
    if (_clusterActive && _clusterEnabled && _clusterLightCulling) _clusterLightCulling->clusterLightCulling(camera);
}

void DeferredPipeline::render(const std::vector<scene::Camera *> &cameras) { renderClassicFrame(cameras); }

void DeferredPipeline::onGlobalPipelineStateChanged() {
    if (_pipelineSceneData) _pipelineSceneData->updatePipelineSceneData();
}

bool DeferredPipeline::destroy() {
    if (_destroyed) return true;
    if (_clusterLightCulling) _clusterLightCulling->destroy();
    _clusterLightCulling.reset();
    return destroyClassic();
}

} // namespace qz::pipeline
