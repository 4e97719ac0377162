#include "renderer/pipeline/PipelineUBO.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/DebugView.h"
#include "scene/Fog.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Shadows.h"

namespace qz::pipeline {

namespace {

constexpr gfx::BufferUsageBit UNIFORM_TRANSFER = gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST;
constexpr float STANDARD_EXPOSURE_SCALE = 38400.0F;
constexpr float SHADOW_CAMERA_NEAR = 0.1F;

void write4(float *out, uint32_t offset, float x, float y, float z, float w) {
    out[offset] = x;
    out[offset + 1] = y;
    out[offset + 2] = z;
    out[offset + 3] = w;
}
void write4(float *out, uint32_t offset, const Vec4 &v) { write4(out, offset, v.x, v.y, v.z, v.w); }
void writeMat4(float *out, uint32_t offset, const Mat4 &m) { std::memcpy(out + offset, m.m, sizeof(m.m)); }

// (P[10], P[14], P[11], P[15]) and (P[0], P[5], 1 / P[0], 1 / P[5]) of a projection.
void writeProjDepthInfo(float *out, uint32_t offset, const Mat4 &p) {
    write4(out, offset, p.m[10], p.m[14], p.m[11], p.m[15]);
}
void writeProjInfo(float *out, uint32_t offset, const Mat4 &p) {
    write4(out, offset, p.m[0], p.m[5], 1.0F / p.m[0], 1.0F / p.m[5]);
}

// The window size in pixels; the camera's own size when it has no window.
void windowSize(const scene::Camera *camera, float *width, float *height) {
    const scene::RenderWindow *window = camera->getWindow();
    *width = std::floor(static_cast<float>(window ? window->getWidth() : camera->getWidth()));
    *height = std::floor(static_cast<float>(window ? window->getHeight() : camera->getHeight()));
}

const PipelineSceneData *sceneDataOf(const RenderPipeline *pipeline) { return pipeline->getPipelineSceneData(); }

// 0 when the device renders to and samples single-channel float textures, else 1 (depth is packed into RGBA8).
float packingOf(const gfx::Device *device) { return device && supportsFloatRenderFormat(device) ? 0.0F : 1.0F; }

Vec3 lightColor(const scene::Light *light) {
    Vec3 color = light->getColor();
    if (light->isUseColorTemperature()) {
        const Vec3 &t = light->getColorTemperatureRGB();
        color = Vec3(color.x * t.x, color.y * t.y, color.z * t.z);
    }
    return color;
}

// The cascade texel factor: PCF modes 1 to 3 sample that many texels of the cascade's half-width map.
float cascadeTexelFactor(int32_t pcf, float shadowMapWidth) {
    return pcf >= 1 && pcf <= 3 ? static_cast<float>(pcf) / (shadowMapWidth * 0.5F) : 0.0F;
}

void writeShadowColor(const scene::Shadows *shadows, float *out) {
    write4(out, UBOShadow::SHADOW_COLOR_OFFSET, shadows->getShadowColor4f());
}

void writeLayerMatrices(float *out, const ShadowTransformInfo &layer) {
    writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_OFFSET, layer.getMatShadowView());
    writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET, layer.getMatShadowViewProj());
    writeProjDepthInfo(out, UBOShadow::SHADOW_PROJ_DEPTH_INFO_OFFSET, layer.getMatShadowProj());
    writeProjInfo(out, UBOShadow::SHADOW_PROJ_INFO_OFFSET, layer.getMatShadowProj());
}

bool usesSingleMap(const scene::DirectionalLight *light, bool csmSupported) {
    return light->isShadowFixedArea() || CSMLayers::clampedLevel(light->getCSMLevel()) == 1 || !csmSupported;
}

} // namespace

PipelineUBO::~PipelineUBO() { destroy(); }

gfx::Buffer *PipelineUBO::makeBuffer(uint32_t size, bool hostVisible) {
    const gfx::MemoryUsageBit memory =
        hostVisible ? gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST : gfx::MemoryUsageBit::DEVICE;
    gfx::Buffer *buffer = _device->createBuffer({UNIFORM_TRANSFER, memory, size, size});
    _ownedBuffers.emplace_back(buffer);
    return buffer;
}

