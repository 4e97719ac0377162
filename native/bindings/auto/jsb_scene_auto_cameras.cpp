// The scene unit's cameras: render scenes, render windows and cameras with their records, ambient light and
// reflection probes.

#include "bindings/auto/jsb_scene_unit.h"

#include "assets/TextureCube.h"
#include "bindings/auto/jsb_scene_records.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderScene.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"

namespace jsb::kit {
namespace {

// A vector field written through a zeroed temporary: what the script object leaves out reads 0.
template <auto Member>
bool zeroedVectorSet(se::CallState &s, const Row &r) {
    using F = FieldOf<decltype(Member)>;
    bool ok = true;
    auto *self = thisOf<typename F::Class>(s, r, Half::Setter, &ok);
    if (!self) return ok;
    typename F::Type value{0.0F, 0.0F, 0.0F, 0.0F};
    if (!Conv<Lenient<typename F::Type>>::from(s.args()[0], value)) {
        reportArguments(r, Half::Setter);
        return false;
    }
    self->*Member = value;
    return true;
}
template <auto Member>
constexpr Row zeroedVectorAccessor(Row row) {
    row.setBody = &zeroedVectorSet<Member>;
    row.setCallback = nullptr;
    return row;
}

// Camera adapters and members.
void updateUnforced(Camera *camera) { camera->update(false); }
void setViewportInOrientedRect(Camera *camera, const qz::Rect &rect) {
    camera->setViewportInOrientedSpace(qz::Vec4(rect.x, rect.y, rect.width, rect.height));
}
void syncCameraEditorOf(Camera *camera, Camera *other) { camera->syncCameraEditor(other); }

bool cameraViewportGet(se::CallState &s, const Row &r) {
    bool ok = true;
    Camera *camera = thisOf<Camera>(s, r, Half::Main, &ok);
    if (!camera) return ok;
    const qz::Vec4 &v = camera->getViewport();
    return Conv<qz::Rect>::to(qz::Rect(v.x, v.y, v.z, v.w), s.rval());
}
bool cameraViewportSet(se::CallState &s, const Row &r) {
    bool ok = true;
    Camera *camera = thisOf<Camera>(s, r, Half::Setter, &ok);
    if (!camera) return ok;
    qz::Rect rect;
    if (!Conv<qz::Rect>::from(s.args()[0], rect)) {
        reportArguments(r, Half::Setter);
        return false;
    }
    camera->setViewport(qz::Vec4(rect.x, rect.y, rect.width, rect.height));
    return true;
}

// Settings: the runtime object is initialised from a record object.
void initAmbient(sc::Ambient *ambient, sc::AmbientInfo *info) {
    if (info) ambient->initialize(*info);
}
// ---- render scenes, windows and cameras ------------------------------------------------------------------------

constexpr Row kRaycastResultNew = JSB_NEW_ANY(sc::IRaycastResult);
constexpr Row kRenderSceneInfoNew = JSB_NEW_ANY(sc::IRenderSceneInfo);

// The models and the octree join with their kinds.
constexpr Row kRenderSceneNew = JSB_NEW_ANY(RenderScene);
constexpr Row kRenderSceneRows[] = {
    JSB_GETTER(name, &RenderScene::getName),
    JSB_GETTER(cameras, &RenderScene::getCameras),
    JSB_GETTER(sphereLights, &RenderScene::getSphereLights),
    JSB_GETTER(spotLights, &RenderScene::getSpotLights),
    JSB_GETTER(pointLights, &RenderScene::getPointLights),
    JSB_GETTER(rangedDirLights, &RenderScene::getRangedDirLights),
    JSB_GETTER(lodGroups, &RenderScene::getLODGroups),
    JSB_GETTER(models, &RenderScene::getModels),
    JSB_METHOD(initialize, &RenderScene::initialize),
    JSB_METHOD(update, &RenderScene::update),
    JSB_METHOD(destroy, &RenderScene::destroy),
    JSB_METHOD(activate, &RenderScene::activate),
    JSB_METHOD(addCamera, &RenderScene::addCamera),
    JSB_METHOD(removeCamera, &RenderScene::removeCamera),
    JSB_METHOD(removeCameras, &RenderScene::removeCameras),
    JSB_METHOD(addLODGroup, &RenderScene::addLODGroup),
    JSB_METHOD(removeLODGroup, &RenderScene::removeLODGroup),
    JSB_METHOD(isCulledByLod, &RenderScene::isCulledByLod),
    JSB_METHOD(unsetMainLight, &RenderScene::unsetMainLight),
    JSB_METHOD(addDirectionalLight, &RenderScene::addDirectionalLight),
    JSB_METHOD(removeDirectionalLight, &RenderScene::removeDirectionalLight),
    JSB_METHOD(addSphereLight, &RenderScene::addSphereLight),
    JSB_METHOD(removeSphereLight, &RenderScene::removeSphereLight),
    JSB_METHOD(removeSphereLights, &RenderScene::removeSphereLights),
    JSB_METHOD(addSpotLight, &RenderScene::addSpotLight),
    JSB_METHOD(removeSpotLight, &RenderScene::removeSpotLight),
    JSB_METHOD(removeSpotLights, &RenderScene::removeSpotLights),
    JSB_METHOD(addPointLight, &RenderScene::addPointLight),
    JSB_METHOD(removePointLight, &RenderScene::removePointLight),
    JSB_METHOD(removePointLights, &RenderScene::removePointLights),
    JSB_METHOD(addRangedDirLight, &RenderScene::addRangedDirLight),
    JSB_METHOD(removeRangedDirLight, &RenderScene::removeRangedDirLight),
    JSB_METHOD(removeRangedDirLights, &RenderScene::removeRangedDirLights),
    JSB_METHOD(addModel, &RenderScene::addModel),
    JSB_METHOD(removeModel, &RenderScene::removeModel),
    JSB_METHOD(removeModels, &RenderScene::removeModels),
    JSB_METHOD(onGlobalPipelineStateChanged, &RenderScene::onGlobalPipelineStateChanged),
    JSB_METHOD(getMainLight, &RenderScene::getMainLight),
    JSB_METHOD(setMainLight, &RenderScene::setMainLight),
    JSB_METHOD(generateModelId, &RenderScene::generateModelId),
    JSB_METHOD(getOctree, &RenderScene::getOctree),
    JSB_METHOD(updateOctree, &RenderScene::updateOctree),
};

constexpr Row kRenderWindowInfoNew = JSB_NEW_ANY(sc::IRenderWindowInfo);

constexpr Row kRenderWindowNew = JSB_NEW_ANY(RenderWindow);
constexpr Row kRenderWindowRows[] = {
    JSB_GETTER(width, &RenderWindow::getWidth),
    JSB_GETTER(height, &RenderWindow::getHeight),
    JSB_GETTER(framebuffer, &RenderWindow::getFramebuffer),
    JSB_GETTER(cameras, &RenderWindow::getCameras),
    JSB_GETTER(swapchain, &RenderWindow::getSwapchain),
    JSB_GETTER(renderWindowId, &RenderWindow::getRenderWindowId),
    JSB_GETTER(colorName, &RenderWindow::getColorName),
    JSB_GETTER(depthStencilName, &RenderWindow::getDepthStencilName),
    JSB_METHOD(initialize, &RenderWindow::initialize),
    JSB_METHOD(destroy, &RenderWindow::destroy),
    JSB_METHOD(resize, &RenderWindow::resize),
    JSB_METHOD(extractRenderCameras, &RenderWindow::extractRenderCameras),
    JSB_METHOD(attachCamera, &RenderWindow::attachCamera),
    JSB_METHOD(detachCamera, &RenderWindow::detachCamera),
    JSB_METHOD(clearCameras, &RenderWindow::clearCameras),
    JSB_METHOD(sortCameras, &RenderWindow::sortCameras),
    JSB_METHOD(isRenderWindowResized, &RenderWindow::isRenderWindowResized),
    JSB_METHOD(setRenderWindowResizeHandled, &RenderWindow::setRenderWindowResizeHandled),
};

constexpr Row kCameraInfoNew = JSB_NEW_ANY(sc::ICameraInfo);

// A camera has no geometry renderer of its own: "geometryRenderer" reads undefined. The matrices and the screen
// conversions are the fast paths of the hand-written unit.
bool noGeometryRenderer(Camera * /*camera*/) { return false; }
constexpr Row kCameraNew = JSB_NEW_EXACT(Camera, qz::gfx::Device *);
constexpr Row kCameraUpdateForms[] = {
    JSB_FORM_ON(0, &updateUnforced),
    JSB_FORM(1, &Camera::update),
};
constexpr Row kCameraRows[] = {
    JSB_PROPERTY(iso, &Camera::getIso, &Camera::setIso),
    JSB_GETTER(isoValue, &Camera::getIsoValue),
    JSB_PROPERTY(ec, &Camera::getEc, &Camera::setEc),
    JSB_GETTER(exposure, &Camera::getExposure),
    JSB_PROPERTY(shutter, &Camera::getShutter, &Camera::setShutter),
    JSB_GETTER(shutterValue, &Camera::getShutterValue),
    JSB_GETTER(apertureValue, &Camera::getApertureValue),
    JSB_GETTER(width, &Camera::getWidth),
    JSB_GETTER(height, &Camera::getHeight),
    JSB_GETTER(aspect, &Camera::getAspect),
    JSB_GETTER(scene, &Camera::getScene),
    JSB_GETTER(name, &Camera::getName),
    JSB_PROPERTY(window, &Camera::getWindow, &Camera::setWindow),
    SCENE_VIEW_PROPERTY(forward, V3, &Camera::getForward, &Camera::setForward),
    JSB_PROPERTY(aperture, &Camera::getAperture, &Camera::setAperture),
    SCENE_VIEW_PROPERTY(position, V3, &Camera::getPosition, &Camera::setPosition),
    JSB_PROPERTY(projectionType, &Camera::getProjectionType, &Camera::setProjectionType),
    JSB_PROPERTY(fovAxis, &Camera::getFovAxis, &Camera::setFovAxis),
    JSB_PROPERTY(fov, &Camera::getFov, &Camera::setFov),
    JSB_PROPERTY(nearClip, &Camera::getNearClip, &Camera::setNearClip),
    JSB_PROPERTY(farClip, &Camera::getFarClip, &Camera::setFarClip),
    JSB_CUSTOM_ACCESSOR("viewport", &cameraViewportGet, &cameraViewportSet),
    JSB_PROPERTY(orthoHeight, &Camera::getOrthoHeight, &Camera::setOrthoHeight),
    SCENE_VIEW_PROPERTY(clearColor, Default, &Camera::getClearColor, &Camera::setClearColor),
    JSB_PROPERTY(clearDepth, &Camera::getClearDepth, &Camera::setClearDepth),
    JSB_PROPERTY(clearFlag, &Camera::getClearFlag, &Camera::setClearFlag),
    JSB_PROPERTY(clearStencil, &Camera::getClearStencil, &Camera::setClearStencil),
    JSB_PROPERTY(enabled, &Camera::isEnabled, &Camera::setEnabled),
    JSB_PROPERTY(frustum, &Camera::getFrustum, &Camera::setFrustum),
    JSB_PROPERTY(isWindowSize, &Camera::isWindowSize, &Camera::setWindowSize),
    JSB_PROPERTY(priority, &Camera::getPriority, &Camera::setPriority),
    JSB_PROPERTY(screenScale, &Camera::getScreenScale, &Camera::setScreenScale),
    JSB_PROPERTY(visibility, &Camera::getVisibility, &Camera::setVisibility),
    JSB_PROPERTY(node, &Camera::getNode, &Camera::setNode),
    JSB_GETTER(surfaceTransform, &Camera::getSurfaceTransform),
    ::jsb::kit::getterOn<Ignored>("geometryRenderer", __LINE__, &constant<&noGeometryRenderer>),
    JSB_GETTER(systemWindowId, &Camera::getSystemWindowId),
    JSB_PROPERTY(cameraUsage, &Camera::getCameraUsage, &Camera::setCameraUsage),
    JSB_PROPERTY(trackingType, &Camera::getTrackingType, &Camera::setTrackingType),
    JSB_PROPERTY(cameraType, &Camera::getCameraType, &Camera::setCameraType),
    JSB_GETTER(cameraId, &Camera::getCameraId),
    JSB_METHOD(initialize, &Camera::initialize),
    JSB_METHOD(destroy, &Camera::destroy),
    JSB_METHOD(attachToScene, &Camera::attachToScene),
    JSB_METHOD(detachFromScene, &Camera::detachFromScene),
    JSB_METHOD(resize, &Camera::resize),
    JSB_METHOD(setFixedSize, &Camera::setFixedSize),
    JSB_METHOD_ON(syncCameraEditor, &syncCameraEditorOf),
    JSB_OVERLOADS(update, kCameraUpdateForms),
    JSB_METHOD(changeTargetWindow, &Camera::changeTargetWindow),
    JSB_METHOD_ON(setViewportInOrientedSpace, &setViewportInOrientedRect),
    JSB_METHOD(initGeometryRenderer, &Camera::initGeometryRenderer),
    JSB_METHOD(detachCamera, &Camera::detachCamera),
    JSB_METHOD(isCullingEnabled, &Camera::isCullingEnabled),
    JSB_METHOD(setCullingEnable, &Camera::setCullingEnable),
    JSB_METHOD_WITH(calculateObliqueMat, Default, Args<V4>, &Camera::calculateObliqueMat),
    JSB_METHOD(getClipSpaceMinz, &Camera::getClipSpaceMinz),
    JSB_STATIC(getStandardExposureValue, &Camera::getStandardExposureValue),
    JSB_STATIC(getStandardLightMeterScale, &Camera::getStandardLightMeterScale),
};

using sc::Ambient;
using sc::AmbientInfo;
constexpr Row kAmbientNew = JSB_NEW_ANY(Ambient);
constexpr Row kAmbientRows[] = {
    SCENE_VIEW_PROPERTY(skyColor, V4, &Ambient::getSkyColor, &Ambient::setSkyColor),
    JSB_PROPERTY(skyIllum, &Ambient::getSkyIllum, &Ambient::setSkyIllum),
    SCENE_VIEW_PROPERTY(groundAlbedo, V4, &Ambient::getGroundAlbedo, &Ambient::setGroundAlbedo),
    JSB_PROPERTY(enabled, &Ambient::isEnabled, &Ambient::setEnabled),
    JSB_PROPERTY(mipmapCount, &Ambient::getMipmapCount, &Ambient::setMipmapCount),
    JSB_METHOD_ON(initialize, &initAmbient),
};

constexpr Row kAmbientInfoNew = JSB_NEW_ANY(AmbientInfo);
constexpr Row kAmbientInfoRows[] = {
    JSB_ACCESSOR_AS(_skyColorHDR, V4, &AmbientInfo::skyColorHDR),
    JSB_ACCESSOR(_skyIllumHDR, &AmbientInfo::skyIllumHDR),
    JSB_ACCESSOR_AS(_groundAlbedoHDR, V4, &AmbientInfo::groundAlbedoHDR),
    JSB_ACCESSOR_AS(_skyColorLDR, V4, &AmbientInfo::skyColorLDR),
    JSB_ACCESSOR(_skyIllumLDR, &AmbientInfo::skyIllumLDR),
    JSB_ACCESSOR_AS(_groundAlbedoLDR, V4, &AmbientInfo::groundAlbedoLDR),
    ::jsb::kit::setter<V4>("skyColor", __LINE__, &constant<&AmbientInfo::setSkyColor>),
    JSB_PROPERTY(skyIllum, &AmbientInfo::getSkyIllum, &AmbientInfo::setSkyIllum),
    ::jsb::kit::setter<V4>("groundAlbedo", __LINE__, &constant<&AmbientInfo::setGroundAlbedo>),
    zeroedVectorAccessor<&AmbientInfo::skyColorHDR>(JSB_ACCESSOR_AS(_skyColor, V4, &AmbientInfo::skyColorHDR)),
    JSB_ACCESSOR(_skyIllum, &AmbientInfo::skyIllumHDR),
    zeroedVectorAccessor<&AmbientInfo::groundAlbedoHDR>(
        JSB_ACCESSOR_AS(_groundAlbedo, V4, &AmbientInfo::groundAlbedoHDR)),
    readOnly(JSB_ACCESSOR_AS(skyColorLDR, V4, &AmbientInfo::skyColorLDR)),
    readOnly(JSB_ACCESSOR_AS(groundAlbedoLDR, V4, &AmbientInfo::groundAlbedoLDR)),
    readOnly(JSB_ACCESSOR(skyIllumLDR, &AmbientInfo::skyIllumLDR)),
    JSB_PROPERTY(skyLightingColor, &AmbientInfo::getSkyLightingColor, &AmbientInfo::setSkyLightingColor),
    JSB_PROPERTY(groundLightingColor, &AmbientInfo::getGroundLightingColor, &AmbientInfo::setGroundLightingColor),
    JSB_METHOD(activate, &AmbientInfo::activate),
};

// Reflection probes. The vectors and the colour are views of the probe's fields; the settings given before
// `initialize` are kept for the camera it makes.
using sc::ReflectionProbe;
constexpr Row kReflectionProbeNew = JSB_NEW_EXACT(ReflectionProbe, int32_t);
constexpr Row kReflectionProbeRows[] = {
    JSB_PROPERTY(probeType, &ReflectionProbe::getProbeType, &ReflectionProbe::setProbeType),
    JSB_PROPERTY(resolution, &ReflectionProbe::getResolution, &ReflectionProbe::setResolution),
    JSB_PROPERTY(clearFlag, &ReflectionProbe::getClearFlag, &ReflectionProbe::setClearFlag),
    SCENE_VIEW_PROPERTY(backgroundColor, Default, &ReflectionProbe::getBackgroundColor,
                        &ReflectionProbe::setBackgroundColor),
    JSB_PROPERTY(visibility, &ReflectionProbe::getVisibility, &ReflectionProbe::setVisibility),
    SCENE_VIEW_PROPERTY(size, V3, &ReflectionProbe::getSize, &ReflectionProbe::setSize),
    JSB_GETTER(boundingBox, &ReflectionProbe::getBoundingBox),
    JSB_PROPERTY(previewSphere, &ReflectionProbe::getPreviewSphere, &ReflectionProbe::setPreviewSphere),
    JSB_PROPERTY(previewPlane, &ReflectionProbe::getPreviewPlane, &ReflectionProbe::setPreviewPlane),
    JSB_GETTER(bakedCubeTextures, &ReflectionProbe::getBakedCubeTextures),
    JSB_PROPERTY(cubemap, &ReflectionProbe::getCubemap, &ReflectionProbe::setCubemap),
    JSB_GETTER(node, &ReflectionProbe::getNode),
    JSB_GETTER(realtimePlanarTexture, &ReflectionProbe::getRealtimePlanarTexture),
    JSB_GETTER(camera, &ReflectionProbe::getCamera),
    JSB_METHOD(initialize, &ReflectionProbe::initialize),
    JSB_METHOD(getProbeId, &ReflectionProbe::getProbeId),
    JSB_METHOD(needRender, &ReflectionProbe::needRender),
    JSB_METHOD(setNeedRender, &ReflectionProbe::setNeedRender),
    JSB_METHOD(setCameraNode, &ReflectionProbe::setCameraNode),
    JSB_METHOD(getCameraNode, &ReflectionProbe::getCameraNode),
    JSB_METHOD(updateBoundingBox, &ReflectionProbe::updateBoundingBox),
    JSB_METHOD(syncCameraParams, &ReflectionProbe::syncCameraParams),
    JSB_METHOD(transformReflectionCamera, &ReflectionProbe::transformReflectionCamera),
    JSB_METHOD(renderPlanarReflection, &ReflectionProbe::renderPlanarReflection),
    JSB_METHOD(switchProbeType, &ReflectionProbe::switchProbeType),
    JSB_METHOD(updatePlanarTexture, &ReflectionProbe::updatePlanarTexture),
    JSB_METHOD(destroy, &ReflectionProbe::destroy),
    JSB_METHOD(enable, &ReflectionProbe::enable),
    JSB_METHOD(disable, &ReflectionProbe::disable),
    JSB_METHOD(validate, &ReflectionProbe::validate),
    JSB_METHOD(initBakedTextures, &ReflectionProbe::initBakedTextures),
    JSB_METHOD(captureCubemap, &ReflectionProbe::captureCubemap),
    JSB_METHOD(resetCameraParams, &ReflectionProbe::resetCameraParams),
    JSB_METHOD(updateCameraDir, &ReflectionProbe::updateCameraDir),
    JSB_METHOD_AS(renderArea, OwnedInstance, &ReflectionProbe::renderArea),
    JSB_METHOD(packBackgroundColor, &ReflectionProbe::packBackgroundColor),
    JSB_METHOD(isRGBE, &ReflectionProbe::isRGBE),
    ::jsb::kit::staticMethod<Default, Args<V3, V3>>("reflect", __LINE__, &constant<&ReflectionProbe::reflect>),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kIRaycastResultClassDef =
    inScene(classOf<sc::IRaycastResult>("IRaycastResult", "IRaycastResult", &kRaycastResultNew,
                                        recordRows<sc::IRaycastResult>));
constinit const ClassDef kIRenderSceneInfoClassDef =
    inScene(classOf<sc::IRenderSceneInfo>("IRenderSceneInfo", "IRenderSceneInfo", &kRenderSceneInfoNew,
                                          recordRows<sc::IRenderSceneInfo>));
constinit const ClassDef kRenderSceneClassDef =
    inScene(classOf<RenderScene>("RenderScene", "RenderScene", &kRenderSceneNew, kRenderSceneRows));
constinit const ClassDef kIRenderWindowInfoClassDef =
    inScene(classOf<sc::IRenderWindowInfo>("IRenderWindowInfo", "IRenderWindowInfo", &kRenderWindowInfoNew,
                                           recordRows<sc::IRenderWindowInfo>));
constinit const ClassDef kRenderWindowClassDef =
    inScene(classOf<RenderWindow>("RenderWindow", "RenderWindow", &kRenderWindowNew, kRenderWindowRows));
constinit const ClassDef kICameraInfoClassDef =
    inScene(classOf<sc::ICameraInfo>("ICameraInfo", "ICameraInfo", &kCameraInfoNew, recordRows<sc::ICameraInfo>));
constinit const ClassDef kCameraClassDef = inScene(classOf<Camera>("Camera", "Camera", &kCameraNew, kCameraRows));
constinit const ClassDef kAmbientClassDef = inScene(classOf<Ambient>("Ambient", "Ambient", &kAmbientNew, kAmbientRows));
constinit const ClassDef kAmbientInfoClassDef =
    inScene(classOf<AmbientInfo>("AmbientInfo", "AmbientInfo", &kAmbientInfoNew, kAmbientInfoRows));
constinit const ClassDef kReflectionProbeClassDef =
    inScene(classOf<ReflectionProbe>("ReflectionProbe", "ReflectionProbe", &kReflectionProbeNew,
                                     kReflectionProbeRows));
} // namespace scene_classes

} // namespace jsb::kit
