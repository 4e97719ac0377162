#include "renderer/pipeline/shadow/ShadowFlow.h"

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Shadows.h"

namespace qz::pipeline {

RenderStageInfo &ShadowStage::getInitializeInfo() {
    static RenderStageInfo info{"ShadowStage", 10, 0, {}};
    return info;
}

void ShadowStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    RenderStage::activate(pipeline, flow);
    _cleared = false;
}

bool ShadowStage::initialize(const RenderStageInfo &info) {
    RenderStage::initialize(info);
    _renderQueueDescriptors.emplace_back(new RenderQueueDesc(true, 1, {"default"}));
    return true;
}

void ShadowStage::destroy() {
    _framebuffer = nullptr;
    _globalDS = nullptr;
    _light = nullptr;
    RenderStage::destroy();
}

void ShadowStage::setUsage(gfx::DescriptorSet *globalDS, const scene::Light *light, gfx::Framebuffer *framebuffer,
                           uint32_t level) {
    _globalDS = globalDS;
    _light = light;
    _framebuffer = framebuffer;
    _level = level;
}

void ShadowStage::render(scene::Camera * /*camera*/) {
    if (_light == nullptr || _framebuffer == nullptr) return;
    // Drawing casters into a light's map belongs to the shadow-map path, which this build does not draw yet.
}

void ShadowStage::clearFramebuffer(scene::Camera *camera) {
    if (_light == nullptr || _framebuffer == nullptr || _cleared || camera == nullptr || _pipeline == nullptr) return;
    PipelineSceneData *data = _pipeline->getPipelineSceneData();
    const std::vector<gfx::CommandBuffer *> &commandBuffers = _pipeline->getCommandBuffers();
    gfx::RenderPass *renderPass = _framebuffer->getRenderPass();
    if (data == nullptr || commandBuffers.empty() || commandBuffers[0] == nullptr || renderPass == nullptr) return;
    const Vec2 &size = data->getShadows()->getSize();
    const Vec4 &viewport = camera->getViewport();
    const float scale = data->getShadingScale();
    const gfx::Rect area{static_cast<int32_t>(size.x * viewport.x), static_cast<int32_t>(viewport.y * size.y),
                         static_cast<uint32_t>(viewport.z * size.x * scale),
                         static_cast<uint32_t>(viewport.w * size.y * scale)};
    const std::vector<gfx::Color> colors{gfx::Color{1.0F, 1.0F, 1.0F, 1.0F}};
    commandBuffers[0]->beginRenderPass(renderPass, _framebuffer, area, colors, camera->getClearDepth(),
                                       camera->getClearStencil());
    commandBuffers[0]->endRenderPass();
    _cleared = true;
}

RenderFlowInfo &ShadowFlow::getInitializeInfo() {
    static RenderFlowInfo info{"ShadowFlow", 0, 0, {}};
    return info;
}

bool ShadowFlow::initialize(const RenderFlowInfo &info) {
    RenderFlow::initialize(info);
    if (_stages.empty()) {
        IntrusivePtr<ShadowStage> stage(new ShadowStage());
        stage->initialize(ShadowStage::getInitializeInfo());
        _stages.emplace_back(stage);
    }
    return true;
}

void ShadowFlow::activate(RenderPipeline *pipeline) {
    RenderFlow::activate(pipeline);
    if (pipeline == nullptr || pipeline->getPipelineSceneData() == nullptr) return;
    gfx::Device *device = pipeline->getDevice();
    const gfx::FormatFeatureBit r32f =
        device ? device->getFormatFeatures(gfx::Format::R32F) : gfx::FormatFeatureBit::NONE;
    const bool r32fTarget = gfx::hasFlag(r32f, gfx::FormatFeatureBit::RENDER_TARGET) &&
                            gfx::hasFlag(r32f, gfx::FormatFeatureBit::SAMPLED_TEXTURE);
    const bool csm = device != nullptr && device->getCapabilities().maxFragmentUniformVectors >= 99U;
    MacroRecord &macros = pipeline->getMacros();
    macros["QZ_SHADOWMAP_FORMAT"] = static_cast<int32_t>(r32fTarget ? 0 : 1);
    macros["QZ_SHADOWMAP_USE_LINEAR_DEPTH"] = static_cast<int32_t>(0);
    macros["QZ_SUPPORT_CASCADED_SHADOW_MAP"] = csm;
    macros["QZ_SHADOW_TYPE"] = static_cast<int32_t>(0);
    macros["QZ_DIR_SHADOW_PCF_TYPE"] = static_cast<int32_t>(0);
    macros["QZ_DIR_LIGHT_SHADOW_TYPE"] = static_cast<int32_t>(0);
    macros["QZ_CASCADED_LAYERS_TRANSITION"] = static_cast<int32_t>(0);
    pipeline->getPipelineSceneData()->setCSMSupported(csm);
    pipeline->onGlobalPipelineStateChanged();
}

void ShadowFlow::render(scene::Camera * /*camera*/) {
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    const scene::Shadows *shadows = data ? data->getShadows() : nullptr;
    if (shadows == nullptr || !shadows->isEnabled() || shadows->getType() != scene::ShadowType::SHADOW_MAP) return;
    _spotLights.clear();
    for (const scene::Light *light : data->getValidPunctualLights()) {
        const auto *spot = dynamic_cast<const scene::SpotLight *>(light);
        if (spot != nullptr && spot->isShadowEnabled()) _spotLights.push_back(light);
    }
    // Shadow maps themselves are drawn by the shadow-map path, which this build does not have yet.
}

void ShadowFlow::destroy() {
    _spotLights.clear();
    RenderFlow::destroy();
}

} // namespace qz::pipeline
