/*
 * Computes the built-in shader constants for cameras, lights, shadows and passes and writes them
 * by name into binding data, a pass setter or plain float arrays. The free functions turn scene
 * records into vectors and matrices, and the NativePipeline methods at the end call them with the
 * render graph's global bindings as the target. Main-light shadows take their matrices from the
 * CSM layers, which are shared mutable state and must be updated for a camera before they are
 * read. For passes drawn from a light's view, those layers are copied into a cached snapshot per
 * camera and light, which shadow culling later looks up.
 */
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"

#include <algorithm>
#include <cmath>

#include "assets/BuiltinResMgr.h"
#include "base/Log.h"
#include "assets/TextureBase.h"
#include "assets/TextureCube.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/FrameView.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/custom/RenderGraphWrites.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeSceneRecords.h"
#include "renderer/pipeline/custom/RenderInterface.h"

namespace qz::render {

namespace {

constexpr float kStandardExposureScale = 38400.0F;
// Pi divided by 180, so a rotation of 90 degrees becomes about 1.5708 radians for std::cos and
// std::sin.
constexpr float kDegreesToRadians = 0.017453292519943295F;
// Near distance reported for a single map without a fixed area, and for spot lights in
// applyLocalLightShadowConstants.
constexpr float kShadowCameraNear = 0.1F;

// 0 when the device renders to and samples single-channel float textures, else 1.
float packingOf(const gfx::Device *device) {
    // The null test comes first, so a missing device gives 1 without a capability query.
    return device != nullptr && pipeline::supportsFloatRenderFormat(device) ? 0.0F : 1.0F;
}

// Keeps the four elements that act on view-space z: clip z is z * m[10] + m[14] and clip w is z *
// m[11] + m[15]. A shader can get a depth from these without the full matrix, so the order x, y,
// z, w matters.
void writeProjDepthInfo(BindingData &out, const LayoutGraphData &g, std::string_view name, const Mat4 &p) {
    writeVec4(out, g, name, p.m[10], p.m[14], p.m[11], p.m[15]);
}
// Stores the horizontal and vertical projection scales with their reciprocals. Both scales must be
// non-zero: m[0] = 2 gives 0.5 in z, while 0 would give infinity.
void writeProjInfo(BindingData &out, const LayoutGraphData &g, std::string_view name, const Mat4 &p) {
    writeVec4(out, g, name, p.m[0], p.m[5], 1.0F / p.m[0], 1.0F / p.m[5]);
}

// The distance is negated so that a dot product of the vector with (point, 1) gives the signed
// distance from the plane. With normal (0, 1, 0) and distance 2 the vector is (0, 1, 0, -2), and a
// point at y = 5 yields 3.
void writePlanarPlane(BindingData &out, const LayoutGraphData &g, const ShadowsRecord &shadows) {
    const Vec3 &n = shadows.planeNormal;
    writeVec4(out, g, "qz_planarNDInfo", n.x, n.y, n.z, -shadows.planeDistance);
}

// True when the light uses the special layer instead of the cascade layers. Writing constants and
// choosing a culling frustum both rely on this test, so they must keep agreeing on it.
bool singleMap(const render::LightRecord &light) { return light.shadowFixedArea || light.csmLevel == 1; }

// The spot light's view and projection: its node's inverse world matrix, a square perspective over its angle.
void spotMatrices(const gfx::Device *device, const render::LightRecord &spot, Mat4 *view, Mat4 *proj) {
    *view = spot.worldMatrix != nullptr ? spot.worldMatrix->getInversed() : Mat4();
    // Clip-space depth range and Y direction differ between graphics backends. The projection is
    // built from the device's own values, or shadow depths and rows would not match what the
    // device rasterizes.
    const gfx::DeviceCaps &caps = device->getCapabilities();
    Mat4::createPerspective(spot.angle, 1.0F, 0.001F, spot.range, true, caps.clipSpaceMinZ, caps.clipSpaceSignY, 0,
                            proj);
}

// Binds texture and sampler under the same name. The texture is dereferenced unchecked, so callers
// test it for null first.
void bindCube(gfx::Device *device, const LayoutGraphData &g, BindingData &out, std::string_view name,
              const TextureBase *texture) {
    writeTexture(out, g, name, texture->getGFXTexture());
    writeSampler(out, g, name, device->getSampler(texture->getSamplerInfo()));
}

// Gives null when the resource manager is absent, or when the asset is missing or not a texture,
// because dynamic_cast passes null through. Callers then leave the binding unwritten.
const TextureBase *defaultCube() {
    BuiltinResMgr *builtins = BuiltinResMgr::getInstance();
    static const std::string kName = "default-cube-texture";
    return builtins ? dynamic_cast<const TextureBase *>(builtins->getAsset(kName)) : nullptr;
}

// Copies the part that cascades and the special layer have in common. Split distances and the
// atlas are not part of it: getOrCreateShadowSnapshot adds them for the cascades, and users of the
// special layer must take near and far from elsewhere.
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

// The main light's shadow-map constants: one map (its special layer) or its cascades.
void writeMainLightShadow(const LayoutGraphData &g, pipeline::PipelineSceneData &data, const render::LightRecord &light,
                          const ShadowsRecord &shadows, float p, BindingData &out) {
    // The layers are read as they stand, with no update here, so they must already hold the values
    // for the camera being drawn.
    const pipeline::CSMLayers &layers = *data.getCSMLayers();
    const float saturation = 1.0F - light.shadowSaturation;
    // A device without CSM support takes this path too, whatever cascade level the light asks for.
    if (singleMap(light) || !data.getCSMSupported()) {
        const pipeline::ShadowTransformInfo &special = layers.getSpecialLayer();
        writeMat4(out, g, "qz_matLightView", special.getMatShadowView());
        writeProjDepthInfo(out, g, "qz_shadowProjDepthInfo", special.getMatShadowProj());
        writeProjInfo(out, g, "qz_shadowProjInfo", special.getMatShadowProj());
        writeMat4(out, g, "qz_matLightViewProj", special.getMatShadowViewProj());
        writeVec4(out, g, "qz_shadowNFLSInfo", light.shadowNear, light.shadowFar, 0.0F, saturation);
        // x is the light type, 0 for directional, y the depth packing flag and w the cascade
        // count. The 0 in w marks the single map, as opposed to the n written in the cascade
        // branch.
        writeVec4(out, g, "qz_shadowLPNNInfo", 0.0F, p, light.shadowNormalBias, 0.0F);
    } else {
        // The loop below indexes both the layers and the four entries of splits with this count,
        // so it relies on the clamped level staying within four.
        const uint32_t n = pipeline::CSMLayers::clampedLevel(light.csmLevel);
        const float pcf = light.shadowPcf;
        // Turns a filter setting from 1 to 3 into an offset relative to half the map width: a
        // setting of 2 on a map 2048 wide gives 2 / 1024, about 0.00195. Settings outside that
        // range give 0. The result travels in the w of qz_csmViewDir0.
        const float t = pcf >= 1.0F && pcf <= 3.0F ? pcf / (shadows.size.x * 0.5F) : 0.0F;
        // The arrays get their n elements before the loop writes them by index.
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
            // The view matrix is split into the three rows of its rotation part, which leaves each
            // w free for a scalar: the filter offset, the split's near distance and the split's
            // far distance. Translation is not included.
            writeVec4Element(out, g, "qz_csmViewDir0", Vec4(v[0], v[4], v[8], t), i);
            writeVec4Element(out, g, "qz_csmViewDir1", Vec4(v[1], v[5], v[9], layer.getSplitCameraNear()), i);
            writeVec4Element(out, g, "qz_csmViewDir2", Vec4(v[2], v[6], v[10], layer.getSplitCameraFar()), i);
            writeVec4Element(out, g, "qz_csmAtlas", layer.getCSMAtlas(), i);
            writeMat4Element(out, g, "qz_matCSMViewProj", layer.getMatShadowViewProj(), i);
            writeVec4Element(out, g, "qz_csmProjDepthInfo", Vec4(proj.m[10], proj.m[14], proj.m[11], proj.m[15]), i);
            writeVec4Element(out, g, "qz_csmProjInfo", Vec4(proj.m[0], proj.m[5], 1.0F / proj.m[0], 1.0F / proj.m[5]),
                             i);
            // Split ends are stored as fractions of the shadow distance, which must not be zero.
            // Splits ending at 10, 40 and 100 with a distance of 100 give 0.1, 0.4 and 1, and the
            // unused fourth entry stays 0.
            splits[i] = layer.getSplitCameraFar() / light.shadowDistance;
        }
        writeVec4(out, g, "qz_csmSplitsInfo", splits[0], splits[1], splits[2], splits[3]);
        writeVec4(out, g, "qz_shadowNFLSInfo", 0.0F, 0.0F, 0.0F, saturation);
        writeVec4(out, g, "qz_shadowLPNNInfo", 0.0F, p, light.shadowNormalBias, static_cast<float>(n));
    }
    // Common to both branches: map size, filter setting and bias do not depend on the number of
    // cascades.
    writeVec4(out, g, "qz_shadowWHPBInfo", shadows.size.x, shadows.size.y, light.shadowPcf, light.shadowBias);
}

} // namespace