gfx::Buffer *PipelineUBO::makeCameraView() {
    gfx::Buffer *view = _device->createBuffer(gfx::BufferViewInfo{_cameraBuffer.get(), 0, CAMERA_BLOCK_BYTES});
    _ownedBuffers.emplace_back(view);
    _cameraBufferView = view;
    return view;
}

void PipelineUBO::forget(gfx::Buffer *buffer) {
    auto it = std::find_if(_ownedBuffers.begin(), _ownedBuffers.end(),
                           [buffer](const IntrusivePtr<gfx::Buffer> &owned) { return owned.get() == buffer; });
    if (it == _ownedBuffers.end()) return;
    (*it)->destroy();
    _ownedBuffers.erase(it);
}

gfx::Buffer *PipelineUBO::bufferAt(uint32_t binding) const {
    gfx::DescriptorSet *set = _pipeline ? _pipeline->getDescriptorSet() : nullptr;
    return set ? set->getBuffer(binding, 0) : nullptr;
}

void PipelineUBO::activate(gfx::Device *device, RenderPipeline *pipeline) {
    _pipeline = pipeline;
    _device = device;
    const gfx::DeviceCaps &caps = device->getCapabilities();
    signY = static_cast<uint8_t>(2 * static_cast<int>(caps.screenSpaceSignY * 0.5F + 0.5F) +
                                 static_cast<int>(caps.clipSpaceSignY * 0.5F + 0.5F));
    gfx::DescriptorSet *set = pipeline->getDescriptorSet();

    set->bindBuffer(UBOGlobal::BINDING, makeBuffer(UBOGlobal::SIZE, true), 0);

    _cameraSlotBytes = cameraSlotBytesFor(std::max(caps.uboOffsetAlignment, 1U));
    _cameraBuffer = makeBuffer(_cameraSlotBytes, true);
    _cameraBlocks.assign(_cameraSlotBytes / 4, 0.0F);
    set->bindBuffer(UBOCamera::BINDING, makeCameraView(), 0);

    set->bindBuffer(UBOShadow::BINDING, makeBuffer(UBOShadow::SIZE, false), 0);
    set->bindBuffer(UBOCSM::BINDING, makeBuffer(UBOCSM::SIZE, false), 0);
    _shadowBlocksWritten = false;
}

void PipelineUBO::destroy() {
    for (const auto &buffer : _ownedBuffers) buffer->destroy();
    _ownedBuffers.clear();
    _cameraBufferView = nullptr;
    _cameraBuffer = nullptr;
}

void PipelineUBO::updateGlobalBlock(const scene::Camera *camera) {
    gfx::DescriptorSet *set = _pipeline->getDescriptorSet();
    set->update();
    fillGlobalBlock(camera, _globalBlock.data());
    gfx::Buffer *globals = bufferAt(UBOGlobal::BINDING);
    globals->update(_globalBlock.data(), UBOGlobal::SIZE);
    if (GlobalDSManager *manager = _pipeline->getGlobalDSManager()) {
        manager->bindBuffer(UBOGlobal::BINDING, globals);
        manager->update();
    }
}

void PipelineUBO::updateCameraBlocks(GlobalDSManager *manager, const std::vector<scene::Camera *> &cameras) {
    const auto needed = static_cast<uint32_t>(cameras.size()) * _cameraSlotBytes;
    if (_cameraBuffer->getSize() < needed) {
        _cameraBuffer->resize(needed);
        _cameraBlocks.resize(needed / 4, 0.0F);
        forget(_cameraBufferView.get());
        gfx::Buffer *view = makeCameraView();
        if (manager) manager->bindBuffer(UBOCamera::BINDING, view);
    }
    const uint32_t slotFloats = _cameraSlotBytes / 4;
    for (size_t i = 0; i < cameras.size(); ++i) {
        fillCameraBlock(_pipeline, _cameraBlocks.data() + i * slotFloats, cameras[i], cameras[i]->getScene());
    }
    _cameraBuffer->update(_cameraBlocks.data(), _cameraBuffer->getSize());
    _currentCameraOffset = 0;
}

void PipelineUBO::updateCameraBlock(const scene::Camera *camera) { updateCameraBlock(camera, camera->getScene()); }

