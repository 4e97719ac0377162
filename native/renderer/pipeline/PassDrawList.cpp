#include "renderer/pipeline/PassDrawList.h"

#include "geometry/AABB.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "scene/InstancedBuffer.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

bool keepsModel(const ModelFilter &filter, const scene::Model &model) {
    const Node *node = model.getNode();
    const geometry::AABB *bounds = model.getWorldBounds();
    if (node == nullptr || bounds == nullptr || !model.isEnabled()) return false;
    if ((filter.castersOnly && !model.isCastShadow()) || (filter.bakedOnly && !model.isBakeToReflectionProbe())) {
        return false;
    }
    const uint32_t layer = node->getLayer();
    if ((layer & filter.layers) != layer && (!filter.orVisFlags || (filter.layers & model.getVisFlags()) == 0)) {
        return false;
    }
    if (filter.frustum != nullptr) return bounds->overlapsFrustum(*filter.frustum);
    return filter.box != nullptr && bounds->overlapsAABB(*filter.box);
}

uint32_t firstPassOfPhase(const scene::SubModel &subModel, uint32_t phase) {
    const auto &passes = subModel.getPasses();
    if (!passes) return 0;
    const auto count = static_cast<uint32_t>(passes->size());
    for (uint32_t j = 0; j < count; ++j) {
        if ((*passes)[j] && (*passes)[j]->getPhase() == phase) return j;
    }
    return count;
}

PassDrawList::PassDrawList() : _instancedQueue(new RenderInstancedQueue()) {}

PassDrawList::~PassDrawList() { clear(); }

void PassDrawList::clear() {
    _subModels.clear();
    _passes.clear();
    _shaders.clear();
    _instancedQueue->clear();
}

void PassDrawList::add(scene::SubModel *subModel, uint32_t passIndex) {
    scene::Pass *pass = (*subModel->getPasses())[passIndex].get();
    if (pass->getBatchingScheme() == 1) {
        InstancedBuffer *buffer = pass->getInstancedBuffer(0);
        buffer->merge(subModel, passIndex);
        _instancedQueue->add(buffer);
        return;
    }
    addPlain(subModel, pass, subModel->getShader(passIndex));
}

void passesOfPhase(const scene::Model &model, uint32_t phase, std::vector<ModelPassIndex> &out) {
    out.clear();
    const auto &subModels = model.getSubModels();
    for (uint32_t i = 0; i < subModels.size(); ++i) {
        const scene::SubModel *subModel = subModels[i].get();
        if (subModel == nullptr || !subModel->getPasses()) continue;
        const auto passCount = static_cast<uint32_t>(subModel->getPasses()->size());
        for (uint32_t j = 0; j < passCount; ++j) {
            if (subModel->getPass(j)->getPhase() == phase) out.push_back({i, j});
        }
    }
}

void PassDrawList::addPhase(const scene::Model &model, uint32_t phase) {
    for (const auto &held : model.getSubModels()) {
        scene::SubModel *subModel = held.get();
        if (subModel == nullptr || !subModel->getPasses()) continue;
        const uint32_t index = firstPassOfPhase(*subModel, phase);
        if (index != subModel->getPasses()->size()) add(subModel, index);
    }
}

void PassDrawList::addPlain(scene::SubModel *subModel, scene::Pass *pass, gfx::Shader *shader) {
    _subModels.emplace_back(subModel);
    _passes.push_back(pass);
    _shaders.push_back(shader);
}

void PassDrawList::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                       gfx::CommandBuffer *cmdBuffer, uint32_t subpassID) const {
    _instancedQueue->recordCommandBuffer(device, renderPass, cmdBuffer);
    for (size_t i = 0; i < _subModels.size(); ++i) {
        scene::SubModel *subModel = _subModels[i].get();
        gfx::InputAssembler *ia = subModel->getInputAssembler();
        if (ia == nullptr || _passes[i] == nullptr || _shaders[i] == nullptr) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(_passes[i], _shaders[i], ia, renderPass, subpassID);
        cmdBuffer->bindPipelineState(state);
        cmdBuffer->bindDescriptorSet(materialSet, _passes[i]->getDescriptorSet());
        cmdBuffer->bindDescriptorSet(localSet, subModel->getDescriptorSet());
        cmdBuffer->bindInputAssembler(ia);
        cmdBuffer->draw(ia);
    }
}

} // namespace qz::pipeline
