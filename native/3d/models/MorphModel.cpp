/*
 * Lets scene::Model do each step first, then merges in what the morph rendering instance gives for
 * the same sub-model index, so the instance must number its sub-meshes as the model does.
 */
#include "3d/models/MorphModel.h"

#include <utility>

namespace qz {

MorphModel::~MorphModel() = default;

void MorphModel::destroy() {
    Model::destroy();
    // Drops this model's reference without calling the instance's own destroy().
    _morphRenderingInstance = nullptr;
}

void MorphModel::initSubModel(int32_t index, RenderingSubMesh *subMesh, Material *material) {
    Model::initSubModel(index, subMesh, material);
}

std::vector<scene::IMacroPatch> MorphModel::getMacroPatches(int32_t subModelIndex) {
    std::vector<scene::IMacroPatch> patches = Model::getMacroPatches(subModelIndex);
    // The cast below would turn a negative index into a huge one.
    if (!_morphRenderingInstance || subModelIndex < 0) return patches;
    std::vector<scene::IMacroPatch> morph =
        _morphRenderingInstance->requiredPatches(static_cast<uint32_t>(subModelIndex));
    if (morph.empty()) return patches;
    // Morph patches {A, B} and model patches {C} give {A, B, C}.
    morph.insert(morph.end(), std::make_move_iterator(patches.begin()), std::make_move_iterator(patches.end()));
    return morph;
}

void MorphModel::setSubModelMaterial(int32_t index, Material *material) { Model::setSubModelMaterial(index, material); }

void MorphModel::_updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) {
    Model::_updateLocalDescriptors(subModelIndex, descriptorSet);
    if (_morphRenderingInstance && subModelIndex >= 0) {
        _morphRenderingInstance->adaptPipelineState(static_cast<uint32_t>(subModelIndex), descriptorSet);
    }
}

void MorphModel::setMorphRendering(MorphRenderingInstance *instance) { _morphRenderingInstance = instance; }

} // namespace qz
