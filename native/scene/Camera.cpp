/*
 * Keeps a camera's view, projection and exposure in step with its node, its window and its lens
 * settings, and converts points between screen and world. Setters store values and mark the
 * projection dirty; update then rebuilds the view, the projection, their product and the frustum,
 * in that order and only where something changed. The conversions use the matrices of the last
 * update, so they lag behind a setter until it has run. The window supplies the aspect and the
 * surface rotation, and the methods that depend on it return early without one.
 */
#include "scene/Camera.h"

#include <atomic>
#include <cmath>

#include "base/Log.h"
#include "core/platform/Debug.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Node.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

// A camera made without a device (script may pass null) computes with the default capabilities.
const gfx::DeviceCaps &capsOf(const gfx::Device *device) {
    // Static because the function returns a reference, which must outlive the call.
    static const gfx::DeviceCaps kDefaults;
    return device ? device->getCapabilities() : kDefaults;
}

// The three tables are indexed by the setters below, and a table's length must match its count in
// the header, since clampIndex checks against that count.
constexpr float F_NUMBERS[Camera::APERTURE_COUNT] = {1.8F, 2.0F, 2.2F, 2.5F, 2.8F, 3.2F,  3.5F,  4.0F,
                                                     4.5F, 5.0F, 5.6F, 6.3F, 7.1F, 8.0F,  9.0F,  10.0F,
                                                     11.0F, 13.0F, 14.0F, 16.0F, 18.0F, 20.0F, 22.0F};
constexpr float SHUTTERS[Camera::SHUTTER_COUNT] = {1.0F,          1.0F / 2.0F,    1.0F / 4.0F,    1.0F / 8.0F,
                                                   1.0F / 15.0F,  1.0F / 30.0F,   1.0F / 60.0F,   1.0F / 125.0F,
                                                   1.0F / 250.0F, 1.0F / 500.0F,  1.0F / 1000.0F, 1.0F / 2000.0F,
                                                   1.0F / 4000.0F};
constexpr float ISOS[Camera::ISO_COUNT] = {100.0F, 200.0F, 400.0F, 800.0F};

// Rows of the surface pre-rotation, indexed by the surface transform.
constexpr float PRE_TRANSFORMS[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};

// Atomic, so cameras constructed on different threads still get different ids.
std::atomic<uint32_t> nextCameraId{0};

// Indices come from scripts: one outside its table is logged and clamped to the nearest entry.
int32_t clampIndex(int32_t index, int32_t count, const char *what) {
    // With 23 apertures, index 30 becomes 22 and index -1 becomes 0.
    if (index >= 0 && index < count) return index;
    const int32_t clamped = index < 0 ? 0 : count - 1;
    QZ_LOGW("Camera %s index %d is outside 0..%d, using %d.", what, index, count - 1, clamped);
    return clamped;
}

// A transform outside 0 to 3 uses row 0, the identity, instead of reading past the table.
const float *preTransformRow(int32_t transform) {
    return PRE_TRANSFORMS[transform >= 0 && transform < 4 ? transform : 0];
}

// The camera's viewport on the window in pixels: x, y, width, height.
Vec4 viewportInPixels(const Camera &camera) {
    const auto w = static_cast<float>(camera.getWidth());
    const auto h = static_cast<float>(camera.getHeight());
    const Vec4 &v = camera.getOrientedViewport();
    return Vec4(w * v.x, h * v.y, w * v.z, h * v.w);
}

// A point on the camera's window in pixels to clip space at depth z, the surface's pre-rotation undone.
Vec3 screenToClip(const Camera &camera, float x, float y, float z) {
    const Vec4 v = viewportInPixels(camera);
    // Maps the viewport's extent to -1..1: with x = 400 and width 400, pixel 600 gives 0.5 * 2 - 1
    // = 0, the centre.
    const float nx = (x - v.x) / v.z * 2.0F - 1.0F;
    const float ny = (y - v.y) / v.w * 2.0F - 1.0F;
    const float *t = preTransformRow(camera.getSurfaceTransform());
    const float s = capsOf(camera.getDevice()).clipSpaceSignY;
    // The row is read as a 2 by 2 matrix. For transform 1 with s = 1 it turns (nx, ny) into (-ny,
    // nx).
    return Vec3(nx * t[0] + ny * t[2] * s, nx * t[1] + ny * t[3] * s, z);
}

} // namespace

Camera::Camera(gfx::Device *device)
: _device(device), _frustum(new geometry::Frustum()), _cameraId(nextCameraId.fetch_add(1)) {
    _frustum->setType(geometry::toInt(geometry::ShapeType::FRUSTUM_ACCURATE));
    // No operating-system interface of this platform is an XR interface, so _xrInterface stays null.
}

