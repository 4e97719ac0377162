#include "renderer/pipeline/forward/ForwardPipeline.h"

#include <array>

#include "base/Log.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Queue.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Swapchain.h"
#include "renderer/pipeline/ProfilerDraw.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/SceneCulling.h"
#include "renderer/pipeline/forward/ForwardFlow.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"
#include "scene/Camera.h"

namespace qz::pipeline {

namespace {

// The unit's path and the lines its errors name.
constexpr const char *kUnitPath = "renderer/pipeline/forward/ForwardPipeline";
constexpr int kActivateErrorLine = 85;
constexpr int kStartupErrorLine = 90;

template <typename Flow>
IntrusivePtr<RenderFlow> makeFlow() {
    IntrusivePtr<Flow> flow(new Flow());
    flow->initialize(Flow::getInitializeInfo());
    return IntrusivePtr<RenderFlow>(flow.get());
}

} // namespace

bool ForwardPipeline::initialize(const RenderPipelineInfo &info) {
    RenderPipeline::initialize(info);
    if (_flows.empty()) {
        _flows.reserve(3);
        _flows.push_back(makeFlow<ShadowFlow>());
        _flows.push_back(makeFlow<ReflectionProbeFlow>());
        _flows.push_back(makeFlow<ForwardFlow>());
    }
    return true;
}

bool ForwardPipeline::activate(gfx::Swapchain *swapchain) {
    _macros["QZ_PIPELINE_TYPE"] = static_cast<int32_t>(0);
    if (!RenderPipeline::activate(swapchain)) {
        QZ_LOGE("[ERROR] file %s: line %d ", kUnitPath, kActivateErrorLine);
        QZ_LOGE("RenderPipeline active failed.");
        return false;
    }
    if (!activeRenderer(swapchain)) {
        QZ_LOGE("[ERROR] file %s: line %d ", kUnitPath, kStartupErrorLine);
        QZ_LOGE("ForwardPipeline startup failed!");
        return false;
    }
    return true;
}

bool ForwardPipeline::activeRenderer(gfx::Swapchain *swapchain) {
    _commandBuffers.push_back(_device->getCommandBuffer());
    _queryPools.push_back(_device->getQueryPool());
    if (_descriptorSet && _globalDSManager) {
        gfx::Sampler *sampler = _globalDSManager->getPointSampler();
        _descriptorSet->bindSampler(4, sampler, 0);
        _descriptorSet->bindSampler(6, sampler, 0);
        _descriptorSet->update();
    }
    const gfx::FormatFeatureBit floatFeatures = _device->getFormatFeatures(gfx::Format::RGBA32F);
    _macros["QZ_USE_HDR"] = _pipelineSceneData->isHDR();
    _macros["QZ_SUPPORT_FLOAT_TEXTURE"] =
        gfx::hasFlag(floatFeatures, gfx::FormatFeatureBit::RENDER_TARGET | gfx::FormatFeatureBit::SAMPLED_TEXTURE);
    _macros["QZ_USE_DEBUG_VIEW"] = static_cast<int32_t>(0);

    if (!_quadIB) {
        _quadIB = _device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST,
                                                        gfx::MemoryUsageBit::DEVICE, 6 * sizeof(uint32_t),
                                                        sizeof(uint32_t)});
        if (!_quadIB) return false;
    }
    const std::array<uint32_t, 6> indices{0, 1, 2, 1, 3, 2};
    _quadIB->update(indices.data(), static_cast<uint32_t>(sizeof(indices)));

    if (swapchain) {
        _width = swapchain->getWidth();
        _height = swapchain->getHeight();
    }
    return true;
}

void ForwardPipeline::render(const std::vector<scene::Camera *> &cameras) {
    if (_commandBuffers.empty() || _pipelineUBO == nullptr) return;
    gfx::CommandBuffer *cmdBuff = _commandBuffers[0];
    cmdBuff->begin();
    _pipelineUBO->updateCameraBlocks(_globalDSManager, cameras);
    if (!cameras.empty()) _pipelineUBO->updateGlobalBlock(cameras[0]);
    ensureEnoughSize(cameras);
    decideProfilerCamera(cameras);
    for (scene::Camera *camera : cameras) {
        if (camera->isCullingEnabled()) {
            lightCulling(this, camera);
            sceneCulling(this, camera);
        }
        for (const auto &flow : _flows) flow->render(camera);
        _fg.compile();
        _fg.execute();
        _fg.reset();
        _pipelineUBO->nextCameraSlot();
    }
    cmdBuff->end();
    _device->flushCommands(_commandBuffers);
    _device->getQueue()->submit(_commandBuffers);
    countFrame();
}

bool ForwardPipeline::destroy() {
    if (_destroyed) return true;
    destroyQuadInputAssembler();
    for (const auto &[hash, renderPass] : _renderPasses) renderPass->destroy();
    _renderPasses.clear();
    _queryPools.clear();
    _commandBuffers.clear();
    return RenderPipeline::destroy();
}

} // namespace qz::pipeline