// Packs two signs into two bits, screen space in the higher and clip space in the lower. Each sign
// of -1 or +1 is mapped to 0 or 1 first: screen +1 with clip -1 gives 2 * 1 + 0 = 2, and both at
// +1 give 3. A null device gives 0, the same value as two negative signs.
uint8_t combinedSignY(const gfx::Device *device) {
    if (device == nullptr) return 0;
    const gfx::DeviceCaps &caps = device->getCapabilities();
    return static_cast<uint8_t>(2 * static_cast<int>(caps.screenSpaceSignY * 0.5F + 0.5F) +
                                static_cast<int>(caps.clipSpaceSignY * 0.5F + 0.5F));
}

// Writes the whole set for one camera, including neutral values where the scene has no main light.
// Apart from matViewInv, the matrix pointers in the camera record are dereferenced unchecked and
// must be set.
void applyCameraConstants(const scene::Camera *camera, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                          const scene::DirectionalLight *mainLight, BindingData &out) {
    const bool hdr = data.isHDR();
    const float s = data.getShadingScale();
    const CameraConstants c = cameraConstantsOf(camera);
    const float e = c.exposure;

    writeMat4(out, g, "qz_matView", *c.matView);
    // The stored inverse is optional. Without it the view matrix is inverted here, which costs
    // more but yields the same transform.
    writeMat4(out, g, "qz_matViewInv", c.matViewInv ? *c.matViewInv : c.matView->getInversed());
    writeMat4(out, g, "qz_matProj", *c.matProj);
    writeMat4(out, g, "qz_matProjInv", *c.matProjInv);
    writeMat4(out, g, "qz_matViewProj", *c.matViewProj);
    writeMat4(out, g, "qz_matViewProjInv", *c.matViewProjInv);
    writeVec4(out, g, "qz_cameraPos", c.position.x, c.position.y, c.position.z,
              static_cast<float>(combinedSignY(c.device)));
    const SkyboxRecord skybox = skyboxRecordOf(data);
    const float angle = skybox.rotationAngle * kDegreesToRadians;
    // The skybox rotation is sent as cosine and sine, so shaders need not evaluate them per pixel.
    writeVec4(out, g, "qz_surfaceTransform", c.surfaceTransform, c.usage, std::cos(angle), std::sin(angle));
    // The scale and its reciprocal are sent together: a shading scale of 0.5 gives (0.5, 0.5, 2,
    // 2). A scale of 0 would make the last two infinite.
    writeVec4(out, g, "qz_screenScale", s, s, 1.0F / s, 1.0F / s);
    writeVec4(out, g, "qz_exposure", e, 1.0F / e, hdr ? 1.0F : 0.0F, kStandardExposureScale);

    if (mainLight != nullptr) {
        const MainLightConstants light = mainLightConstantsOf(mainLight);
        const Vec3 &dir = light.direction;
        const bool mapped = light.shadowEnabled && drawsShadowMaps(data.getShadows());
        writeVec4(out, g, "qz_mainLitDir", dir.x, dir.y, dir.z, mapped ? 1.0F : 0.0F);
        // HDR illuminance is multiplied by the camera exposure here, so shaders receive an exposed
        // value; the LDR value goes out unchanged. An HDR illuminance of 40000 at exposure 0.0001
        // becomes 4.
        writeVec4(out, g, "qz_mainLitColor", light.color.x, light.color.y, light.color.z,
                  hdr ? light.illuminanceHDR * e : light.illuminanceLDR);
    } else {
        // Without a main light the constants are still written: a unit direction that can be
        // normalized, and black with zero intensity. Skipping them would leave the values of an
        // earlier call in the bindings.
        writeVec4(out, g, "qz_mainLitDir", 0.0F, 0.0F, 1.0F, 0.0F);
        writeVec4(out, g, "qz_mainLitColor", 0.0F, 0.0F, 0.0F, 0.0F);
    }

    const AmbientRecord ambient = ambientRecordOf(data.getAmbient(), hdr, e);
    writeVec4(out, g, "qz_ambientSky", ambient.sky);
    const Vec4 &ground = ambient.ground;
    // w carries the mip count of the environment map, for choosing a level by roughness; 1 stands
    // in when there is no map.
    writeVec4(out, g, "qz_ambientGround", ground.x, ground.y, ground.z,
              skybox.envmap != nullptr ? static_cast<float>(skybox.envmap->mipmapLevel()) : 1.0F);

    const FogRecord fog = fogRecordOf(data.getFog());
    writeVec4(out, g, "qz_fogColor", fog.color.x, fog.color.y, fog.color.z, fog.color.z);
    writeVec4(out, g, "qz_fogBase", fog.start, fog.end, fog.density, 0.0F);
    writeVec4(out, g, "qz_fogAdd", fog.top, fog.range, fog.atten, 0.0F);
    writeVec4(out, g, "qz_nearFar", c.nearClip, c.farClip, c.clipSpaceMinZ, 0.0F);

    const Vec4 &v = c.viewport;
    // The size is the camera size times shading scale times the viewport fraction: width 1280,
    // scale 0.5 and fraction 0.5 give 320. The x and y offsets go out as the camera holds them.
    writeVec4(out, g, "qz_viewPort", v.x, v.y, c.width * s * v.z, c.height * s * v.w);
}

