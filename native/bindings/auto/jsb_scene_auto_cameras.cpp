// The scene unit's cameras: render scenes, render windows and cameras with their records, ambient light and
// reflection probes.

#include "bindings/auto/jsb_scene_unit.h"

#include "assets/TextureCube.h"
#include "bindings/auto/jsb_scene_records.h"
#include "bindings/kit/jsb_geometry_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/LODGroup.h"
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

/// Makes a raycast hit record with no node and a distance of 0; arguments are ignored.
constexpr Row kRaycastResultNew = JSB_NEW_ANY(sc::IRaycastResult);
/// Makes a render scene record with an empty name; arguments are ignored.
constexpr Row kRenderSceneInfoNew = JSB_NEW_ANY(sc::IRenderSceneInfo);

// The models and the octree join with their kinds.
/// Makes an empty render scene; `initialize` names it and gives it its level-of-detail state; arguments are ignored.
constexpr Row kRenderSceneNew = JSB_NEW_ANY(RenderScene);
constexpr Row kRenderSceneRows[] = {
    /// The render scene's name, from the record it was initialised with.
    JSB_GETTER(name, &RenderScene::getName),
    /// The cameras that render this scene.
    JSB_GETTER(cameras, &RenderScene::getCameras),
    /// The sphere lights in the scene.
    JSB_GETTER(sphereLights, &RenderScene::getSphereLights),
    /// The spot lights in the scene.
    JSB_GETTER(spotLights, &RenderScene::getSpotLights),
    /// The point lights in the scene.
    JSB_GETTER(pointLights, &RenderScene::getPointLights),
    /// The ranged directional lights in the scene.
    JSB_GETTER(rangedDirLights, &RenderScene::getRangedDirLights),
    /// The level-of-detail groups in the scene.
    JSB_GETTER(lodGroups, &RenderScene::getLODGroups),
    /// The models in the scene.
    JSB_GETTER(models, &RenderScene::getModels),
    /// Takes the name of a render scene record and makes the scene's level-of-detail state; answers true.
    JSB_METHOD(initialize, &RenderScene::initialize),
    /// Updates the lights, then every enabled model's transform and uniforms for the frame stamp, then the LOD state.
    JSB_METHOD(update, &RenderScene::update),
    /// Removes the scene's cameras, lights, LOD groups and models.
    JSB_METHOD(destroy, &RenderScene::destroy),
    /// Links the scene to the active pipeline's octree (none without a pipeline).
    JSB_METHOD(activate, &RenderScene::activate),
    /// Adds a camera to the scene and enables it; null does nothing.
    JSB_METHOD(addCamera, &RenderScene::addCamera),
    /// Removes a camera from the scene; one it does not hold is left alone.
    JSB_METHOD(removeCamera, &RenderScene::removeCamera),
    /// Removes every camera from the scene.
    JSB_METHOD(removeCameras, &RenderScene::removeCameras),
    /// Adds a level-of-detail group to the scene; null does nothing.
    JSB_METHOD(addLODGroup, &RenderScene::addLODGroup),
    /// Removes a level-of-detail group from the scene; one it does not hold is left alone.
    JSB_METHOD(removeLODGroup, &RenderScene::removeLODGroup),
    /// True when a level-of-detail group manages the model and picked, for this camera, a level without it.
    JSB_METHOD(isCulledByLod, &RenderScene::isCulledByLod),
    /// When the given light is the main light, makes the last directional light the main one (none when none is left).
    JSB_METHOD(unsetMainLight, &RenderScene::unsetMainLight),
    /// Adds a directional light to the scene; null does nothing.
    JSB_METHOD(addDirectionalLight, &RenderScene::addDirectionalLight),
    /// Removes a directional light from the scene; one it does not hold is left alone.
    JSB_METHOD(removeDirectionalLight, &RenderScene::removeDirectionalLight),
    /// Adds a sphere light to the scene; null does nothing.
    JSB_METHOD(addSphereLight, &RenderScene::addSphereLight),
    /// Removes a sphere light from the scene; one it does not hold is left alone.
    JSB_METHOD(removeSphereLight, &RenderScene::removeSphereLight),
    /// Removes every sphere light from the scene.
    JSB_METHOD(removeSphereLights, &RenderScene::removeSphereLights),
    /// Adds a spot light to the scene; null does nothing.
    JSB_METHOD(addSpotLight, &RenderScene::addSpotLight),
    /// Removes a spot light from the scene; one it does not hold is left alone.
    JSB_METHOD(removeSpotLight, &RenderScene::removeSpotLight),
    /// Removes every spot light from the scene.
    JSB_METHOD(removeSpotLights, &RenderScene::removeSpotLights),
    /// Adds a point light to the scene; null does nothing.
    JSB_METHOD(addPointLight, &RenderScene::addPointLight),
    /// Removes a point light from the scene; one it does not hold is left alone.
    JSB_METHOD(removePointLight, &RenderScene::removePointLight),
    /// Removes every point light from the scene.
    JSB_METHOD(removePointLights, &RenderScene::removePointLights),
    /// Adds a ranged directional light to the scene; null does nothing.
    JSB_METHOD(addRangedDirLight, &RenderScene::addRangedDirLight),
    /// Removes a ranged directional light from the scene; one it does not hold is left alone.
    JSB_METHOD(removeRangedDirLight, &RenderScene::removeRangedDirLight),
    /// Removes every ranged directional light from the scene.
    JSB_METHOD(removeRangedDirLights, &RenderScene::removeRangedDirLights),
    /// Adds a model to the scene (and to its octree when enabled); null does nothing.
    JSB_METHOD(addModel, &RenderScene::addModel),
    /// Removes a model from the scene and its octree; one it does not hold warns and is left alone.
    JSB_METHOD(removeModel, &RenderScene::removeModel),
    /// Removes every model from the scene.
    JSB_METHOD(removeModels, &RenderScene::removeModels),
    /// Has every model of the scene rebuild its shaders for changed pipeline-wide settings.
    JSB_METHOD(onGlobalPipelineStateChanged, &RenderScene::onGlobalPipelineStateChanged),
    /// The scene's main directional light, which casts the scene's shadows, or null.
    JSB_METHOD(getMainLight, &RenderScene::getMainLight),
    /// Makes a directional light the main one and writes its shadow settings into the pipeline; null clears it.
    JSB_METHOD(setMainLight, &RenderScene::setMainLight),
    /// A new model id, one more than the last one given out by this scene.
    JSB_METHOD(generateModelId, &RenderScene::generateModelId),
    /// The octree that speeds up culling in this scene, or null when the scene is not linked to one.
    JSB_METHOD(getOctree, &RenderScene::getOctree),
    /// Moves a model to its current place in the scene's octree, when the octree is enabled.
    JSB_METHOD(updateOctree, &RenderScene::updateOctree),
};

