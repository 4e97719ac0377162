/*
 * Draws each probe capture into the capture's own framebuffer. The flow receives captures one at a
 * time and runs its probe stages on each; a stage gathers the objects, writes the probe camera's
 * block, records a render pass straight into the command buffer and then puts the outer camera's
 * block back. A probe set by hand through setUsage is another source of the capture. Either way
 * the stage must have been activated, because activate makes the probe queue.
 */
#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"

#include <vector>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeQueue.h"

namespace qz::pipeline {

namespace {

constexpr uint32_t kClearColor = 1;

} // namespace

RenderStageInfo &ReflectionProbeStage::getInitializeInfo() {
    static RenderStageInfo info{"ReflectionStage", 10, 0, {}};
    return info;
}

ReflectionProbeStage::ReflectionProbeStage() = default;

ReflectionProbeStage::~ReflectionProbeStage() = default;

void ReflectionProbeStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    RenderStage::activate(pipeline, flow);
    _probeQueue = std::make_unique<ReflectionProbeQueue>(pipeline);
}

bool ReflectionProbeStage::initialize(const RenderStageInfo &info) {
    RenderStage::initialize(info);
    _renderQueueDescriptors.emplace_back(new RenderQueueDesc(true, 1, {"default"}));
    return true;
}

void ReflectionProbeStage::destroy() {
    // Emptying the record drops its pointers to the camera and the framebuffer, so a render after
    // destroy stops at the guard.
    _capture = render::ProbeCaptureRecord{};
    _probeByHand = nullptr;
    _probeQueue.reset();
    RenderStage::destroy();
}

void ReflectionProbeStage::setUsage(gfx::Framebuffer *framebuffer, scene::ReflectionProbe *probe) {
    render::packProbeCapture(probe, framebuffer, _capture);
    _probeByHand = probe;
}

void ReflectionProbeStage::render(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    // A probe set by hand is packed again here, so changes made to it since setUsage are picked
    // up; the framebuffer stays the one already in the record.
    if (_probeByHand != nullptr) render::packProbeCapture(_probeByHand, _capture.framebuffer, _capture);
    const render::ProbeCaptureRecord &capture = _capture;
    gfx::Framebuffer *framebuffer = capture.framebuffer;
    if (camera == nullptr || capture.camera == nullptr || framebuffer == nullptr || !_probeQueue ||
        pipeline == nullptr || pipeline->getPipelineUBO() == nullptr || pipeline->getCommandBuffers().empty() ||
        pipeline->getCommandBuffers()[0] == nullptr || framebuffer->getRenderPass() == nullptr) {
        return;
    }
    gfx::CommandBuffer *cmdBuffer = pipeline->getCommandBuffers()[0];
    PipelineUBO *ubo = pipeline->getPipelineUBO();
    _probeQueue->gatherRenderObjects(camera, cmdBuffer, capture);
    // The capture draws with the probe camera's block in the slot the global set is bound at.
    ubo->updateCameraBlock(capture.camera, pipeline->cameraRecord(camera).scene);

    _renderArea = gfx::Rect{0, 0, static_cast<uint32_t>(capture.area.x), static_cast<uint32_t>(capture.area.y)};
    // Without the colour bit the clear colour keeps its earlier value, which can be that of the
    // capture before.
    if ((capture.clearFlag & kClearColor) != 0) {
        const Vec4 &c = capture.clearColor;
        _clearColors[0] = gfx::Color{c.x, c.y, c.z, c.w};
    }

    gfx::RenderPass *renderPass = framebuffer->getRenderPass();
    cmdBuffer->beginRenderPass(renderPass, framebuffer, _renderArea, _clearColors.data(), capture.clearDepth,
                               capture.clearStencil, nullptr, 0);
    // Read after the probe camera's block is written, so the set is bound at the slot that holds
    // it.
    const uint32_t offsets[] = {ubo->currentCameraOffset()};
    cmdBuffer->bindDescriptorSet(globalSet, pipeline->getDescriptorSet(), 1, offsets);
    _probeQueue->recordCommandBuffer(_device, renderPass, cmdBuffer);
    cmdBuffer->endRenderPass();
    // Later draws of the outer camera expect its own block in the slot, so it is written back once
    // the pass has ended.
    ubo->updateCameraBlock(camera);
}

RenderFlowInfo &ReflectionProbeFlow::getInitializeInfo() {
    static RenderFlowInfo info{"ReflectionProbeFlow", 0, 0, {}};
    return info;
}

ReflectionProbeFlow::~ReflectionProbeFlow() { destroy(); }

bool ReflectionProbeFlow::initialize(const RenderFlowInfo &info) {
    return initializeWithDefaultStages<ReflectionProbeStage>(info, false);
}

void ReflectionProbeFlow::render(scene::Camera *camera) {
    render::captureReflectionProbes([this, camera](const render::ProbeCaptureRecord &capture) {
        for (const auto &held : _stages) {
            auto *stage = dynamic_cast<ReflectionProbeStage *>(held.get());
            // Stages of another type are passed over, as the capture is meant for probe stages.
            if (stage == nullptr) continue;
            stage->setCapture(capture);
            stage->render(camera);
        }
    });
}

} // namespace qz::pipeline
