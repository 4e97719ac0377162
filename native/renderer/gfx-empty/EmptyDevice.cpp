#include "renderer/gfx-empty/EmptyDevice.h"

#include "base/Log.h"
#include "base/MonotonicClock.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::gfx {

namespace {

constexpr int64_t FRAME_NANOSECONDS = 16'000'000;

template <typename T>
void destroyAndDelete(T *&object) {
    if (object == nullptr) return;
    object->destroy();
    delete object; // whatever its reference count: the device owns its own objects
    object = nullptr;
}

} // namespace

bool EmptyDevice::doInit(const DeviceInfo & /*info*/) {
    _queue = createQueue();
    _queue->initialize(QueueInfo{QueueType::GRAPHICS});

    _queryPool = createQueryPool();
    _queryPool->initialize(QueryPoolInfo{QueryType::OCCLUSION, 32767, true});

    const CommandBufferInfo cmdInfo{_queue, CommandBufferType::PRIMARY};
    _cmdBuff = createCommandBuffer(cmdInfo, false);
    _cmdBuff->initialize(cmdInfo);

    _formatFeatures.fill(static_cast<FormatFeatureBit>(0xFFFFFFFFu));
    _formatFeatures[0] = FormatFeatureBit::NONE;

    QZ_LOGI("Empty device initialized.");
    return true;
}

void EmptyDevice::doDestroy() {
    destroyAndDelete(_cmdBuff);
    destroyAndDelete(_queryPool);
    destroyAndDelete(_queue);
}

void EmptyDevice::present() { sleepMonotonicNanoseconds(FRAME_NANOSECONDS); }

CommandBuffer *EmptyDevice::createCommandBuffer(const CommandBufferInfo & /*info*/, bool /*hasAgent*/) {
    return new EmptyCommandBuffer();
}
Queue *EmptyDevice::createQueue() { return new EmptyQueue(); }
QueryPool *EmptyDevice::createQueryPool() { return new EmptyQueryPool(); }
Swapchain *EmptyDevice::createSwapchain() { return new EmptySwapchain(); }
Buffer *EmptyDevice::createBuffer() { return new EmptyBuffer(); }
Texture *EmptyDevice::createTexture() { return new EmptyTexture(); }
Shader *EmptyDevice::createShader() { return new EmptyShader(); }
InputAssembler *EmptyDevice::createInputAssembler() { return new EmptyInputAssembler(); }
RenderPass *EmptyDevice::createRenderPass() { return new EmptyRenderPass(); }
Framebuffer *EmptyDevice::createFramebuffer() { return new EmptyFramebuffer(); }
DescriptorSet *EmptyDevice::createDescriptorSet() { return new EmptyDescriptorSet(); }
DescriptorSetLayout *EmptyDevice::createDescriptorSetLayout() { return new EmptyDescriptorSetLayout(); }
PipelineLayout *EmptyDevice::createPipelineLayout() { return new EmptyPipelineLayout(); }
PipelineState *EmptyDevice::createPipelineState() { return new EmptyPipelineState(); }

} // namespace qz::gfx
