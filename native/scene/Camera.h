/*
 * Holds the state of one camera behind thin accessors and leaves the heavier work to the methods
 * without an inline body. An inline setter stores its value and, for projection settings, raises a
 * dirty flag, so the matrices read right after it are still the old ones. The node and the frustum
 * are held by counted references, while the device, scene and window are plain pointers that the
 * camera does not keep alive. A camera is built on a device and then receives its node, window and
 * starting settings through an info record.
 */
#pragma once

// The render-side camera: projection, clear and exposure settings, the viewport, the target window, and the
// matrices and frustum rebuilt from its node each frame; plus the screen/world conversions used for picking.

#include <cstdint>
#include <optional>
#include <string>

#include "base/RefCounted.h"
#include "geometry/Frustum.h"
#include "geometry/Ray.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/gfx-device/Records.h"

namespace qz {
class Node;
class IXRInterface;
namespace gfx {
class Device;
} // namespace gfx
} // namespace qz

namespace qz::scene {

class RenderScene;
class RenderWindow;

// The node and window are plain pointers, so filling in this record keeps neither alive. The two
// optional fields tell a value that was not given from a real one, such as display 0 or an empty
// pipeline name.
struct ICameraInfo {
    std::string name;
    Node *node{nullptr};
    int32_t projection{0};
    std::optional<uint32_t> targetDisplay;
    RenderWindow *window{nullptr};
    uint32_t priority{0};
    std::optional<std::string> pipeline;
    int32_t cameraType{-1};
    int32_t trackingType{0};
    int32_t usage{100};
};

class Camera : public RefCounted {
public:
    static constexpr int32_t PROJECTION_ORTHO = 0;
    static constexpr int32_t PROJECTION_PERSPECTIVE = 1;
    // The top byte 0xED is 1110 1101 in binary, so every bit is set except 25 and 28.
    static constexpr uint32_t DEFAULT_VISIBILITY = 0xEDFFFFFFU;
    static constexpr int32_t APERTURE_COUNT = 23;
    static constexpr int32_t SHUTTER_COUNT = 13;
    static constexpr int32_t ISO_COUNT = 4;

    explicit Camera(gfx::Device *device);
    // Not defined inline, since Node is only forward-declared here and releasing the counted
    // reference to it needs the complete type.
    ~Camera() override;

    // Agrees with the default exposure fields: aperture 16 squared times 125 is 32000, and 1.2
    // times that is 38400 at ISO 100.
    static float getStandardExposureValue() { return 1.0F / 38400.0F; }
    static float getStandardLightMeterScale() { return 10000.0F; }

    bool initialize(const ICameraInfo &info);
    void destroy();
    void attachToScene(RenderScene *scene);
    void detachFromScene();
    void changeTargetWindow(RenderWindow *window);
    void detachCamera();
    void resize(uint32_t width, uint32_t height);
    void setFixedSize(uint32_t width, uint32_t height);
    void setViewport(const Vec4 &rect);
    void setViewportInOrientedSpace(const Vec4 &rect);
    void update(bool forceUpdate = false);
    void calculateObliqueMat(const Vec4 &clipPlane);
    float getClipSpaceMinz() const;
    geometry::Ray screenPointToRay(float x, float y) const;
    Vec3 screenToWorld(const Vec3 &screenPos) const;
    Vec3 worldToScreen(const Vec3 &worldPos) const;
    Mat4 worldMatrixToScreen(const Mat4 &worldMatrix, uint32_t width, uint32_t height) const;
    void syncCameraEditor(const Camera * /*camera*/) {}
    void initGeometryRenderer() {}

    // The matrix getters return references into the camera, so a held reference shows the next
    // rebuild; copy the matrix to keep one frame's value.
    const Mat4 &getMatView() const { return _matView; }
    const Mat4 &getMatProj() const { return _matProj; }
    const Mat4 &getMatProjInv() const { return _matProjInv; }
    const Mat4 &getMatViewProj() const { return _matViewProj; }
    const Mat4 &getMatViewProjInv() const { return _matViewProjInv; }
    bool isCullingEnabled() const { return _cullingEnabled; }
    void setCullingEnable(bool value) { _cullingEnabled = value; }

    // Projection settings: storing marks the projection for rebuilding.
    int32_t getProjectionType() const { return _projectionType; }
    // The new value is not compared with the old one, so storing an equal value also marks the
    // projection as stale.
    void setProjectionType(int32_t value) { _projectionType = value, _projectionDirty = true; }
    int32_t getFovAxis() const { return _fovAxis; }
    void setFovAxis(int32_t value) { _fovAxis = value, _projectionDirty = true; }
    float getFov() const { return _fov; }
    void setFov(float value) { _fov = value, _projectionDirty = true; }
    float getNearClip() const { return _nearClip; }
    void setNearClip(float value) { _nearClip = value, _projectionDirty = true; }
    float getFarClip() const { return _farClip; }
    void setFarClip(float value) { _farClip = value, _projectionDirty = true; }
    float getOrthoHeight() const { return _orthoHeight; }
    void setOrthoHeight(float value) { _orthoHeight = value, _projectionDirty = true; }

    // Exposure settings: indices into the f-number, shutter and ISO tables.
    int32_t getAperture() const { return _aperture; }
    void setAperture(int32_t index);
    int32_t getShutter() const { return _shutter; }
    void setShutter(int32_t index);
    int32_t getIso() const { return _iso; }
    void setIso(int32_t index);
    float getApertureValue() const { return _apertureValue; }
    float getShutterValue() const { return _shutterValue; }
    float getIsoValue() const { return _isoValue; }
    float getExposure() const { return _exposure; }

