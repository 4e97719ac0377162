#include "renderer/pipeline/ProfilerDraw.h"

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/RenderWindow.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

namespace {
const scene::Camera *profilerCamera = nullptr;
} // namespace

void decideProfilerCamera(const std::vector<scene::Camera *> &cameras) {
    profilerCamera = nullptr;
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
        const scene::RenderWindow *window = *it != nullptr ? (*it)->getWindow() : nullptr;
        if (window != nullptr && window->getSwapchain() != nullptr) {
            profilerCamera = *it;
            return;
        }
    }
}

const scene::Camera *getProfilerCamera() { return profilerCamera; }

void renderProfiler(gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuff, const RefCounted *profiler,
                    const scene::Camera *camera) {
    const auto *model = dynamic_cast<const scene::Model *>(profiler);
    if (model == nullptr || !model->isEnabled() || camera == nullptr || camera != profilerCamera) return;
    if (model->getSubModels().empty() || !model->getSubModels()[0]) return;
    const scene::SubModel *subModel = model->getSubModels()[0].get();
    const scene::Pass *pass = subModel->getPass(0);
    gfx::Shader *shader = subModel->getShader(0);
    gfx::InputAssembler *ia = subModel->getInputAssembler();
    if (pass == nullptr || shader == nullptr || ia == nullptr) return;
    gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(pass, shader, ia, renderPass, 0);

    const scene::RenderWindow *window = camera->getWindow();
    const uint32_t width = window->getWidth();
    const uint32_t height = window->getHeight();
    cmdBuff->setViewport(gfx::Viewport{0, 0, width, height, 0.0F, 1.0F});
    cmdBuff->setScissor(gfx::Rect{0, 0, width, height});
    cmdBuff->bindPipelineState(state);
    cmdBuff->bindDescriptorSet(materialSet, pass->getDescriptorSet());
    cmdBuff->bindDescriptorSet(localSet, subModel->getDescriptorSet());
    cmdBuff->bindInputAssembler(ia);
    cmdBuff->draw(ia);
}

} // namespace qz::pipeline
