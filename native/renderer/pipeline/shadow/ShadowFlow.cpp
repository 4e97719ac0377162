/*
 * Draws the shadow maps of a camera's main light and of its shadow-casting spot lights, with one
 * framebuffer per light kept in the pipeline's scene data. ShadowFlow::render picks the lights,
 * makes or remakes their framebuffers, and points each ShadowStage at one light and level before
 * the stage gathers and records the casters. activate comes first: it sets the shader defines and
 * registers the listener that releases a light's map when the light goes. The flow holds the maps'
 * textures by reference, so they are taken out of the global bindings and the framebuffers as
 * those references are dropped.
 */
#include "renderer/pipeline/shadow/ShadowFlow.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/LightLifetime.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/shadow/ShadowCasterQueue.h"

namespace qz::pipeline {

namespace {

// One render pass per description of a shadow map, shared by every light's framebuffer.
std::unordered_map<uint32_t, IntrusivePtr<gfx::RenderPass>> &shadowRenderPassCache() {
    // A function-local static: it is shared by all flows of the process and made at the first
    // call.
    static std::unordered_map<uint32_t, IntrusivePtr<gfx::RenderPass>> cache;
    return cache;
}

// The format and the QZ_SHADOWMAP_FORMAT define set in ShadowFlow::activate rest on the same
// device test. They have to change together, or the shaders would read the map in another encoding
// than the texture has.
gfx::Format shadowColorFormat(const gfx::Device *device) {
    return supportsFloatRenderFormat(device) ? gfx::Format::R32F : gfx::Format::RGBA8;
}

gfx::TextureInfo shadowColorInfo(gfx::Format format, uint32_t width, uint32_t height) {
    gfx::TextureInfo info;
    info.type = gfx::TextureType::TEX2D;
    info.usage = gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::SAMPLED;
    info.format = format;
    info.width = width;
    info.height = height;
    return info;
}

gfx::TextureInfo shadowDepthInfo(gfx::TextureUsageBit usage, uint32_t width, uint32_t height) {
    gfx::TextureInfo info;
    info.type = gfx::TextureType::TEX2D;
    info.usage = usage;
    info.format = gfx::Format::DEPTH;
    info.width = width;
    info.height = height;
    return info;
}

// The shadow switch is consulted for directional and spot lights only; a light of another kind
// passes.
bool castsShadow(const render::LightRecord &light) {
    if (light.kind == render::LightKind::DIRECTIONAL || light.kind == render::LightKind::SPOT) {
        return light.shadowEnabled;
    }
    return true;
}

} // namespace

// ---- ShadowStage ---------------------------------------------------------------------------------------------------

RenderStageInfo &ShadowStage::getInitializeInfo() {
    static RenderStageInfo info{"ShadowStage", 10, 0, {}};
    return info;
}

ShadowStage::ShadowStage() = default;

ShadowStage::~ShadowStage() = default;

void ShadowStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    RenderStage::activate(pipeline, flow);
    _casterQueue = std::make_unique<ShadowCasterQueue>(pipeline);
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
    _casterQueue.reset();
    RenderStage::destroy();
}

// One stage serves all lights and levels in turn, so this has to be called before each render or
// clearFramebuffer. With a null light or framebuffer both of them return at their first test,
// which is how releaseLight detaches a stage.
void ShadowStage::setUsage(gfx::DescriptorSet *globalDS, const scene::Light *light, gfx::Framebuffer *framebuffer,
                           uint32_t level) {
    _globalDS = globalDS;
    _light = light;
    _framebuffer = framebuffer;
    _level = level;
}