    // Stored values.
    float getEc() const { return _ec; }
    // Leaves _exposure as it is, so getExposure returns the same number after this call.
    void setEc(float value) { _ec = value; }
    const gfx::Color &getClearColor() const { return _clearColor; }
    void setClearColor(const gfx::Color &value) { _clearColor = value; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float value) { _clearDepth = value; }
    uint32_t getClearFlag() const { return _clearFlag; }
    void setClearFlag(uint32_t value) { _clearFlag = value; }
    uint32_t getClearStencil() const { return _clearStencil; }
    void setClearStencil(uint32_t value) { _clearStencil = value; }
    uint32_t getPriority() const { return _priority; }
    void setPriority(uint32_t value) { _priority = value; }
    uint32_t getVisibility() const { return _visibility; }
    void setVisibility(uint32_t value) { _visibility = value; }
    int32_t getCameraType() const { return _cameraType; }
    void setCameraType(int32_t value) { _cameraType = value; }
    int32_t getTrackingType() const { return _trackingType; }
    void setTrackingType(int32_t value) { _trackingType = value; }
    int32_t getCameraUsage() const { return _cameraUsage; }
    void setCameraUsage(int32_t value) { _cameraUsage = value; }
    float getScreenScale() const { return _screenScale; }
    void setScreenScale(float value) { _screenScale = value; }
    bool isWindowSize() const { return _isWindowSize; }
    void setWindowSize(bool value) { _isWindowSize = value; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value) { _enabled = value; }
    const Vec3 &getForward() const { return _forward; }
    // Changes the stored vector only: neither the node nor the view matrix follows. The same holds
    // for setPosition.
    void setForward(const Vec3 &value) { _forward = value; }
    const Vec3 &getPosition() const { return _position; }
    void setPosition(const Vec3 &value) { _position = value; }
    // The caller gets no reference of its own and must take one to keep the node beyond the
    // camera's hold on it.
    Node *getNode() const { return _node.get(); }
    void setNode(Node *node);
    RenderWindow *getWindow() const { return _window; }
    // Swaps the pointer and nothing else: width, height, aspect and surface transform keep the
    // values they had for the previous window.
    void setWindow(RenderWindow *window) { _window = window; }
    geometry::Frustum *getFrustum() const { return _frustum.get(); }
    void setFrustum(const geometry::Frustum &frustum);

    const Vec4 &getViewport() const { return _viewport; }
    const Vec4 &getOrientedViewport() const { return _orientedViewport; }
    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }
    float getAspect() const { return _aspect; }
    RenderScene *getScene() const { return _scene; }
    const std::string &getName() const { return _name; }
    int32_t getSurfaceTransform() const { return _surfaceTransform; }
    uint32_t getSystemWindowId() const { return _systemWindowId; }
    uint32_t getCameraId() const { return _cameraId; }
    bool isProjectionDirty() const { return _projectionDirty; }
    gfx::Device *getDevice() const { return _device; }

private:
    void updateExposure();
    int32_t windowSurfaceTransform() const;
    float aspectOfWindow() const;

    bool _isWindowSize{true};
    float _screenScale{1.0F};
    gfx::Device *_device{nullptr};
    RenderScene *_scene{nullptr};
    IntrusivePtr<Node> _node;
    std::string _name;
    bool _enabled{false};
    bool _cullingEnabled{true};
    // 2 equals neither projection constant, so until a type is set the camera compares as neither
    // orthographic nor perspective.
    int32_t _projectionType{2};
    float _aspect{1.0F};
    float _orthoHeight{10.0F};
    int32_t _fovAxis{0};
    // In radians: a quarter of pi, or 45 degrees.
    float _fov{0.7853982F};
    float _nearClip{1.0F};
    float _farClip{1000.0F};
    gfx::Color _clearColor{0.2F, 0.2F, 0.2F, 1.0F};
    Vec4 _viewport{0.0F, 0.0F, 1.0F, 1.0F};
    Vec4 _orientedViewport{0.0F, 0.0F, 1.0F, 1.0F};
    int32_t _surfaceTransform{0};
    // Starts true because no projection has been built yet, so the first rebuild is not skipped as
    // up to date.
    bool _projectionDirty{true};
    Mat4 _matView;
    Mat4 _matProj;
    Mat4 _matProjInv;
    Mat4 _matViewProj;
    Mat4 _matViewProjInv;
    IntrusivePtr<geometry::Frustum> _frustum;
    Vec3 _forward;
    Vec3 _position;
    uint32_t _priority{0};
    // Each index is paired with the value it stands for, 19 with 16.0, 7 with 1/125 and 0 with
    // 100.0; changing one without the other makes the getters disagree.
    int32_t _aperture{19};
    float _apertureValue{16.0F};
    int32_t _shutter{7};
    float _shutterValue{1.0F / 125.0F};
    int32_t _iso{0};
    float _isoValue{100.0F};
    float _ec{0.0F};
    RenderWindow *_window{nullptr};
    uint32_t _width{0};
    uint32_t _height{0};
    uint32_t _clearFlag{0};
    float _clearDepth{1.0F};
    int32_t _cameraType{-1};
    int32_t _trackingType{0};
    int32_t _cameraUsage{100};
    uint32_t _cameraId{0};
    uint32_t _visibility{DEFAULT_VISIBILITY};
    float _exposure{0.0F};
    uint32_t _clearStencil{0};
    IXRInterface *_xrInterface{nullptr};
    uint32_t _systemWindowId{0};
    // The inline projection setters raise only _projectionDirty, so code that rebuilds the
    // projection must also refresh the combined matrix and its inverse, which depend on it.
    bool _viewProjDirty{true};
};

} // namespace qz::scene