Camera::~Camera() = default;

// The 1 by 1 size is a placeholder until changeTargetWindow, called last, resizes the camera to
// its window. If neither the given window nor a main window exists, the placeholder remains.
bool Camera::initialize(const ICameraInfo &info) {
    _cameraUsage = info.usage;
    _trackingType = info.trackingType;
    _cameraType = info.cameraType;
    setNode(info.node);
    _width = 1;
    _height = 1;
    _clearFlag = 0;
    _clearDepth = 1.0F;
    _visibility = DEFAULT_VISIBILITY;
    _name = info.name;
    _projectionType = info.projection;
    _priority = info.priority;
    _screenScale = 1.0F;
    _aspect = 1.0F;
    updateExposure();
    changeTargetWindow(info.window);
    return true;
}

void Camera::destroy() {
    _enabled = false;
    _scene = nullptr;
    if (_window) {
        // The window is told first, while the pointer is still there, so that it does not keep a
        // destroyed camera.
        _window->detachCamera(this);
        _window = nullptr;
    }
    _name.clear();
    // From here on setFrustum and update skip the frustum, which is why both test it.
    _frustum = nullptr;
}

void Camera::attachToScene(RenderScene *scene) {
    _scene = scene;
    _enabled = true;
}

void Camera::detachFromScene() {
    _scene = nullptr;
    _enabled = false;
}

void Camera::setNode(Node *node) { _node = node; }

void Camera::setFrustum(const geometry::Frustum &frustum) {
    if (_frustum) *_frustum = frustum;
}

// A window without a swapchain has no surface to rotate, so it counts as transform 0.
int32_t Camera::windowSurfaceTransform() const {
    gfx::Swapchain *swapchain = _window ? _window->getSwapchain() : nullptr;
    return swapchain ? static_cast<int32_t>(swapchain->getSurfaceTransform()) : 0;
}

// Needs a window, and a non-zero window height and viewport height. A 1920 by 1080 window with a
// viewport half as wide gives 960 / 1080, about 0.89.
float Camera::aspectOfWindow() const {
    return (static_cast<float>(_window->getWidth()) * _viewport.z) /
           (static_cast<float>(_window->getHeight()) * _viewport.w);
}

void Camera::changeTargetWindow(RenderWindow *window) {
    if (_window) _window->detachCamera(this);
    RenderWindow *target = window;
    // A null window means the root's main window.
    if (target == nullptr && Root::getInstance() != nullptr) target = Root::getInstance()->getMainWindow();
    if (target == nullptr) return;
    target->attachCamera(this);
    // Must be set before resize, which does nothing without a window.
    _window = target;
    gfx::Swapchain *swapchain = target->getSwapchain();
    // Odd transforms are quarter turns, so width and height trade places: a 1080 by 1920 window
    // gives a 1920 by 1080 camera.
    if (swapchain && (static_cast<uint32_t>(swapchain->getSurfaceTransform()) % 2) == 1) {
        resize(target->getHeight(), target->getWidth());
    } else {
        resize(target->getWidth(), target->getHeight());
    }
    if (swapchain) _systemWindowId = swapchain->getWindowId();
}

void Camera::detachCamera() {
    if (_window) _window->detachCamera(this);
}

void Camera::resize(uint32_t width, uint32_t height) {
    if (_window == nullptr) return;
    _width = width;
    _height = height;
    _aspect = aspectOfWindow();
    // The aspect was taken from the unrotated window and has to be turned over for a quarter turn:
    // 1080 / 1920 = 0.5625 becomes about 1.78.
    if (windowSurfaceTransform() % 2 == 1) _aspect = 1.0F / _aspect;
    _projectionDirty = true;
}

void Camera::setFixedSize(uint32_t width, uint32_t height) {
    // The aspect comes from the window; without one the camera keeps its size.
    if (_window == nullptr) return;
    _width = width;
    _height = height;
    _projectionDirty = true;
    _isWindowSize = false;
    _aspect = aspectOfWindow();
}

void Camera::setViewport(const Vec4 &rect) {
    debug::warnById(8302);
    setViewportInOrientedSpace(rect);
}

