/*
 * Adds one frame-graph pass for a camera and then asks the graph to present its output. The render
 * method works out sizes, clear values and offsets up front. The setup lambda declares the pass's
 * textures and stores their handles in PostProcessData, and the execute lambda resolves the input
 * handle, draws it through the post-process material, then draws the UI phase and the profiler.
 * Nothing is added until activate has supplied a pipeline, or after destroy has dropped the UI
 * phase. The interned output name ties the texture written in setup to the present call.
 */
#include "renderer/pipeline/deferred/PostProcessStage.h"

#include "base/RenderPhase.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/ProfilerDraw.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/StageTargets.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "renderer/pipeline/forward/UIPhase.h"

namespace qz::pipeline {

namespace {

// These are handles, not textures: setup fills them in, and execute turns the input into a texture
// through the pass's resource table. The output and depth are used only as attachments.
struct PostProcessData {
    TextureHandle input;
    TextureHandle output;
    TextureHandle depth;
};

// The name is interned once, on the first call, so the write in setup and the present call at the
// end of render refer to the same resource.
const framegraph::NameHandle &postOutputName() {
    static const framegraph::NameHandle name = framegraph::intern("postProcessOutputTexture");
    return name;
}

} // namespace

RenderStageInfo &PostProcessStage::getInitializeInfo() {
    static RenderStageInfo info{"PostProcessStage", 20, 0,
                                {IntrusivePtr<RenderQueueDesc>(new RenderQueueDesc(true, 1, {"default"}))}};
    return info;
}

PostProcessStage::PostProcessStage() : _uiPhase(new UIPhase()) {}
PostProcessStage::~PostProcessStage() = default;

// The queue descriptors are only kept here; the queues themselves are made in activate, where
// there is a pipeline to make them for.
bool PostProcessStage::initialize(const RenderStageInfo &info) {
    RenderStage::initialize(info);
    keepQueueDescriptors(info);
    return true;
}

void PostProcessStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    RenderStage::activate(pipeline, flow);
    // The phase is null once destroy has run, and only the constructor makes one, so a destroyed
    // stage cannot be activated again.
    if (pipeline == nullptr || !_uiPhase) return;
    _uiPhase->activate(pipeline);
    _phaseID = pipeline::getPhaseID("default");
    makeRenderQueues(pipeline);
}

void PostProcessStage::destroy() {
    _uiPhase.reset();
    RenderStage::destroy();
}

