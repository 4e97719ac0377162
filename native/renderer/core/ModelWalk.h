#pragma once

// The walk over a scene's models that the shadow-caster and reflection-probe queues share: which models a view
// keeps, a model's sub-models and each sub-model's passes of a phase. The scene side implements it
// (scene/ModelWalk.cpp), so that the queues walk models without their classes. Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"

namespace qz::geometry {
class AABB;
class Frustum;
} // namespace qz::geometry

namespace qz::pipeline {

// Which models a view of the scene draws: enabled ones with a node and world bounds, whose layer bits all lie in
// `layers` (or, with `orVisFlags`, whose visibility flags share one with it), overlapping the frustum (or, without
// one, the box; with neither, none), and only shadow casters or models baked into reflection probes when asked.
struct ModelFilter {
    uint32_t layers{0};
    bool orVisFlags{false};
    bool castersOnly{false};
    bool bakedOnly{false};
    const geometry::Frustum *frustum{nullptr};
    const geometry::AABB *box{nullptr};
};

bool keepsModel(const ModelFilter &filter, const scene::Model &model);
// The index of the sub-model's first pass of the phase, or its pass count (0 without passes) when it has none.
uint32_t firstPassOfPhase(const scene::SubModel &subModel, uint32_t phase);

// A pass of a model: the index of its sub-model and its index there.
struct ModelPassIndex {
    uint32_t subModel{0};
    uint32_t pass{0};
};
// Every pass of the phase in the model's sub-models, in order, into `out` (emptied first).
void passesOfPhase(const scene::Model &model, uint32_t phase, std::vector<ModelPassIndex> &out);

} // namespace qz::pipeline

namespace qz::render {

uint32_t subModelCountOf(const scene::Model &model);
// The model's sub-model at `index`, which may be null.
scene::SubModel *subModelOf(const scene::Model &model, uint32_t index);
// The sub-model's pass count, 0 without passes.
uint32_t passCountOf(const scene::SubModel &subModel);
// The sub-model's pass at `index`, or null past its passes.
scene::Pass *passOf(const scene::SubModel &subModel, uint32_t index);
// The camera's scene and its models, both null for a null camera or one outside a scene.
struct SceneModels {
    const scene::RenderScene *scene{nullptr};
    const std::vector<IntrusivePtr<scene::Model>> *models{nullptr};
};
SceneModels sceneModelsOf(const scene::Camera *camera);
// The skybox's model when the skybox is enabled and has one, else null (also for a null skybox).
const scene::Model *enabledModelOf(const scene::Skybox *skybox);
// Turns the sub-model's boolean macro patch `name` on (appended to its patches) or off (its first patch of that
// name removed; nothing when it has none), recompiling its passes' variants when they change.
void setMacroFlag(scene::SubModel &subModel, const char *name, bool on);
// The sub-model's counted base, which a holder counts references on.
const RefCounted *refCountedOf(const scene::SubModel *subModel);

} // namespace qz::render