void PipelineUBO::updateCameraBlock(const scene::Camera *camera, const scene::RenderScene *scene) {
    // The slot of the camera being drawn: the global set is bound at its offset.
    const size_t slot = std::min<size_t>(_currentCameraOffset / 4, _cameraBlocks.size() - _cameraSlotBytes / 4);
    fillCameraBlock(_pipeline, _cameraBlocks.data() + slot, camera, scene);
    _pipeline->getCommandBuffers()[0]->updateBuffer(_cameraBuffer.get(), _cameraBlocks.data(),
                                                    _cameraBuffer->getSize());
}

void PipelineUBO::updateShadowBlocks(const scene::Camera *camera) {
    const PipelineSceneData *data = sceneDataOf(_pipeline);
    const scene::Shadows *shadows = data->getShadows();
    if (!shadows->isEnabled() && _shadowBlocksWritten) return;
    _shadowBlocksWritten = true;

    gfx::DescriptorSet *set = _pipeline->getDescriptorSet();
    const scene::RenderScene *scene = camera->getScene();
    const scene::DirectionalLight *mainLight = scene ? scene->getMainLight() : nullptr;
    if (mainLight && shadows->getType() == scene::ShadowType::SHADOW_MAP) {
        const auto &framebuffers = data->getShadowFramebufferMap();
        auto it = framebuffers.find(mainLight);
        if (it != framebuffers.end() && it->second && !it->second->getColorTextures().empty()) {
            set->bindTexture(SHADOWMAP::BINDING, it->second->getColorTextures()[0], 0);
        }
    }
    fillShadowBlocks(_pipeline, _shadowBlock.data(), _csmBlock.data(), camera);
    set->update();
    gfx::CommandBuffer *commands = _pipeline->getCommandBuffers()[0];
    commands->updateBuffer(bufferAt(UBOShadow::BINDING), _shadowBlock.data(), UBOShadow::SIZE);
    commands->updateBuffer(bufferAt(UBOCSM::BINDING), _csmBlock.data(), UBOCSM::SIZE);
}

void PipelineUBO::updateLightShadowBlock(gfx::DescriptorSet *set, const scene::Light *light, uint32_t level) {
    fillLightShadowBlock(_pipeline, _shadowBlock.data(), light, level);
    set->update();
    _pipeline->getCommandBuffers()[0]->updateBuffer(set->getBuffer(UBOShadow::BINDING, 0), _shadowBlock.data(),
                                                    UBOShadow::SIZE);
}

void PipelineUBO::fillGlobalBlock(const scene::Camera *camera, float *out) {
    const Root *root = Root::getInstance();
    const float cumulative = root ? root->getCumulativeTime() : 0.0F;
    const float frameTime = root ? root->getFrameTime() : 0.0F;
    write4(out, UBOGlobal::TIME_OFFSET, cumulative, frameTime, static_cast<float>(getTotalFrames()),
           cumulative - std::floor(frameTime));

    float width = 0.0F;
    float height = 0.0F;
    windowSize(camera, &width, &height);
    write4(out, UBOGlobal::SCREEN_SIZE_OFFSET, width, height, 1.0F / width, 1.0F / height);
    write4(out, UBOGlobal::NATIVE_SIZE_OFFSET, width, height, 1.0F / width, 1.0F / height);
    out[UBOGlobal::PROBE_INFO_OFFSET] =
        static_cast<float>(scene::ReflectionProbeRegistry::getInstance()->getMaxProbeId() + 1);

    const DebugView *debugView = root ? root->getDebugView() : nullptr;
    if (debugView == nullptr) return;
    float low = 0.0F;
    float high = 0.0F;
    float digit = 1.0F;
    for (int32_t k = 0; k < 8; ++k, digit *= 10.0F) {
        if (debugView->isCompositeModeEnabled(k)) low += digit;
        if (debugView->isCompositeModeEnabled(k + 8)) high += digit;
    }
    write4(out, UBOGlobal::DEBUG_VIEW_MODE_OFFSET, static_cast<float>(debugView->getSingleMode()), low, high,
           (debugView->isLightingWithAlbedo() ? 1.0e6F : 0.0F) + (debugView->isCsmLayerColoration() ? 1.0e7F : 0.0F));
}

