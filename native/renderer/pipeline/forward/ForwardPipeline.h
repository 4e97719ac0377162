#pragma once

// The default classic pipeline: per camera the shadow flow, the reflection-probe flow and the forward flow, whose
// one stage draws the queues and the 2D batches into a colour and a depth target of the frame graph, presented to
// the camera's window.

#include <vector>

#include "renderer/pipeline/RenderPipeline.h"

namespace qz::scene {
class Light;
} // namespace qz::scene

namespace qz::pipeline {

class ForwardPipeline : public RenderPipeline {
public:
    ForwardPipeline() = default;
    ~ForwardPipeline() override = default;

    bool destroy() override;
    bool activate(gfx::Swapchain *swapchain) override;
    // With no flow given, the shadow, reflection-probe and forward flows.
    bool initialize(const RenderPipelineInfo &info) override;
    void render(const std::vector<scene::Camera *> &cameras) override;

    // Exposed to scripts; the pipeline fills none of them.
    std::vector<const scene::Light *> &getValidLights() { return _validLights; }
    std::vector<gfx::Buffer *> &getLightBuffers() { return _lightBuffers; }
    std::vector<uint32_t> &getLightIndexOffsets() { return _lightIndexOffsets; }
    std::vector<uint32_t> &getLightIndices() { return _lightIndices; }

protected:
    // The lights' culling, then the models', when the camera culls.
    void cullCamera(scene::Camera *camera) override;

private:
    bool activeRenderer(gfx::Swapchain *swapchain);

    std::vector<const scene::Light *> _validLights;
    std::vector<gfx::Buffer *> _lightBuffers;
    std::vector<uint32_t> _lightIndexOffsets;
    std::vector<uint32_t> _lightIndices;
};

} // namespace qz::pipeline
