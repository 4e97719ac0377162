#include "renderer/pipeline/custom/NativeBuiltinUtils.h"

#include <algorithm>
#include <cmath>

#include "assets/BuiltinResMgr.h"
#include "base/Log.h"
#include "assets/TextureBase.h"
#include "assets/TextureCube.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/CSMLayers.h"
#include "scene/DebugView.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/custom/RenderGraphWrites.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/RenderInterface.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"

namespace qz::render {

namespace {

constexpr float kStandardExposureScale = 38400.0F;
constexpr float kDegreesToRadians = 0.017453292519943295F;
constexpr float kShadowCameraNear = 0.1F;

Vec3 colorOf(const scene::Light *light) {
    Vec3 color = light->getColor();
    if (light->isUseColorTemperature()) {
        const Vec3 &t = light->getColorTemperatureRGB();
        color = Vec3(color.x * t.x, color.y * t.y, color.z * t.z);
    }
    return color;
}

// 0 when the device renders to and samples single-channel float textures, else 1.
float packingOf(const gfx::Device *device) {
    return device != nullptr && pipeline::supportsFloatRenderFormat(device) ? 0.0F : 1.0F;
}

void writeProjDepthInfo(BindingData &out, const LayoutGraphData &g, std::string_view name, const Mat4 &p) {
    writeVec4(out, g, name, p.m[10], p.m[14], p.m[11], p.m[15]);
}
void writeProjInfo(BindingData &out, const LayoutGraphData &g, std::string_view name, const Mat4 &p) {
    writeVec4(out, g, name, p.m[0], p.m[5], 1.0F / p.m[0], 1.0F / p.m[5]);
}

void writePlanarPlane(BindingData &out, const LayoutGraphData &g, const scene::Shadows *shadows) {
    const Vec3 n = shadows->getNormal().getNormalized();
    writeVec4(out, g, "qz_planarNDInfo", n.x, n.y, n.z, -shadows->getDistance());
}

bool singleMap(const scene::DirectionalLight *light) {
    return light->isShadowFixedArea() || light->getCSMLevel() == 1;
}

// The spot light's view and projection: its node's inverse world matrix, a square perspective over its angle.
void spotMatrices(const gfx::Device *device, const scene::SpotLight *spot, Mat4 *view, Mat4 *proj) {
    *view = spot->getNode() != nullptr ? spot->getNode()->getWorldMatrix().getInversed() : Mat4();
    const gfx::DeviceCaps &caps = device->getCapabilities();
    Mat4::createPerspective(spot->getAngle(), 1.0F, 0.001F, spot->getRange(), true, caps.clipSpaceMinZ,
                            caps.clipSpaceSignY, 0, proj);
}

void bindCube(gfx::Device *device, const LayoutGraphData &g, BindingData &out, std::string_view name,
              const TextureBase *texture) {
    writeTexture(out, g, name, texture->getGFXTexture());
    writeSampler(out, g, name, device->getSampler(texture->getSamplerInfo()));
}

const TextureBase *defaultCube() {
    BuiltinResMgr *builtins = BuiltinResMgr::getInstance();
    static const std::string kName = "default-cube-texture";
    return builtins ? dynamic_cast<const TextureBase *>(builtins->getAsset(kName)) : nullptr;
}

ShadowLayerSnapshot snapshotOf(const pipeline::ShadowTransformInfo &layer) {
    ShadowLayerSnapshot s;
    s.matShadowView = layer.getMatShadowView();
    s.matShadowProj = layer.getMatShadowProj();
    s.matShadowViewProj = layer.getMatShadowViewProj();
    s.validFrustum = layer.getValidFrustum();
    s.splitFrustum = layer.getSplitFrustum();
    s.lightViewFrustum = layer.getLightViewFrustum();
    s.castLightViewBoundingBox = layer.getCastLightViewBoundingBox();
    s.shadowCameraFar = layer.getShadowCameraFar();
    return s;
}

} // namespace

uint8_t combinedSignY(const gfx::Device *device) {
    if (device == nullptr) return 0;
    const gfx::DeviceCaps &caps = device->getCapabilities();
    return static_cast<uint8_t>(2 * static_cast<int>(caps.screenSpaceSignY * 0.5F + 0.5F) +
                                static_cast<int>(caps.clipSpaceSignY * 0.5F + 0.5F));
}

void applyCameraConstants(const scene::Camera *camera, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                          const scene::DirectionalLight *mainLight, BindingData &out) {
    const bool hdr = data.isHDR();
    const float s = data.getShadingScale();
    const float e = camera->getExposure();

    writeMat4(out, g, "qz_matView", camera->getMatView());
    writeMat4(out, g, "qz_matViewInv",
              camera->getNode() != nullptr ? camera->getNode()->getWorldMatrix() : camera->getMatView().getInversed());
    writeMat4(out, g, "qz_matProj", camera->getMatProj());
    writeMat4(out, g, "qz_matProjInv", camera->getMatProjInv());
    writeMat4(out, g, "qz_matViewProj", camera->getMatViewProj());
    writeMat4(out, g, "qz_matViewProjInv", camera->getMatViewProjInv());
    const Vec3 &position = camera->getPosition();
    writeVec4(out, g, "qz_cameraPos", position.x, position.y, position.z,
              static_cast<float>(combinedSignY(camera->getDevice() ? camera->getDevice() : gfx::Device::getInstance())));
    const float angle = data.getSkybox()->getRotationAngle() * kDegreesToRadians;
    writeVec4(out, g, "qz_surfaceTransform", static_cast<float>(camera->getSurfaceTransform()),
              static_cast<float>(camera->getCameraUsage()), std::cos(angle), std::sin(angle));
    writeVec4(out, g, "qz_screenScale", s, s, 1.0F / s, 1.0F / s);
    writeVec4(out, g, "qz_exposure", e, 1.0F / e, hdr ? 1.0F : 0.0F, kStandardExposureScale);

    if (mainLight != nullptr) {
        const Vec3 &dir = mainLight->getDirection();
        const bool mapped =
            mainLight->isShadowEnabled() && data.getShadows()->getType() == scene::ShadowType::SHADOW_MAP;
        writeVec4(out, g, "qz_mainLitDir", dir.x, dir.y, dir.z, mapped ? 1.0F : 0.0F);
        const Vec3 color = colorOf(mainLight);
        writeVec4(out, g, "qz_mainLitColor", color.x, color.y, color.z,
                  hdr ? mainLight->getIlluminanceHDR() * e : mainLight->getIlluminanceLDR());
    } else {
        writeVec4(out, g, "qz_mainLitDir", 0.0F, 0.0F, 1.0F, 0.0F);
        writeVec4(out, g, "qz_mainLitColor", 0.0F, 0.0F, 0.0F, 0.0F);
    }

    scene::Ambient *ambient = data.getAmbient();
    Vec4 &sky = hdr ? ambient->skyColorHDR : ambient->skyColorLDR;
    sky.w = hdr ? ambient->skyIllumHDR * e : ambient->skyIllumLDR;
    writeVec4(out, g, "qz_ambientSky", sky);
    const Vec4 &ground = hdr ? ambient->groundAlbedoHDR : ambient->groundAlbedoLDR;
    const TextureCube *envmap = data.getSkybox()->getEnvmap();
    writeVec4(out, g, "qz_ambientGround", ground.x, ground.y, ground.z,
              envmap != nullptr ? static_cast<float>(envmap->mipmapLevel()) : 1.0F);

    const scene::Fog *fog = data.getFog();
    const Vec4 &fogColor = fog->getColorArray();
    writeVec4(out, g, "qz_fogColor", fogColor.x, fogColor.y, fogColor.z, fogColor.z);
    writeVec4(out, g, "qz_fogBase", fog->fogStart, fog->fogEnd, fog->fogDensity, 0.0F);
    writeVec4(out, g, "qz_fogAdd", fog->fogTop, fog->fogRange, fog->fogAtten, 0.0F);
    writeVec4(out, g, "qz_nearFar", camera->getNearClip(), camera->getFarClip(), camera->getClipSpaceMinz(), 0.0F);

    const scene::RenderWindow *window = camera->getWindow();
    const auto width = static_cast<float>(window ? window->getWidth() : camera->getWidth());
    const auto height = static_cast<float>(window ? window->getHeight() : camera->getHeight());
    const Vec4 &v = camera->getViewport();
    writeVec4(out, g, "qz_viewPort", v.x, v.y, width * s * v.z, height * s * v.w);
}

void applyEnvironmentBindings(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                              BindingData &out) {
    const scene::Skybox *skybox = data.getSkybox();
    if (const TextureCube *reflection = skybox->getReflectionMap()) {
        bindCube(device, g, out, "qz_environment", reflection);
    } else {
        const TextureBase *environment = skybox->getEnvmap();
        if (environment == nullptr) environment = defaultCube();
        if (environment != nullptr) bindCube(device, g, out, "qz_environment", environment);
    }
    const TextureBase *diffuse = skybox->getDiffuseMap();
    if (diffuse == nullptr) diffuse = defaultCube();
    if (diffuse != nullptr) bindCube(device, g, out, "qz_diffuseMap", diffuse);

    gfx::SamplerInfo point;
    point.minFilter = gfx::Filter::POINT;
    point.magFilter = gfx::Filter::POINT;
    point.mipFilter = gfx::Filter::NONE;
    point.addressU = gfx::Address::CLAMP;
    point.addressV = gfx::Address::CLAMP;
    point.addressW = gfx::Address::CLAMP;
    point.maxAnisotropy = 0;
    point.cmpFunc = gfx::ComparisonFunc::ALWAYS;
    gfx::Sampler *sampler = device->getSampler(point);
    writeSampler(out, g, "qz_shadowMap", sampler);
    writeSampler(out, g, "qz_spotShadowMap", sampler);
}

void applyPassGlobalConstants(uint32_t width, uint32_t height, Setter &builder) {
    const Root *root = Root::getInstance();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    builder.setVec4("qz_time", Vec4(root ? root->getCumulativeTime() : 0.0F, root ? root->getFrameTime() : 0.0F,
                                    static_cast<float>(pipeline::getTotalFrames()), 0.0F));
    builder.setVec4("qz_screenSize", Vec4(w, h, 1.0F / w, 1.0F / h));
    builder.setVec4("qz_nativeSize", Vec4(w, h, 1.0F / w, 1.0F / h));
    const pipeline::DebugView *view = root ? root->getDebugView() : nullptr;
    Vec4 mode;
    if (view != nullptr && view->isEnabled()) {
        float low = 0.0F;
        float high = 0.0F;
        float digit = 1.0F;
        for (int32_t i = 0; i < 8; ++i, digit *= 10.0F) {
            if (view->isCompositeModeEnabled(i)) low += digit;
            if (view->isCompositeModeEnabled(i + 8)) high += digit;
        }
        mode = Vec4(static_cast<float>(view->getSingleMode()), low, high,
                    (view->isLightingWithAlbedo() ? 1.0e6F : 0.0F) + (view->isCsmLayerColoration() ? 1.0e7F : 0.0F));
    }
    static const std::string kName = "qz_debug_view_mode"; // made once: the name outgrows a short string
    builder.setVec4(kName, mode);
}

void packLightEntry(const scene::Light *light, bool hdr, float exposure, const scene::Shadows *shadows,
                    float block[20]) {
    const Vec3 color = colorOf(light);
    const auto set3 = [block](int vector, float x, float y, float z) {
        block[vector * 4] = x;
        block[vector * 4 + 1] = y;
        block[vector * 4 + 2] = z;
    };
    const auto set4 = [&](int vector, float x, float y, float z, float w) {
        set3(vector, x, y, z);
        block[vector * 4 + 3] = w;
    };
    const auto luminanceOf = [&](float hdrValue, float ldrValue) {
        return hdr ? hdrValue * exposure * 10000.0F : ldrValue;
    };
    switch (light->getType()) {
        case scene::LightType::SPHERE: {
            const auto *sphere = static_cast<const scene::SphereLight *>(light);
            const Vec3 &p = sphere->getPosition();
            set4(0, p.x, p.y, p.z, 1.0F);
            set4(1, color.x, color.y, color.z, luminanceOf(sphere->getLuminanceHDR(), sphere->getLuminanceLDR()));
            set4(2, sphere->getSize(), sphere->getRange(), 0.0F, 0.0F);
            break;
        }
        case scene::LightType::SPOT: {
            const auto *spot = static_cast<const scene::SpotLight *>(light);
            const Vec3 &p = spot->getPosition();
            set4(0, p.x, p.y, p.z, 2.0F);
            set4(1, color.x, color.y, color.z, luminanceOf(spot->getLuminanceHDR(), spot->getLuminanceLDR()));
            const bool shadowed = shadows != nullptr && shadows->isEnabled() && spot->isShadowEnabled() &&
                                  shadows->getType() == scene::ShadowType::SHADOW_MAP;
            set4(2, spot->getSize(), spot->getRange(), spot->getSpotAngle(), shadowed ? 1.0F : 0.0F);
            const Vec3 &d = spot->getDirection();
            set3(3, d.x, d.y, d.z);
            set4(4, 0.0F, 0.0F, 0.0F, spot->getAngleAttenuationStrength());
            break;
        }
        case scene::LightType::POINT: {
            const auto *point = static_cast<const scene::PointLight *>(light);
            const Vec3 &p = point->getPosition();
            set4(0, p.x, p.y, p.z, 3.0F);
            set4(1, color.x, color.y, color.z, luminanceOf(point->getLuminanceHDR(), point->getLuminanceLDR()));
            set4(2, 0.0F, point->getRange(), 0.0F, 0.0F);
            break;
        }
        case scene::LightType::RANGED_DIRECTIONAL: {
            const auto *ranged = static_cast<const scene::RangedDirectionalLight *>(light);
            const Vec3 &p = ranged->getPosition();
            set4(0, p.x, p.y, p.z, 4.0F);
            set4(1, color.x, color.y, color.z, luminanceOf(ranged->getIlluminanceHDR(), ranged->getIlluminanceLDR()));
            const Vec3 &r = ranged->getRight();
            set4(2, r.x, r.y, r.z, 0.0F);
            const Vec3 &d = ranged->getDirection();
            set4(3, d.x, d.y, d.z, 0.0F);
            const Vec3 &scale = ranged->getScale();
            set4(4, scale.x * 0.5F, scale.y * 0.5F, scale.z * 0.5F, 0.0F);
            break;
        }
        default:
            set3(0, 0.0F, 0.0F, 0.0F);
            set4(1, color.x, color.y, color.z, 0.0F);
            block[8] = 0.0F;
            block[9] = 0.0F;
            break;
    }
}

void makeQuadVertexData(const gfx::Device *device, const Vec4 &area, float out[16]) {
    const float x = area.x;
    const float y = area.y;
    const float w = area.z;
    const float h = area.w;
    const bool up = device->getCapabilities().screenSpaceSignY > 0;
    const float a = up ? y : y + h;
    const float b = up ? y + h : y;
    const float vertices[16] = {-1.0F, -1.0F, x, a, 1.0F, -1.0F, x + w, a, -1.0F, 1.0F, x, b, 1.0F, 1.0F, x + w, b};
    std::copy(std::begin(vertices), std::end(vertices), out);
}

void applyMainLightConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                             const scene::DirectionalLight *light, BindingData &out) {
    const scene::Shadows *shadows = data.getShadows();
    if (!shadows->isEnabled()) return;
    const float p = packingOf(device);
    if (shadows->getType() != scene::ShadowType::SHADOW_MAP) {
        writePlanarPlane(out, g, shadows);
        writeVec4(out, g, "qz_shadowWHPBInfo", 0.0F, 0.0F, 0.0F, shadows->getPlaneBias());
    } else if (light != nullptr && light->isShadowEnabled()) {
        const pipeline::CSMLayers &layers = *data.getCSMLayers();
        const float saturation = 1.0F - light->getShadowSaturation();
        if (singleMap(light) || !data.getCSMSupported()) {
            const pipeline::ShadowTransformInfo &special = layers.getSpecialLayer();
            writeMat4(out, g, "qz_matLightView", special.getMatShadowView());
            writeProjDepthInfo(out, g, "qz_shadowProjDepthInfo", special.getMatShadowProj());
            writeProjInfo(out, g, "qz_shadowProjInfo", special.getMatShadowProj());
            writeMat4(out, g, "qz_matLightViewProj", special.getMatShadowViewProj());
            writeVec4(out, g, "qz_shadowNFLSInfo", light->getShadowNear(), light->getShadowFar(), 0.0F, saturation);
            writeVec4(out, g, "qz_shadowLPNNInfo", 0.0F, p, light->getShadowNormalBias(), 0.0F);
        } else {
            const uint32_t n = pipeline::CSMLayers::clampedLevel(light->getCSMLevel());
            const int32_t pcf = light->getShadowPcf();
            const float t = pcf >= 1 && pcf <= 3 ? static_cast<float>(pcf) / (shadows->getSize().x * 0.5F) : 0.0F;
            for (const char *name : {"qz_csmViewDir0", "qz_csmViewDir1", "qz_csmViewDir2", "qz_csmAtlas",
                                     "qz_csmProjDepthInfo", "qz_csmProjInfo"}) {
                resizeVec4Array(out, g, name, n);
            }
            resizeMat4Array(out, g, "qz_matCSMViewProj", n);
            float splits[4] = {0.0F, 0.0F, 0.0F, 0.0F};
            for (uint32_t i = 0; i < n; ++i) {
                const pipeline::CSMLayerInfo &layer = *layers.getLayers()[i];
                const float *v = layer.getMatShadowView().m;
                const Mat4 &proj = layer.getMatShadowProj();
                writeVec4Element(out, g, "qz_csmViewDir0", Vec4(v[0], v[4], v[8], t), i);
                writeVec4Element(out, g, "qz_csmViewDir1", Vec4(v[1], v[5], v[9], layer.getSplitCameraNear()), i);
                writeVec4Element(out, g, "qz_csmViewDir2", Vec4(v[2], v[6], v[10], layer.getSplitCameraFar()), i);
                writeVec4Element(out, g, "qz_csmAtlas", layer.getCSMAtlas(), i);
                writeMat4Element(out, g, "qz_matCSMViewProj", layer.getMatShadowViewProj(), i);
                writeVec4Element(out, g, "qz_csmProjDepthInfo",
                                 Vec4(proj.m[10], proj.m[14], proj.m[11], proj.m[15]), i);
                writeVec4Element(out, g, "qz_csmProjInfo",
                                 Vec4(proj.m[0], proj.m[5], 1.0F / proj.m[0], 1.0F / proj.m[5]), i);
                splits[i] = layer.getSplitCameraFar() / light->getShadowDistance();
            }
            writeVec4(out, g, "qz_csmSplitsInfo", splits[0], splits[1], splits[2], splits[3]);
            writeVec4(out, g, "qz_shadowNFLSInfo", 0.0F, 0.0F, 0.0F, saturation);
            writeVec4(out, g, "qz_shadowLPNNInfo", 0.0F, p, light->getShadowNormalBias(), static_cast<float>(n));
        }
        writeVec4(out, g, "qz_shadowWHPBInfo", shadows->getSize().x, shadows->getSize().y,
                  static_cast<float>(light->getShadowPcf()), light->getShadowBias());
    }
    writeVec4(out, g, "qz_shadowColor", shadows->getShadowColor4f());
}

void applyShadowLightConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                               const CascadeSnapshot *snapshot, const scene::Light *light, uint32_t level,
                               BindingData &out) {
    const scene::Shadows *shadows = data.getShadows();
    const float p = packingOf(device);
    if (light->getType() == scene::LightType::DIRECTIONAL) {
        const auto *dir = static_cast<const scene::DirectionalLight *>(light);
        if (snapshot != nullptr && shadows->isEnabled() && dir->isShadowEnabled() &&
            shadows->getType() == scene::ShadowType::SHADOW_MAP) {
            const bool single = singleMap(dir);
            const ShadowLayerSnapshot &layer =
                single ? snapshot->specialLayer : snapshot->layers[std::min<uint32_t>(level, 3)];
            float near = layer.splitCameraNear;
            float far = layer.splitCameraFar;
            float count = static_cast<float>(dir->getCSMLevel());
            if (single && dir->isShadowFixedArea()) {
                near = dir->getShadowNear();
                far = dir->getShadowFar();
                count = 0.0F;
            } else if (single) {
                near = kShadowCameraNear;
                far = layer.shadowCameraFar;
                count = 1.0F;
            }
            writeMat4(out, g, "qz_matLightView", layer.matShadowView);
            writeProjDepthInfo(out, g, "qz_shadowProjDepthInfo", layer.matShadowProj);
            writeProjInfo(out, g, "qz_shadowProjInfo", layer.matShadowProj);
            writeMat4(out, g, "qz_matLightViewProj", layer.matShadowViewProj);
            writeVec4(out, g, "qz_shadowNFLSInfo", near, far, 0.0F, 1.0F - dir->getShadowSaturation());
            writeVec4(out, g, "qz_shadowLPNNInfo", 0.0F, p, dir->getShadowNormalBias(), count);
            writeVec4(out, g, "qz_shadowWHPBInfo", shadows->getSize().x, shadows->getSize().y,
                      static_cast<float>(dir->getShadowPcf()), dir->getShadowBias());
        }
    } else if (light->getType() == scene::LightType::SPOT) {
        const auto *spot = static_cast<const scene::SpotLight *>(light);
        if (shadows->isEnabled() && spot->isShadowEnabled()) {
            Mat4 view;
            Mat4 proj;
            spotMatrices(device, spot, &view, &proj);
            Mat4 viewProj;
            Mat4::multiply(proj, view, &viewProj);
            writeMat4(out, g, "qz_matLightView", view);
            writeMat4(out, g, "qz_matLightViewProj", viewProj);
            writeVec4(out, g, "qz_shadowNFLSInfo", 0.01F, spot->getRange(), 0.0F, 0.0F);
            writeVec4(out, g, "qz_shadowWHPBInfo", shadows->getSize().x, shadows->getSize().y, spot->getShadowPcf(),
                      spot->getShadowBias());
            writeVec4(out, g, "qz_shadowLPNNInfo", 2.0F, p, spot->getShadowNormalBias(), 0.0F);
        }
    }
    writeVec4(out, g, "qz_shadowColor", shadows->getShadowColor4f());
}

void applyLocalLightShadowConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                                    const scene::DirectionalLight *mainLight, const scene::Light *light,
                                    BindingData &out) {
    const scene::Shadows *shadows = data.getShadows();
    const float p = packingOf(device);
    if (mainLight != nullptr) writePlanarPlane(out, g, shadows);
    const float width = shadows->getSize().x;
    const float height = shadows->getSize().y;
    switch (light->getType()) {
        case scene::LightType::SPHERE:
            writeVec4(out, g, "qz_shadowWHPBInfo", width, height, 1.0F, 0.0F);
            writeVec4(out, g, "qz_shadowLPNNInfo", 1.0F, p, 0.0F, 0.0F);
            break;
        case scene::LightType::SPOT: {
            const auto *spot = static_cast<const scene::SpotLight *>(light);
            Mat4 view;
            Mat4 proj;
            spotMatrices(device, spot, &view, &proj);
            Mat4 viewProj;
            Mat4::multiply(proj, view, &viewProj);
            const Mat4 projInv = proj.getInversed();
            writeMat4(out, g, "qz_matLightView", view);
            writeMat4(out, g, "qz_matLightViewProj", viewProj);
            writeVec4(out, g, "qz_shadowNFLSInfo", kShadowCameraNear, spot->getRange(), 0.0F, 0.0F);
            writeVec4(out, g, "qz_shadowWHPBInfo", width, height, spot->getShadowPcf(), spot->getShadowBias());
            writeVec4(out, g, "qz_shadowLPNNInfo", 2.0F, p, spot->getShadowNormalBias(), 0.0F);
            writeProjDepthInfo(out, g, "qz_shadowInvProjDepthInfo", projInv);
            writeProjDepthInfo(out, g, "qz_shadowProjDepthInfo", proj);
            writeProjInfo(out, g, "qz_shadowProjInfo", proj);
            break;
        }
        case scene::LightType::POINT:
            writeVec4(out, g, "qz_shadowWHPBInfo", width, height, 1.0F, 0.0F);
            writeVec4(out, g, "qz_shadowLPNNInfo", 3.0F, p, 0.0F, 0.0F);
            break;
        default: break;
    }
}