/// Makes a render window record: no title, size 0 by 0, no swapchain; arguments are ignored.
constexpr Row kRenderWindowInfoNew = JSB_NEW_ANY(sc::IRenderWindowInfo);

/// Makes an empty render window; `initialize` gives it its attachments; arguments are ignored.
constexpr Row kRenderWindowNew = JSB_NEW_ANY(RenderWindow);
constexpr Row kRenderWindowRows[] = {
    /// The window's width in pixels.
    JSB_GETTER(width, &RenderWindow::getWidth),
    /// The window's height in pixels.
    JSB_GETTER(height, &RenderWindow::getHeight),
    /// The framebuffer cameras draw into, or null before `initialize`.
    JSB_GETTER(framebuffer, &RenderWindow::getFramebuffer),
    /// The cameras that draw into this window, in priority order.
    JSB_GETTER(cameras, &RenderWindow::getCameras),
    /// The swapchain the window presents through, or null for an off-screen window.
    JSB_GETTER(swapchain, &RenderWindow::getSwapchain),
    /// The window's id, unique among render windows.
    JSB_GETTER(renderWindowId, &RenderWindow::getRenderWindowId),
    /// The name of the window's colour attachment in render graphs.
    JSB_GETTER(colorName, &RenderWindow::getColorName),
    /// The name of the window's depth-stencil attachment in render graphs.
    JSB_GETTER(depthStencilName, &RenderWindow::getDepthStencilName),
    /// Makes the window's render pass and attachments on a device from a record; false without a device.
    JSB_METHOD(initialize, &RenderWindow::initialize),
    /// Detaches the cameras and releases the window's framebuffer, render pass and textures.
    JSB_METHOD(destroy, &RenderWindow::destroy),
    /// Resizes the window's swapchain or textures to width by height pixels.
    JSB_METHOD(resize, &RenderWindow::resize),
    /// Adds the window's enabled cameras, updated for the frame, to the given list.
    JSB_METHOD(extractRenderCameras, &RenderWindow::extractRenderCameras),
    /// Adds a camera to the window, keeping the cameras in priority order; null or one it holds does nothing.
    JSB_METHOD(attachCamera, &RenderWindow::attachCamera),
    /// Removes a camera from the window; one it does not hold is left alone.
    JSB_METHOD(detachCamera, &RenderWindow::detachCamera),
    /// Removes every camera from the window, clearing their window links.
    JSB_METHOD(clearCameras, &RenderWindow::clearCameras),
    /// Puts the window's cameras in priority order, lowest first, keeping the order of equal ones.
    JSB_METHOD(sortCameras, &RenderWindow::sortCameras),
    /// True when the window was resized or got a camera since the resize was last marked handled.
    JSB_METHOD(isRenderWindowResized, &RenderWindow::isRenderWindowResized),
    /// Marks the window's last resize as handled.
    JSB_METHOD(setRenderWindowResizeHandled, &RenderWindow::setRenderWindowResizeHandled),
};

