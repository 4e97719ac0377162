#include "renderer/pipeline/PassDrawList.h"

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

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