const CascadeSnapshot *getOrCreateShadowSnapshot(ShadowSnapshotCache &cache, pipeline::PipelineSceneData &data,
                                                 const scene::Camera *camera, const scene::DirectionalLight *light) {
    if (light == nullptr || light->getNode() == nullptr) return nullptr;
    const scene::Shadows *shadows = data.getShadows();
    if (!shadows->isEnabled() || shadows->getType() != scene::ShadowType::SHADOW_MAP) return nullptr;
    const ShadowSnapshotKey key{camera, light};
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();

    auto snapshot = std::make_unique<CascadeSnapshot>();
    pipeline::CSMLayers &layers = *data.getCSMLayers();
    // The layers follow the scene's main light: without one they stay as they are.
    const scene::RenderScene *scene = camera != nullptr ? camera->getScene() : nullptr;
    if (scene != nullptr && scene->getMainLight() != nullptr) layers.update(&data, camera);
    for (size_t i = 0; i < snapshot->layers.size(); ++i) {
        const pipeline::CSMLayerInfo &layer = *layers.getLayers()[i];
        ShadowLayerSnapshot &s = snapshot->layers[i];
        s = snapshotOf(layer);
        s.splitCameraNear = layer.getSplitCameraNear();
        s.splitCameraFar = layer.getSplitCameraFar();
        s.csmAtlas = layer.getCSMAtlas();
    }
    snapshot->specialLayer = snapshotOf(layers.getSpecialLayer());
    snapshot->shadowDistance = light->getShadowDistance();
    return cache.emplace(key, std::move(snapshot)).first->second.get();
}