/// Makes a camera record with its defaults (no node, no window, usage 100); arguments are ignored.
constexpr Row kCameraInfoNew = JSB_NEW_ANY(sc::ICameraInfo);

// A camera has no geometry renderer of its own: "geometryRenderer" reads undefined. The matrices and the screen
// conversions are the fast paths of the hand-written unit.
bool noGeometryRenderer(Camera * /*camera*/) { return false; }
/// Makes a camera on a graphics device (null for one that computes matrices with default capabilities).
constexpr Row kCameraNew = JSB_NEW_EXACT(Camera, qz::gfx::Device *);
constexpr Row kCameraUpdateForms[] = {
    JSB_FORM_ON(0, &updateUnforced),
    JSB_FORM(1, &Camera::update),
};
constexpr Row kCameraRows[] = {
    /// The ISO index into the table 100, 200, 400, 800; an index out of range is clamped with a warning.
    JSB_PROPERTY(iso, &Camera::getIso, &Camera::setIso),
    /// The ISO sensitivity the ISO index selects.
    JSB_GETTER(isoValue, &Camera::getIsoValue),
    /// The exposure compensation, in stops.
    JSB_PROPERTY(ec, &Camera::getEc, &Camera::setEc),
    /// The exposure factor the aperture, shutter and ISO give, which the lighting is scaled by.
    JSB_GETTER(exposure, &Camera::getExposure),
    /// The shutter index into the table 1 s down to 1/4000 s; an index out of range is clamped with a warning.
    JSB_PROPERTY(shutter, &Camera::getShutter, &Camera::setShutter),
    /// The shutter time in seconds the shutter index selects.
    JSB_GETTER(shutterValue, &Camera::getShutterValue),
    /// The f-number the aperture index selects.
    JSB_GETTER(apertureValue, &Camera::getApertureValue),
    /// The camera's width in pixels.
    JSB_GETTER(width, &Camera::getWidth),
    /// The camera's height in pixels.
    JSB_GETTER(height, &Camera::getHeight),
    /// The camera's width over its height.
    JSB_GETTER(aspect, &Camera::getAspect),
    /// The render scene the camera is in, or null.
    JSB_GETTER(scene, &Camera::getScene),
    /// The camera's name.
    JSB_GETTER(name, &Camera::getName),
    /// The render window the camera draws into, or null.
    JSB_PROPERTY(window, &Camera::getWindow, &Camera::setWindow),
    /// The direction the camera looks in world space, from its node after `update`.
    SCENE_VIEW_PROPERTY(forward, V3, &Camera::getForward, &Camera::setForward),
    /// The aperture index into the table f/1.8 to f/22; an index out of range is clamped with a warning.
    JSB_PROPERTY(aperture, &Camera::getAperture, &Camera::setAperture),
    /// The camera's position in world space, from its node after `update`.
    SCENE_VIEW_PROPERTY(position, V3, &Camera::getPosition, &Camera::setPosition),
    /// 0 orthographic, 1 perspective; writing it marks the projection for rebuilding.
    JSB_PROPERTY(projectionType, &Camera::getProjectionType, &Camera::setProjectionType),
    /// The axis the field of view spans: 0 vertical, 1 horizontal.
    JSB_PROPERTY(fovAxis, &Camera::getFovAxis, &Camera::setFovAxis),
    /// The field of view in radians, for perspective projection.
    JSB_PROPERTY(fov, &Camera::getFov, &Camera::setFov),
    /// The near clipping plane's distance, in world units.
    JSB_PROPERTY(nearClip, &Camera::getNearClip, &Camera::setNearClip),
    /// The far clipping plane's distance, in world units.
    JSB_PROPERTY(farClip, &Camera::getFarClip, &Camera::setFarClip),
    /// The viewport as a rectangle in window fractions (x, y, width, height, 0 to 1); setting it logs warning 8302.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("viewport", &cameraViewportGet, &cameraViewportSet), qz::Rect, qz::Rect),
    /// Half the view's height, in world units, for orthographic projection.
    JSB_PROPERTY(orthoHeight, &Camera::getOrthoHeight, &Camera::setOrthoHeight),
    /// The colour the window is cleared to, each channel from 0 to 1.
    SCENE_VIEW_PROPERTY(clearColor, Default, &Camera::getClearColor, &Camera::setClearColor),
    /// The depth the window is cleared to, from 0 to 1.
    JSB_PROPERTY(clearDepth, &Camera::getClearDepth, &Camera::setClearDepth),
    /// Which attachments are cleared before drawing: bits 1 colour, 2 depth, 4 stencil, 8 sky box.
    JSB_PROPERTY(clearFlag, &Camera::getClearFlag, &Camera::setClearFlag),
    /// The stencil value the window is cleared to.
    JSB_PROPERTY(clearStencil, &Camera::getClearStencil, &Camera::setClearStencil),
    /// Whether the camera renders; attaching it to a scene enables it.
    JSB_PROPERTY(enabled, &Camera::isEnabled, &Camera::setEnabled),
    /// The camera's view frustum, rebuilt by `update`; writing it copies the given frustum.
    JSB_PROPERTY(frustum, &Camera::getFrustum, &Camera::setFrustum),
    /// Whether the camera's size follows its window's; `setFixedSize` turns it off.
    JSB_PROPERTY(isWindowSize, &Camera::isWindowSize, &Camera::setWindowSize),
    /// The render order among cameras: lower values render first.
    JSB_PROPERTY(priority, &Camera::getPriority, &Camera::setPriority),
    /// A scale applied to the camera's screen size.
    JSB_PROPERTY(screenScale, &Camera::getScreenScale, &Camera::setScreenScale),
    /// The layer mask of the nodes this camera renders.
    JSB_PROPERTY(visibility, &Camera::getVisibility, &Camera::setVisibility),
    /// The node whose world transform places the camera, or null.
    JSB_PROPERTY(node, &Camera::getNode, &Camera::setNode),
    /// The rotation of the window's surface: 0 none, 1 90 degrees, 2 180 degrees, 3 270 degrees.
    JSB_GETTER(surfaceTransform, &Camera::getSurfaceTransform),
    /// Always undefined: a camera has no geometry renderer of its own.
    ::jsb::kit::getterOn<Ignored>("geometryRenderer", __LINE__, &constant<&noGeometryRenderer>),
    /// The id of the system window the camera's swapchain presents to, 0 for none.
    JSB_GETTER(systemWindowId, &Camera::getSystemWindowId),
    /// What the camera is for, as a number the shaders receive; 100 by default.
    JSB_PROPERTY(cameraUsage, &Camera::getCameraUsage, &Camera::setCameraUsage),
    /// How the camera follows a head-mounted display in XR rendering, as a number; 0 for not at all.
    JSB_PROPERTY(trackingType, &Camera::getTrackingType, &Camera::setTrackingType),
    /// The camera's kind for stereo (XR) rendering, as a number; -1 for the default.
    JSB_PROPERTY(cameraType, &Camera::getCameraType, &Camera::setCameraType),
    /// The camera's id, unique in the process.
    JSB_GETTER(cameraId, &Camera::getCameraId),
    /// Takes a camera record: name, node, projection, priority and kind; sets defaults and targets the record's window.
    JSB_METHOD(initialize, &Camera::initialize),
    /// Disables the camera, takes it out of its window and scene and drops its frustum.
    JSB_METHOD(destroy, &Camera::destroy),
    /// Records the render scene the camera is in and enables it.
    JSB_METHOD(attachToScene, &Camera::attachToScene),
    /// Clears the render scene the camera is in.
    JSB_METHOD(detachFromScene, &Camera::detachFromScene),
    /// Sets the camera's size to width by height pixels and recomputes its aspect; nothing without a window.
    JSB_METHOD(resize, &Camera::resize),
    /// Fixes the camera's size to width by height pixels, no longer following the window; nothing without one.
    JSB_METHOD(setFixedSize, &Camera::setFixedSize),
    /// Kept for editor scripts; does nothing here.
    JSB_METHOD_ON(syncCameraEditor, &syncCameraEditorOf),
    /// Rebuilds the view when the node moved (or always when true is given) and the projection when it changed.
    JSB_OVERLOADS(update, kCameraUpdateForms),
    /// Moves the camera to a render window (null: the root's main window) and takes that window's size.
    JSB_METHOD(changeTargetWindow, &Camera::changeTargetWindow),
    /// Sets the viewport as a rectangle in window fractions, in the window's rotated space; nothing without a window.
    JSB_METHOD_ON(setViewportInOrientedSpace, &setViewportInOrientedRect),
    /// Kept for scripts that draw debug geometry; does nothing here.
    JSB_METHOD(initGeometryRenderer, &Camera::initGeometryRenderer),
    /// Takes the camera out of its window's camera list.
    JSB_METHOD(detachCamera, &Camera::detachCamera),
    /// Whether models outside the camera's frustum are skipped.
    JSB_METHOD(isCullingEnabled, &Camera::isCullingEnabled),
    /// Turns frustum culling of models on or off.
    JSB_METHOD(setCullingEnable, &Camera::setCullingEnable),
    /// Bends the projection so that its near plane is the given clip plane (a, b, c, d in view space).
    JSB_METHOD_WITH(calculateObliqueMat, Default, Args<V4>, &Camera::calculateObliqueMat),
    /// The lowest depth of the device's clip space: -1 or 0.
    JSB_METHOD(getClipSpaceMinz, &Camera::getClipSpaceMinz),
    /// The exposure of the standard camera settings, 1/38400.
    JSB_STATIC(getStandardExposureValue, &Camera::getStandardExposureValue),
    /// The scale from camera exposure to light meter units, 10000.
    JSB_STATIC(getStandardLightMeterScale, &Camera::getStandardLightMeterScale),
};