// Records one render pass for the light and level last set. The pass is recorded even when no
// caster was gathered, so the area is still cleared; clearShadowMaps relies on this for the main
// light.
void ShadowStage::render(scene::Camera *camera) {
    if (_light == nullptr || _framebuffer == nullptr || _pipeline == nullptr) return;
    RenderPipeline *pipeline = _pipeline;
    const render::FrameView &view = pipeline->frameViewOf(camera);
    const render::LightRecord *light = view.findLight(_light);
    if (light == nullptr || !castsShadow(*light)) return;
    PipelineSceneData *data = pipeline->getPipelineSceneData();
    if (data == nullptr || !_casterQueue || pipeline->getPipelineUBO() == nullptr || _globalDS == nullptr ||
        pipeline->getCommandBuffers().empty() || pipeline->getCommandBuffers()[0] == nullptr) {
        return;
    }
    gfx::RenderPass *renderPass = _framebuffer->getRenderPass();
    if (renderPass == nullptr) return;
    // The area and the clear values are read before the casters are gathered: a stage drawn outside a frame packs
    // the camera's view again there.
    const Vec2 &size = view.getEnvironment().shadowMapSize;
    if (light->kind == render::LightKind::DIRECTIONAL) {
        // Only a directional light with cascades gets a tile. A fixed area, a single level or a
        // device without cascade support uses the whole map.
        if (!light->shadowFixedArea && light->csmLevel != 1 && data->getCSMSupported()) {
            // Cascades share one map as a 2 x 2 atlas; which row comes first follows the device's sign of y.
            const float row = std::floor(static_cast<float>(_level) * 0.5F);
            const float signY = _device ? _device->getCapabilities().screenSpaceSignY : 1.0F;
            // With a 2048 x 2048 map and a positive sign, level 0 has row 0, so f is 1 and its
            // tile starts at (0, 1024); level 3 has row 1, so f is 0 and its tile starts at (1024,
            // 0). With a negative sign the rows swap: level 0 starts at (0, 0) and level 3 at
            // (1024, 1024). Each tile is 1024 x 1024.
            const float f = signY > 0.0F ? 1.0F - row : row;
            _renderArea.x = static_cast<int32_t>(static_cast<float>(_level % 2) * 0.5F * size.x);
            _renderArea.y = static_cast<int32_t>(f * 0.5F * size.y);
            _renderArea.width = static_cast<uint32_t>(size.x * 0.5F);
            _renderArea.height = static_cast<uint32_t>(size.y * 0.5F);
        } else {
            _renderArea = gfx::Rect{0, 0, static_cast<uint32_t>(size.x), static_cast<uint32_t>(size.y)};
        }
    } else if (light->kind == render::LightKind::SPOT) {
        _renderArea = gfx::Rect{0, 0, static_cast<uint32_t>(size.x), static_cast<uint32_t>(size.y)};
    }

    _clearColors[0] = gfx::Color{1.0F, 1.0F, 1.0F, 1.0F};
    const render::CameraRecord *seen = camera ? view.findCamera(camera) : nullptr;
    // Copied by value, with 1 and 0 standing in when there is no camera or the view has no record
    // of it.
    const float clearDepth = seen ? seen->clearDepth : 1.0F;
    const uint32_t clearStencil = seen ? seen->clearStencil : 0U;
    gfx::CommandBuffer *cmdBuffer = pipeline->getCommandBuffers()[0];
    PipelineUBO *ubo = pipeline->getPipelineUBO();
    // From here on the light is passed as `_light` and the record `light` is not read again, since
    // the gathering below may pack the view anew and leave the record stale.
    ubo->updateLightShadowBlock(_globalDS, _light, _level);
    // Gathering also records the instance uploads into this command buffer, so it stays ahead of
    // beginRenderPass: graphics APIs such as Vulkan do not allow buffer copies inside a render
    // pass.
    _casterQueue->gatherLightPasses(camera, _light, cmdBuffer, _level);
    cmdBuffer->beginRenderPass(renderPass, _framebuffer, _renderArea, _clearColors.data(), clearDepth, clearStencil,
                               nullptr, 0);
    // The camera block sits in a buffer shared by several views, and the dynamic offset selects
    // the current one for the global set.
    const uint32_t offsets[] = {ubo->currentCameraOffset()};
    cmdBuffer->bindDescriptorSet(globalSet, _globalDS, 1, offsets);
    _casterQueue->recordCommandBuffer(_device, renderPass, cmdBuffer);
    cmdBuffer->endRenderPass();
    // The map may hold casters now, so a later clearFramebuffer has to record its pass again.
    _cleared = false;
}

