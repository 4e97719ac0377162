/*
 * Lights the G-buffer with a full-screen draw and then draws the transparent objects over the
 * result. Without clustering, each lighting pass packs the visible lights into one uniform buffer;
 * with clustering, the light buffers come from the frame graph instead and this stage makes none.
 * render() first settles the transparent queue, because whether it is empty decides both if the
 * transparent pass exists and which of the two passes draws the planar shadows. Setup lambdas
 * declare targets through the frame graph's name table, and execute lambdas record the draws later
 * from members and captured copies.
 */
#include "renderer/pipeline/deferred/LightingStage.h"

#include <algorithm>

#include "base/RenderPhase.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/PassDrawList.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/StageTargets.h"
#include "renderer/pipeline/deferred/ClusterLightCulling.h"
#include "renderer/pipeline/deferred/DeferredNames.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "renderer/pipeline/deferred/GbufferStage.h"
#include "renderer/pipeline/deferred/PlanarReflectionCompute.h"
#include "renderer/pipeline/forward/ForwardQueues.h"

namespace qz::pipeline {

namespace {

using BufferHandle = framegraph::TypedHandle<framegraph::Buffer>;

struct LightingData {
    TextureHandle gbuffer[3];
    TextureHandle output;
    // Two handles for one target: the first is what the shader reads, the second is the version
    // after it was attached, which later passes receive.
    TextureHandle depth;
    TextureHandle depthWritten;
    // Set in clustered mode only, and even then invalid when no culling pass published the buffers
    // this frame.
    BufferHandle clusterLightBuffer;
    BufferHandle lightIndexBuffer;
    BufferHandle lightGridBuffer;
};

struct TransparentData {
    TextureHandle output;
    TextureHandle depth;
};

// The lit image both passes render into, which the passes after them sample.
gfx::TextureInfo litTarget(uint32_t width, uint32_t height) {
    return targetInfo(gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::SAMPLED, gfx::Format::RGBA16F,
                      width, height);
}

framegraph::PassAttachmentDesc litAttachment(gfx::LoadOp loadOp) {
    return attachmentDesc(framegraph::AttachmentUsage::COLOR, loadOp, gfx::AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE);
}

// The five light arrays follow each other, ten entries each.
enum LightArray : uint32_t { POSITION = 0, COLOR = 1, SIZE_RANGE_ANGLE = 2, DIRECTION = 3, BOUNDING_SIZE = 4 };

} // namespace

RenderStageInfo &LightingStage::getInitializeInfo() {
    // Its one queue takes the transparent passes it draws over the lit image.
    static RenderStageInfo info{"LightingStage",
                                15,
                                0,
                                {IntrusivePtr<RenderQueueDesc>(new RenderQueueDesc(true, 1, {"default"}))}};
    return info;
}

LightingStage::LightingStage() = default;

// The light buffer and its view live until here, as destroy() leaves them in place and a later
// activate() reuses them. The view goes before the buffer it looks into.
LightingStage::~LightingStage() {
    _lightsBufferView = nullptr;
    _lightsBuffer = nullptr;
    _deferredLightData.clear();
}

uint32_t LightingStage::lightBufferSize(uint32_t alignment) {
    const uint32_t a = std::max(alignment, 1U);
    // Rounds 64 up to a multiple of the alignment: 16 gives 16 - 15 + 63 = 64, and 256 gives 256 -
    // 63 + 63 = 256.
    const uint32_t stride = a - (63 % a) + 63;
    const uint32_t arrays = MAX_DEFERRED_LIGHTS * FLOATS_PER_LIGHT * 4;
    const uint32_t arraysRounded = (arrays + a - 1) / a * a;
    // The larger need wins. Ten lights with five four-float entries each take 800 bytes: at an
    // alignment of 16 that beats 10 * 64 = 640, while at 256 the strides take 2560 against 1024
    // for the rounded arrays.
    return std::max(stride * MAX_DEFERRED_LIGHTS, arraysRounded);
}

bool LightingStage::initialize(const RenderStageInfo &info) {
    RenderStage::initialize(info);
    // The descriptors are kept because the queues themselves are made only in activate().
    keepQueueDescriptors(info);
    _phaseID = pipeline::getPhaseID("default");
    _reflectionPhaseID = pipeline::getPhaseID("reflection");
    return true;
}

// Any pipeline that is not a DeferredPipeline counts as not clustered.
bool LightingStage::clustered() const {
    const auto *deferred = dynamic_cast<const DeferredPipeline *>(_pipeline);
    return deferred != nullptr && deferred->isClusterActive();
}

void LightingStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    RenderStage::activate(pipeline, flow);
    if (pipeline == nullptr || _device == nullptr) return;
    makeRenderQueues(pipeline);

