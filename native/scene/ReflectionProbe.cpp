/*
 * Sets up a probe's capture camera and targets and flags when a render is due; the drawing itself
 * happens elsewhere, driven by needRender. A cube capture makes the six face targets, resets the
 * camera to the probe's node and is then aimed one face at a time. A planar capture copies the
 * viewing camera's lens, mirrors its pose in the probe's plane and clips against that plane. Both
 * paths end by packing the clear colour, which must happen once for each fresh colour. The
 * bounding box decides which models receive the planar texture.
 */
#include "scene/ReflectionProbe.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "assets/TextureCube.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/RenderScene.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Scene.h"
#include "scene/Skybox.h"

namespace qz::scene {

namespace {

// A 90 degree field of view on a square target lets six faces cover all directions without gaps or
// overlap.
constexpr float kHalfPi = 1.5707963267948966F;
constexpr int32_t kCaptureAperture = 19;
constexpr int32_t kCaptureShutter = 7;
constexpr int32_t kCaptureIso = 0;
// The reflection-probe type of a model that takes a planar reflection.
constexpr uint32_t kPlanarReflectingModel = 2;

// Degrees, indexed by face. Starting from a camera that looks down -z, they turn the view to +x,
// -x, +y, -y, -z and +z in that order.
const std::array<Vec3, ReflectionProbe::kFaceCount> kFaceEulers = {
    Vec3(0.0F, -90.0F, 0.0F), Vec3(0.0F, 90.0F, 0.0F), Vec3(90.0F, 0.0F, 0.0F),
    Vec3(-90.0F, 0.0F, 0.0F), Vec3(0.0F, 0.0F, 0.0F),  Vec3(0.0F, 180.0F, 0.0F),
};

IntrusivePtr<RenderTexture> makeTarget(const char *name, uint32_t width, uint32_t height) {
    IntrusivePtr<RenderTexture> texture(new RenderTexture());
    IRenderTextureCreateInfo info;
    info.name = name;
    info.width = width;
    info.height = height;
    texture->initialize(info);
    return texture;
}

// The texture is destroyed outright, not just released, so any other holder is left with a
// destroyed one.
void releaseTarget(IntrusivePtr<RenderTexture> &texture) {
    if (texture) texture->_destroy();
    texture = nullptr;
}

Vec3 rotated(const Vec3 &v, const Quaternion &q) {
    Vec3 out = v;
    out.transformQuat(q);
    return out;
}

// The model's node layer lies wholly in the mask, or its visibility flags share a bit with it.
bool visibleThrough(const Model &model, uint32_t visibility) {
    if (const Node *node = model.getNode()) {
        const uint32_t layer = node->getLayer();
        // With layer 6 and mask 2 the test gives 2, not 6, so the model falls through to its
        // visibility flags. A layer of 0 passes any mask.
        if ((layer & visibility) == layer) return true;
    }
    return (model.getVisFlags() & visibility) != 0;
}

} // namespace

ReflectionProbe::ReflectionProbe(int32_t id) : _probeId(id) {}

ReflectionProbe::~ReflectionProbe() {
    ReflectionProbeRegistry *registry = ReflectionProbeRegistry::getInstance();
    const auto listed = [this](const ReflectionProbeRegistry::Entry &e) { return e.probe == this; };
    // The probe may be listed more than once, so this repeats until no entry points at it. The
    // loop ends only because each call takes an entry out.
    while (std::any_of(registry->getProbes().begin(), registry->getProbes().end(), listed)) {
        registry->unregisterProbe(this);
    }
}

void ReflectionProbe::initialize(Node *probeNode, Node *cameraNode) {
    // Both nodes place what follows: without them there is nothing to set up.
    if (probeNode == nullptr || cameraNode == nullptr) return;
    _node = probeNode;
    _cameraNode = cameraNode;
    _boundingBox = new geometry::AABB();
    _boundingBox->set(probeNode->getWorldPosition(), _size);

    Root *root = Root::getInstance();
    // A second call keeps the existing camera and only sets its lens and capture settings again.
    if (!_camera && root != nullptr) {
        _camera = root->createCamera();
        ICameraInfo info;
        info.name = cameraNode->getName();
        info.node = cameraNode;
        info.projection = Camera::PROJECTION_PERSPECTIVE;
        info.window = root->getTempWindow();
        info.priority = 0;
        info.cameraType = -1;
        info.trackingType = 0;
        info.usage = 100;
        _camera->initialize(info);
    }
    if (_camera) {
        _camera->setViewportInOrientedSpace(Vec4(0.0F, 0.0F, 1.0F, 1.0F));
        _camera->setFovAxis(0);
        _camera->setFov(kHalfPi);
        _camera->setOrthoHeight(10.0F);
        _camera->setNearClip(1.0F);
        _camera->setFarClip(1000.0F);
        applyCaptureSettings();
    }

    const RenderWindow *mainWindow = root != nullptr ? root->getMainWindow() : nullptr;
    // Without a main window there is no planar target; renderArea then gives (0, 0) for a planar
    // probe and updatePlanarTexture does nothing.
    if (mainWindow != nullptr) {
        _realtimePlanarTexture = makeTarget("realtimePlanarTexture", mainWindow->getWidth(), mainWindow->getHeight());
    }
}

// Callers must have checked that the camera exists.
void ReflectionProbe::applyCaptureSettings() {
    _camera->setClearColor(_backgroundColor);
    _camera->setClearDepth(1.0F);
    _camera->setClearStencil(0);
    _camera->setClearFlag(_clearFlag);
    // setVisibility only stores its value, so a change made after initialize reaches the camera
    // here, at the next reset.
    _camera->setVisibility(_visibility);
    _camera->setAperture(kCaptureAperture);
    _camera->setShutter(kCaptureShutter);
    _camera->setIso(kCaptureIso);
}

void ReflectionProbe::initBakedTextures() {
    // Existing faces are kept; setResolution resizes them in place.
    if (!_bakedCubeTextures.empty()) return;
    const auto side = static_cast<uint32_t>(_resolution);
    for (int32_t face = 0; face < kFaceCount; ++face) _bakedCubeTextures.push_back(makeTarget("capture", side, side));
}

void ReflectionProbe::captureCubemap() {
    // The faces must exist before the reset, which points the camera at the first face's window.
    // The reset also restores the plain background colour, so the packing after it never encodes a
    // colour that is already packed.
    initBakedTextures();
    resetCameraParams();
    packBackgroundColor();
    _needRender = true;
}

void ReflectionProbe::resetCameraParams() {
    if (!_camera) return;
    _camera->setProjectionType(Camera::PROJECTION_PERSPECTIVE);
    _camera->setOrthoHeight(10.0F);
    _camera->setNearClip(1.0F);
    _camera->setFarClip(1000.0F);
    _camera->setFov(kHalfPi);
    _camera->setPriority(0);
    if (!_bakedCubeTextures.empty() && _bakedCubeTextures.front()->getWindow() != nullptr) {
        _camera->changeTargetWindow(_bakedCubeTextures.front()->getWindow());
    }
    const auto side = static_cast<uint32_t>(_resolution);
    _camera->resize(side, side);
    applyCaptureSettings();
    if (_cameraNode && _node) {
        _cameraNode->setWorldPosition(_node->getWorldPosition());
        _cameraNode->setWorldRotation(_node->getWorldRotation());
    }
    // The update follows the move of the node so that the camera's matrices match its new place.
    _camera->update(true);
}

void ReflectionProbe::updateCameraDir(int32_t face) {
    if (face < 0 || face >= kFaceCount || !_cameraNode) return;
    _cameraNode->setEulerAngles(kFaceEulers[static_cast<size_t>(face)]);
    if (_camera) _camera->update(true);
}

// Copies lens, clear settings, priority and size but not the pose, which transformReflectionCamera
// works out. The clear colour arrives unpacked.
void ReflectionProbe::copyCameraParams(const Camera &source) {
    _camera->setProjectionType(source.getProjectionType());
    _camera->setOrthoHeight(source.getOrthoHeight());
    _camera->setNearClip(source.getNearClip());
    _camera->setFarClip(source.getFarClip());
    _camera->setFov(source.getFov());
    _camera->setClearFlag(source.getClearFlag());
    _camera->setClearColor(source.getClearColor());
    _camera->setPriority(source.getPriority() - 1);
    _camera->resize(source.getWidth(), source.getHeight());
}

void ReflectionProbe::syncCameraParams(const Camera *sourceCamera) {
    if (sourceCamera == nullptr || !_camera) return;
    copyCameraParams(*sourceCamera);
}

void ReflectionProbe::renderPlanarReflection(const Camera *sourceCamera) {
    if (sourceCamera == nullptr || !_camera) return;
    // Copying first overwrites the colour packed for the previous frame, so packing below starts
    // from the source's plain colour again.
    copyCameraParams(*sourceCamera);
    transformReflectionCamera(sourceCamera);
    packBackgroundColor();
    _needRender = true;
}

// Does not store the type; setProbeType does that. Switching to cube drops a pending render, and
// switching to planar without a source camera changes nothing.
void ReflectionProbe::switchProbeType(int32_t type, const Camera *sourceCamera) {
    if (type == static_cast<int32_t>(ProbeType::CUBE)) {
        _needRender = false;
    } else if (sourceCamera != nullptr) {
        renderPlanarReflection(sourceCamera);
    }
}

void ReflectionProbe::transformReflectionCamera(const Camera *sourceCamera) {
    Node *sourceNode = sourceCamera != nullptr ? sourceCamera->getNode() : nullptr;
    if (sourceNode == nullptr || !_node || !_cameraNode || !_camera) return;
    const Vec3 n = rotated(Vec3::UNIT_Y, _node->getWorldRotation());
    const Vec3 &probePos = _node->getWorldPosition();
    // The signed distance of the mirror plane from the origin along n; a point p lies on the plane
    // when n . p equals it.
    const float offset = Vec3::dot(n, probePos);

    _cameraWorldPos = reflect(sourceNode->getWorldPosition(), n, offset);
    _cameraNode->setWorldPosition(_cameraWorldPos);

    const Quaternion &sourceRotation = sourceNode->getWorldRotation();
    // Directions are mirrored with offset 0, since the plane's position matters only to points.
    _forward = reflect(rotated(Vec3(0.0F, 0.0F, -1.0F), sourceRotation), n, 0.0F);
    _forward.normalize();
    // The camera looks down its own -z, so the vector handed over as the view axis points
    // backwards.
    _forward = Vec3(-_forward.x, -_forward.y, -_forward.z);
    _up = reflect(rotated(Vec3::UNIT_Y, sourceRotation), n, 0.0F);
    _up.normalize();

    Quaternion::fromViewUp(_forward, _up, &_cameraWorldRotation);
    _cameraNode->setWorldRotation(_cameraWorldRotation);
    _camera->update(true);

    // The mirror plane in view space: planes go by the transpose of the inverse of the point transform.
    Vec4 clipPlane(n.x, n.y, n.z, -offset);
    // Needs the update above, or the view matrix would still be that of the camera's previous
    // pose. For an unrotated probe at height 2 the world plane is (0, 1, 0, -2).
    Mat4 planeToView = _camera->getMatView().getInversed();
    planeToView.transpose();
    planeToView.transformVector(&clipPlane);
    _camera->calculateObliqueMat(clipPlane);
}

// Divides the colour by a power of 1.1 that is at least its largest channel and stores that power
// in alpha. For (0.5, 0.25, 0) the logarithm is about -7.27, rounded up to -7, so the exponent is
// 121 and the scale about 0.513. The channels become about 248.46, 124.23 and 0 out of 255, and
// alpha is 121 / 255.
gfx::Color ReflectionProbe::packRGBE(const gfx::Color &color) {
    const double rgb[3] = {color.x, color.y, color.z};
    const double largest = std::max({rgb[0], rgb[1], rgb[2]});
    double exponent = 128.0;
    // Black or nearly black colours keep exponent 128, a scale of 1, which also avoids taking the
    // logarithm of zero or less.
    if (largest > 0.0001) {
        exponent = std::clamp(std::ceil(std::log(largest) / std::log(1.1)) + 128.0, 0.0, 255.0);
    }
    const double scale = std::pow(1.1, exponent - 128.0);
    double v[3] = {rgb[0] / scale, rgb[1] / scale, rgb[2] / scale};
    // Limits apply only when all three channels are out of range together; a mix is left as it is.
    if (v[0] > 1.0 && v[1] > 1.0 && v[2] > 1.0) {
        v[0] = v[1] = v[2] = 1.0;
    } else if (v[0] < 0.0 && v[1] < 0.0 && v[2] < 0.0) {
        v[0] = v[1] = v[2] = 0.0;
    }
    double floors[3];
    double rest[3];
    for (int i = 0; i < 3; ++i) {
        v[i] *= 255.0;
        floors[i] = std::floor(v[i]);
        rest[i] = v[i] - floors[i];
    }
    // If no remainder reaches one half, each channel moves to the middle of its step: 248.46
    // becomes 248.5 and 0 becomes 0.5. Otherwise floor plus remainder gives the value back
    // unchanged.
    const bool allBelowHalf = rest[0] < 0.5 && rest[1] < 0.5 && rest[2] < 0.5;
    gfx::Color out;
    float *channels[3] = {&out.x, &out.y, &out.z};
    for (int i = 0; i < 3; ++i) *channels[i] = static_cast<float>((floors[i] + (allBelowHalf ? 0.5 : rest[i])) / 255.0);
    out.w = static_cast<float>(exponent / 255.0);
    return out;
}

// Not repeatable: a second call would encode the packed colour again, so a plain colour must be
// set on the camera in between.
void ReflectionProbe::packBackgroundColor() {
    if (_camera) _camera->setClearColor(packRGBE(_camera->getClearColor()));
}

// The box is a snapshot of the node's position, so this has to be called after the node moves.
void ReflectionProbe::updateBoundingBox() {
    if (_node && _boundingBox) _boundingBox->set(_node->getWorldPosition(), _size);
}

void ReflectionProbe::updatePlanarTexture(const RenderScene *scene) {
    if (scene == nullptr || !_camera || !_boundingBox || !_realtimePlanarTexture) return;
    const uint32_t visibility = _camera->getVisibility();
    for (const auto &model : scene->getModels()) {
        if (!model || !model->isEnabled() || model->getReflectionProbeType() != kPlanarReflectingModel) continue;
        if (!visibleThrough(*model, visibility)) continue;
        const geometry::AABB *bounds = model->getWorldBounds();
        // A model without bounds cannot be tested against the box and gets no planar map.
        if (bounds == nullptr || !bounds->overlapsAABB(*_boundingBox)) continue;
        model->updateReflectionProbePlanarMap(_realtimePlanarTexture->getGFXTexture());
    }
}

Vec2 ReflectionProbe::renderArea() const {
    if (_probeType == static_cast<int32_t>(ProbeType::PLANAR)) {
        if (!_realtimePlanarTexture) return {};
        return {static_cast<float>(_realtimePlanarTexture->getWidth()),
                static_cast<float>(_realtimePlanarTexture->getHeight())};
    }
    return {static_cast<float>(_resolution), static_cast<float>(_resolution)};
}

bool ReflectionProbe::isRGBE() const {
    if (_cubemap) return _cubemap->isRGBE;
    const Scene *scene = _node ? _node->getScene() : nullptr;
    const SceneGlobals *globals = scene != nullptr ? scene->getSceneGlobals() : nullptr;
    const SkyboxInfo *skybox = globals != nullptr ? globals->getSkyboxInfo() : nullptr;
    const TextureCube *envmap = skybox != nullptr ? skybox->getEnvmap() : nullptr;
    return envmap != nullptr ? envmap->isRGBE : true;
}

void ReflectionProbe::enable() { ReflectionProbeRegistry::getInstance()->registerProbe(this, _probeId); }

void ReflectionProbe::disable() { ReflectionProbeRegistry::getInstance()->unregisterProbe(this); }

// Nodes, box and registry entry stay. Clearing the camera pointer turns the camera-dependent
// members back into no-ops and lets initialize make a new one.
void ReflectionProbe::destroy() {
    _needRender = false;
    if (_camera) {
        _camera->destroy();
        _camera = nullptr;
    }
    releaseTarget(_realtimePlanarTexture);
    for (auto &texture : _bakedCubeTextures) releaseTarget(texture);
    _bakedCubeTextures.clear();
}

// With point (1, 5, 3), normal (0, 1, 0) and offset 2, d is 2 * (5 - 2) = 6 and the result is (1,
// -1, 3). The offset is measured along the unit normal, whatever length the argument has.
Vec3 ReflectionProbe::reflect(const Vec3 &point, const Vec3 &normal, float offset) {
    const Vec3 n = normal.getNormalized();
    const float d = 2.0F * (Vec3::dot(n, point) - offset);
    return {point.x - n.x * d, point.y - n.y * d, point.z - n.z * d};
}

void ReflectionProbe::setCameraNode(Node *node) { _cameraNode = node; }

void ReflectionProbe::setResolution(int32_t value) {
    if (value == _resolution) return;
    const auto side = static_cast<uint32_t>(value);
    // Only the targets change size here; the camera takes the new resolution at the next
    // resetCameraParams.
    for (const auto &texture : _bakedCubeTextures) texture->resize(side, side);
    _resolution = value;
}

void ReflectionProbe::setClearFlag(uint32_t value) {
    _clearFlag = value;
    if (_camera) _camera->setClearFlag(value);
}

void ReflectionProbe::setBackgroundColor(const gfx::Color &value) {
    _backgroundColor = value;
    // The camera gets the plain colour; captureCubemap sets it afresh and packs it.
    if (_camera) _camera->setClearColor(value);
}

void ReflectionProbe::setSize(const Vec3 &value) {
    _size = value;
    updateBoundingBox();
}

void ReflectionProbe::setCubemap(TextureCube *cubemap) { _cubemap = cubemap; }
void ReflectionProbe::setPreviewSphere(Node *node) { _previewSphere = node; }
void ReflectionProbe::setPreviewPlane(Node *node) { _previewPlane = node; }

} // namespace qz::scene