const geometry::Frustum *getShadowCullingFrustum(const ShadowSnapshotCache &cache,
                                                 const pipeline::PipelineSceneData &data, const scene::Camera *camera,
                                                 const scene::DirectionalLight *light, uint32_t level) {
    if (data.getShadows()->getType() == scene::ShadowType::PLANAR) return camera ? camera->getFrustum() : nullptr;
    auto it = cache.find(ShadowSnapshotKey{camera, light});
    if (it == cache.end()) return nullptr;
    const CascadeSnapshot &snapshot = *it->second;
    if (light != nullptr && singleMap(light)) return &snapshot.specialLayer.validFrustum;
    return &snapshot.layers[std::min<uint32_t>(level, 3)].validFrustum;
}

// ---- the pipeline's built-in constants on the whole graph -------------------------------------------------------

void NativePipeline::update(const scene::Camera *camera) {
    if (camera == nullptr || !pipelineSceneData) return;
    const scene::Shadows *shadows = pipelineSceneData->getShadows();
    const scene::RenderScene *scene = camera->getScene();
    if (shadows->isEnabled() && shadows->getType() == scene::ShadowType::SHADOW_MAP && scene != nullptr &&
        scene->getMainLight() != nullptr) {
        pipelineSceneData->getCSMLayers()->update(pipelineSceneData.get(), camera);
    }
}

