/*
 * Reads the camera, lights, shadows, ambient light, fog and frame clock and flattens them into
 * plain records, or straight into the float array of the camera's uniform block. writeCameraBlock
 * shares the window-size, main-light and light-colour helpers with the record functions, so a
 * change in one of those shows in both. Null is accepted only where it is tested: in the scene and
 * main-light lookups and for the root and its debug view. The ambient paths also write the sky
 * vector's w back into the Ambient object.
 */
#include "renderer/core/BlockRecords.h"

#include "renderer/core/BlockWrites.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Device.h"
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

namespace qz::render {

namespace {

constexpr float STANDARD_EXPOSURE_SCALE = 38400.0F;
using pipeline::UBOCamera;

// The window's size wins over the camera's, because a camera on a window turned by a quarter holds
// width and height swapped.
Vec2 windowSizeOf(const scene::Camera &camera) {
    const scene::RenderWindow *window = camera.getWindow();
    return {static_cast<float>(window ? window->getWidth() : camera.getWidth()),
            static_cast<float>(window ? window->getHeight() : camera.getHeight())};
}

} // namespace

// Null passes through here and through mainLightOf, so the two can be chained without checks in
// between.
scene::RenderScene *sceneOf(const scene::Camera *camera) { return camera != nullptr ? camera->getScene() : nullptr; }

const scene::DirectionalLight *mainLightOf(const scene::RenderScene *scene) {
    return scene != nullptr ? scene->getMainLight() : nullptr;
}

// These conversions to the base class need the complete light types, which are included here; a
// caller with only forward declarations cannot do them itself.
const scene::Light *lightOf(const scene::DirectionalLight *light) { return light; }
const scene::Light *lightOf(const scene::SphereLight *light) { return light; }
const scene::Light *lightOf(const scene::SpotLight *light) { return light; }
const scene::Light *lightOf(const scene::PointLight *light) { return light; }

Vec2 drawSizeOf(const scene::Camera *camera) { return windowSizeOf(*camera); }

// The matrices are handed out by address, so the record must not outlive the camera or its node.
// Without a node matViewInv is null, and the reader has to deal with that.
CameraConstants cameraConstantsOf(const scene::Camera *camera) {
    CameraConstants r;
    r.matView = &camera->getMatView();
    r.matViewInv = camera->getNode() != nullptr ? &camera->getNode()->getWorldMatrix() : nullptr;
    r.matProj = &camera->getMatProj();
    r.matProjInv = &camera->getMatProjInv();
    r.matViewProj = &camera->getMatViewProj();
    r.matViewProjInv = &camera->getMatViewProjInv();
    r.position = camera->getPosition();
    r.device = camera->getDevice() ? camera->getDevice() : gfx::Device::getInstance();
    r.surfaceTransform = static_cast<float>(camera->getSurfaceTransform());
    r.usage = static_cast<float>(camera->getCameraUsage());
    r.exposure = camera->getExposure();
    r.nearClip = camera->getNearClip();
    r.farClip = camera->getFarClip();
    r.clipSpaceMinZ = camera->getClipSpaceMinz();
    const Vec2 size = windowSizeOf(*camera);
    r.width = size.x;
    r.height = size.y;
    r.viewport = camera->getViewport();
    return r;
}

// The temperature tints channel by channel: (1, 0.5, 0.5) with a tint of (1, 0.8, 0.6) gives (1,
// 0.4, 0.3).
Vec3 lightColorOf(const scene::Light &light) {
    Vec3 color = light.getColor();
    if (light.isUseColorTemperature()) {
        const Vec3 &t = light.getColorTemperatureRGB();
        color = Vec3(color.x * t.x, color.y * t.y, color.z * t.z);
    }
    return color;
}

// Both illuminances go out without exposure, unlike in writeCameraBlock, which multiplies the HDR
// one by it. The light must not be null.
MainLightConstants mainLightConstantsOf(const scene::DirectionalLight *light) {
    MainLightConstants r;
    r.direction = light->getDirection();
    r.color = lightColorOf(*light);
    r.illuminanceHDR = light->getIlluminanceHDR();
    r.illuminanceLDR = light->getIlluminanceLDR();
    r.shadowEnabled = light->isShadowEnabled();
    return r;
}

LightRecord lightRecordOf(const scene::Light *light) {
    LightRecord r;
    scene::packLight(*light, r);
    return r;
}

// The shadowMap and planar flags come from the type alone, so they can be true while enabled is
// false; test both. The normal is brought to unit length here.
ShadowsRecord shadowsRecordOf(const scene::Shadows *shadows) {
    ShadowsRecord r;
    r.enabled = shadowsEnabled(shadows);
    r.shadowMap = drawsShadowMaps(shadows);
    r.planar = shadows->getType() == scene::ShadowType::PLANAR;
    r.planeNormal = shadows->getNormal().getNormalized();
    r.planeDistance = shadows->getDistance();
    r.planeBias = shadows->getPlaneBias();
    r.size = shadows->getSize();
    r.color = shadows->getShadowColor4f();
    return r;
}

bool drawsShadowMaps(const scene::Shadows *shadows) { return shadows->getType() == scene::ShadowType::SHADOW_MAP; }
bool shadowsEnabled(const scene::Shadows *shadows) { return shadows->isEnabled(); }

// sky is a reference, so its w is stored in the Ambient object too. It is derived from the
// separate illuminance field on each call, so repeated calls do not multiply the exposure in
// twice. HDR with illuminance 20000 and exposure 0.00005 gives w = 1; LDR ignores exposure.
AmbientRecord ambientRecordOf(scene::Ambient *ambient, bool hdr, float exposure) {
    Vec4 &sky = hdr ? ambient->skyColorHDR : ambient->skyColorLDR;
    sky.w = hdr ? ambient->skyIllumHDR * exposure : ambient->skyIllumLDR;
    return {sky, hdr ? ambient->groundAlbedoHDR : ambient->groundAlbedoLDR};
}

FogRecord fogRecordOf(const scene::Fog *fog) {
    return {fog->getColorArray(), fog->fogStart, fog->fogEnd, fog->fogDensity, fog->fogTop, fog->fogRange,
            fog->fogAtten};
}

// The scene may be null, but the camera, ambient and fog may not, nor the shadows when the main
// light casts any. The array must reach past the last offset written, and shadingScale must not be
// 0, as its reciprocal is written.
void writeCameraBlock(const scene::Camera *camera, const scene::RenderScene *scene,
                      const CameraBlockSettings &settings, float *out) {
    const bool hdr = settings.hdr;
    const float s = settings.shadingScale;
    const float e = camera->getExposure();

    writeMat4(out, UBOCamera::MAT_VIEW_OFFSET, camera->getMatView());
    // The node's world matrix spares an inversion; a camera without a node falls back to inverting
    // its view matrix.
    writeMat4(out, UBOCamera::MAT_VIEW_INV_OFFSET,
              camera->getNode() ? camera->getNode()->getWorldMatrix() : camera->getMatView().getInversed());
    writeMat4(out, UBOCamera::MAT_PROJ_OFFSET, camera->getMatProj());
    writeMat4(out, UBOCamera::MAT_PROJ_INV_OFFSET, camera->getMatProjInv());
    writeMat4(out, UBOCamera::MAT_VIEW_PROJ_OFFSET, camera->getMatViewProj());
    writeMat4(out, UBOCamera::MAT_VIEW_PROJ_INV_OFFSET, camera->getMatViewProjInv());
    const Vec3 &position = camera->getPosition();
    write4(out, UBOCamera::CAMERA_POS_OFFSET, position.x, position.y, position.z, settings.signY);

    // The sky box joins with its subsystem; until then its rotation is 0 degrees: cosine 1, sine 0.
    write4(out, UBOCamera::SURFACE_TRANSFORM_OFFSET, static_cast<float>(camera->getSurfaceTransform()),
           static_cast<float>(camera->getCameraUsage()), 1.0F, 0.0F);
    write4(out, UBOCamera::SCREEN_SCALE_OFFSET, s, s, 1.0F / s, 1.0F / s);
    write4(out, UBOCamera::EXPOSURE_OFFSET, e, 1.0F / e, hdr ? 1.0F : 0.0F, STANDARD_EXPOSURE_SCALE);

    if (const scene::DirectionalLight *light = mainLightOf(scene)) {
        const Vec3 &direction = light->getDirection();
        // The w of the direction tells the shader whether the main light has a shadow map, so
        // planar shadows leave it 0.
        const bool mapped = light->isShadowEnabled() && drawsShadowMaps(settings.shadows);
        write4(out, UBOCamera::MAIN_LIT_DIR_OFFSET, direction.x, direction.y, direction.z, mapped ? 1.0F : 0.0F);
        const Vec3 color = lightColorOf(*light);
        write4(out, UBOCamera::MAIN_LIT_COLOR_OFFSET, color.x, color.y, color.z,
               hdr ? e * light->getIlluminanceHDR() : light->getIlluminanceLDR());
    } else {
        // Without a main light the direction is still a unit vector, and the zero colour and
        // illuminance take away its contribution.
        write4(out, UBOCamera::MAIN_LIT_DIR_OFFSET, 0.0F, 0.0F, 1.0F, 0.0F);
        write4(out, UBOCamera::MAIN_LIT_COLOR_OFFSET, 0.0F, 0.0F, 0.0F, 0.0F);
    }

    scene::Ambient *ambient = settings.ambient;
    Vec4 &skyColor = hdr ? ambient->skyColorHDR : ambient->skyColorLDR;
    // Must be set before the write below, which sends all four components; the same rule as in
    // ambientRecordOf.
    skyColor.w = hdr ? ambient->skyIllumHDR * e : ambient->skyIllumLDR;
    write4(out, UBOCamera::AMBIENT_SKY_OFFSET, skyColor);
    // The albedo's own w is not sent; its slot carries the mipmap count.
    const Vec4 &ground = hdr ? ambient->groundAlbedoHDR : ambient->groundAlbedoLDR;
    write4(out, UBOCamera::AMBIENT_GROUND_OFFSET, ground.x, ground.y, ground.z,
           static_cast<float>(ambient->getMipmapCount()));

    const scene::Fog *fog = settings.fog;
    const Vec4 &fogColor = fog->getColorArray();
    write4(out, UBOCamera::GLOBAL_FOG_COLOR_OFFSET, fogColor.x, fogColor.y, fogColor.z, fogColor.z);
    // Only three floats of the vector are written here, and likewise for the two that follow; the
    // fourth keeps what the array held.
    out[UBOCamera::GLOBAL_FOG_BASE_OFFSET] = fog->fogStart;
    out[UBOCamera::GLOBAL_FOG_BASE_OFFSET + 1] = fog->fogEnd;
    out[UBOCamera::GLOBAL_FOG_BASE_OFFSET + 2] = fog->fogDensity;
    out[UBOCamera::GLOBAL_FOG_ADD_OFFSET] = fog->fogTop;
    out[UBOCamera::GLOBAL_FOG_ADD_OFFSET + 1] = fog->fogRange;
    out[UBOCamera::GLOBAL_FOG_ADD_OFFSET + 2] = fog->fogAtten;

    out[UBOCamera::NEAR_FAR_OFFSET] = camera->getNearClip();
    out[UBOCamera::NEAR_FAR_OFFSET + 1] = camera->getFarClip();
    out[UBOCamera::NEAR_FAR_OFFSET + 2] = camera->getClipSpaceMinz();

    const Vec2 size = windowSizeOf(*camera);
    const Vec4 &v = camera->getViewport();
    // The relative viewport becomes scaled pixels: a 1000 by 500 window at scale 0.5 with viewport
    // (0, 0, 0.5, 1) gives (0, 0, 250, 250).
    write4(out, UBOCamera::VIEW_PORT_OFFSET, size.x * s * v.x, size.y * s * v.y, size.x * s * v.z, size.y * s * v.w);
}

// Without a root the record keeps its defaults; without a debug view only the two times are filled
// and debugView stays as constructed.
FrameClockRecord frameClockRecord() {
    FrameClockRecord r;
    const Root *root = Root::getInstance();
    if (root == nullptr) return r;
    r.cumulativeTime = root->getCumulativeTime();
    r.frameTime = root->getFrameTime();
    const pipeline::DebugView *view = root->getDebugView();
    if (view == nullptr) return r;
    r.debugView = true;
    r.debugViewEnabled = view->isEnabled();
    r.singleMode = view->getSingleMode();
    // Each enabled mode sets the bit of its index: modes 0 and 3 give 1 + 8 = 9.
    for (int32_t i = 0; i < 16; ++i) {
        if (view->isCompositeModeEnabled(i)) r.compositeModes = static_cast<uint16_t>(r.compositeModes | (1U << i));
    }
    r.lightingWithAlbedo = view->isLightingWithAlbedo();
    r.csmLayerColoration = view->isCsmLayerColoration();
    return r;
}

int32_t maxReflectionProbeId() { return scene::ReflectionProbeRegistry::getInstance()->getMaxProbeId(); }

} // namespace qz::render
