/*
 * Gathers sub-models to draw and later records their draws into a command buffer. Adding splits
 * them by pass: where the pass has an instanced buffer, the sub-model is merged into it, otherwise
 * it joins four parallel vectors that share one index. Recording plays the instanced queue first,
 * then walks those vectors, taking pass and shader from them but input assembler and local set
 * from the sub-model at that moment.
 */
#include "renderer/pipeline/PassDrawList.h"

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/InstancedDraws.h"
#include "renderer/core/PassDraws.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"

namespace qz::pipeline {

PassDrawList::PassDrawList() : _instancedQueue(new RenderInstancedQueue()) {}

PassDrawList::~PassDrawList() { clear(); }

void PassDrawList::clear() {
    _subModels.clear();
    _held.clear();
    _passes.clear();
    _shaders.clear();
    _instancedQueue->clear();
}

void PassDrawList::add(scene::SubModel *subModel, uint32_t passIndex) {
    scene::Pass *pass = render::passOf(*subModel, passIndex);
    if (InstancedBuffer *buffer = render::instancedBufferOf(pass)) {
        render::mergeInstances(*buffer, subModel, passIndex);
        _instancedQueue->add(buffer);
        return;
    }
    addPlain(subModel, pass, render::passDrawOf(subModel, passIndex).shader);
}

void PassDrawList::addPhase(const scene::Model &model, uint32_t phase) {
    const uint32_t count = render::subModelCountOf(model);
    for (uint32_t i = 0; i < count; ++i) {
        scene::SubModel *subModel = render::subModelOf(model, i);
        if (subModel == nullptr) continue;
        // The pass count itself is the answer for no match: with 3 passes, 0 to 2 name a pass and
        // 3 skips the sub-model.
        const uint32_t index = firstPassOfPhase(*subModel, phase);
        if (index != render::passCountOf(*subModel)) add(subModel, index);
    }
}

// All four vectors must grow together, since recording indexes them in step. A null pass or shader
// may be stored; recording then skips that entry.
void PassDrawList::addPlain(scene::SubModel *subModel, scene::Pass *pass, gfx::Shader *shader) {
    _subModels.push_back(subModel);
    _held.emplace_back(render::refCountedOf(subModel));
    _passes.push_back(pass);
    _shaders.push_back(shader);
}

void PassDrawList::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                       gfx::CommandBuffer *cmdBuffer, uint32_t subpassID) const {
    _instancedQueue->recordCommandBuffer(device, renderPass, cmdBuffer);
    for (size_t i = 0; i < _subModels.size(); ++i) {
        // Pass 0 supplies only the input assembler and local set here, whichever pass index was
        // added; its own pass and shader go unused.
        const render::SubModelPassDraw draw = render::passDrawOf(_subModels[i], 0);
        gfx::InputAssembler *ia = draw.inputAssembler;
        if (ia == nullptr || _passes[i] == nullptr || _shaders[i] == nullptr) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(_passes[i], _shaders[i], ia, renderPass, subpassID);
        cmdBuffer->bindPipelineState(state);
        cmdBuffer->bindDescriptorSet(materialSet, render::bindingOf(_passes[i]).descriptorSet);
        cmdBuffer->bindDescriptorSet(localSet, draw.localSet);
        cmdBuffer->bindInputAssembler(ia);
        cmdBuffer->draw(ia);
    }
}

} // namespace qz::pipeline