void Camera::setViewportInOrientedSpace(const Vec4 &rect) {
    // The viewport is placed in the window's rotated space; without a window there is nothing to place it in.
    if (_window == nullptr) return;
    const float x = rect.x;
    const float w = rect.z;
    const float h = rect.w;
    // Flips y on devices whose screen axis runs the other way: y = 0 with height 0.25 becomes
    // 0.75.
    const float y = capsOf(_device).screenSpaceSignY < 0.0F ? 1.0F - rect.y - h : rect.y;
    // Quarter turns swap the sides. Under transform 1, (0, 0, 0.5, 1) becomes (0, 0, 1, 0.5), so
    // the left half turns into a full-width strip.
    switch (windowSurfaceTransform()) {
        case 0: _viewport = Vec4(x, y, w, h); break;
        case 1: _viewport = Vec4(1.0F - y - h, x, h, w); break;
        case 2: _viewport = Vec4(1.0F - x - w, 1.0F - y - h, w, h); break;
        case 3: _viewport = Vec4(y, 1.0F - x - w, h, w); break;
        default: break;
    }
    // The unrotated rectangle is kept as well, since viewportInPixels pairs it with the camera's
    // already swapped size.
    _orientedViewport = Vec4(x, y, w, h);
    // The size is unchanged; the call is made to derive the aspect from the new viewport and mark
    // the projection dirty.
    resize(_width, _height);
}

void Camera::update(bool forceUpdate) {
    if (!_node) return;
    // The projection depends on the window's rotation; without a window the camera cannot be placed.
    if (_window == nullptr) return;

    // The node's change flags are only read here, so forceUpdate is the way to rebuild the view
    // when they are already zero.
    if (_node->getChangedFlags() != 0 || forceUpdate) {
        _matView = _node->getWorldMatrix().getInversed();
        // The third row of the view matrix follows the node's z axis, and the camera looks along
        // its negative.
        _forward = Vec3(-_matView.m[2], -_matView.m[6], -_matView.m[10]);
        Mat4 scale;
        const Vec3 &worldScale = _node->getWorldScale();
        scale.m[0] = worldScale.x;
        scale.m[5] = worldScale.y;
        scale.m[10] = worldScale.z;
        // Cancels the node's scale, which the inverse turned into its reciprocal: scale 2 left 0.5
        // in the rows, and 2 * 0.5 = 1. Otherwise a scaled node would resize the view.
        Mat4::multiply(scale, _matView, &_matView);
        _position = _node->getWorldPosition();
        _viewProjDirty = true;
    }

    // Read on each update, so that a surface rotation is noticed even when no setter marked the
    // projection dirty.
    const int32_t orientation = windowSurfaceTransform();
    if (gfx::Swapchain *swapchain = _window->getSwapchain()) _systemWindowId = swapchain->getWindowId();

    if (_projectionDirty || _surfaceTransform != orientation) {
        _surfaceTransform = orientation;
        const gfx::DeviceCaps &caps = capsOf(_device);
        if (_projectionType == PROJECTION_PERSPECTIVE) {
            Mat4::createPerspective(_fov, _aspect, _nearClip, _farClip, _fovAxis == 0, caps.clipSpaceMinZ,
                                    caps.clipSpaceSignY, static_cast<uint32_t>(orientation), &_matProj);
        } else {
            // The ortho height is half of the visible height: height 10 with aspect 2 spans
            // -20..20 across and -10..10 up.
            const float x = _orthoHeight * _aspect;
            const float y = _orthoHeight;
            Mat4::createOrthographic(-x, x, -y, y, _nearClip, _farClip, caps.clipSpaceMinZ, caps.clipSpaceSignY,
                                     static_cast<uint32_t>(orientation), &_matProj);
        }
        _matProjInv = _matProj.getInversed();
        _projectionDirty = false;
        _viewProjDirty = true;
    }

    if (_viewProjDirty) {
        // Comes after both rebuilds, as either of them can set the flag, and the frustum is taken
        // from the fresh product.
        Mat4::multiply(_matProj, _matView, &_matViewProj);
        _matViewProjInv = _matViewProj.getInversed();
        if (_frustum) _frustum->update(_matViewProj, _matViewProjInv);
        _viewProjDirty = false;
    }
}

void Camera::setAperture(int32_t index) {
    _aperture = clampIndex(index, APERTURE_COUNT, "aperture");
    _apertureValue = F_NUMBERS[_aperture];
    updateExposure();
}

void Camera::setShutter(int32_t index) {
    _shutter = clampIndex(index, SHUTTER_COUNT, "shutter");
    _shutterValue = SHUTTERS[_shutter];
    updateExposure();
}

void Camera::setIso(int32_t index) {
    _iso = clampIndex(index, ISO_COUNT, "iso");
    _isoValue = ISOS[_iso];
    updateExposure();
}

// Works from the stored values, so the setters above assign theirs first. f/4 at 1/125 s and ISO
// 100 gives 16 * 125 = 2000, and 0.833333 / 2000 is about 0.00042; ISO 200 doubles that.
void Camera::updateExposure() {
    const float ev100 = std::log2((_apertureValue * _apertureValue) / _shutterValue * 100.0F / _isoValue);
    _exposure = 0.833333F / std::pow(2.0F, ev100);
}