void ShadowStage::clearFramebuffer(scene::Camera *camera) {
    if (_light == nullptr || _framebuffer == nullptr || _cleared || camera == nullptr || _pipeline == nullptr) return;
    PipelineSceneData *data = _pipeline->getPipelineSceneData();
    const std::vector<gfx::CommandBuffer *> &commandBuffers = _pipeline->getCommandBuffers();
    gfx::RenderPass *renderPass = _framebuffer->getRenderPass();
    if (data == nullptr || commandBuffers.empty() || commandBuffers[0] == nullptr || renderPass == nullptr) return;
    const render::FrameView &view = _pipeline->frameViewOf(camera);
    // The record is dereferenced without a test: the view comes from frameViewOf for this same
    // camera, which was checked for null above.
    const render::CameraRecord &seen = *view.findCamera(camera);
    const Vec2 &size = view.getEnvironment().shadowMapSize;
    const Vec4 &viewport = seen.viewport;
    const float scale = data->getShadingScale();
    const gfx::Rect area{static_cast<int32_t>(size.x * viewport.x), static_cast<int32_t>(viewport.y * size.y),
                         static_cast<uint32_t>(viewport.z * size.x * scale),
                         static_cast<uint32_t>(viewport.w * size.y * scale)};
    _clearColors[0] = gfx::Color{1.0F, 1.0F, 1.0F, 1.0F};
    commandBuffers[0]->beginRenderPass(renderPass, _framebuffer, area, _clearColors.data(), seen.clearDepth,
                                       seen.clearStencil, nullptr, 0);
    // Nothing is drawn between begin and end. The CLEAR load operations that
    // createShadowFramebuffer gives the render pass do the work as the pass begins.
    commandBuffers[0]->endRenderPass();
    _cleared = true;
}

// ---- ShadowFlow ----------------------------------------------------------------------------------------------------

RenderFlowInfo &ShadowFlow::getInitializeInfo() {
    static RenderFlowInfo info{"ShadowFlow", 0, 0, {}};
    return info;
}

size_t ShadowFlow::getRenderPassCacheSize() { return shadowRenderPassCache().size(); }

// The listener registered in activate captures `this`, so it must not outlive the flow, even when
// destroy was never called.
ShadowFlow::~ShadowFlow() { scene::removeLightGoneListener(this); }

bool ShadowFlow::initialize(const RenderFlowInfo &info) {
    return initializeWithDefaultStages<ShadowStage>(info, false);
}

// Publishes what the device can do to both the shaders and the scene data, then starts listening
// for lights that go. Without a pipeline or scene data it returns early and no listener is
// registered.
void ShadowFlow::activate(RenderPipeline *pipeline) {
    RenderFlow::activate(pipeline);
    if (pipeline == nullptr || pipeline->getPipelineSceneData() == nullptr) return;
    gfx::Device *device = pipeline->getDevice();
    const bool r32fTarget = device != nullptr && supportsFloatRenderFormat(device);
    // The limit is inclusive: a device reporting 99 vectors gets cascades, one reporting 98 does
    // not.
    const bool csm = device != nullptr && device->getCapabilities().maxFragmentUniformVectors >= 99U;
    MacroRecord &macros = pipeline->getMacros();
    // The stored type matters, because the pipeline's typed getters find a define only under its
    // own type. This one is read as an int32_t, while the cascade define below is stored as a
    // bool.
    macros["QZ_SHADOWMAP_FORMAT"] = static_cast<int32_t>(r32fTarget ? 0 : 1);
    macros["QZ_SHADOWMAP_USE_LINEAR_DEPTH"] = static_cast<int32_t>(0);
    macros["QZ_SUPPORT_CASCADED_SHADOW_MAP"] = csm;
    macros["QZ_SHADOW_TYPE"] = static_cast<int32_t>(0);
    macros["QZ_DIR_SHADOW_PCF_TYPE"] = static_cast<int32_t>(0);
    macros["QZ_DIR_LIGHT_SHADOW_TYPE"] = static_cast<int32_t>(0);
    macros["QZ_CASCADED_LAYERS_TRANSITION"] = static_cast<int32_t>(0);
    // The same value goes to the scene data, so the number of levels drawn and the atlas tiles
    // agree with what the shaders were told.
    pipeline->getPipelineSceneData()->setCSMSupported(csm);
    // Called after the defines and the cascade support are written, so whatever reacts to the
    // change sees the new values.
    pipeline->onGlobalPipelineStateChanged();
    scene::addLightGoneListener(this, [this](const scene::Light *light) { releaseLight(light); });
}

