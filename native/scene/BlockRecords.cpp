#include "renderer/core/BlockRecords.h"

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

scene::RenderScene *sceneOf(const scene::Camera *camera) { return camera != nullptr ? camera->getScene() : nullptr; }

const scene::DirectionalLight *mainLightOf(const scene::RenderScene *scene) {
    return scene != nullptr ? scene->getMainLight() : nullptr;
}

const scene::Light *lightOf(const scene::DirectionalLight *light) { return light; }
const scene::Light *lightOf(const scene::SphereLight *light) { return light; }
const scene::Light *lightOf(const scene::SpotLight *light) { return light; }
const scene::Light *lightOf(const scene::PointLight *light) { return light; }

Vec2 drawSizeOf(const scene::Camera *camera) {
    const scene::RenderWindow *window = camera->getWindow();
    return {static_cast<float>(window ? window->getWidth() : camera->getWidth()),
            static_cast<float>(window ? window->getHeight() : camera->getHeight())};
}

CameraConstants cameraConstantsOf(const scene::Camera *camera) {
    CameraConstants r;
    r.matView = camera->getMatView();
    r.matViewInv = camera->getNode() != nullptr ? camera->getNode()->getWorldMatrix() : r.matView.getInversed();
    r.matProj = camera->getMatProj();
    r.matProjInv = camera->getMatProjInv();
    r.matViewProj = camera->getMatViewProj();
    r.matViewProjInv = camera->getMatViewProjInv();
    r.position = camera->getPosition();
    r.device = camera->getDevice() ? camera->getDevice() : gfx::Device::getInstance();
    r.surfaceTransform = static_cast<float>(camera->getSurfaceTransform());
    r.usage = static_cast<float>(camera->getCameraUsage());
    r.exposure = camera->getExposure();
    r.nearClip = camera->getNearClip();
    r.farClip = camera->getFarClip();
    r.clipSpaceMinZ = camera->getClipSpaceMinz();
    const Vec2 size = drawSizeOf(camera);
    r.width = size.x;
    r.height = size.y;
    r.viewport = camera->getViewport();
    return r;
}

LightRecord lightRecordOf(const scene::Light *light) {
    LightRecord r;
    scene::packLight(*light, r);
    return r;
}

ShadowsRecord shadowsRecordOf(const scene::Shadows *shadows) {
    ShadowsRecord r;
    r.enabled = shadows->isEnabled();
    r.shadowMap = shadows->getType() == scene::ShadowType::SHADOW_MAP;
    r.planar = shadows->getType() == scene::ShadowType::PLANAR;
    r.planeNormal = shadows->getNormal().getNormalized();
    r.planeDistance = shadows->getDistance();
    r.planeBias = shadows->getPlaneBias();
    r.size = shadows->getSize();
    r.color = shadows->getShadowColor4f();
    return r;
}

AmbientRecord ambientRecordOf(scene::Ambient *ambient, bool hdr, float exposure) {
    Vec4 &sky = hdr ? ambient->skyColorHDR : ambient->skyColorLDR;
    sky.w = hdr ? ambient->skyIllumHDR * exposure : ambient->skyIllumLDR;
    return {sky, hdr ? ambient->groundAlbedoHDR : ambient->groundAlbedoLDR, ambient->getMipmapCount()};
}

FogRecord fogRecordOf(const scene::Fog *fog) {
    return {fog->getColorArray(), fog->fogStart, fog->fogEnd, fog->fogDensity, fog->fogTop, fog->fogRange,
            fog->fogAtten};
}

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
    for (int32_t i = 0; i < 16; ++i) {
        if (view->isCompositeModeEnabled(i)) r.compositeModes = static_cast<uint16_t>(r.compositeModes | (1U << i));
    }
    r.lightingWithAlbedo = view->isLightingWithAlbedo();
    r.csmLayerColoration = view->isCsmLayerColoration();
    return r;
}

int32_t maxReflectionProbeId() { return scene::ReflectionProbeRegistry::getInstance()->getMaxProbeId(); }

} // namespace qz::render
