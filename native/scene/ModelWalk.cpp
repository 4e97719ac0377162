/*
 * Answers questions about a scene's models for rendering code: which models a filter keeps, which
 * passes belong to a phase, and what sits at a given index. Results are plain indices and borrowed
 * pointers, so they hold only while the scene, its models and their lists stay as they were. Only
 * setMacroFlag changes anything: it hands a sub-model an edited copy of its macro patches.
 */
#include "renderer/core/ModelWalk.h"

#include <algorithm>

#include "geometry/AABB.h"
#include "scene/Camera.h"
#include "scene/MacroPatch.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

// The flag and layer tests run first, the bounds test last. A frustum takes precedence over a box,
// and a filter with neither keeps nothing.
bool keepsModel(const ModelFilter &filter, const scene::Model &model) {
    const Node *node = model.getNode();
    const geometry::AABB *bounds = model.getWorldBounds();
    if (node == nullptr || bounds == nullptr || !model.isEnabled()) return false;
    if ((filter.castersOnly && !model.isCastShadow()) || (filter.bakedOnly && !model.isBakeToReflectionProbe())) {
        return false;
    }
    const uint32_t layer = node->getLayer();
    // Every layer bit of the node must be in the mask: layer 6 passes mask 7 but not mask 2. With
    // orVisFlags, a single visibility flag shared with the mask is enough instead.
    if ((layer & filter.layers) != layer && (!filter.orVisFlags || (filter.layers & model.getVisFlags()) == 0)) {
        return false;
    }
    if (filter.frustum != nullptr) return bounds->overlapsFrustum(*filter.frustum);
    return filter.box != nullptr && bounds->overlapsAABB(*filter.box);
}

// A result equal to the pass count means that no pass matches; without a pass list that count is
// 0, so the same comparison holds.
uint32_t firstPassOfPhase(const scene::SubModel &subModel, uint32_t phase) {
    const auto &passes = subModel.getPasses();
    if (!passes) return 0;
    const auto count = static_cast<uint32_t>(passes->size());
    for (uint32_t j = 0; j < count; ++j) {
        if ((*passes)[j] && (*passes)[j]->getPhase() == phase) return j;
    }
    return count;
}

void passesOfPhase(const scene::Model &model, uint32_t phase, std::vector<ModelPassIndex> &out) {
    out.clear();
    const auto &subModels = model.getSubModels();
    for (uint32_t i = 0; i < subModels.size(); ++i) {
        const scene::SubModel *subModel = subModels[i].get();
        // Skipped sub-models still use up their index, so each pair {i, j} addresses the model's
        // own lists directly.
        if (subModel == nullptr || !subModel->getPasses()) continue;
        const auto passCount = static_cast<uint32_t>(subModel->getPasses()->size());
        for (uint32_t j = 0; j < passCount; ++j) {
            if (subModel->getPass(j)->getPhase() == phase) out.push_back({i, j});
        }
    }
}

} // namespace qz::pipeline

namespace qz::render {

uint32_t subModelCountOf(const scene::Model &model) { return static_cast<uint32_t>(model.getSubModels().size()); }

scene::SubModel *subModelOf(const scene::Model &model, uint32_t index) { return model.getSubModels()[index].get(); }

uint32_t passCountOf(const scene::SubModel &subModel) {
    const auto &passes = subModel.getPasses();
    return passes ? static_cast<uint32_t>(passes->size()) : 0;
}

scene::Pass *passOf(const scene::SubModel &subModel, uint32_t index) { return subModel.getPass(index); }

SceneModels sceneModelsOf(const scene::Camera *camera) {
    const scene::RenderScene *scene = camera != nullptr ? camera->getScene() : nullptr;
    if (scene == nullptr) return {};
    return {scene, &scene->getModels()};
}

const scene::Model *enabledModelOf(const scene::Skybox *skybox) {
    return skybox != nullptr && skybox->isEnabled() ? skybox->getModel() : nullptr;
}

void setMacroFlag(scene::SubModel &subModel, const char *name, bool on) {
    std::vector<scene::IMacroPatch> patches = subModel.getPatches();
    if (on) {
        patches.push_back(scene::IMacroPatch{name, MacroValue(true)});
    } else {
        auto it = std::find_if(patches.begin(), patches.end(),
                               [name](const scene::IMacroPatch &patch) { return patch.name == name; });
        // Nothing was removed, so the sub-model is not told of a change.
        if (it == patches.end()) return;
        patches.erase(it);
    }
    subModel.onMacroPatchesStateChanged(patches);
}

const RefCounted *refCountedOf(const scene::SubModel *subModel) { return subModel; }

} // namespace qz::render
