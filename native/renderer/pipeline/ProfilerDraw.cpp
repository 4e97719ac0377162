/*
 * Picks one camera to carry the profiler and records the profiler's draw when that camera is
 * passed in. decideProfilerCamera has to run before the cameras are rendered, because
 * renderProfiler compares its camera with the pointer left there.
 */
#include "renderer/pipeline/ProfilerDraw.h"

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"

namespace qz::pipeline {

namespace {
// Not held by a reference, so it is good only while the cameras of the last decision live.
const scene::Camera *profilerCamera = nullptr;
} // namespace

void decideProfilerCamera(const std::vector<scene::Camera *> &cameras) {
    profilerCamera = nullptr;
    // With cameras A and B on screen and C, the last, off screen, C is skipped and B is chosen.
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
        if (*it != nullptr && profilerWindowOf(*it).onScreen) {
            profilerCamera = *it;
            return;
        }
    }
}

const scene::Camera *getProfilerCamera() { return profilerCamera; }

void renderProfiler(gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuff, const RefCounted *profiler,
                    const scene::Camera *camera) {
    // A null camera must be refused here, or it would match the null left when no camera
    // qualified.
    if (profiler == nullptr || camera == nullptr || camera != profilerCamera) return;
    const render::SubModelPassDraw draw = profilerPassDrawOf(profiler);
    if (draw.pass == nullptr || draw.shader == nullptr || draw.inputAssembler == nullptr) return;
    gfx::PipelineState *state =
        PipelineStateManager::getOrCreatePipelineState(draw.pass, draw.shader, draw.inputAssembler, renderPass, 0);

    const ProfilerWindow window = profilerWindowOf(camera);
    cmdBuff->setViewport(gfx::Viewport{0, 0, window.width, window.height, 0.0F, 1.0F});
    cmdBuff->setScissor(gfx::Rect{0, 0, window.width, window.height});
    cmdBuff->bindPipelineState(state);
    cmdBuff->bindDescriptorSet(materialSet, render::bindingOf(draw.pass).descriptorSet);
    cmdBuff->bindDescriptorSet(localSet, draw.localSet);
    cmdBuff->bindInputAssembler(draw.inputAssembler);
    cmdBuff->draw(draw.inputAssembler);
}

} // namespace qz::pipeline