    // The mode is the pipeline's of this activation (it reads the flag before the flows activate).
    auto *deferred = dynamic_cast<DeferredPipeline *>(pipeline);
    const bool clusterOn = deferred != nullptr ? deferred->isClusterActive() : pipeline->getClusterEnabled();
    // Clustered lighting needs none of these objects, so there _deferredLightData stays empty on a
    // first activation, which collectLights takes as its sign to do nothing.
    if (!clusterOn) {
        _descriptorSetLayout = _device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{localSetLayoutInfos.bindings});
        _descriptorSet = _device->createDescriptorSet(gfx::DescriptorSetInfo{_descriptorSetLayout.get()});
        const uint32_t alignment = std::max(_device->getCapabilities().uboOffsetAlignment, 1U);
        const uint32_t stride = alignment - (63 % alignment) + 63;
        const uint32_t total = lightBufferSize(alignment);
        if (!_lightsBuffer) {
            _lightsBuffer = _device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                                                                  gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST,
                                                                  total, stride});
        }
        // One view spans the whole buffer, which is why the draws bind the local set with a
        // dynamic offset of 0.
        if (!_lightsBufferView) _lightsBufferView = _device->createBuffer(gfx::BufferViewInfo{_lightsBuffer.get(), 0, total});
        _descriptorSet->bindBuffer(UBOForwardLight::BINDING, _lightsBufferView.get(), 0);
        // As many floats as the buffer holds, so an upload always covers all of it. New elements
        // start at zero.
        _deferredLightData.resize(total / 4, 0.0F);
    }

    _planarShadowQueue = std::make_unique<PlanarShadowQueue>(pipeline);
    _reflectionQueue = std::make_unique<RenderQueue>(
        pipeline, RenderQueueCreateInfo{true, _reflectionPhaseID, RenderQueueSortFunc(transparentCompareFn)});
    _reflectionComp = std::make_unique<PlanarReflectionCompute>(8, 8);
    _reflectionComp->prepare(_device, 8, 8);
    if (GlobalDSManager *manager = pipeline->getGlobalDSManager()) _sampler = manager->getPointSampler();
    // Null when the pipeline has no such stage; the transparent queue is then refilled at every
    // render.
    _gbufferStage = dynamic_cast<const GbufferStage *>(pipeline->getRenderstageByName("GbufferStage"));
    // The queues made above start empty and the buffer's contents count as unknown, so the first
    // frame has to both fill and upload.
    _transparentFilled = false;
    _uploadedLightData.clear();
}

void LightingStage::destroy() {
    _gbufferStage = nullptr;
    _transparentFilled = false;
    _uploadedLightData.clear();
    _descriptorSet = nullptr;
    _descriptorSetLayout = nullptr;
    if (_planarShadowQueue) _planarShadowQueue->clear();
    _planarShadowQueue.reset();
    _reflectionQueue.reset();
    RenderStage::destroy();
    if (_reflectionComp) _reflectionComp->destroy();
    _reflectionComp.reset();
}