void PipelineUBO::fillCameraBlock(const RenderPipeline *pipeline, float *out, const scene::Camera *camera,
                                  const scene::RenderScene *scene) {
    // The active set's sky colour keeps the w written here.
    PipelineSceneData *data = pipeline->getPipelineSceneData();
    const bool hdr = data->isHDR();
    const float s = data->getShadingScale();
    const float e = camera->getExposure();

    writeMat4(out, UBOCamera::MAT_VIEW_OFFSET, camera->getMatView());
    writeMat4(out, UBOCamera::MAT_VIEW_INV_OFFSET,
              camera->getNode() ? camera->getNode()->getWorldMatrix() : camera->getMatView().getInversed());
    writeMat4(out, UBOCamera::MAT_PROJ_OFFSET, camera->getMatProj());
    writeMat4(out, UBOCamera::MAT_PROJ_INV_OFFSET, camera->getMatProjInv());
    writeMat4(out, UBOCamera::MAT_VIEW_PROJ_OFFSET, camera->getMatViewProj());
    writeMat4(out, UBOCamera::MAT_VIEW_PROJ_INV_OFFSET, camera->getMatViewProjInv());
    const Vec3 &position = camera->getPosition();
    write4(out, UBOCamera::CAMERA_POS_OFFSET, position.x, position.y, position.z, static_cast<float>(signY));

    // The sky box joins with its subsystem; until then its rotation is 0 degrees: cosine 1, sine 0.
    write4(out, UBOCamera::SURFACE_TRANSFORM_OFFSET, static_cast<float>(camera->getSurfaceTransform()),
           static_cast<float>(camera->getCameraUsage()), 1.0F, 0.0F);
    write4(out, UBOCamera::SCREEN_SCALE_OFFSET, s, s, 1.0F / s, 1.0F / s);
    write4(out, UBOCamera::EXPOSURE_OFFSET, e, 1.0F / e, hdr ? 1.0F : 0.0F, STANDARD_EXPOSURE_SCALE);

    const scene::Shadows *shadows = data->getShadows();
    const scene::DirectionalLight *mainLight = scene ? scene->getMainLight() : nullptr;
    if (mainLight) {
        const Vec3 &direction = mainLight->getDirection();
        const bool mapped = mainLight->isShadowEnabled() && shadows->getType() == scene::ShadowType::SHADOW_MAP;
        write4(out, UBOCamera::MAIN_LIT_DIR_OFFSET, direction.x, direction.y, direction.z, mapped ? 1.0F : 0.0F);
        const Vec3 color = lightColor(mainLight);
        write4(out, UBOCamera::MAIN_LIT_COLOR_OFFSET, color.x, color.y, color.z,
               hdr ? e * mainLight->getIlluminanceHDR() : mainLight->getIlluminanceLDR());
    } else {
        write4(out, UBOCamera::MAIN_LIT_DIR_OFFSET, 0.0F, 0.0F, 1.0F, 0.0F);
        write4(out, UBOCamera::MAIN_LIT_COLOR_OFFSET, 0.0F, 0.0F, 0.0F, 0.0F);
    }

    scene::Ambient *ambient = data->getAmbient();
    Vec4 &skyColor = hdr ? ambient->skyColorHDR : ambient->skyColorLDR;
    skyColor.w = (hdr ? ambient->skyIllumHDR * e : ambient->skyIllumLDR);
    write4(out, UBOCamera::AMBIENT_SKY_OFFSET, skyColor);
    const Vec4 &ground = hdr ? ambient->groundAlbedoHDR : ambient->groundAlbedoLDR;
    write4(out, UBOCamera::AMBIENT_GROUND_OFFSET, ground.x, ground.y, ground.z,
           static_cast<float>(ambient->getMipmapCount()));

    const scene::Fog *fog = data->getFog();
    const Vec4 &fogColor = fog->getColorArray();
    write4(out, UBOCamera::GLOBAL_FOG_COLOR_OFFSET, fogColor.x, fogColor.y, fogColor.z, fogColor.z);
    out[UBOCamera::GLOBAL_FOG_BASE_OFFSET] = fog->fogStart;
    out[UBOCamera::GLOBAL_FOG_BASE_OFFSET + 1] = fog->fogEnd;
    out[UBOCamera::GLOBAL_FOG_BASE_OFFSET + 2] = fog->fogDensity;
    out[UBOCamera::GLOBAL_FOG_ADD_OFFSET] = fog->fogTop;
    out[UBOCamera::GLOBAL_FOG_ADD_OFFSET + 1] = fog->fogRange;
    out[UBOCamera::GLOBAL_FOG_ADD_OFFSET + 2] = fog->fogAtten;

    out[UBOCamera::NEAR_FAR_OFFSET] = camera->getNearClip();
    out[UBOCamera::NEAR_FAR_OFFSET + 1] = camera->getFarClip();
    out[UBOCamera::NEAR_FAR_OFFSET + 2] = camera->getClipSpaceMinz();

    float width = 0.0F;
    float height = 0.0F;
    windowSize(camera, &width, &height);
    const Vec4 &v = camera->getViewport();
    write4(out, UBOCamera::VIEW_PORT_OFFSET, width * s * v.x, height * s * v.y, width * s * v.z, height * s * v.w);
}

