#pragma once

// The writers of the custom pipeline's built-in uniforms: from the camera, the lights and the pipeline scene data
// they compute the values of the built-in blocks and store them by name into the BindingData of a pass or queue;
// the execution turns them into the blocks. Also the packed entry of one punctual light, the full-screen quad's
// vertices, and the per-setup snapshots of the scene's cascaded-shadow layers, taken once per camera and light so
// that every pass of a frame sees the same cascades. Its unit also defines the pipeline's own setters of the
// built-in constants on the whole graph, which read the camera's scene and the lights.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include <boost/container/flat_map.hpp>

#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "renderer/pipeline/custom/LayoutGraphTypes.h"
#include "renderer/pipeline/custom/RenderGraphTypes.h"

namespace qz::gfx {
class Device;
} // namespace qz::gfx

namespace qz::pipeline {
class PipelineSceneData;
class ShadowTransformInfo;
} // namespace qz::pipeline

namespace qz::scene {
class Camera;
class DirectionalLight;
class Light;
class Shadows;
} // namespace qz::scene

namespace qz::render {

class Setter;

// A frozen copy of one cascade layer (the special layer keeps the split values at 0).
struct ShadowLayerSnapshot {
    Mat4 matShadowView;
    Mat4 matShadowProj;
    Mat4 matShadowViewProj;
    geometry::Frustum validFrustum;
    geometry::Frustum splitFrustum;
    geometry::Frustum lightViewFrustum;
    geometry::AABB castLightViewBoundingBox;
    float shadowCameraFar{0.0F};
    float splitCameraNear{0.0F};
    float splitCameraFar{0.0F};
    Vec4 csmAtlas;
};

struct CascadeSnapshot {
    std::array<ShadowLayerSnapshot, 4> layers;
    ShadowLayerSnapshot specialLayer;
    float shadowDistance{0.0F};
};

using ShadowSnapshotKey = std::pair<const scene::Camera *, const scene::DirectionalLight *>;
// Sorted by the pair of addresses; the snapshots themselves stay where they are while entries are added.
using ShadowSnapshotCache = boost::container::flat_map<ShadowSnapshotKey, std::unique_ptr<CascadeSnapshot>>;

// 2 x (screen-space sign of y > 0) + (clip-space sign of y > 0) of the device; 0 without one.
uint8_t combinedSignY(const gfx::Device *device);

void applyCameraConstants(const scene::Camera *camera, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                          const scene::DirectionalLight *mainLight, BindingData &out);
void applyEnvironmentBindings(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                              BindingData &out);
// Through the builder's own four-float setter: time, screen and native size, debug view.
void applyPassGlobalConstants(uint32_t width, uint32_t height, Setter &builder);
// Five four-float vectors of one punctual light; entries the light's type leaves out keep what they held.
void packLightEntry(const scene::Light *light, bool hdr, float exposure, const scene::Shadows *shadows,
                    float block[20]);
// Four vertices (x, y, u, v) of a full-screen quad over the area (x, y, width, height).
void makeQuadVertexData(const gfx::Device *device, const Vec4 &area, float out[16]);

void applyMainLightConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                             const scene::DirectionalLight *light, BindingData &out);
// A directional light without a snapshot writes its shadow colour only.
void applyShadowLightConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                               const CascadeSnapshot *snapshot, const scene::Light *light, uint32_t level,
                               BindingData &out);
void applyLocalLightShadowConstants(gfx::Device *device, const LayoutGraphData &g, pipeline::PipelineSceneData &data,
                                    const scene::DirectionalLight *mainLight, const scene::Light *light,
                                    BindingData &out);

// The snapshot of (camera, light), taken on first request in a setup; null without light, node or shadow map.
const CascadeSnapshot *getOrCreateShadowSnapshot(ShadowSnapshotCache &cache, pipeline::PipelineSceneData &data,
                                                 const scene::Camera *camera, const scene::DirectionalLight *light);
// The frustum shadow-caster culling uses: the camera's own with planar shadows, else the snapshot's; null when the
// pair has no snapshot.
const geometry::Frustum *getShadowCullingFrustum(const ShadowSnapshotCache &cache,
                                                 const pipeline::PipelineSceneData &data, const scene::Camera *camera,
                                                 const scene::DirectionalLight *light, uint32_t level);

} // namespace qz::render