// Sets up the environment cubes and the shadow-map samplers. For the shadow maps it writes
// samplers but no textures.
void applyEnvironmentBindings(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                              BindingData &out) {
    const SkyboxRecord skybox = skyboxRecordOf(data);
    // The order of preference is reflection map, environment map, default cube. If even the
    // default is missing, the name stays unbound.
    if (const TextureCube *reflection = skybox.reflectionMap) {
        bindCube(device, g, out, "qz_environment", reflection);
    } else {
        const TextureBase *environment = skybox.envmap;
        if (environment == nullptr) environment = defaultCube();
        if (environment != nullptr) bindCube(device, g, out, "qz_environment", environment);
    }
    const TextureBase *diffuse = skybox.diffuseMap;
    if (diffuse == nullptr) diffuse = defaultCube();
    if (diffuse != nullptr) bindCube(device, g, out, "qz_diffuseMap", diffuse);

    gfx::SamplerInfo point;
    // Point filtering without mips returns stored texels as they are. Blending neighbouring depths
    // would produce a depth that belongs to neither surface, and blending depths packed into color
    // channels would corrupt them.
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

// Width and height must be non-zero, since their reciprocals are sent along: 1920 by 1080 gives z
// = 1 / 1920 and w = 1 / 1080. The frame count is sent as a float, which is exact up to 16777216.
void applyPassGlobalConstants(uint32_t width, uint32_t height, Setter &builder) {
    const FrameClockRecord clock = frameClockRecord();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    builder.setVec4("qz_time",
                    Vec4(clock.cumulativeTime, clock.frameTime, static_cast<float>(pipeline::getTotalFrames()), 0.0F));
    builder.setVec4("qz_screenSize", Vec4(w, h, 1.0F / w, 1.0F / h));
    builder.setVec4("qz_nativeSize", Vec4(w, h, 1.0F / w, 1.0F / h));
    const Vec4 mode = clock.debugViewEnabled ? debugViewModesOf(clock) : Vec4();
    static const std::string kName = "qz_debug_view_mode"; // made once: the name outgrows a short string
    builder.setVec4(kName, mode);
}

// Fills five vectors of four floats: position and type, color and brightness, then size, range,
// angle and orientation as the kind needs them. Components that a case does not set, such as
// block[15] for a spot light, keep what the caller had there. The type in block[3] is 1 for
// sphere, 2 for spot, 3 for point and 4 for ranged directional.
void packLightEntry(const scene::Light *light, bool hdr, float exposure, const scene::Shadows *shadows,
                    float block[20]) {
    const render::LightRecord l = lightRecordOf(light);
    const Vec3 &color = l.color;
    // Writes three components and leaves the fourth of that vector untouched, unlike set4.
    const auto set3 = [block](int vector, float x, float y, float z) {
        block[vector * 4] = x;
        block[vector * 4 + 1] = y;
        block[vector * 4 + 2] = z;
    };
    const auto set4 = [&](int vector, float x, float y, float z, float w) {
        set3(vector, x, y, z);
        block[vector * 4 + 3] = w;
    };
    const float brightness = hdr ? l.luminanceHDR * exposure * 10000.0F : l.luminanceLDR;
    const Vec3 &p = l.position;
    switch (l.kind) {
        case render::LightKind::SPHERE:
            set4(0, p.x, p.y, p.z, 1.0F);
            set4(1, color.x, color.y, color.z, brightness);
            set4(2, l.size, l.range, 0.0F, 0.0F);
            break;
        case render::LightKind::SPOT: {
            set4(0, p.x, p.y, p.z, 2.0F);
            set4(1, color.x, color.y, color.z, brightness);
            bool shadowed = false;
            // The flag needs the light's own switch as well as scene shadows that are enabled and
            // use maps, so planar shadows leave it at 0. Null shadows count as none.
            if (shadows != nullptr && l.shadowEnabled) {
                const ShadowsRecord settings = shadowsRecordOf(shadows);
                shadowed = settings.enabled && settings.shadowMap;
            }
            set4(2, l.size, l.range, l.spotAngle, shadowed ? 1.0F : 0.0F);
            set3(3, l.direction.x, l.direction.y, l.direction.z);
            set4(4, 0.0F, 0.0F, 0.0F, l.angleAttenuationStrength);
            break;
        }
        case render::LightKind::POINT:
            set4(0, p.x, p.y, p.z, 3.0F);
            set4(1, color.x, color.y, color.z, brightness);
            set4(2, 0.0F, l.range, 0.0F, 0.0F);
            break;
        case render::LightKind::RANGED_DIRECTIONAL:
            set4(0, p.x, p.y, p.z, 4.0F);
            set4(1, color.x, color.y, color.z, brightness);
            set4(2, l.right.x, l.right.y, l.right.z, 0.0F);
            set4(3, l.direction.x, l.direction.y, l.direction.z, 0.0F);
            // The scale is a full extent and is halved, so the shader can compare distances from
            // the center: a scale of (10, 4, 6) becomes (5, 2, 3).
            set4(4, l.scale.x * 0.5F, l.scale.y * 0.5F, l.scale.z * 0.5F, 0.0F);
            break;
        default:
            set3(0, 0.0F, 0.0F, 0.0F);
            set4(1, color.x, color.y, color.z, 0.0F);
            block[8] = 0.0F;
            block[9] = 0.0F;
            break;
    }
}

// Produces four vertices of position x, y and texture u, v in triangle-strip order: bottom left,
// bottom right, top left, top right in clip coordinates. The area holds x, y, width and height in
// texture coordinates.
void makeQuadVertexData(const gfx::Device *device, const Vec4 &area, float out[16]) {
    const float x = area.x;
    const float y = area.y;
    const float w = area.z;
    const float h = area.w;
    const bool up = device->getCapabilities().screenSpaceSignY > 0;
    // The v range is swapped where screen space points the other way, or the image would appear
    // upside down. For y = 0.25 and h = 0.5, the first two vertices get 0.25 and the last two 0.75
    // with a positive sign, and the reverse otherwise.
    const float a = up ? y : y + h;
    const float b = up ? y + h : y;
    const float vertices[16] = {-1.0F, -1.0F, x, a, 1.0F, -1.0F, x + w, a, -1.0F, 1.0F, x, b, 1.0F, 1.0F, x + w, b};
    std::copy(std::begin(vertices), std::end(vertices), out);
}

// With shadows disabled nothing is written, not even the shadow color. Planar shadows need no
// light, only the plane and its bias, while mapped shadows need a main light whose own shadows are
// on.
void applyMainLightConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                             const scene::DirectionalLight *mainLight, BindingData &out) {
    const ShadowsRecord shadows = shadowsRecordOf(data.getShadows());
    if (!shadows.enabled) return;
    const float p = packingOf(device);
    if (!shadows.shadowMap) {
        writePlanarPlane(out, g, shadows);
        writeVec4(out, g, "qz_shadowWHPBInfo", 0.0F, 0.0F, 0.0F, shadows.planeBias);
    } else if (mainLight != nullptr) {
        const render::LightRecord light = lightRecordOf(lightOf(mainLight));
        if (light.shadowEnabled) writeMainLightShadow(g, data, light, shadows, p, out);
    }
    writeVec4(out, g, "qz_shadowColor", shadows.color);
}