// Removes each trace of a light that is going away: the lists, the stages, the framebuffer and the
// bindings. The pointer is only compared and used as a key here, never dereferenced. A light
// without a shadow framebuffer is done after the lists and stages.
void ShadowFlow::releaseLight(const scene::Light *light) {
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (data == nullptr) return;
    std::erase(_spotLights, light);
    // Culling refills the camera's lights only for cameras that cull: no list keeps the light in the meantime.
    std::vector<const scene::Light *> valid = data->getValidPunctualLights();
    // The list is edited as a copy and written back only when the light was in it.
    if (std::erase(valid, light) != 0) data->setValidPunctualLights(std::move(valid));
    for (const auto &stage : _stages) {
        auto *shadowStage = dynamic_cast<ShadowStage *>(stage.get());
        if (shadowStage != nullptr && shadowStage->getLight() == light) shadowStage->setUsage(nullptr, nullptr, nullptr);
    }
    gfx::Framebuffer *framebuffer = framebufferOf(light);
    if (framebuffer == nullptr) return;
    // The textures go after the framebuffer that names them.
    std::vector<IntrusivePtr<gfx::Texture>> textures(framebuffer->getColorTextures().begin(),
                                                     framebuffer->getColorTextures().end());
    textures.emplace_back(framebuffer->getDepthStencilTexture());
    // Locals are destroyed in reverse order, so `keep` lets go of the framebuffer before
    // `textures` lets go of what it names. Swapping the two declarations would reverse that.
    // `keep` also carries the framebuffer past its removal from the map.
    IntrusivePtr<gfx::Framebuffer> keep(framebuffer);
    data->eraseShadowFramebuffer(light);
    GlobalDSManager *manager = _pipeline->getGlobalDSManager();
    gfx::DescriptorSet *global = _pipeline->getDescriptorSet();
    for (const IntrusivePtr<gfx::Texture> &texture : textures) {
        // Drops the flow's own reference; `textures` still holds one, so the address compared
        // below stays valid.
        forgetTexture(texture.get());
        for (uint32_t binding : {SHADOWMAP::BINDING, SPOTSHADOWMAP::BINDING}) {
            // A binding is reset only while it shows this very texture, so the map of another
            // light bound there is left alone.
            if (manager != nullptr && global != nullptr && texture && global->getTexture(binding, 0) == texture.get()) {
                manager->bindTexture(binding, nullptr);
            }
        }
    }
}

// Needs a pipeline with scene data, which the callers have tested. Null means that no map was made
// for the light yet.
gfx::Framebuffer *ShadowFlow::framebufferOf(const scene::Light *light) const {
    const auto &map = _pipeline->getPipelineSceneData()->getShadowFramebufferMap();
    auto it = map.find(light);
    return it == map.end() ? nullptr : it->second.get();
}

// Takes the flow's maps out of both shadow bindings of the global set. It runs before maps are
// replaced or released, so that the set does not go on naming a texture that is let go.
void ShadowFlow::bindDefaultShadowMaps() {
    GlobalDSManager *manager = _pipeline ? _pipeline->getGlobalDSManager() : nullptr;
    if (manager == nullptr) return;
    manager->bindTexture(SHADOWMAP::BINDING, nullptr);
    manager->bindTexture(SPOTSHADOWMAP::BINDING, nullptr);
}