// Packs the visible lights as five parallel arrays of four-float entries, not as one record per
// light. Slots past the current count, and entries a light's kind does not use, keep what they
// held before.
void LightingStage::collectLights(scene::Camera *camera) {
    if (_deferredLightData.empty() || _lightsBuffer == nullptr) return;
    std::vector<const render::LightRecord *> &lights = _visibleLights;
    const render::FrameView &view = _pipeline->frameViewOf(camera);
    // The result is dereferenced unchecked: the camera must be one of the view's.
    const render::CameraRecord &record = *view.findCamera(camera);
    // The limit keeps each index inside its array. Since ranged directional lights are collected
    // last, they are the first to be dropped when there are too many.
    collectVisibleLights(view, record, lights, _maxDeferredLights);
    PipelineSceneData *sceneData = _pipeline->getPipelineSceneData();
    const bool hdr = sceneData->isHDR();
    const float exposure = record.exposure;
    const uint32_t n = _maxDeferredLights;
    float *data = _deferredLightData.data();
    // With n = 10, the direction of light 2 starts at float (3 * 10 + 2) * 4 = 128.
    const auto entry = [data, n](LightArray array, uint32_t index) { return data + (array * n + index) * 4; };
    const auto put = [](float *at, const Vec3 &v, float w) {
        at[0] = v.x;
        at[1] = v.y;
        at[2] = v.z;
        at[3] = w;
    };
    for (uint32_t count = 0; count < lights.size(); ++count) {
        const render::LightRecord &light = *lights[count];
        float *c = entry(COLOR, count);
        c[0] = light.color.x;
        c[1] = light.color.y;
        c[2] = light.color.z;
        // HDR scales the luminance by the camera's exposure and _fpScale; the LDR value is stored
        // as it is.
        c[3] = hdr ? exposure * light.luminanceHDR * _fpScale : light.luminanceLDR;
        switch (light.kind) {
            case render::LightKind::SPHERE:
            case render::LightKind::POINT:
                // The fourth position component tells spot lights, which store 1, from the other
                // kinds, which store 0.
                put(entry(POSITION, count), light.position, 0.0F);
                put(entry(SIZE_RANGE_ANGLE, count), Vec3(light.size, light.range, 0.0F), 0.0F);
                break;
            case render::LightKind::SPOT: {
                put(entry(POSITION, count), light.position, 1.0F);
                put(entry(SIZE_RANGE_ANGLE, count), Vec3(light.size, light.range, light.spotAngle), 0.0F);
                // Only three components are written: the fourth of slot 0 carries the light count.
                float *d = entry(DIRECTION, count);
                d[0] = light.direction.x;
                d[1] = light.direction.y;
                d[2] = light.direction.z;
                break;
            }
            case render::LightKind::RANGED_DIRECTIONAL: {
                put(entry(POSITION, count), light.position, 0.0F);
                // This kind has no size, range or angle to store, so the entry holds its right
                // vector instead.
                put(entry(SIZE_RANGE_ANGLE, count), light.right, 0.0F);
                put(entry(DIRECTION, count), light.direction, 0.0F);
                const Vec3 &s = light.scale;
                // Stored as half extents: a scale of (4, 2, 6) becomes (2, 1, 3).
                put(entry(BOUNDING_SIZE, count), Vec3(s.x * 0.5F, s.y * 0.5F, s.z * 0.5F), 0.0F);
                break;
            }
            default: break;
        }
    }
    // Has to follow the loop, because a ranged directional light in slot 0 writes 0 to this very
    // component. Without lights it stores 0, which overrides the count of an earlier camera.
    entry(DIRECTION, 0)[3] = static_cast<float>(lights.size());
    // Uploads go in command order, so the buffer holds the last arrays sent whichever camera sent them.
    if (_deferredLightData == _uploadedLightData) return;
    _pipeline->getCommandBuffers()[0]->updateBuffer(_lightsBuffer.get(), _deferredLightData.data(),
                                                     static_cast<uint32_t>(_deferredLightData.size() * sizeof(float)));
    // Copied only after an upload, so the comparison above is always against what the buffer was
    // last sent.
    _uploadedLightData = _deferredLightData;
}