// Writes the constants for drawing into one shadow map from the light's view. The directional
// branch takes its matrices from the snapshot and the spot branch computes them, so a spot light
// can pass a null snapshot. The shadow color is written in either case, even when the other
// constants are skipped.
void applyShadowLightConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                               const CascadeSnapshot *snapshot, const scene::Light *light, uint32_t level,
                               BindingData &out) {
    const ShadowsRecord shadows = shadowsRecordOf(data.getShadows());
    const float p = packingOf(device);
    const render::LightRecord l = lightRecordOf(light);
    if (l.kind == render::LightKind::DIRECTIONAL) {
        if (snapshot != nullptr && shadows.enabled && l.shadowEnabled && shadows.shadowMap) {
            const bool single = singleMap(l);
            const ShadowLayerSnapshot &layer =
                single ? snapshot->specialLayer : snapshot->layers[std::min<uint32_t>(level, 3)];
            float near = layer.splitCameraNear;
            float far = layer.splitCameraFar;
            float count = static_cast<float>(l.csmLevel);
            // The special layer's snapshot carries no split distances, so both single-map cases
            // must replace near and far. A fixed area takes them from the light and reports a
            // count of 0; otherwise the far distance is the one computed for the shadow camera and
            // the count is 1.
            if (single && l.shadowFixedArea) {
                near = l.shadowNear;
                far = l.shadowFar;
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
            writeVec4(out, g, "qz_shadowNFLSInfo", near, far, 0.0F, 1.0F - l.shadowSaturation);
            writeVec4(out, g, "qz_shadowLPNNInfo", 0.0F, p, l.shadowNormalBias, count);
            writeVec4(out, g, "qz_shadowWHPBInfo", shadows.size.x, shadows.size.y, l.shadowPcf, l.shadowBias);
        }
    } else if (l.kind == render::LightKind::SPOT) {
        if (shadows.enabled && l.shadowEnabled) {
            Mat4 view;
            Mat4 proj;
            spotMatrices(device, l, &view, &proj);
            Mat4 viewProj;
            // Projection times view, so a world position goes through the view first. Swapping the
            // operands would give an unusable matrix.
            Mat4::multiply(proj, view, &viewProj);
            writeMat4(out, g, "qz_matLightView", view);
            writeMat4(out, g, "qz_matLightViewProj", viewProj);
            writeVec4(out, g, "qz_shadowNFLSInfo", 0.01F, l.range, 0.0F, 0.0F);
            writeVec4(out, g, "qz_shadowWHPBInfo", shadows.size.x, shadows.size.y, l.shadowPcf, l.shadowBias);
            writeVec4(out, g, "qz_shadowLPNNInfo", 2.0F, p, l.shadowNormalBias, 0.0F);
        }
    }
    writeVec4(out, g, "qz_shadowColor", shadows.color);
}

// Writes the constants for receiving shadows from a sphere, spot or point light. The shadow
// switches are not consulted here, so calling it at all is the caller's decision. Other light
// kinds add nothing beyond the plane.
void applyLocalLightShadowConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                                    const scene::DirectionalLight *mainLight, const scene::Light *light,
                                    BindingData &out) {
    const ShadowsRecord shadows = shadowsRecordOf(data.getShadows());
    const float p = packingOf(device);
    if (mainLight != nullptr) writePlanarPlane(out, g, shadows);
    const float width = shadows.size.x;
    const float height = shadows.size.y;
    const render::LightRecord l = lightRecordOf(light);
    switch (l.kind) {
        case render::LightKind::SPHERE:
            writeVec4(out, g, "qz_shadowWHPBInfo", width, height, 1.0F, 0.0F);
            // x tells the shader the light type: 1 for sphere, 2 for spot and 3 for point, next to
            // 0 for directional lights elsewhere. Sphere and point lights send no matrices.
            writeVec4(out, g, "qz_shadowLPNNInfo", 1.0F, p, 0.0F, 0.0F);
            break;
        case render::LightKind::SPOT: {
            Mat4 view;
            Mat4 proj;
            spotMatrices(device, l, &view, &proj);
            Mat4 viewProj;
            Mat4::multiply(proj, view, &viewProj);
            const Mat4 projInv = proj.getInversed();
            writeMat4(out, g, "qz_matLightView", view);
            writeMat4(out, g, "qz_matLightViewProj", viewProj);
            writeVec4(out, g, "qz_shadowNFLSInfo", kShadowCameraNear, l.range, 0.0F, 0.0F);
            writeVec4(out, g, "qz_shadowWHPBInfo", width, height, l.shadowPcf, l.shadowBias);
            writeVec4(out, g, "qz_shadowLPNNInfo", 2.0F, p, l.shadowNormalBias, 0.0F);
            // The inverse projection's depth elements let a shader go back from a stored depth to
            // a view-space distance, which the forward elements in the next call do in the other
            // direction.
            writeProjDepthInfo(out, g, "qz_shadowInvProjDepthInfo", projInv);
            writeProjDepthInfo(out, g, "qz_shadowProjDepthInfo", proj);
            writeProjInfo(out, g, "qz_shadowProjInfo", proj);
            break;
        }
        case render::LightKind::POINT:
            writeVec4(out, g, "qz_shadowWHPBInfo", width, height, 1.0F, 0.0F);
            writeVec4(out, g, "qz_shadowLPNNInfo", 3.0F, p, 0.0F, 0.0F);
            break;
        default: break;
    }
}

