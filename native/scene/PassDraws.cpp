/*
 * Gathers a scene pass's or sub-model's state into the plain records the renderer core takes. The
 * rasterizer, depth-stencil and blend entries point into the pass, so a record must not outlive it
 * or be built from null.
 */
#include "renderer/core/PassDraws.h"

#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::render {

PassPipelineStates pipelineStatesOf(const scene::Pass *pass) {
    return {pass->getHash(),          pass->getPipelineLayout(), &pass->getRasterizerState(),
            &pass->getDepthStencilState(), &pass->getBlendState(),    pass->getPrimitive(),
            pass->getDynamicStates()};
}

PassBinding bindingOf(const scene::Pass *pass) { return {pass->getHash(), pass->getDescriptorSet()}; }

SubModelPassDraw passDrawOf(const scene::SubModel *subModel, uint32_t passIndex) {
    return {subModel->getPass(passIndex), subModel->getShader(passIndex), subModel->getInputAssembler(),
            subModel->getDescriptorSet()};
}

} // namespace qz::render
