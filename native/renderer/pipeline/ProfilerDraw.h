#pragma once

// The profiler's on-screen model: drawn once per frame, over the whole window, by the camera chosen for it.

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/PassDraws.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::pipeline {

// Chooses, from the last camera to the first, the first whose window has a swap chain; none when no window has.
void decideProfilerCamera(const std::vector<scene::Camera *> &cameras);
const scene::Camera *getProfilerCamera();

// What the draw reads of the scene, read through the producer (RenderPipeline.cpp): the size of a camera's window,
// zero for a camera without one, with whether it has a swap chain; and the first pass of the profiler's first
// sub-model, empty unless the profiler is an enabled model with a sub-model.
struct ProfilerWindow {
    uint32_t width{0};
    uint32_t height{0};
    bool onScreen{false};
};
ProfilerWindow profilerWindowOf(const scene::Camera *camera);
render::SubModelPassDraw profilerPassDrawOf(const RefCounted *profiler);

// Draws the profiler model's first sub-model with its first pass over the camera's whole window, when the model is
// an enabled model and the camera is the profiler camera. Anything else given as the profiler draws nothing.
void renderProfiler(gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuff, const RefCounted *profiler,
                    const scene::Camera *camera);

} // namespace qz::pipeline