// Returns null when there is no light, no world matrix or no mapped shadows. Otherwise it copies
// the layers once per camera and light. The cache owns the result through a unique_ptr, so the
// returned pointer survives further insertions but not the removal of its entry.
const CascadeSnapshot *getOrCreateShadowSnapshot(ShadowSnapshotCache &cache, pipeline::PipelineSceneData &data,
                                                 const scene::Camera *camera, const scene::DirectionalLight *light) {
    if (light == nullptr) return nullptr;
    const render::LightRecord l = lightRecordOf(lightOf(light));
    if (l.worldMatrix == nullptr) return nullptr;
    const ShadowsRecord shadows = shadowsRecordOf(data.getShadows());
    if (!shadows.enabled || !shadows.shadowMap) return nullptr;
    const ShadowSnapshotKey key{camera, light};
    // A hit returns before the layers are touched, so the stored matrices keep the state of the
    // first call even if the camera or light has moved since. Fresh values need the entry removed
    // first.
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();

    auto snapshot = std::make_unique<CascadeSnapshot>();
    // These layers are one shared object that the next camera's update overwrites. That is why the
    // values are copied below instead of referenced.
    pipeline::CSMLayers &layers = *data.getCSMLayers();
    // The layers follow the scene's main light: without one they stay as they are.
    if (mainLightOf(sceneOf(camera)) != nullptr) layers.update(&data, camera);
    for (size_t i = 0; i < snapshot->layers.size(); ++i) {
        // The snapshot's size drives the loop, so the shared layers must offer at least that many
        // entries.
        const pipeline::CSMLayerInfo &layer = *layers.getLayers()[i];
        ShadowLayerSnapshot &s = snapshot->layers[i];
        s = snapshotOf(layer);
        s.splitCameraNear = layer.getSplitCameraNear();
        s.splitCameraFar = layer.getSplitCameraFar();
        s.csmAtlas = layer.getCSMAtlas();
    }
    snapshot->specialLayer = snapshotOf(layers.getSpecialLayer());
    snapshot->shadowDistance = l.shadowDistance;
    return cache.emplace(key, std::move(snapshot)).first->second.get();
}

