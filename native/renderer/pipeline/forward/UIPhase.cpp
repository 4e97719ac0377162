#include "renderer/pipeline/forward/UIPhase.h"

#include "2d/renderer/DrawBatch2D.h"
#include "base/RenderPhase.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Camera.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"

namespace qz::pipeline {

UIPhase::UIPhase() : _phaseID(getPhaseID("default")) {}

void UIPhase::render(const scene::Camera *camera, gfx::RenderPass *renderPass) const {
    if (_pipeline == nullptr || camera == nullptr || camera->getScene() == nullptr) return;
    if (_pipeline->getCommandBuffers().empty()) return;
    gfx::CommandBuffer *cmdBuff = _pipeline->getCommandBuffers()[0];
    for (const scene::DrawBatch2D *batch : camera->getScene()->getBatches()) {
        if (batch == nullptr || (batch->getVisFlags() & camera->getVisibility()) == 0) continue;
        gfx::InputAssembler *ia = batch->getInputAssembler();
        const auto &shaders = batch->getShaders();
        const auto &passes = batch->getPasses();
        for (size_t i = 0; i < shaders.size() && i < passes.size(); ++i) {
            const scene::Pass *pass = passes[i].get();
            if (pass == nullptr || shaders[i] == nullptr || ia == nullptr || pass->getPhase() != _phaseID) continue;
            gfx::PipelineState *state =
                PipelineStateManager::getOrCreatePipelineState(pass, shaders[i], ia, renderPass, 0);
            cmdBuff->bindPipelineState(state);
            cmdBuff->bindDescriptorSet(materialSet, pass->getDescriptorSet());
            cmdBuff->bindInputAssembler(ia);
            cmdBuff->bindDescriptorSet(localSet, batch->getDescriptorSet());
            cmdBuff->draw(batch->getDrawInfo());
        }
    }
}

} // namespace qz::pipeline