bool LightingStage::transparentQueueStands() const {
    if (!_transparentFilled || _gbufferStage == nullptr) return false;
    const RenderQueueFill &fill = _gbufferStage->getQueueFill();
    // Stands only if the G-buffer stage has kept its queues exactly once since the last render
    // here. After 5 walks and 12 keeps, 5 and 13 stands; 6 and 12 means a new walk, 5 and 12 that
    // the stage did not get as far as its fill, and 5 and 14 that a keep went by unseen, so each
    // of those refills.
    return fill.getWalkCount() == _gbufferWalks && fill.getKeptCount() == _gbufferKeeps + 1;
}

void LightingStage::fillTransparentQueue() {
    for (const auto &queue : _renderQueues) queue->clear();
    _isTransparentQueueEmpty = true;
    for (const RenderObject &object : _pipeline->getPipelineSceneData()->getRenderObjects()) {
        if (!object.model) continue;
        passesOfPhase(*object.model, _phaseID, _phasePasses);
        for (const ModelPassIndex &at : _phasePasses) {
            for (const auto &queue : _renderQueues) {
                // Each queue decides by itself whether it takes the pass. One accepted pass is
                // enough to make the transparent pass necessary.
                if (queue->insertRenderPass(object, at.subModel, at.pass)) _isTransparentQueueEmpty = false;
            }
        }
    }
}

void LightingStage::render(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    if (camera == nullptr || pipeline == nullptr || !_planarShadowQueue || pipeline->getCommandBuffers().empty() ||
        pipeline->getPipelineUBO() == nullptr) {
        return;
    }
    pipeline->getPipelineUBO()->updateShadowBlocks(camera);
    // The G-buffer stage renders just before for the same camera: a kept fill there means the render objects and
    // every pass the walk below reads are as they were at its last walk, which this queue's records came from.
    if (!transparentQueueStands()) fillTransparentQueue();
    // Noted after a refill as well as after a keep, so the next check compares with this render's
    // counters.
    if (_gbufferStage != nullptr) {
        _gbufferWalks = _gbufferStage->getQueueFill().getWalkCount();
        _gbufferKeeps = _gbufferStage->getQueueFill().getKeptCount();
        _transparentFilled = true;
    }
    // Without a G-buffer there is nothing to light, but transparent objects are still drawn, into
    // targets that their own pass can make.
    if (pipeline->getFrameGraph().hasPass(deferredNames().gbufferPass)) fgLightingPass(camera);
    if (!_isTransparentQueueEmpty) fgTransparent(camera);
}