// Looks up the volume used to cull shadow casters and never creates a snapshot. For mapped
// shadows, getOrCreateShadowSnapshot must have run on the same cache with the same camera and
// light, or the result is null. The pointer refers into the cache entry and lasts as long as that
// entry.
const geometry::Frustum *getShadowCullingFrustum(const ShadowSnapshotCache &cache,
                                                 const pipeline::PipelineSceneData &data, const scene::Camera *camera,
                                                 const scene::DirectionalLight *light, uint32_t level) {
    // Planar shadows have no light camera, so the view camera's own frustum is used and the cache
    // is not consulted.
    if (shadowsRecordOf(data.getShadows()).planar) return frustumOf(camera);
    auto it = cache.find(ShadowSnapshotKey{camera, light});
    if (it == cache.end()) return nullptr;
    const CascadeSnapshot &snapshot = *it->second;
    if (light != nullptr && singleMap(lightRecordOf(lightOf(light)))) return &snapshot.specialLayer.validFrustum;
    return &snapshot.layers[std::min<uint32_t>(level, 3)].validFrustum;
}

// ---- the pipeline's built-in constants on the whole graph -------------------------------------------------------

void NativePipeline::update(const scene::Camera *camera) {
    if (camera == nullptr || !pipelineSceneData) return;
    const ShadowsRecord shadows = shadowsRecordOf(pipelineSceneData->getShadows());
    if (shadows.enabled && shadows.shadowMap && mainLightOf(sceneOf(camera)) != nullptr) {
        pipelineSceneData->getCSMLayers()->update(pipelineSceneData.get(), camera);
    }
}

