#pragma once

#include <cstdint>

#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::pipeline {

class RenderPipeline;

// Draws the 2D batches of a camera's scene, in scene order, with their passes of the "default" phase.
class UIPhase final {
public:
    UIPhase();
    void activate(RenderPipeline *pipeline) { _pipeline = pipeline; }
    void render(const scene::Camera *camera, gfx::RenderPass *renderPass) const;

private:
    RenderPipeline *_pipeline{nullptr};
    uint32_t _phaseID{0};
};

} // namespace qz::pipeline
