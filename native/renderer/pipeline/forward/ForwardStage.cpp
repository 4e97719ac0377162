/*
 * Draws one camera by adding a single pass to the frame graph. The render method first refills the
 * object queues if the pipeline reset them, then uploads instances and gathers lights and planar
 * shadows, and finally hands the graph a setup step that declares the targets and an execute step
 * that records the draws. Activation has to come first, since the guard at the top of render turns
 * away a stage whose queues are not made. The queues are members, so the execute step reads what
 * the gathering left in them.
 */
#include "renderer/pipeline/forward/ForwardStage.h"

#include "base/RenderPhase.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/ProfilerDraw.h"
#include "renderer/pipeline/RenderInstancedQueue.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/StageTargets.h"
#include "renderer/pipeline/forward/ForwardQueues.h"
#include "renderer/pipeline/forward/UIPhase.h"

namespace qz::pipeline {

namespace {

constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kClearStencil = 4;

struct ForwardPassData {
    framegraph::TypedHandle<framegraph::Texture> outputTex;
    framegraph::TypedHandle<framegraph::Texture> depth;
};

} // namespace

RenderStageInfo &ForwardStage::getInitializeInfo() {
    static RenderStageInfo info = objectStageInfo("ForwardStage");
    return info;
}

// The UI phase exists from construction, not from activation, so once destroy has freed it a later
// activate cannot bring the stage back.
ForwardStage::ForwardStage() : _uiPhase(new UIPhase()) {}

// Defaulted here, where the types behind the unique_ptr members are complete; the header only
// forward-declares them.
ForwardStage::~ForwardStage() = default;

void ForwardStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    ObjectStage::activate(pipeline, flow);
    if (!isActive() || !_uiPhase) return;
    _additiveLightQueue = std::make_unique<RenderAdditiveLightQueue>(pipeline);
    _uiPhase->activate(pipeline);
}

void ForwardStage::destroy() {
    _additiveLightQueue.reset();
    _uiPhase.reset();
    ObjectStage::destroy();
}