void NativePipeline::setBuiltinCameraConstants(const scene::Camera *camera) {
    if (camera == nullptr || !pipelineSceneData) return;
    applyCameraConstants(camera, layoutGraph(), *pipelineSceneData, mainLightOf(sceneOf(camera)),
                         renderGraph.globalBindings);
}

// The camera is ignored: the matrices belong to whichever camera the layers were last updated for.
void NativePipeline::setBuiltinDirectionalLightConstants(const scene::DirectionalLight *light,
                                                         const scene::Camera * /*camera*/) {
    if (light == nullptr || !pipelineSceneData) return;
    applyMainLightConstants(device, layoutGraph(), *pipelineSceneData, light, renderGraph.globalBindings);
}

namespace {
// Shared by the sphere, spot and point setters. A null light is skipped silently, while a camera
// without a scene is logged, because the scene is needed to find the main light; in both cases the
// bindings stay unchanged.
void localLightOnGraph(NativePipeline &p, const scene::Light *light, const scene::Camera *camera) {
    if (light == nullptr || !p.pipelineSceneData) return;
    const scene::RenderScene *scene = sceneOf(camera);
    if (scene == nullptr) {
        QZ_LOGE("[ERROR] file renderer/pipeline/custom/NativeBuiltinUtils: line %d ", __LINE__);
        QZ_LOGE("the light constants need a camera that belongs to a render scene");
        return;
    }
    applyLocalLightShadowConstants(p.device, p.layoutGraph(), *p.pipelineSceneData, mainLightOf(scene), light,
                                   p.renderGraph.globalBindings);
}
} // namespace