void LightingStage::fgLightingPass(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    const bool cluster = clustered();
    if (!cluster) {
        // The lights are uploaded and the set updated before the pass is added, so both are ready
        // when execute binds them.
        collectLights(camera);
        if (_descriptorSet) _descriptorSet->update();
    }
    const gfx::Color clearColor = RenderPipeline::getClearcolor(camera);
    const float shadingScale = pipeline->getPipelineSceneData()->getShadingScale();
    _renderArea = RenderPipeline::getRenderArea(camera);
    _inputAssembler = pipeline->getIAByRenderArea(_renderArea);
    // Gathers here since it takes the command buffer, outside any render pass; the shadows are
    // drawn later, by execute.
    _planarShadowQueue->gatherShadowPasses(camera, pipeline->getCommandBuffers()[0]);

    const auto width = static_cast<uint32_t>(static_cast<float>(pipeline->getWidth()) * shadingScale);
    const auto height = static_cast<uint32_t>(static_cast<float>(pipeline->getHeight()) * shadingScale);
    const gfx::Viewport viewport = pipeline->getViewport(camera);
    const gfx::Rect scissor = pipeline->getScissor(camera);
    const DeferredNames &names = deferredNames();
    const uint32_t cameraOffset = pipeline->getPipelineUBO()->currentCameraOffset();

    auto setup = [&](framegraph::PassRecordBuilder &builder, LightingData &data) {
        // The first true ends the render pass the G-buffer stage left open, so both run as
        // subpasses of one pass.
        builder.subpass(true, true);
        for (uint32_t k = 0; k < 3; ++k) {
            data.gbuffer[k] = builder.read(TextureHandle(builder.readFromTable(names.gbuffer[k])));
            // Puts the handle that read() returned back under the name, so later lookups continue
            // from this version.
            builder.writeToTable(names.gbuffer[k], data.gbuffer[k].handle);
        }
        data.depth = builder.read(TextureHandle(builder.readFromTable(RenderPipelineNames::fgStrHandleOutDepthTexture())));
        framegraph::PassAttachmentDesc depth;
        depth.usage = framegraph::AttachmentUsage::DEPTH_STENCIL;
        // LOAD keeps the G-buffer's depth, and the accesses are read-only because this subpass
        // also reads the same depth as a texture.
        depth.loadOp = gfx::LoadOp::LOAD;
        depth.beginAccesses = depth.endAccesses = gfx::AccessFlagBit::DEPTH_STENCIL_ATTACHMENT_READ;
        data.depthWritten = builder.writeAttachment(data.depth, depth);
        builder.writeToTable(RenderPipelineNames::fgStrHandleOutDepthTexture(), data.depthWritten.handle);
        if (cluster) {
            data.clusterLightBuffer = BufferHandle(builder.readFromTable(names.clusterLightBuffer));
            data.lightIndexBuffer = BufferHandle(builder.readFromTable(names.lightIndexBuffer));
            data.lightGridBuffer = BufferHandle(builder.readFromTable(names.lightGridBuffer));
            for (BufferHandle *h : {&data.clusterLightBuffer, &data.lightIndexBuffer, &data.lightGridBuffer}) {
                // The culling adds its passes only once a camera sees a local light, so the names
                // may be unset; an invalid handle is skipped here and again when binding.
                if (h->isValid()) *h = builder.read(*h);
            }
        }
        framegraph::PassAttachmentDesc color = litAttachment(gfx::LoadOp::CLEAR);
        color.clearColor = clearColor;
        data.output =
            writeNew(builder, RenderPipelineNames::fgStrHandleOutColorTexture(), litTarget(width, height), color);
        builder.setViewport(viewport, scissor);
    };
    auto execute = [this, cluster, cameraOffset](const LightingData &data, const framegraph::PassResourceTable &table) {
        RenderPipeline *p = _pipeline;
        // An unchecked cast: this pass needs a pipeline whose scene data is a
        // DeferredPipelineSceneData, although clustered() accepts others.
        auto *sceneData = static_cast<DeferredPipelineSceneData *>(p->getPipelineSceneData());
        gfx::CommandBuffer *cmd = p->getCommandBuffers()[0];
        // Fetched while recording rather than captured, so passes and shaders resolved again in
        // the meantime are the ones used.
        const scene::Pass *pass = sceneData->getLightingPass();
        gfx::Shader *shader = sceneData->getLightingShader();
        if (!cluster && _descriptorSet) {
            const uint32_t zero[] = {0};
            cmd->bindDescriptorSet(localSet, _descriptorSet.get(), 1, zero);
        }
        const uint32_t offsets[] = {cameraOffset};
        cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
        // Without a lighting pass or shader only the full-screen draw is left out; the planar
        // shadows below are still recorded.
        if (pass != nullptr && shader != nullptr && _inputAssembler != nullptr) {
            const PassRecord record = PipelineStateManager::recordOf(pass);
            // The state depends on the render pass and the subpass index, so it is looked up here,
            // where both are known.
            gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(
                record.states, shader, _inputAssembler, table.renderPass, table.subpass);
            gfx::DescriptorSet *set = record.descriptorSet;
            // Bindings 0 to 2 take the colour targets, 3 the depth and 4 to 6 the cluster buffers.
            // Point sampling returns stored texels, where filtering would blend normals across
            // object edges.
            for (uint32_t k = 0; k < 3; ++k) {
                set->bindTexture(k, table.getRead(data.gbuffer[k]), 0);
                set->bindSampler(k, _sampler, 0);
            }
            set->bindTexture(3, table.getRead(data.depth), 0);
            set->bindSampler(3, _sampler, 0);
            if (cluster) {
                const BufferHandle buffers[] = {data.clusterLightBuffer, data.lightIndexBuffer, data.lightGridBuffer};
                for (uint32_t k = 0; k < 3; ++k) {
                    if (buffers[k].isValid()) set->bindBuffer(4 + k, table.getRead(buffers[k]), 0);
                }
            }
            // The new bindings have to be written to the set before it is bound for the draw.
            set->update();
            cmd->bindPipelineState(state);
            cmd->bindInputAssembler(_inputAssembler);
            // The camera's block keeps its offset: a later camera lights with its own matrices.
            cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
            cmd->bindDescriptorSet(materialSet, set, 0, nullptr);
            cmd->draw(_inputAssembler);
        }
        // The planar shadows are drawn once per camera: here when nothing is transparent,
        // otherwise at the end of the transparent pass.
        if (_isTransparentQueueEmpty) _planarShadowQueue->recordCommandBuffer(_device, table.renderPass, cmd, table.subpass);
    };
    pipeline->getFrameGraph().addPass<LightingData>(200, names.lightingPass, setup, std::move(execute));
}