void NativePipeline::setBuiltinCameraConstants(const scene::Camera *camera) {
    if (camera == nullptr || !pipelineSceneData) return;
    const scene::RenderScene *scene = camera->getScene();
    applyCameraConstants(camera, layoutGraph(), *pipelineSceneData, scene ? scene->getMainLight() : nullptr,
                         renderGraph.globalBindings);
}

void NativePipeline::setBuiltinDirectionalLightConstants(const scene::DirectionalLight *light,
                                                         const scene::Camera * /*camera*/) {
    if (light == nullptr || !pipelineSceneData) return;
    applyMainLightConstants(device, layoutGraph(), *pipelineSceneData, light, renderGraph.globalBindings);
}

namespace {
void localLightOnGraph(NativePipeline &p, const scene::Light *light, const scene::Camera *camera) {
    if (light == nullptr || !p.pipelineSceneData) return;
    if (camera == nullptr || camera->getScene() == nullptr) {
        QZ_LOGE("[ERROR] file renderer/pipeline/custom/NativeBuiltinUtils: line %d ", __LINE__);
        QZ_LOGE("the light constants need a camera that belongs to a render scene");
        return;
    }
    applyLocalLightShadowConstants(p.device, p.layoutGraph(), *p.pipelineSceneData, camera->getScene()->getMainLight(),
                                   light, p.renderGraph.globalBindings);
}
} // namespace