// Lights are chosen first, then framebuffers are made or remade, then the stages draw: the main
// light level by level, each spot light once. Without a camera, scene data or shadow maps enabled
// in the environment, nothing is touched.
void ShadowFlow::render(scene::Camera *camera) {
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (data == nullptr || camera == nullptr) return;
    const render::FrameView &view = _pipeline->frameViewOf(camera);
    const render::EnvironmentRecord &environment = view.getEnvironment();
    if (!environment.drawsShadowMaps()) return;
    GlobalDSManager *manager = _pipeline->getGlobalDSManager();
    if (manager == nullptr || _pipeline->getDevice() == nullptr) return;
    // Copies: a stage drawn outside a frame packs the camera's view again.
    const Vec2 size = environment.shadowMapSize;

    // Refilled ahead of the test for an empty scene, because clearShadowMaps walks this list too.
    _spotLights.clear();
    for (const scene::Light *light : data->getValidPunctualLights()) {
        const render::LightRecord *record = view.findLight(light);
        if (record != nullptr && record->kind == render::LightKind::SPOT && record->shadowEnabled) {
            _spotLights.push_back(light);
        }
    }

    const render::LightRecord *mainRecord = view.findLight(view.findCamera(camera)->mainLight);
    // The light is taken from its record, so a main light the view has no record of counts as
    // none. Its shadow switch is not tested here: the framebuffer is made either way, and
    // ShadowStage::render turns back when the switch is off.
    const scene::Light *mainLight = mainRecord != nullptr ? mainRecord->light : nullptr;
    // Read into locals for the same reason as the size: the record may be stale after the first
    // level is drawn.
    const bool fixedArea = mainRecord != nullptr && mainRecord->shadowFixedArea;
    const int32_t csmLevel = mainRecord != nullptr ? mainRecord->csmLevel : 0;
    CSMLayers *layers = data->getCSMLayers();
    // Both lists have to be empty for the short way out. A caster outside the camera's view can
    // still throw a shadow into it, so an empty render list alone is not enough.
    if ((layers == nullptr || layers->getCastShadowObjects().empty()) && data->getRenderObjects().empty()) {
        clearShadowMaps(camera, mainLight, size);
        return;
    }

    const bool dirty = _pipeline->isShadowMapDirty();
    // Done once, before any old map is replaced in the loops below.
    if (dirty) bindDefaultShadowMaps();

    if (mainLight != nullptr) {
        gfx::DescriptorSet *globalDS = _pipeline->getDescriptorSet();
        // A framebuffer made in this call already has the current size, so only one that existed
        // before needs recreating when the maps are dirty.
        if (framebufferOf(mainLight) == nullptr) {
            createShadowFramebuffer(mainLight, size);
        } else if (dirty) {
            recreateShadowMap(mainLight, SHADOWMAP::BINDING, globalDS, size);
        }
        gfx::Framebuffer *framebuffer = framebufferOf(mainLight);
        if (fixedArea) {
            renderStages(globalDS, camera, mainLight, framebuffer, 0);
        } else {
            // The atlas has four tiles: a larger count draws no further level.
            const uint32_t levels =
                data->getCSMSupported()
                    ? std::min(static_cast<uint32_t>(std::max(csmLevel, 0)), CSMLayers::MAX_LEVELS)
                    : 1U;
            // With cascade support a csmLevel of 3 draws levels 0, 1 and 2, and zero or a negative
            // count draws none. Without support exactly one level is drawn, whatever the count
            // says.
            for (uint32_t level = 0; level < levels; ++level) {
                renderStages(globalDS, camera, mainLight, framebuffer, level);
            }
        }
    }

    for (const scene::Light *light : _spotLights) {
        // Each spot light has a descriptor set of its own, so its shadow block and map do not
        // overwrite those of another light.
        gfx::DescriptorSet *globalDS = manager->getOrCreateDescriptorSet(light);
        if (framebufferOf(light) == nullptr) {
            createShadowFramebuffer(light, size);
        } else if (dirty) {
            recreateShadowMap(light, SPOTSHADOWMAP::BINDING, globalDS, size);
        }
        renderStages(globalDS, camera, light, framebufferOf(light), 0);
    }
    // Reached only after the main light and the spot lights have been handled. The way out through
    // clearShadowMaps returns without this call, so a pending change of the maps is not marked as
    // done there.
    _pipeline->markShadowMapsMade();
}

// Hands the same light, target and level to each shadow stage of the flow, and skips stages of
// another type. setUsage comes right before render because a stage remembers only its last target.
void ShadowFlow::renderStages(gfx::DescriptorSet *globalDS, scene::Camera *camera, const scene::Light *light,
                              gfx::Framebuffer *framebuffer, uint32_t level) {
    for (const auto &stage : _stages) {
        auto *shadowStage = dynamic_cast<ShadowStage *>(stage.get());
        if (shadowStage == nullptr) continue;
        shadowStage->setUsage(globalDS, light, framebuffer, level);
        shadowStage->render(camera);
    }
}

