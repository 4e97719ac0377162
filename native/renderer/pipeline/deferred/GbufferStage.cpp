/*
 * Fills the G-buffer for one camera. render() refills or keeps the object queues, uploads the
 * instance data, and adds a frame-graph pass that clears three colour targets and a depth target
 * and draws both queues into them. The targets are published by name, which is how LightingStage
 * finds them, and that stage also reads this one's fill counters to decide whether its own
 * transparent queue is still good.
 */
#include "renderer/pipeline/deferred/GbufferStage.h"

#include "base/RenderPhase.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/RenderInstancedQueue.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/StageTargets.h"
#include "renderer/pipeline/deferred/DeferredNames.h"
#include "renderer/pipeline/forward/ForwardQueues.h"

namespace qz::pipeline {

namespace {

struct GbufferData {
    // Filled during setup only; drawing needs no handles, since the targets are the render pass's
    // attachments.
    framegraph::TypedHandle<framegraph::Texture> gbuffer[3];
    framegraph::TypedHandle<framegraph::Texture> depth;
};

} // namespace

RenderStageInfo &GbufferStage::getInitializeInfo() {
    static RenderStageInfo info = objectStageInfo("GbufferStage");
    return info;
}

GbufferStage::GbufferStage() = default;

GbufferStage::~GbufferStage() = default;

void GbufferStage::render(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    if (camera == nullptr || pipeline == nullptr || _renderQueues.empty() || !_instancedQueue) return;
    PipelineSceneData *sceneData = pipeline->getPipelineSceneData();
    if (sceneData == nullptr || pipeline->getCommandBuffers().empty() || pipeline->getPipelineUBO() == nullptr) return;
    const float shadingScale = sceneData->getShadingScale();
    _renderArea = RenderPipeline::getRenderArea(camera);

    refillRenderQueues(sceneData->getRenderObjects(), _phaseID, _instancedQueue.get(), _renderQueues, &_queueFill);
    // Recorded here and not in execute, because execute runs inside a render pass, where buffer
    // copies do not belong.
    _instancedQueue->uploadBuffers(pipeline->getCommandBuffers()[0]);
    // With nothing to draw no pass is added, and LightingStage, which asks the graph for this pass
    // by name, then has no reason to light.
    if (_renderQueues[0]->empty() && _instancedQueue->getQueue().empty()) return;

    // The product is truncated: 1365 at a scale of 0.5 gives 682. LightingStage computes its size
    // the same way, and the two must agree because their attachments share one render pass.
    const auto width = static_cast<uint32_t>(static_cast<float>(pipeline->getWidth()) * shadingScale);
    const auto height = static_cast<uint32_t>(static_cast<float>(pipeline->getHeight()) * shadingScale);
    const gfx::Viewport viewport = pipeline->getViewport(camera);
    const gfx::Rect scissor = pipeline->getScissor(camera);
    // Decides the emissive format: RGBA16F takes 8 bytes a pixel where RGBA8 takes 4, so the three
    // colour targets need 20 bytes a pixel instead of 16.
    const bool emissiveHalf = _device->hasFeature(gfx::Feature::INPUT_ATTACHMENT_BENEFIT);
    const render::CameraRecord &view = pipeline->cameraRecord(camera);
    const float clearDepth = view.clearDepth;
    const auto clearStencil = static_cast<uint8_t>(view.clearStencil);
    const uint32_t cameraOffset = pipeline->getPipelineUBO()->currentCameraOffset();

    // Borrows render()'s locals by reference, so it is valid only during the addPass call. The
    // execute lambda outlives that call and therefore captures copies, the camera offset among
    // them.
    auto setup = [&](framegraph::PassRecordBuilder &builder, GbufferData &data) {
        // The false leaves the render pass open for the lighting subpass, which passes true and
        // ends it.
        builder.subpass(false, true);
        const gfx::Format formats[3] = {gfx::Format::RGBA8, gfx::Format::RGBA16F,
                                        emissiveHalf ? gfx::Format::RGBA16F : gfx::Format::RGBA8};
        for (uint32_t k = 0; k < 3; ++k) {
            framegraph::PassAttachmentDesc color;
            color.usage = framegraph::AttachmentUsage::COLOR;
            // Pixels no object covers read as zero in all three targets.
            color.loadOp = gfx::LoadOp::CLEAR;
            color.clearColor = gfx::Color{0.0F, 0.0F, 0.0F, 0.0F};
            color.beginAccesses = color.endAccesses = gfx::AccessFlagBit::FRAGMENT_SHADER_READ_COLOR_INPUT_ATTACHMENT;
            const gfx::TextureInfo info =
                targetInfo(gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::INPUT_ATTACHMENT, formats[k],
                           width, height);
            data.gbuffer[k] = writeNew(builder, deferredNames().gbuffer[k], info, color);
        }
        framegraph::PassAttachmentDesc depth;
        depth.usage = framegraph::AttachmentUsage::DEPTH_STENCIL;
        depth.loadOp = gfx::LoadOp::CLEAR;
        depth.clearDepth = clearDepth;
        depth.clearStencil = clearStencil;
        depth.beginAccesses = gfx::AccessFlagBit::NONE;
        depth.endAccesses = gfx::AccessFlagBit::DEPTH_STENCIL_ATTACHMENT_WRITE;
        const gfx::TextureUsageBit depthUsage = gfx::TextureUsageBit::DEPTH_STENCIL_ATTACHMENT |
                                                gfx::TextureUsageBit::INPUT_ATTACHMENT | gfx::TextureUsageBit::SAMPLED;
        const gfx::TextureInfo depthInfo = targetInfo(depthUsage, gfx::Format::DEPTH_STENCIL, width, height);
        // Published under the pipeline's common depth name, so the lighting and transparent passes
        // pick up this same depth.
        data.depth = writeNew(builder, RenderPipelineNames::fgStrHandleOutDepthTexture(), depthInfo, depth);
        builder.setViewport(viewport, scissor);
    };
    auto execute = [this, camera, cameraOffset](const GbufferData & /*data*/,
                                                const framegraph::PassResourceTable &table) {
        RenderPipeline *p = _pipeline;
        gfx::CommandBuffer *cmd = p->getCommandBuffers()[0];
        const uint32_t offsets[] = {cameraOffset};
        cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
        // Subpass 0 is this stage's own, the first of the shared render pass.
        _renderQueues[0]->recordCommandBuffer(_device, camera, table.renderPass, cmd, 0);
        _instancedQueue->recordCommandBuffer(_device, table.renderPass, cmd);
    };
    pipeline->getFrameGraph().addPass<GbufferData>(100, deferredNames().gbufferPass, setup, std::move(execute));
}

} // namespace qz::pipeline