void ForwardStage::render(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    // A stage draws once it was activated on a pipeline that has its scene data and command buffer, with its
    // opaque and transparent queues; a destroyed stage draws nothing.
    if (camera == nullptr || pipeline == nullptr || _renderQueues.size() < 2 || !_instancedQueue ||
        !_additiveLightQueue || !_planarShadowQueue || !_uiPhase) {
        return;
    }
    PipelineSceneData *sceneData = pipeline->getPipelineSceneData();
    if (sceneData == nullptr || pipeline->getCommandBuffers().empty() || pipeline->getPipelineUBO() == nullptr) return;
    const float shadingScale = sceneData->getShadingScale();
    gfx::CommandBuffer *cmdBuff = pipeline->getCommandBuffers()[0];

    _renderArea = RenderPipeline::getRenderArea(camera);
    // While the pipeline has not reset its queues, the contents of the last fill are drawn again.
    if (pipeline->isRenderQueueReset()) {
        refillRenderQueues(sceneData->getRenderObjects(), _phaseID, _instancedQueue.get(), _renderQueues, &_queueFill);
    }
    // The uploads and gathers take the command buffer here, ahead of the pass, because buffer
    // copies are not allowed inside a render pass on APIs such as Vulkan.
    pipeline->getPipelineUBO()->updateShadowBlocks(camera);
    _instancedQueue->uploadBuffers(cmdBuff);
    _additiveLightQueue->gatherLightPasses(camera, cmdBuff);
    _planarShadowQueue->gatherShadowPasses(camera, cmdBuff);
    // Read now and captured by value, so the execute step binds this camera's block even if the
    // current offset has moved by then.
    const uint32_t cameraOffset = pipeline->getPipelineUBO()->currentCameraOffset();

    const render::CameraRecord &view = pipeline->cameraRecord(camera);
    const uint32_t clearFlags = view.clearFlag;
    takeClearColor(view);

    // The cast truncates: a window width of 1335 at scale 0.5 is 667.5 and becomes 667.
    const auto width = static_cast<uint32_t>(static_cast<float>(view.windowWidth) * shadingScale);
    const auto height = static_cast<uint32_t>(static_cast<float>(view.windowHeight) * shadingScale);
    const gfx::Viewport viewport = pipeline->getViewport(camera);
    const gfx::Rect scissor = pipeline->getScissor(camera);
    const bool hdr = sceneData->isHDR();
    const gfx::Color clearColor = _clearColors[0];

    // Takes the locals by reference, so it may only run before render returns. The execute step
    // captures copies of the stage pointer, the camera pointer and the offset instead.
    auto setup = [&](framegraph::PassRecordBuilder &builder, ForwardPassData &data) {
        gfx::TextureUsageBit colorUsage = gfx::TextureUsageBit::COLOR_ATTACHMENT;
        // Only a scaled frame has to be a copy source, since one at scale 1 needs no blit.
        if (shadingScale != 1.0F) colorUsage = colorUsage | gfx::TextureUsageBit::TRANSFER_SRC;
        const gfx::TextureInfo colorInfo =
            targetInfo(colorUsage, hdr ? gfx::Format::RGBA16F : gfx::Format::RGBA8, width, height);

        framegraph::PassAttachmentDesc color = attachmentDesc(
            framegraph::AttachmentUsage::COLOR, colorLoadOp(clearFlags), gfx::AccessFlagBit::COLOR_ATTACHMENT_WRITE);
        color.clearColor = clearColor;
        data.outputTex = writeNew(builder, RenderPipelineNames::fgStrHandleOutColorTexture(), colorInfo, color);

        // Both bits must be set, as depth and stencil share one load operation here: flags 7
        // masked with 6 give 6 and clear, while flags 3 give 2 and load.
        const bool clearDepthStencil = (clearFlags & (kClearDepth | kClearStencil)) == (kClearDepth | kClearStencil);
        framegraph::PassAttachmentDesc depth =
            depthAttachment(clearDepthStencil ? gfx::LoadOp::CLEAR : gfx::LoadOp::LOAD);
        depth.clearDepth = view.clearDepth;
        depth.clearStencil = static_cast<uint8_t>(view.clearStencil);
        data.depth =
            writeNew(builder, RenderPipelineNames::fgStrHandleOutDepthTexture(), depthTarget(width, height), depth);

        builder.setViewport(viewport, scissor);
    };

    auto execute = [this, camera, cameraOffset](const ForwardPassData & /*data*/,
                                                const framegraph::PassResourceTable &table) {
        RenderPipeline *p = _pipeline;
        gfx::CommandBuffer *cmd = p->getCommandBuffers()[0];
        gfx::RenderPass *renderPass = table.renderPass;
        const uint32_t offsets[] = {cameraOffset};
        // Bound even when there are no render objects, because the UI phase binds no global set
        // itself.
        cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
        if (!p->getPipelineSceneData()->getRenderObjects().empty()) {
            _renderQueues[0]->recordCommandBuffer(_device, camera, renderPass, cmd);
            _instancedQueue->recordCommandBuffer(_device, renderPass, cmd);
            _additiveLightQueue->recordCommandBuffer(_device, camera, renderPass, cmd);
            // The additive queue binds global sets of its own for the lights, so the pipeline's
            // set has to come back before the planar shadows and transparent objects are drawn.
            cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
            _planarShadowQueue->recordCommandBuffer(_device, renderPass, cmd);
            // Transparent objects blend over what the target already holds, so they follow the
            // opaque draws and the shadows.
            _renderQueues[1]->recordCommandBuffer(_device, camera, renderPass, cmd);
        }
        _uiPhase->render(camera, renderPass);
        renderProfiler(renderPass, cmd, p->getProfiler(), camera);
    };

    static const framegraph::NameHandle forwardPass = framegraph::intern("forwardPass");
    framegraph::FrameGraph &graph = pipeline->getFrameGraph();
    graph.addPass<ForwardPassData>(100, forwardPass, setup, std::move(execute));

    // A frame at the window's size goes straight into the window; a scaled one is blitted there.
    gfx::Framebuffer *framebuffer = view.framebuffer;
    // Stays null for a camera without a framebuffer, or with one that has no colour texture.
    gfx::Texture *target =
        framebuffer && !framebuffer->getColorTextures().empty() ? framebuffer->getColorTextures()[0] : nullptr;
    graph.present(RenderPipelineNames::fgStrHandleOutColorTexture(), target, shadingScale == 1.0F);
}

} // namespace qz::pipeline