// The way taken when there is nothing to cast. The main light goes through the normal stage
// render, which also updates its shadow block, while spot lights get a pass without draws. Missing
// framebuffers are made first, so there is a target to clear.
void ShadowFlow::clearShadowMaps(scene::Camera *camera, const scene::Light *mainLight, const Vec2 &size) {
    if (mainLight != nullptr) {
        if (framebufferOf(mainLight) == nullptr) createShadowFramebuffer(mainLight, size);
        renderStages(_pipeline->getDescriptorSet(), camera, mainLight, framebufferOf(mainLight), 0);
    }
    GlobalDSManager *manager = _pipeline->getGlobalDSManager();
    for (const scene::Light *light : _spotLights) {
        gfx::DescriptorSet *globalDS = manager->getOrCreateDescriptorSet(light);
        if (framebufferOf(light) == nullptr) createShadowFramebuffer(light, size);
        for (const auto &stage : _stages) {
            auto *shadowStage = dynamic_cast<ShadowStage *>(stage.get());
            if (shadowStage == nullptr) continue;
            shadowStage->setUsage(globalDS, light, framebufferOf(light), 0);
            shadowStage->clearFramebuffer(camera);
        }
    }
}

// Makes the colour and depth textures and the framebuffer for a light that has none, and files the
// framebuffer under the light in the scene data. The caller has checked that the pipeline has a
// device.
void ShadowFlow::createShadowFramebuffer(const scene::Light *light, const Vec2 &size) {
    gfx::Device *device = _pipeline->getDevice();
    PipelineSceneData *data = _pipeline->getPipelineSceneData();
    const auto width = static_cast<uint32_t>(size.x);
    const auto height = static_cast<uint32_t>(size.y);
    const gfx::Format format = shadowColorFormat(device);

    gfx::RenderPassInfo passInfo;
    gfx::ColorAttachment color;
    color.format = format;
    color.loadOp = gfx::LoadOp::CLEAR;
    // The colour target is stored because later passes sample it. Depth only sorts the casters
    // within this pass, so its content may be discarded at the end.
    color.storeOp = gfx::StoreOp::STORE;
    color.barrier = device->getGeneralBarrier(
        {gfx::AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE, gfx::AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE});
    // The attachment is copied in, so it has to be complete by now. `depth` below is a reference
    // into `passInfo`, and its fields are written in place.
    passInfo.colorAttachments.push_back(color);
    gfx::DepthStencilAttachment &depth = passInfo.depthStencilAttachment;
    depth.format = gfx::Format::DEPTH;
    depth.depthLoadOp = gfx::LoadOp::CLEAR;
    depth.depthStoreOp = gfx::StoreOp::DISCARD;
    depth.stencilLoadOp = gfx::LoadOp::CLEAR;
    depth.stencilStoreOp = gfx::StoreOp::DISCARD;
    depth.barrier = device->getGeneralBarrier(
        {gfx::AccessFlagBit::DEPTH_STENCIL_ATTACHMENT_WRITE, gfx::AccessFlagBit::DEPTH_STENCIL_ATTACHMENT_WRITE});
    // The description includes the colour format, so lights whose maps share a format find the
    // same render pass here instead of creating another.
    const uint32_t hash = gfx::RenderPass::computeHash(passInfo);
    auto &cache = shadowRenderPassCache();
    auto cached = cache.find(hash);
    if (cached == cache.end()) cached = cache.emplace(hash, IntrusivePtr<gfx::RenderPass>(device->createRenderPass(passInfo))).first;
    // Kept as a member as well, since recreateShadowMap initialises existing framebuffers with it.
    _renderPass = cached->second;

    IntrusivePtr<gfx::Texture> colorTexture(device->createTexture(shadowColorInfo(format, width, height)));
    IntrusivePtr<gfx::Texture> depthTexture(device->createTexture(shadowDepthInfo(
        gfx::TextureUsageBit::DEPTH_STENCIL_ATTACHMENT | gfx::TextureUsageBit::SAMPLED, width, height)));
    // These references are also the flow's record of which maps are its own: destroy compares
    // framebuffers against this list.
    _ownedTextures.push_back(colorTexture);
    _ownedTextures.push_back(depthTexture);

    gfx::FramebufferInfo info;
    info.renderPass = _renderPass.get();
    info.colorTextures = {colorTexture.get()};
    info.depthStencilTexture = depthTexture.get();
    IntrusivePtr<gfx::Framebuffer> framebuffer(device->createFramebuffer(info));
    // The local reference ends with this method; from then on the entry in the scene data's map
    // keeps the framebuffer, until releaseLight or destroy erases it.
    data->setShadowFramebuffer(light, framebuffer.get());
}