using sc::Ambient;
using sc::AmbientInfo;
/// Makes an ambient light runtime object with its defaults; arguments are ignored.
constexpr Row kAmbientNew = JSB_NEW_ANY(Ambient);
constexpr Row kAmbientRows[] = {
    /// The sky colour of the mode in use (HDR or LDR), as RGBA floats.
    SCENE_VIEW_PROPERTY(skyColor, V4, &Ambient::getSkyColor, &Ambient::setSkyColor),
    /// The sky illuminance in lux of the mode in use (HDR or LDR).
    JSB_PROPERTY(skyIllum, &Ambient::getSkyIllum, &Ambient::setSkyIllum),
    /// The ground albedo of the mode in use (HDR or LDR), as RGBA floats.
    SCENE_VIEW_PROPERTY(groundAlbedo, V4, &Ambient::getGroundAlbedo, &Ambient::setGroundAlbedo),
    /// Whether ambient light is applied.
    JSB_PROPERTY(enabled, &Ambient::isEnabled, &Ambient::setEnabled),
    /// How many mipmap levels the environment map has, for the ambient lighting lookup.
    JSB_PROPERTY(mipmapCount, &Ambient::getMipmapCount, &Ambient::setMipmapCount),
    /// Takes every value of an AmbientInfo; null leaves the object as it is.
    JSB_METHOD_ON(initialize, &initAmbient),
};