float Camera::getClipSpaceMinz() const { return capsOf(_device).clipSpaceMinZ; }

// Replaces the depth row of the projection so that clipping follows the given plane. It reads
// _matProjInv, so update must have run before. Only _matProj changes here, and the next rebuild of
// the projection in update overwrites it.
void Camera::calculateObliqueMat(const Vec4 &clipPlane) {
    auto sign = [](float v) { return v > 0.0F ? 1.0F : (v < 0.0F ? -1.0F : 0.0F); };
    // The clip-space corner on the side the plane faces, brought back through the inverse
    // projection; its dot product with the plane sets the scale and must not be 0.
    Vec4 q(sign(clipPlane.x), sign(clipPlane.y), 1.0F, 0.0F);
    _matProjInv.transformVector(&q);
    const float dot = clipPlane.x * q.x + clipPlane.y * q.y + clipPlane.z * q.z + clipPlane.w * q.w;
    const float k = 2.0F / dot;
    _matProj.m[2] = clipPlane.x * k - _matProj.m[3];
    _matProj.m[6] = clipPlane.y * k - _matProj.m[7];
    _matProj.m[10] = clipPlane.z * k - getClipSpaceMinz();
    _matProj.m[14] = clipPlane.w * k - _matProj.m[15];
}

geometry::Ray Camera::screenPointToRay(float x, float y) const {
    const bool perspective = _projectionType == PROJECTION_PERSPECTIVE;
    // Perspective rays aim at a point of the far plane, depth 1, and start at the node.
    // Orthographic rays are parallel, so the unprojected point itself is the origin and the
    // direction is the node's -z.
    Vec3 p = screenToClip(*this, x, y, perspective ? 1.0F : -1.0F);

    geometry::Ray ray;
    if (perspective) {
        p.transformMat4(p, _matViewProjInv);
        const Vec3 origin = _node ? _node->getWorldPosition() : Vec3();
        geometry::Ray::fromPoints(&ray, origin, p);
    } else {
        ray.o.transformMat4(p, _matViewProjInv);
        Vec3 direction(0.0F, 0.0F, -1.0F);
        if (_node) direction.transformQuat(_node->getWorldRotation());
        ray.d = direction;
    }
    return ray;
}

// For a perspective camera z runs linearly from the near plane at 0 to the far plane at 1, while
// an orthographic one takes it as depth, mapped to -1..1.
Vec3 Camera::screenToWorld(const Vec3 &screenPos) const {
    const bool perspective = _projectionType == PROJECTION_PERSPECTIVE;
    Vec3 p = screenToClip(*this, screenPos.x, screenPos.y, perspective ? 1.0F : screenPos.z * 2.0F - 1.0F);
    p.transformMat4(p, _matViewProjInv);
    if (!perspective) return p;
    const Vec3 origin = _node ? _node->getWorldPosition() : Vec3();
    const float a = _nearClip / _farClip;
    // The share of the way from the camera to the far-plane point: near 1 and far 100 give 0.01 at
    // z = 0, 0.505 at 0.5 and 1 at z = 1.
    const float k = a * (1.0F - screenPos.z) + screenPos.z;
    return Vec3(origin.x * (1.0F - k) + p.x * k, origin.y * (1.0F - k) + p.y * k, origin.z * (1.0F - k) + p.z * k);
}

Vec3 Camera::worldToScreen(const Vec3 &worldPos) const {
    Vec3 p;
    p.transformMat4(worldPos, _matViewProj);
    const float *t = preTransformRow(_surfaceTransform);
    const float s = capsOf(_device).clipSpaceSignY;
    const float x = p.x * t[0] + p.y * t[2] * s;
    const float y = p.x * t[1] + p.y * t[3] * s;
    const Vec4 v = viewportInPixels(*this);
    // Maps -1..1 back to viewport pixels and 0..1 depth: x = 0 in a viewport at 400, 400 wide,
    // lands on 600.
    return Vec3(v.x + (x + 1.0F) * 0.5F * v.z, v.y + (y + 1.0F) * 0.5F * v.w, p.z * 0.5F + 0.5F);
}

// The size is the caller's and need not be that of the window.
Mat4 Camera::worldMatrixToScreen(const Mat4 &worldMatrix, uint32_t width, uint32_t height) const {
    Mat4 projected;
    Mat4::multiply(_matViewProj, worldMatrix, &projected);
    const float halfW = static_cast<float>(width) * 0.5F;
    const float halfH = static_cast<float>(height) * 0.5F;
    Mat4 half;
    half.translate(halfW, halfH, 0.0F);
    half.scale(halfW, halfH, 1.0F);
    Mat4 out;
    Mat4::multiply(projected, half, &out);
    return out;
}

} // namespace qz::scene