// This setter and the next two differ only in their parameter type. The kind in the light's
// record, not the method called, selects the constants.
void NativePipeline::setBuiltinSphereLightConstants(const scene::SphereLight *light, const scene::Camera *camera) {
    localLightOnGraph(*this, lightOf(light), camera);
}
void NativePipeline::setBuiltinSpotLightConstants(const scene::SpotLight *light, const scene::Camera *camera) {
    localLightOnGraph(*this, lightOf(light), camera);
}
void NativePipeline::setBuiltinPointLightConstants(const scene::PointLight *light, const scene::Camera *camera) {
    localLightOnGraph(*this, lightOf(light), camera);
}

void NativePipeline::setBuiltinDirectionalLightFrustumConstants(const scene::Camera *camera,
                                                                const scene::DirectionalLight *light, uint32_t level) {
    if (light == nullptr || !pipelineSceneData) return;
    // The snapshot may be null, for instance with planar shadows. The call below then writes just
    // the shadow color for a directional light.
    const CascadeSnapshot *snapshot = getOrCreateShadowSnapshot(camera, light);
    applyShadowLightConstants(device, layoutGraph(), *pipelineSceneData, snapshot, lightOf(light), level,
                              renderGraph.globalBindings);
}

void NativePipeline::setBuiltinSpotLightFrustumConstants(const scene::SpotLight *light) {
    if (light == nullptr || !pipelineSceneData) return;
    // Null and 0 fill the snapshot and level parameters, which the spot branch does not read.
    applyShadowLightConstants(device, layoutGraph(), *pipelineSceneData, nullptr, lightOf(light), 0,
                              renderGraph.globalBindings);
}

} // namespace qz::render