void PostProcessStage::render(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    // Each of these is needed further down: execute takes command buffer 0, and the camera offset
    // comes from the pipeline UBO.
    if (camera == nullptr || pipeline == nullptr || !_uiPhase || pipeline->getCommandBuffers().empty() ||
        pipeline->getPipelineUBO() == nullptr) {
        return;
    }
    PipelineSceneData *sceneData = pipeline->getPipelineSceneData();
    const float s = sceneData->getShadingScale();
    const render::CameraRecord &view = pipeline->cameraRecord(camera);
    const uint32_t clearFlags = view.clearFlag;
    takeClearColor(view);
    _renderArea = RenderPipeline::getRenderArea(camera);
    _inputAssembler = pipeline->getIAByRenderArea(_renderArea);

    const uint32_t windowWidth = view.windowWidth;
    const uint32_t windowHeight = view.windowHeight;
    const bool onSwapchain = view.onSwapchain;
    // The product is truncated, not rounded: 1081 at a scale of 0.5 gives 540.
    const auto scaled = [s](uint32_t v) { return static_cast<uint32_t>(static_cast<float>(v) * s); };
    const uint32_t width = scaled(pipeline->getWidth());
    const uint32_t height = scaled(pipeline->getHeight());
    const gfx::Viewport viewport = pipeline->getViewport(camera);
    const gfx::Rect scissor = pipeline->getScissor(camera);
    const gfx::Color clearColor = _clearColors[0];
    const bool bloom = pipeline->getBloomEnabled();
    // The offset is read while this camera is the current one, and execute works with the copy.
    const uint32_t cameraOffset = pipeline->getPipelineUBO()->currentCameraOffset();

    auto setup = [&](framegraph::PassRecordBuilder &builder, PostProcessData &data) {
        const auto &outName = RenderPipelineNames::fgStrHandleOutColorTexture();
        // With bloom off both names are the same and the pass reads the lit colour texture
        // directly.
        const auto &inName = bloom ? RenderPipelineNames::fgStrHandleBloomOutTexture() : outName;
        const gfx::TextureInfo inputInfo =
            targetInfo(gfx::TextureUsageBit::SAMPLED | gfx::TextureUsageBit::COLOR_ATTACHMENT, gfx::Format::RGBA16F,
                       width, height);
        data.input = readInput(builder, inName, outName, inputInfo);

        // An offscreen window's image is left ready for sampling in a fragment shader, while a
        // swapchain image ends as a colour attachment.
        const gfx::AccessFlagBit colorAccess =
            onSwapchain ? gfx::AccessFlagBit::COLOR_ATTACHMENT_WRITE : gfx::AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE;
        framegraph::PassAttachmentDesc color =
            attachmentDesc(framegraph::AttachmentUsage::COLOR, colorLoadOp(clearFlags), colorAccess);
        color.clearColor = clearColor;
        // At any scale other than 1 the output differs in size from the window, so it also gets
        // the transfer-source usage that a copy or blit out of it needs.
        const gfx::TextureUsageBit outputUsage =
            s == 1.0F ? gfx::TextureUsageBit::COLOR_ATTACHMENT
                      : gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::TRANSFER_SRC;
        const gfx::TextureInfo outputInfo =
            targetInfo(outputUsage, gfx::Format::RGBA8, scaled(windowWidth), scaled(windowHeight));
        data.output = writeNew(builder, postOutputName(), outputInfo, color);

        data.depth = writeOutput(builder, RenderPipelineNames::fgStrHandleOutDepthTexture(), depthTarget(width, height),
                                 depthAttachment(gfx::LoadOp::CLEAR));
        builder.setViewport(viewport, scissor);
    };
    // Values are captured by copy and the pipeline is reached through the stage, so the pass does
    // not depend on locals that end with render.
    auto execute = [this, camera, s, cameraOffset](const PostProcessData &data,
                                                   const framegraph::PassResourceTable &table) {
        RenderPipeline *p = _pipeline;
        gfx::CommandBuffer *cmd = p->getCommandBuffers()[0];
        const uint32_t offsets[] = {cameraOffset};
        cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
        // If the cast fails, or there are no render objects, material or shader, just the image
        // draw is skipped; the UI and the profiler below are still drawn.
        auto *sceneData = dynamic_cast<DeferredPipelineSceneData *>(p->getPipelineSceneData());
        if (sceneData != nullptr && !sceneData->getRenderObjects().empty() && sceneData->getPostProcessPass() != nullptr &&
            sceneData->getPostProcessShader() != nullptr && _inputAssembler != nullptr) {
            const PassRecord record = PipelineStateManager::recordOf(sceneData->getPostProcessPass());
            gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(
                record.states, sceneData->getPostProcessShader(), _inputAssembler, table.renderPass, 0);
            GlobalDSManager *manager = p->getGlobalDSManager();
            // A scale below 1, such as 0.5, samples with the point sampler; 1 and above use the
            // linear one.
            gfx::Sampler *sampler = s < 1.0F ? manager->getPointSampler() : manager->getLinearSampler();
            gfx::DescriptorSet *set = record.descriptorSet;
            // The input can differ from one pass to the next, so it is bound again each time, and
            // update has to come before the set is bound for drawing.
            set->bindTexture(0, table.getRead(data.input), 0);
            set->bindSampler(0, sampler, 0);
            set->update();
            cmd->bindPipelineState(state);
            cmd->bindDescriptorSet(materialSet, set, 0, nullptr);
            cmd->bindInputAssembler(_inputAssembler);
            cmd->draw(_inputAssembler);
        }
        _uiPhase->render(camera, table.renderPass);
        renderProfiler(table.renderPass, cmd, p->getProfiler(), camera);
    };
    framegraph::FrameGraph &graph = pipeline->getFrameGraph();
    graph.addPass<PostProcessData>(400, RenderPipelineNames::fgStrHandlePostprocessPass(), setup, std::move(execute));

    gfx::Framebuffer *framebuffer = view.framebuffer;
    // The target stays null when the camera has no framebuffer, or one without colour textures.
    gfx::Texture *target =
        framebuffer && !framebuffer->getColorTextures().empty() ? framebuffer->getColorTextures()[0] : nullptr;
    graph.present(postOutputName(), target, s == 1.0F);
}

} // namespace qz::pipeline