// Drops the flow's reference to a texture, which may be the last one. Callers therefore hold their
// own reference while they still need the texture. One that is not in the list changes nothing.
void ShadowFlow::forgetTexture(const gfx::Texture *texture) {
    auto it = std::find_if(_ownedTextures.begin(), _ownedTextures.end(),
                           [texture](const IntrusivePtr<gfx::Texture> &owned) { return owned.get() == texture; });
    if (it != _ownedTextures.end()) _ownedTextures.erase(it);
}

// Gives an existing framebuffer new textures of the current size. The framebuffer object itself
// stays, so the scene data's map and pointers already taken from it remain valid.
void ShadowFlow::recreateShadowMap(const scene::Light *light, uint32_t binding, gfx::DescriptorSet *globalDS,
                                   const Vec2 &size) {
    gfx::Framebuffer *framebuffer = framebufferOf(light);
    if (framebuffer == nullptr) return;
    gfx::Device *device = _pipeline->getDevice();
    const auto width = static_cast<uint32_t>(size.x);
    const auto height = static_cast<uint32_t>(size.y);

    IntrusivePtr<gfx::Texture> colorTexture(device->createTexture(shadowColorInfo(shadowColorFormat(device), width, height)));
    // The framebuffer still names the old textures until it is initialised again below.
    std::vector<IntrusivePtr<gfx::Texture>> replaced;
    for (gfx::Texture *old : framebuffer->getColorTextures()) {
        // `replaced` takes its reference before forgetTexture drops the flow's, so the old texture
        // lives until this method returns.
        replaced.emplace_back(old);
        forgetTexture(old);
    }
    _ownedTextures.push_back(colorTexture);
    if (globalDS != nullptr) {
        // The set is switched to the new map and updated at once, while the old texture is still
        // held.
        globalDS->bindTexture(binding, colorTexture.get(), 0);
        globalDS->forceUpdate();
    }
    IntrusivePtr<gfx::Texture> depthTexture(
        device->createTexture(shadowDepthInfo(gfx::TextureUsageBit::DEPTH_STENCIL_ATTACHMENT, width, height)));
    if (gfx::Texture *old = framebuffer->getDepthStencilTexture()) {
        replaced.emplace_back(old);
        forgetTexture(old);
    }
    _ownedTextures.push_back(depthTexture);

    gfx::FramebufferInfo info;
    // A flow that has made no framebuffer since its last destroy has no render pass of its own,
    // and then reuses the one the framebuffer carries. It has to be read before destroy below.
    info.renderPass = _renderPass ? _renderPass.get() : framebuffer->getRenderPass();
    info.colorTextures = {colorTexture.get()};
    info.depthStencilTexture = depthTexture.get();
    framebuffer->destroy();
    framebuffer->initialize(info);
}

// Stops listening first, then unbinds the maps, erases their framebuffers and only then drops the
// textures and the base class's state.
void ShadowFlow::destroy() {
    scene::removeLightGoneListener(this);
    if (PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr) {
        bindDefaultShadowMaps();
        // The maps' framebuffers would name the textures let go below.
        std::vector<const scene::Light *> mapped;
        for (const auto &[light, framebuffer] : data->getShadowFramebufferMap()) {
            if (framebuffer == nullptr || framebuffer->getColorTextures().empty()) continue;
            const gfx::Texture *color = framebuffer->getColorTextures()[0];
            // Only framebuffers whose first colour texture belongs to this flow are taken out, so
            // one filed by something else stays.
            if (std::any_of(_ownedTextures.begin(), _ownedTextures.end(),
                            [color](const IntrusivePtr<gfx::Texture> &t) { return t.get() == color; })) {
                mapped.push_back(light);
            }
        }
        // Erased in a second loop, because erasing from the map while walking it would invalidate
        // the iterator in use.
        for (const scene::Light *light : mapped) data->eraseShadowFramebuffer(light);
    }
    _renderPass = nullptr;
    // The cache is common to all flows, so the next framebuffer made by any of them creates its
    // render pass again.
    shadowRenderPassCache().clear();
    _ownedTextures.clear();
    _spotLights.clear();
    RenderFlow::destroy();
}

} // namespace qz::pipeline