void NativePipeline::setBuiltinSphereLightConstants(const scene::SphereLight *light, const scene::Camera *camera) {
    localLightOnGraph(*this, light, camera);
}
void NativePipeline::setBuiltinSpotLightConstants(const scene::SpotLight *light, const scene::Camera *camera) {
    localLightOnGraph(*this, light, camera);
}
void NativePipeline::setBuiltinPointLightConstants(const scene::PointLight *light, const scene::Camera *camera) {
    localLightOnGraph(*this, light, camera);
}

void NativePipeline::setBuiltinDirectionalLightFrustumConstants(const scene::Camera *camera,
                                                                const scene::DirectionalLight *light, uint32_t level) {
    if (light == nullptr || !pipelineSceneData) return;
    const CascadeSnapshot *snapshot = getOrCreateShadowSnapshot(camera, light);
    applyShadowLightConstants(device, layoutGraph(), *pipelineSceneData, snapshot, light, level,
                              renderGraph.globalBindings);
}

void NativePipeline::setBuiltinSpotLightFrustumConstants(const scene::SpotLight *light) {
    if (light == nullptr || !pipelineSceneData) return;
    applyShadowLightConstants(device, layoutGraph(), *pipelineSceneData, nullptr, light, 0,
                              renderGraph.globalBindings);
}

} // namespace qz::render