void LightingStage::fgTransparent(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    const bool cluster = clustered();
    const gfx::Color clearColor = RenderPipeline::getClearcolor(camera);
    const float shadingScale = pipeline->getPipelineSceneData()->getShadingScale();
    const auto width = static_cast<uint32_t>(static_cast<float>(pipeline->getWidth()) * shadingScale);
    const auto height = static_cast<uint32_t>(static_cast<float>(pipeline->getHeight()) * shadingScale);
    const gfx::Viewport viewport = pipeline->getViewport(camera);
    const gfx::Rect scissor = pipeline->getScissor(camera);
    const uint32_t cameraOffset = pipeline->getPipelineUBO()->currentCameraOffset();

    auto setup = [&](framegraph::PassRecordBuilder &builder, TransparentData &data) {
        const auto &outName = RenderPipelineNames::fgStrHandleOutColorTexture();
        const auto &depthName = RenderPipelineNames::fgStrHandleOutDepthTexture();
        framegraph::PassAttachmentDesc color = litAttachment(gfx::LoadOp::LOAD);
        // Used only if this pass has to make the colour target itself, as when no lighting ran;
        // otherwise LOAD keeps the lit image.
        color.clearColor = clearColor;
        data.output = writeOutput(builder, outName, litTarget(width, height), color, true);

        const framegraph::PassAttachmentDesc depth = depthAttachment(gfx::LoadOp::LOAD);
        // A depth made here is cleared to the far plane and a zero stencil, the attachment's own clear values.
        data.depth = writeOutput(builder, depthName, depthTarget(width, height), depth, true);
        builder.setViewport(viewport, scissor);
    };
    auto execute = [this, camera, cluster, cameraOffset](const TransparentData & /*data*/,
                                                         const framegraph::PassResourceTable &table) {
        RenderPipeline *p = _pipeline;
        gfx::CommandBuffer *cmd = p->getCommandBuffers()[0];
        // Transparent objects are lit while they are drawn, so they need the same light block as
        // the lighting pass.
        if (!cluster && _descriptorSet) {
            const uint32_t zero[] = {0};
            cmd->bindDescriptorSet(localSet, _descriptorSet.get(), 1, zero);
        }
        const uint32_t offsets[] = {cameraOffset};
        cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
        for (const auto &queue : _renderQueues) {
            // Runs at every recording, also when the queue's contents were kept from the last
            // frame.
            queue->sort();
            queue->recordCommandBuffer(_device, camera, table.renderPass, cmd, table.subpass);
        }
        // Subpass 0, because this pass is not merged with the G-buffer and lighting subpasses.
        _planarShadowQueue->recordCommandBuffer(_device, table.renderPass, cmd, 0);
    };
    pipeline->getFrameGraph().addPass<TransparentData>(220, deferredNames().transparentPass, setup, std::move(execute));
}

} // namespace qz::pipeline