/// Makes an ambient light record with its defaults (blue sky, grey ground, 20000 lux); arguments are ignored.
constexpr Row kAmbientInfoNew = JSB_NEW_ANY(AmbientInfo);
constexpr Row kAmbientInfoRows[] = {
    /// The stored HDR sky colour, as RGBA floats.
    JSB_ACCESSOR_AS(_skyColorHDR, V4, &AmbientInfo::skyColorHDR),
    /// The stored HDR sky illuminance, in lux.
    JSB_ACCESSOR(_skyIllumHDR, &AmbientInfo::skyIllumHDR),
    /// The stored HDR ground albedo, as RGBA floats.
    JSB_ACCESSOR_AS(_groundAlbedoHDR, V4, &AmbientInfo::groundAlbedoHDR),
    /// The stored LDR sky colour, as RGBA floats.
    JSB_ACCESSOR_AS(_skyColorLDR, V4, &AmbientInfo::skyColorLDR),
    /// The stored LDR sky illuminance.
    JSB_ACCESSOR(_skyIllumLDR, &AmbientInfo::skyIllumLDR),
    /// The stored LDR ground albedo, as RGBA floats.
    JSB_ACCESSOR_AS(_groundAlbedoLDR, V4, &AmbientInfo::groundAlbedoLDR),
    /// Sets the sky colour of the mode in use (HDR or LDR), passing it on to the runtime object; write-only.
    ::jsb::kit::setter<V4>("skyColor", __LINE__, &constant<&AmbientInfo::setSkyColor>),
    /// The sky illuminance of the mode in use (HDR or LDR); writing it passes on to the runtime object.
    JSB_PROPERTY(skyIllum, &AmbientInfo::getSkyIllum, &AmbientInfo::setSkyIllum),
    /// Sets the ground albedo of the mode in use (HDR or LDR), passing it on to the runtime object; write-only.
    ::jsb::kit::setter<V4>("groundAlbedo", __LINE__, &constant<&AmbientInfo::setGroundAlbedo>),
    /// The stored HDR sky colour; a written object's missing components read 0.
    zeroedVectorAccessor<&AmbientInfo::skyColorHDR>(JSB_ACCESSOR_AS(_skyColor, V4, &AmbientInfo::skyColorHDR)),
    /// The stored HDR sky illuminance, in lux.
    JSB_ACCESSOR(_skyIllum, &AmbientInfo::skyIllumHDR),
    zeroedVectorAccessor<&AmbientInfo::groundAlbedoHDR>(
        /// The stored HDR ground albedo; a written object's missing components read 0.
        JSB_ACCESSOR_AS(_groundAlbedo, V4, &AmbientInfo::groundAlbedoHDR)),
    /// The stored LDR sky colour, as RGBA floats; read-only.
    readOnly(JSB_ACCESSOR_AS(skyColorLDR, V4, &AmbientInfo::skyColorLDR)),
    /// The stored LDR ground albedo, as RGBA floats; read-only.
    readOnly(JSB_ACCESSOR_AS(groundAlbedoLDR, V4, &AmbientInfo::groundAlbedoLDR)),
    /// The stored LDR sky illuminance; read-only.
    readOnly(JSB_ACCESSOR(skyIllumLDR, &AmbientInfo::skyIllumLDR)),
    /// The sky colour of the mode in use, scaled so its largest channel is 1, in 8 bits; writing sets it.
    JSB_PROPERTY(skyLightingColor, &AmbientInfo::getSkyLightingColor, &AmbientInfo::setSkyLightingColor),
    /// The ground albedo of the mode in use, scaled so its largest channel is 1, in 8 bits; writing sets it.
    JSB_PROPERTY(groundLightingColor, &AmbientInfo::getGroundLightingColor, &AmbientInfo::setGroundLightingColor),
    /// Attaches the record to an ambient runtime object (null detaches it) and copies every value into it.
    JSB_METHOD(activate, &AmbientInfo::activate),
};