void PipelineUBO::fillShadowBlocks(const RenderPipeline *pipeline, float *shadowOut, float *csmOut,
                                   const scene::Camera *camera) {
    const PipelineSceneData *data = sceneDataOf(pipeline);
    const scene::Shadows *shadows = data->getShadows();
    const scene::RenderScene *scene = camera->getScene();
    const scene::DirectionalLight *light = scene ? scene->getMainLight() : nullptr;
    if (!shadows->isEnabled() || light == nullptr) return;
    const float packing = packingOf(pipeline->getDevice());

    if (shadows->getType() == scene::ShadowType::SHADOW_MAP && light->isShadowEnabled()) {
        const CSMLayers &layers = *data->getCSMLayers();
        const float saturation = 1.0F - light->getShadowSaturation();
        if (usesSingleMap(light, data->getCSMSupported())) {
            const ShadowTransformInfo &special = layers.getSpecialLayer();
            writeLayerMatrices(shadowOut, special);
            const bool fixed = light->isShadowFixedArea();
            write4(shadowOut, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET,
                   fixed ? light->getShadowNear() : SHADOW_CAMERA_NEAR,
                   fixed ? light->getShadowFar() : special.getShadowCameraFar(), 0.0F, saturation);
            write4(shadowOut, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 0.0F, packing,
                   light->getShadowNormalBias(), fixed ? 0.0F : 1.0F);
        } else {
            const uint32_t levels = CSMLayers::clampedLevel(light->getCSMLevel());
            const float t = cascadeTexelFactor(light->getShadowPcf(), shadows->getSize().x);
            for (uint32_t i = 0; i < levels; ++i) {
                const CSMLayerInfo &layer = *layers.getLayers()[i];
                const float *v = layer.getMatShadowView().m;
                write4(csmOut, UBOCSM::CSM_VIEW_DIR_0_OFFSET + 4 * i, v[0], v[4], v[8], t);
                write4(csmOut, UBOCSM::CSM_VIEW_DIR_1_OFFSET + 4 * i, v[1], v[5], v[9], layer.getSplitCameraNear());
                write4(csmOut, UBOCSM::CSM_VIEW_DIR_2_OFFSET + 4 * i, v[2], v[6], v[10], layer.getSplitCameraFar());
                write4(csmOut, UBOCSM::CSM_ATLAS_OFFSET + 4 * i, layer.getCSMAtlas());
                writeMat4(csmOut, UBOCSM::MAT_CSM_VIEW_PROJ_OFFSET + 16 * i, layer.getMatShadowViewProj());
                writeProjDepthInfo(csmOut, UBOCSM::CSM_PROJ_DEPTH_INFO_OFFSET + 4 * i, layer.getMatShadowProj());
                writeProjInfo(csmOut, UBOCSM::CSM_PROJ_INFO_OFFSET + 4 * i, layer.getMatShadowProj());
            }
            write4(csmOut, UBOCSM::CSM_SPLITS_INFO_OFFSET, light->getCSMTransitionRange(), 0.0F, 0.0F, 0.0F);
            write4(shadowOut, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, SHADOW_CAMERA_NEAR,
                   light->getShadowDistance(), 0.0F, saturation);
            write4(shadowOut, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 0.0F, packing,
                   light->getShadowNormalBias(), static_cast<float>(levels));
        }
        write4(shadowOut, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, shadows->getSize().x,
               shadows->getSize().y, static_cast<float>(light->getShadowPcf()), light->getShadowBias());
    } else if (shadows->getType() == scene::ShadowType::PLANAR) {
        fillPlanarShadowPlane(shadows, shadowOut);
        write4(shadowOut, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, 0.0F, 0.0F, 0.0F,
               shadows->getPlaneBias());
    }
    writeShadowColor(shadows, shadowOut);
}

