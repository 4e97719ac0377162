/*
 * Records a camera's 2D batches into the pipeline's first command buffer, inside a render pass the
 * caller has already begun. The global set is left to the caller, so it has to be bound before
 * render is called.
 */
#include "renderer/pipeline/forward/UIPhase.h"

#include "base/RenderPhase.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"

namespace qz::pipeline {

UIPhase::UIPhase() : _phaseID(getPhaseID("default")) {}

void UIPhase::render(const scene::Camera *camera, gfx::RenderPass *renderPass) const {
    if (_pipeline == nullptr || camera == nullptr) return;
    if (_pipeline->getCommandBuffers().empty()) return;
    const render::FrameView &view = _pipeline->frameViewWithBatchesOf(camera);
    const render::CameraRecord &seen = *view.findCamera(camera);
    if (seen.scene == nullptr) return;
    gfx::CommandBuffer *cmdBuff = _pipeline->getCommandBuffers()[0];
    // A camera has one run of the shared batch list: firstBatch 4 with batchCount 3 reads records
    // 4 to 6.
    const render::BatchDrawRecord *draws = view.getBatchDraws().data() + seen.firstBatch;
    for (uint32_t i = 0; i < seen.batchCount; ++i) {
        const render::BatchDrawRecord &draw = draws[i];
        // One common bit is enough to be seen: visFlags 6 against visibility 4 gives 4 and passes.
        if ((draw.visFlags & seen.visibility) == 0 || draw.phase != _phaseID) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(draw.pass, draw.shader, draw.inputAssembler, renderPass, 0);
        cmdBuff->bindPipelineState(state);
        cmdBuff->bindDescriptorSet(materialSet, draw.passSet);
        cmdBuff->bindInputAssembler(draw.inputAssembler);
        cmdBuff->bindDescriptorSet(localSet, draw.localSet);
        cmdBuff->draw(*draw.drawInfo);
    }
}

} // namespace qz::pipeline
