#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"

#include <vector>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeQueue.h"
#include "scene/Camera.h"
#include "scene/ReflectionProbe.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"

namespace qz::pipeline {

namespace {

constexpr uint32_t kClearColor = 1;

gfx::Framebuffer *framebufferOf(const RenderTexture *texture) {
    const scene::RenderWindow *window = texture ? texture->getWindow() : nullptr;
    return window ? window->getFramebuffer() : nullptr;
}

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
    _framebuffer = nullptr;
    _probe = nullptr;
    _probeQueue.reset();
    RenderStage::destroy();
}

void ReflectionProbeStage::render(scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    scene::Camera *capture = _probe ? _probe->getCamera() : nullptr;
    if (camera == nullptr || capture == nullptr || _framebuffer == nullptr || !_probeQueue || pipeline == nullptr ||
        pipeline->getPipelineUBO() == nullptr || pipeline->getCommandBuffers().empty() ||
        pipeline->getCommandBuffers()[0] == nullptr || _framebuffer->getRenderPass() == nullptr) {
        return;
    }
    gfx::CommandBuffer *cmdBuffer = pipeline->getCommandBuffers()[0];
    PipelineUBO *ubo = pipeline->getPipelineUBO();
    _probeQueue->gatherRenderObjects(camera, cmdBuffer, _probe);
    // The capture draws with the probe camera's block in the slot the global set is bound at.
    ubo->updateCameraBlock(capture, camera->getScene());

    const Vec2 area = _probe->renderArea();
    _renderArea = gfx::Rect{0, 0, static_cast<uint32_t>(area.x), static_cast<uint32_t>(area.y)};
    if ((capture->getClearFlag() & kClearColor) != 0) _clearColors[0] = capture->getClearColor();

    gfx::RenderPass *renderPass = _framebuffer->getRenderPass();
    cmdBuffer->beginRenderPass(renderPass, _framebuffer, _renderArea, _clearColors.data(), capture->getClearDepth(),
                               capture->getClearStencil(), nullptr, 0);
    const uint32_t offsets[] = {ubo->currentCameraOffset()};
    cmdBuffer->bindDescriptorSet(globalSet, pipeline->getDescriptorSet(), 1, offsets);
    _probeQueue->recordCommandBuffer(_device, renderPass, cmdBuffer);
    cmdBuffer->endRenderPass();
    ubo->updateCameraBlock(camera);
}

RenderFlowInfo &ReflectionProbeFlow::getInitializeInfo() {
    static RenderFlowInfo info{"ReflectionProbeFlow", 0, 0, {}};
    return info;
}

ReflectionProbeFlow::~ReflectionProbeFlow() { destroy(); }

bool ReflectionProbeFlow::initialize(const RenderFlowInfo &info) {
    RenderFlow::initialize(info);
    if (_stages.empty()) {
        _stages.push_back(makeStage<ReflectionProbeStage>());
    }
    return true;
}

void ReflectionProbeFlow::render(scene::Camera *camera) {
    // Probes that join or leave during the walk do not disturb it.
    const std::vector<scene::ReflectionProbeRegistry::Entry> probes =
        scene::ReflectionProbeRegistry::getInstance()->getProbes();
    for (const auto &entry : probes) {
        scene::ReflectionProbe *probe = entry.probe;
        if (probe == nullptr || !probe->needRender()) continue;
        for (const auto &held : _stages) {
            auto *stage = dynamic_cast<ReflectionProbeStage *>(held.get());
            if (stage == nullptr) continue;
            if (probe->getProbeType() == static_cast<int32_t>(scene::ReflectionProbe::ProbeType::PLANAR)) {
                stage->setUsage(framebufferOf(probe->getRealtimePlanarTexture()), probe);
                stage->render(camera);
                continue;
            }
            bool rendered = true;
            for (int32_t face = 0; face < scene::ReflectionProbe::kFaceCount; ++face) {
                probe->updateCameraDir(face);
                // The faces' textures are held while the face draws.
                const std::vector<IntrusivePtr<RenderTexture>> textures = probe->getBakedCubeTextures();
                if (textures.empty()) {
                    rendered = false;
                    break;
                }
                if (static_cast<size_t>(face) >= textures.size()) break;
                stage->setUsage(framebufferOf(textures[face].get()), probe);
                stage->render(camera);
            }
            probe->setNeedRender(false);
            if (!rendered) break;
        }
    }
}

} // namespace qz::pipeline