void PipelineUBO::fillLightShadowBlock(const RenderPipeline *pipeline, float *out, const scene::Light *light,
                                       uint32_t level) {
    const PipelineSceneData *data = sceneDataOf(pipeline);
    const scene::Shadows *shadows = data->getShadows();
    const gfx::Device *device = pipeline->getDevice();
    const float packing = packingOf(device);

    if (light->getType() == scene::LightType::DIRECTIONAL) {
        const auto *dir = static_cast<const scene::DirectionalLight *>(light);
        if (shadows->isEnabled() && dir->isShadowEnabled() && shadows->getType() == scene::ShadowType::SHADOW_MAP) {
            const CSMLayers &layers = *data->getCSMLayers();
            const bool single = usesSingleMap(dir, data->getCSMSupported());
            // The cascade index names one of the four layers.
            const CSMLayerInfo &cascade = *layers.getLayers()[std::min(level, CSMLayers::MAX_LEVELS - 1)];
            const ShadowTransformInfo &layer = single ? layers.getSpecialLayer() : cascade;
            writeLayerMatrices(out, layer);
            float near = SHADOW_CAMERA_NEAR;
            float far = layers.getSpecialLayer().getShadowCameraFar();
            float w = 1.0F;
            if (!single) {
                near = cascade.getSplitCameraNear();
                far = cascade.getSplitCameraFar();
                w = static_cast<float>(CSMLayers::clampedLevel(dir->getCSMLevel()));
            } else if (dir->isShadowFixedArea()) {
                near = dir->getShadowNear();
                far = dir->getShadowFar();
                w = 0.0F;
            }
            write4(out, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, near, far, 0.0F,
                   1.0F - dir->getShadowSaturation());
            write4(out, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 0.0F, packing,
                   dir->getShadowNormalBias(), w);
            write4(out, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, shadows->getSize().x,
                   shadows->getSize().y, static_cast<float>(dir->getShadowPcf()), dir->getShadowBias());
        }
    } else if (light->getType() == scene::LightType::SPOT) {
        const auto *spot = static_cast<const scene::SpotLight *>(light);
        if (shadows->isEnabled() && spot->isShadowEnabled()) {
            const Mat4 view = spot->getNode() ? spot->getNode()->getWorldMatrix().getInversed() : Mat4();
            const gfx::DeviceCaps &caps = device->getCapabilities();
            Mat4 proj;
            Mat4::createPerspective(spot->getAngle(), 1.0F, 0.001F, spot->getRange(), true, caps.clipSpaceMinZ,
                                    caps.clipSpaceSignY, 0, &proj);
            Mat4 viewProj;
            Mat4::multiply(proj, view, &viewProj);
            writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_OFFSET, view);
            writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET, viewProj);
            write4(out, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, 0.01F, spot->getRange(), 0.0F, 0.0F);
            write4(out, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 2.0F, packing,
                   spot->getShadowNormalBias(), 0.0F);
            write4(out, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, shadows->getSize().x,
                   shadows->getSize().y, spot->getShadowPcf(), spot->getShadowBias());
        }
    }
    writeShadowColor(shadows, out);
}

void PipelineUBO::fillPlanarShadowPlane(const scene::Shadows *shadows, float *shadowOut) {
    const Vec3 normal = shadows->getNormal().getNormalized();
    write4(shadowOut, UBOShadow::PLANAR_NORMAL_DISTANCE_INFO_OFFSET, normal.x, normal.y, normal.z,
           -shadows->getDistance());
}

} // namespace qz::pipeline
