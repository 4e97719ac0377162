#pragma once

// What the forward stage's planar-shadow and additive-light queues read of the shadow settings, models and
// sub-models besides the frame's view, as plain records and functions. The scene side implements them
// (scene/ForwardDraws.cpp), so that the queues gather their draws without the scene's classes. Main thread only.

#include <cstdint>
#include <vector>

#include "renderer/core/PassDraws.h"
#include "renderer/core/SceneDeclarations.h"

namespace qz {
class Vec4;
} // namespace qz

namespace qz::geometry {
class AABB;
class Frustum;
} // namespace qz::geometry

namespace qz::render {

// Whether the shadows are enabled and planar, with a plane normal long enough to project onto.
bool planarShadowsOn(const scene::Shadows *shadows);
// Whether the model casts a planar shadow into the frustum: an enabled shadow caster with a node and world bounds,
// whose bounds projected by the shadows' light matrix overlap the frustum (any frustum, given none).
bool castsPlanarShadowInto(const scene::Model &model, const scene::Shadows &shadows, const geometry::Frustum *frustum);
// What a sub-model without a planar-shadow pass of its own is flattened with: the shadows' material's first pass
// (null without one) and the shader the shadows make for the sub-model's macro patches.
struct PlanarShadowFallback {
    scene::Pass *pass{nullptr};
    gfx::Shader *shader{nullptr};
};
PlanarShadowFallback planarShadowFallbackOf(scene::Shadows &shadows, const scene::SubModel &subModel);
// The shadows' colour as the shadow blocks take it.
const Vec4 &shadowColorOf(const scene::Shadows &shadows);

// The first pass of the phase of one sub-model, as an additive draw binds it (SubModelPassDraw), with its
// batching scheme and whether the sub-model's first pass blends on its first target.
struct PhasePassDraw {
    SubModelPassDraw draw;
    scene::SubModel *subModel{nullptr};
    scene::Pass *pass{nullptr};  // draw.pass, whose instanced buffers are made on request
    uint32_t passIndex{0};
    uint32_t batchingScheme{0};
    bool firstPassBlends{false};
};
// The model's node's layer and world bounds (null without them); false, nothing else set, for a model without a
// node.
bool layerAndBoundsOf(const scene::Model &model, uint32_t &layer, const geometry::AABB *&bounds);
// Appends to `out`, in order, the first pass of the phase of every sub-model of the model that has one.
void firstPassesOfPhase(const scene::Model &model, uint32_t phase, std::vector<PhasePassDraw> &out);

} // namespace qz::render
