#pragma once

// A reflection probe: a capture camera that renders the scene around a point into six cube-face render textures
// (a cube probe) or, mirrored in the plane through the probe's node that faces its local +y, into one render
// texture sized like the main window (a planar probe). The reflection-probe stages ask the probe whether it needs
// rendering, aim its camera face by face and read its textures; an enabled probe is listed in the process-wide
// probe registry, where models find it by id.
//
// The probe's settings (clear flag, background colour, visibility, resolution, size) may be set before
// `initialize`, which makes the camera, the box and the planar target: they are kept and given to the camera then.
// Members that need the camera, the nodes or the box do nothing until `initialize` has made them.

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "geometry/AABB.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "renderer/gfx-device/Records.h"

namespace qz {
class Node;
class RenderTexture;
class TextureCube;
} // namespace qz

namespace qz::scene {

class Camera;
class RenderScene;

class ReflectionProbe final {
public:
    enum class ProbeType : int32_t { CUBE = 0, PLANAR = 1 };
    static constexpr int32_t kFaceCount = 6;

    explicit ReflectionProbe(int32_t id);
    // A probe that goes while listed leaves the registry, so that no one reaches it there afterwards.
    ~ReflectionProbe();
    ReflectionProbe(const ReflectionProbe &) = delete;
    ReflectionProbe &operator=(const ReflectionProbe &) = delete;

    void initialize(Node *probeNode, Node *cameraNode);
    void initBakedTextures();
    void captureCubemap();
    void resetCameraParams();
    // Faces 0 to 5; any other index changes nothing.
    void updateCameraDir(int32_t face);
    void renderPlanarReflection(const Camera *sourceCamera);
    void switchProbeType(int32_t type, const Camera *sourceCamera);
    void syncCameraParams(const Camera *sourceCamera);
    void transformReflectionCamera(const Camera *sourceCamera);
    // Re-encodes the camera's clear colour with a shared exponent of base 1.1 (offset 128) in alpha.
    void packBackgroundColor();
    void updateBoundingBox();
    void updatePlanarTexture(const RenderScene *scene);
    // Planar: the planar target's size ((0, 0) before `initialize`); cube: resolution x resolution.
    Vec2 renderArea() const;
    // The cube map's flag; without one, that of the environment map of the sky box of the node's scene; else true.
    bool isRGBE() const;
    bool validate() const { return _cubemap != nullptr; }
    void enable();
    void disable();
    void destroy();

    // With n the normalised normal: point - 2 n (n . point - offset).
    static Vec3 reflect(const Vec3 &point, const Vec3 &normal, float offset);
    // The clear colour the capture camera is given for a background colour, shared exponent in alpha.
    static gfx::Color packRGBE(const gfx::Color &color);

    int32_t getProbeId() const { return _probeId; }
    bool needRender() const { return _needRender; }
    void setNeedRender(bool value) { _needRender = value; }
    Node *getCameraNode() const { return _cameraNode.get(); }
    void setCameraNode(Node *node);
    Node *getNode() const { return _node.get(); }

    int32_t getResolution() const { return _resolution; }
    void setResolution(int32_t value);
    uint32_t getClearFlag() const { return _clearFlag; }
    void setClearFlag(uint32_t value);
    const gfx::Color &getBackgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const gfx::Color &value);
    uint32_t getVisibility() const { return _visibility; }
    void setVisibility(uint32_t value) { _visibility = value; }
    int32_t getProbeType() const { return _probeType; }
    void setProbeType(int32_t value) { _probeType = value; }
    const Vec3 &getSize() const { return _size; }
    void setSize(const Vec3 &value);
    TextureCube *getCubemap() const { return _cubemap.get(); }
    void setCubemap(TextureCube *cubemap);
    Node *getPreviewSphere() const { return _previewSphere.get(); }
    void setPreviewSphere(Node *node);
    Node *getPreviewPlane() const { return _previewPlane.get(); }
    void setPreviewPlane(Node *node);

    Camera *getCamera() const { return _camera.get(); }
    geometry::AABB *getBoundingBox() const { return _boundingBox.get(); }
    const std::vector<IntrusivePtr<RenderTexture>> &getBakedCubeTextures() const { return _bakedCubeTextures; }
    RenderTexture *getRealtimePlanarTexture() const { return _realtimePlanarTexture.get(); }

    const Vec3 &getCameraWorldPos() const { return _cameraWorldPos; }
    const Quaternion &getCameraWorldRotation() const { return _cameraWorldRotation; }
    const Vec3 &getForward() const { return _forward; }
    const Vec3 &getUp() const { return _up; }

private:
    // The camera's clear and exposure settings from the probe.
    void applyCaptureSettings();
    void copyCameraParams(const Camera &source);

    std::vector<IntrusivePtr<RenderTexture>> _bakedCubeTextures;
    IntrusivePtr<RenderTexture> _realtimePlanarTexture;
    int32_t _resolution{256};
    uint32_t _clearFlag{0};
    gfx::Color _backgroundColor{1.0F, 1.0F, 1.0F, 1.0F};
    uint32_t _visibility{0};
    int32_t _probeType{0};
    IntrusivePtr<TextureCube> _cubemap;
    Vec3 _size;
    IntrusivePtr<Camera> _camera;
    int32_t _probeId{0};
    bool _needRender{false};
    IntrusivePtr<Node> _node;
    IntrusivePtr<Node> _cameraNode;
    IntrusivePtr<Node> _previewSphere;
    IntrusivePtr<Node> _previewPlane;
    IntrusivePtr<geometry::AABB> _boundingBox;
    Vec3 _cameraWorldPos;
    Quaternion _cameraWorldRotation;
    Vec3 _forward;
    Vec3 _up;
};

} // namespace qz::scene