// Reflection probes. The vectors and the colour are views of the probe's fields; the settings given before
// `initialize` are kept for the camera it makes.
using sc::ReflectionProbe;
/// Makes a reflection probe with the given id; its camera and targets come with `initialize`.
constexpr Row kReflectionProbeNew = JSB_NEW_EXACT(ReflectionProbe, int32_t);
constexpr Row kReflectionProbeRows[] = {
    /// 0 for a cube probe, capturing six faces; 1 for a planar probe, mirroring the scene in its plane.
    JSB_PROPERTY(probeType, &ReflectionProbe::getProbeType, &ReflectionProbe::setProbeType),
    /// The side of each cube face in pixels; writing it resizes the baked face textures.
    JSB_PROPERTY(resolution, &ReflectionProbe::getResolution, &ReflectionProbe::setResolution),
    /// Which attachments the capture camera clears: bits 1 colour, 2 depth, 4 stencil, 8 sky box.
    JSB_PROPERTY(clearFlag, &ReflectionProbe::getClearFlag, &ReflectionProbe::setClearFlag),
    /// The colour the capture camera clears to, each channel from 0 to 1.
    SCENE_VIEW_PROPERTY(backgroundColor, Default, &ReflectionProbe::getBackgroundColor,
                        &ReflectionProbe::setBackgroundColor),
    /// The layer mask of the nodes the probe captures.
    JSB_PROPERTY(visibility, &ReflectionProbe::getVisibility, &ReflectionProbe::setVisibility),
    /// The size of the probe's box, in world units; writing it moves the bounding box too.
    SCENE_VIEW_PROPERTY(size, V3, &ReflectionProbe::getSize, &ReflectionProbe::setSize),
    /// The world-space box the probe reflects into, made by `initialize`; null before.
    JSB_GETTER(boundingBox, &ReflectionProbe::getBoundingBox),
    /// The node that previews the cube probe in the editor, or null.
    JSB_PROPERTY(previewSphere, &ReflectionProbe::getPreviewSphere, &ReflectionProbe::setPreviewSphere),
    /// The node that previews the planar probe in the editor, or null.
    JSB_PROPERTY(previewPlane, &ReflectionProbe::getPreviewPlane, &ReflectionProbe::setPreviewPlane),
    /// The six render textures the cube faces are captured into; empty before `initBakedTextures`.
    JSB_GETTER(bakedCubeTextures, &ReflectionProbe::getBakedCubeTextures),
    /// The cube map the probe's reflections are read from, or null.
    JSB_PROPERTY(cubemap, &ReflectionProbe::getCubemap, &ReflectionProbe::setCubemap),
    /// The node that places the probe, set by `initialize`; null before.
    JSB_GETTER(node, &ReflectionProbe::getNode),
    /// The render texture a planar probe renders into, or null.
    JSB_GETTER(realtimePlanarTexture, &ReflectionProbe::getRealtimePlanarTexture),
    /// The camera the probe captures with, made by `initialize`; null before.
    JSB_GETTER(camera, &ReflectionProbe::getCamera),
    /// Sets up the probe on its node and its camera's node: box, capture camera and planar target; nulls do nothing.
    JSB_METHOD(initialize, &ReflectionProbe::initialize),
    /// The probe's id, by which models find it.
    JSB_METHOD(getProbeId, &ReflectionProbe::getProbeId),
    /// True while the probe asks to be rendered this frame.
    JSB_METHOD(needRender, &ReflectionProbe::needRender),
    /// Asks for the probe to be rendered, or not.
    JSB_METHOD(setNeedRender, &ReflectionProbe::setNeedRender),
    /// Sets the node that places the capture camera.
    JSB_METHOD(setCameraNode, &ReflectionProbe::setCameraNode),
    /// The node that places the capture camera, or null.
    JSB_METHOD(getCameraNode, &ReflectionProbe::getCameraNode),
    /// Centres the probe's box on its node's world position with its size.
    JSB_METHOD(updateBoundingBox, &ReflectionProbe::updateBoundingBox),
    /// Copies a source camera's settings to the capture camera; null does nothing.
    JSB_METHOD(syncCameraParams, &ReflectionProbe::syncCameraParams),
    /// Places the capture camera as the source camera mirrored in the probe's plane; nothing without the nodes.
    JSB_METHOD(transformReflectionCamera, &ReflectionProbe::transformReflectionCamera),
    /// Renders a planar reflection for a source camera: copies, mirrors and asks to be rendered; null does nothing.
    JSB_METHOD(renderPlanarReflection, &ReflectionProbe::renderPlanarReflection),
    /// Switches to type 0 (cube, stops rendering) or 1 (planar, rendering for the source camera).
    JSB_METHOD(switchProbeType, &ReflectionProbe::switchProbeType),
    /// Gives the planar texture to every enabled planar-reflecting model of the scene within the probe's box.
    JSB_METHOD(updatePlanarTexture, &ReflectionProbe::updatePlanarTexture),
    /// Destroys the capture camera and releases the probe's render textures.
    JSB_METHOD(destroy, &ReflectionProbe::destroy),
    /// Lists the probe in the registry, so that models find it by id.
    JSB_METHOD(enable, &ReflectionProbe::enable),
    /// Takes the probe out of the registry.
    JSB_METHOD(disable, &ReflectionProbe::disable),
    /// True when the probe has a cube map.
    JSB_METHOD(validate, &ReflectionProbe::validate),
    /// Makes the six cube face render textures at the probe's resolution, once.
    JSB_METHOD(initBakedTextures, &ReflectionProbe::initBakedTextures),
    /// Prepares the faces and the capture camera for a cube capture and asks to be rendered.
    JSB_METHOD(captureCubemap, &ReflectionProbe::captureCubemap),
    /// Sets the capture camera to a 90-degree perspective for cube faces and aims it at the first face texture.
    JSB_METHOD(resetCameraParams, &ReflectionProbe::resetCameraParams),
    /// Turns the capture camera to face 0 to 5 of the cube; any other index changes nothing.
    JSB_METHOD(updateCameraDir, &ReflectionProbe::updateCameraDir),
    /// The size of the probe's target in pixels: the planar texture's, or resolution by resolution for a cube.
    JSB_METHOD_AS(renderArea, OwnedInstance, &ReflectionProbe::renderArea),
    /// Stores the capture camera's clear colour with a shared exponent (base 1.1, offset 128) in alpha.
    JSB_METHOD(packBackgroundColor, &ReflectionProbe::packBackgroundColor),
    /// The cube map's RGBE flag; without one, that of the scene's sky box environment map; else true.
    JSB_METHOD(isRGBE, &ReflectionProbe::isRGBE),
    /// A point mirrored in the plane of that normal and offset: point - 2n(n . point - offset), n normalised.
    ::jsb::kit::staticMethod<Default, Args<V3, V3>>("reflect", __LINE__, &constant<&ReflectionProbe::reflect>),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kIRaycastResultClassDef = inScene(JSB_RECORD_CLASS_IN(sc, IRaycastResult, &kRaycastResultNew));
constinit const ClassDef kIRenderSceneInfoClassDef =
    inScene(JSB_RECORD_CLASS_IN(sc, IRenderSceneInfo, &kRenderSceneInfoNew));
constinit const ClassDef kRenderSceneClassDef = inScene(JSB_CLASS(RenderScene, &kRenderSceneNew, kRenderSceneRows));
constinit const ClassDef kIRenderWindowInfoClassDef =
    inScene(JSB_RECORD_CLASS_IN(sc, IRenderWindowInfo, &kRenderWindowInfoNew));
constinit const ClassDef kRenderWindowClassDef = inScene(JSB_CLASS(RenderWindow, &kRenderWindowNew, kRenderWindowRows));
constinit const ClassDef kICameraInfoClassDef = inScene(JSB_RECORD_CLASS_IN(sc, ICameraInfo, &kCameraInfoNew));
constinit const ClassDef kCameraClassDef = inScene(JSB_CLASS(Camera, &kCameraNew, kCameraRows));
constinit const ClassDef kAmbientClassDef = inScene(JSB_CLASS(Ambient, &kAmbientNew, kAmbientRows));
constinit const ClassDef kAmbientInfoClassDef = inScene(JSB_CLASS(AmbientInfo, &kAmbientInfoNew, kAmbientInfoRows));
constinit const ClassDef kReflectionProbeClassDef =
    inScene(JSB_CLASS(ReflectionProbe, &kReflectionProbeNew, kReflectionProbeRows));
} // namespace scene_classes

} // namespace jsb::kit
