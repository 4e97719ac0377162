#pragma once

// The cascades of the main directional light's shadow map: the split distances, and per cascade the light-space
// view, projection and view-projection matrices and its quadrant of the shadow map; plus one extra layer over the
// whole shadow distance, used for culling (or, with a single map or a fixed area, for the map itself).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "renderer/pipeline/RenderObject.h"

namespace qz::render {
struct CameraRecord;
struct EnvironmentRecord;
struct LightRecord;
} // namespace qz::render

namespace qz::scene {
class Camera;
class DirectionalLight;
} // namespace qz::scene

namespace qz::pipeline {

class PipelineSceneData;

class ShadowTransformInfo {
public:
    explicit ShadowTransformInfo(uint32_t level);
    virtual ~ShadowTransformInfo(); // out of line, as its making is: dropping the records counts their models

    uint32_t getLevel() const { return _level; }
    float getShadowCameraFar() const { return _shadowCameraFar; }
    void setShadowCameraFar(float value) { _shadowCameraFar = value; }
    const Mat4 &getMatShadowView() const { return _matShadowView; }
    void setMatShadowView(const Mat4 &value) { _matShadowView = value; }
    const Mat4 &getMatShadowProj() const { return _matShadowProj; }
    void setMatShadowProj(const Mat4 &value) { _matShadowProj = value; }
    const Mat4 &getMatShadowViewProj() const { return _matShadowViewProj; }
    void setMatShadowViewProj(const Mat4 &value) { _matShadowViewProj = value; }
    const geometry::Frustum &getValidFrustum() const { return _validFrustum; }
    const geometry::Frustum &getSplitFrustum() const { return _splitFrustum; }
    const geometry::Frustum &getLightViewFrustum() const { return _lightViewFrustum; }
    const geometry::AABB &getCastLightViewBoundingBox() const { return _castLightViewBoundingBox; }

    const std::vector<RenderObject> &getShadowObjects() const { return _shadowObjects; }
    // Out of line: copying and dropping the records counts their models, whose class this header does not see.
    void setShadowObjects(std::vector<RenderObject> objects);
    void addShadowObject(const RenderObject &object);
    void clearShadowObjects();

    void calculateSplitFrustum(float start, float end, float aspect, float fov, const Mat4 &transform);
    void calculateValidFrustumOrtho(float width, float height, float near, float far, const Mat4 &transform);
    void copyToValidFrustum(const geometry::Frustum &frustum);
    // The light-space box of the split frustum, and from it the shadow camera and its matrices, for the directional
    // light of the record (its cascade fields packed).
    void createMatrix(const geometry::Frustum &splitFrustum, const render::LightRecord &dirLight,
                      float shadowMapWidth, bool onlyForCulling, bool csmSupported);
    // The same for a light of the scene, with the active pipeline's cascade support. Defined beside the pipeline's
    // scene data, which packs the light's record.
    void createMatrix(const geometry::Frustum &splitFrustum, const scene::DirectionalLight *dirLight,
                      float shadowMapWidth, bool onlyForCulling);

protected:
    uint32_t _level;
    float _shadowCameraFar{0.0F};
    Mat4 _matShadowView;
    Mat4 _matShadowProj;
    Mat4 _matShadowViewProj;
    geometry::Frustum _validFrustum;
    geometry::Frustum _splitFrustum;
    geometry::Frustum _lightViewFrustum;
    geometry::AABB _castLightViewBoundingBox;
    std::vector<RenderObject> _shadowObjects;
};

class CSMLayerInfo final : public ShadowTransformInfo {
public:
    explicit CSMLayerInfo(uint32_t level);

    float getSplitCameraNear() const { return _splitCameraNear; }
    void setSplitCameraNear(float value) { _splitCameraNear = value; }
    float getSplitCameraFar() const { return _splitCameraFar; }
    void setSplitCameraFar(float value) { _splitCameraFar = value; }
    // (0.5, 0.5, x offset, y offset) of this level's quadrant of the shadow map.
    const Vec4 &getCSMAtlas() const { return _csmAtlas; }

private:
    float _splitCameraNear{0.0F};
    float _splitCameraFar{0.0F};
    Vec4 _csmAtlas;
};

class CSMLayers final {
public:
    static constexpr uint32_t MAX_LEVELS = 4;

    CSMLayers();

    // Recomputes the splits when the light asks for it or its level count or distance changed, then the matrices,
    // from the records of the camera and its scene's main light (their cascade fields packed) and the shadow
    // settings of the environment. Returns whether the splits were made again: the light's request is then met.
    bool update(const render::CameraRecord &camera, const render::LightRecord &mainLight,
                const render::EnvironmentRecord &environment, bool csmSupported);
    // The same for the camera's scene: packs the records, and clears the main light's request when the splits were
    // made again. Nothing without a main light. Defined beside the pipeline's scene data, which reads the scene.
    void update(const PipelineSceneData *sceneData, const scene::Camera *camera);
    void computeLayerMatrices(const render::CameraRecord &camera, const render::LightRecord &dirLight,
                              const render::EnvironmentRecord &environment, bool csmSupported);

    // The light's cascade count within 1 to 4; a count outside that range is clamped (the caller warns).
    static uint32_t clampedLevel(int32_t csmLevel);
    // The cascades in use for the light: its clamped count with cascade support, else 1. Warns once per out-of-range
    // count.
    static uint32_t levelsOf(const render::LightRecord &dirLight, bool csmSupported);

    uint32_t getLevelCount() const { return _levelCount; }
    float getShadowDistance() const { return _shadowDistance; }
    const ShadowTransformInfo &getSpecialLayer() const { return *_specialLayer; }
    ShadowTransformInfo &getSpecialLayer() { return *_specialLayer; }
    const std::array<std::unique_ptr<CSMLayerInfo>, MAX_LEVELS> &getLayers() const { return _layers; }

    std::vector<RenderObject> &getCastShadowObjects() { return _castShadowObjects; }
    std::vector<RenderObject> &getLayerObjects() { return _layerObjects; }

private:
    uint32_t _levelCount{0};
    std::unique_ptr<ShadowTransformInfo> _specialLayer;
    float _shadowDistance{0.0F};
    std::array<std::unique_ptr<CSMLayerInfo>, MAX_LEVELS> _layers;
    std::vector<RenderObject> _castShadowObjects;
    std::vector<RenderObject> _layerObjects;
};

} // namespace qz::pipeline
