#include "renderer/gfx-agent/DeviceAgent.h"

#include <cstring>
#include <limits>
#include <memory>

#include "base/Log.h"
#include "base/threading/AtomicLinearAllocator.h"
#include "renderer/gfx-agent/CommandBufferAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-device/Formats.h"

namespace qz::gfx {

DeviceAgent *DeviceAgent::instance = nullptr;

DeviceAgent::DeviceAgent(Device *actor) : Agent<Device>(actor) { instance = this; }

DeviceAgent::~DeviceAgent() {
    // Normally doDestroy has already joined the render thread; an agent deleted without it stops the thread here,
    // before its actor goes.
    closeDeviceQueue();
    delete _actor;
    _actor = nullptr;
    instance = nullptr;
}

bool DeviceAgent::doInit(const DeviceInfo &info) {
    if (!_actor->initialize(info)) return false;

    _api = _actor->getGfxAPI();
    _deviceName = _actor->getDeviceName();

    // The actor made and initialised these itself; wrapping them posts nothing.
    auto *queue = new QueueAgent(_actor->getQueue());
    auto *queryPool = new QueryPoolAgent(_actor->getQueryPool());
    auto *cmdBuff = new CommandBufferAgent(_actor->getCommandBuffer());
    _queue = queue;
    _queryPool = queryPool;
    _cmdBuff = cmdBuff;

    // Descriptive state, so that these getters answer without a message.
    _renderer = _actor->getRenderer();
    _vendor = _actor->getVendor();
    _version = _actor->getVersion();
    _caps = _actor->getCapabilities();
    _options = _actor->getOptions();
    for (uint32_t i = 0; i < FEATURE_COUNT; ++i) _features[i] = _actor->hasFeature(static_cast<Feature>(i));
    for (uint32_t i = 0; i < FORMAT_COUNT; ++i) _formatFeatures[i] = _actor->getFormatFeatures(static_cast<Format>(i));

    _mainMessageQueue = new MessageQueue(); // immediate until the render thread starts

    cmdBuff->setQueueAgent(queue);
    cmdBuff->openRecordingQueue();

    setMultithreaded(true);
    return true;
}

void DeviceAgent::doDestroy() {
    if (_mainMessageQueue == nullptr) {
        _actor->destroy();
    } else {
        enqueueMessage<"DeviceDestroy">(_mainMessageQueue, [actor = _actor] { actor->destroy(); });
    }

    // Closing the private queue waits for the render thread, so the actor has been destroyed once it returns; the
    // actor's destroy deleted the queue, query pool and command buffer that these agents wrap.
    if (auto *cmdBuff = static_cast<CommandBufferAgent *>(_cmdBuff)) {
        cmdBuff->closeRecordingQueue();
        cmdBuff->detachActor();
        delete cmdBuff;
        _cmdBuff = nullptr;
    }
    if (auto *queryPool = static_cast<QueryPoolAgent *>(_queryPool)) {
        queryPool->detachActor();
        delete queryPool;
        _queryPool = nullptr;
    }
    if (auto *queue = static_cast<QueueAgent *>(_queue)) {
        queue->detachActor();
        delete queue;
        _queue = nullptr;
    }

    closeDeviceQueue();
    _multithreaded = false;
}

void DeviceAgent::closeDeviceQueue() {
    if (_mainMessageQueue == nullptr) return;
    _mainMessageQueue->terminateConsumerThread();
    delete _mainMessageQueue;
    _mainMessageQueue = nullptr;
    // The render thread is gone and every queue of this device with it, so no message can still read a chunk
    // that waits in the free queue: hand them all back now. Only a present recycles otherwise, and a device
    // torn down before it ever presented (a restart from the first frames) would leave its chunks there.
    MessageQueue::MemoryAllocator::getInstance().recycle();
}

void DeviceAgent::setMultithreaded(bool multithreaded) {
    if (multithreaded == _multithreaded) return;
    _multithreaded = multithreaded;
    Device *actor = _actor;

    if (multithreaded) {
        _mainMessageQueue->setImmediateMode(false);
        _actor->makeCurrent(false); // the main thread gives the context up before the render thread starts
        _mainMessageQueue->startConsumerThread();
        // Runs first on the render thread, at the queue's next publication.
        enqueueMessage<"DeviceMakeCurrentTrue">(_mainMessageQueue, [actor] {
            actor->makeCurrent(true);
            QZ_LOGI("Device thread detached.");
        });
        for (CommandBufferAgent *agent : _cmdBuffRefs) agent->getRecordingQueue()->setImmediateMode(false);
    } else {
        enqueueMessage<"DeviceMakeCurrentFalse">(_mainMessageQueue, [actor] { actor->makeCurrent(false); });
        _mainMessageQueue->terminateConsumerThread();
        _mainMessageQueue->setImmediateMode(true);
        _actor->makeCurrent(true);
        for (CommandBufferAgent *agent : _cmdBuffRefs) agent->getRecordingQueue()->setImmediateMode(true);
        QZ_LOGI("Device thread joined.");
    }
}

void DeviceAgent::frameSync() {
    // A frame that presented nothing (no camera, a loading phase, a game that draws nothing) has still made and
    // dropped device objects; its messages, their destruction among them, are handed over as a present hands
    // them over, or they would wait for ever and every object with them.
    if (_multithreaded && !_presentedSinceSync) handOverFrame<"DeviceFrameEnd">([] {});
    _presentedSinceSync = false;
    enqueueMessage<"FrameSync">(_mainMessageQueue, [actor = _actor] { actor->frameSync(); });
}

void DeviceAgent::acquire(Swapchain *const *swapchains, uint32_t count) {
    auto **actors = reserveInQueue<Swapchain *>(_mainMessageQueue, count);
    for (uint32_t i = 0; i < count; ++i) actors[i] = actorOf(swapchains[i]);
    enqueueMessage<"DevicePresent">(_mainMessageQueue,
                                    [actor = _actor, actors, count] { actor->acquire(actors, count); });
}

void DeviceAgent::present() {
    handOverFrame<"DevicePresent">([actor = _actor] { actor->present(); });
    _presentedSinceSync = true;
}

template <MessageName Name, typename F>
void DeviceAgent::handOverFrame(F &&endOfFrame) {
    // In immediate mode the release comes before the wait below, so this never blocks there.
    enqueueMessage<Name>(_mainMessageQueue, [end = std::forward<F>(endOfFrame), frame = &_frameBoundarySemaphore]() {
        end();
        frame->signal();
    });
    MessageQueue::MemoryAllocator::getInstance().freeByUser(_mainMessageQueue);
    _mainMessageQueue->finishWriting();
    _currentIndex = (_currentIndex - 1) & 1U;
    // At most one frame ahead: wait until the render thread has presented the previous frame.
    _frameBoundarySemaphore.wait();
}

void DeviceAgent::flushCommands(CommandBuffer *const *cmdBuffs, uint32_t count) {
    if (!_multithreaded) return; // every command has already run on the actor

    auto **agents = reserveInQueue<CommandBufferAgent *>(_mainMessageQueue, count);
    for (uint32_t i = 0; i < count; ++i) {
        auto *agent = static_cast<CommandBufferAgent *>(cmdBuffs[i]);
        agents[i] = agent;
        // The marker ends the recording that this flush replays; what follows it waits for the next flush.
        MessageQueue *recording = agent->getRecordingQueue();
        MessageQueue::MemoryAllocator::getInstance().freeByUser(recording);
        recording->finishWriting();
    }
    enqueueMessage<"DeviceFlushCommands">(_mainMessageQueue,
                                          [agents, count] { CommandBufferAgent::flushQueues(count, agents); });
}

// Every object the agent hands out wraps the actor's object of the same kind.
#define QZ_GFX_AGENT_FACTORY_(Kind, params, createArgs, factory, ...)                                                 \
    QZ_PP_IF(QZ_PP_CAT(QZ_GFX_IS_PLAIN_, factory),                                                                     \
             Kind *DeviceAgent::create##Kind() { return new Kind##Agent(_actor->create##Kind()); })
QZ_GFX_OBJECT_KINDS(QZ_GFX_AGENT_FACTORY_)
#undef QZ_GFX_AGENT_FACTORY_

CommandBuffer *DeviceAgent::createCommandBuffer(const CommandBufferInfo &info, bool /*hasAgent*/) {
    // The backend makes the kind of command buffer that executes each command at once, whatever the info's type:
    // the agent does the recording.
    return new CommandBufferAgent(_actor->createCommandBuffer(info, true));
}

void DeviceAgent::copyBuffersToTexture(const uint8_t *const *buffers, Texture *dst, const BufferTextureCopy *regions,
                                       uint32_t count) {
    if (dst == nullptr) return;
    const Format format = dst->isTextureView() ? dst->getViewInfo().format : dst->getFormat();
    const uint64_t staged = stagedUploadSize(format, regions, count);
    // A size that cannot be represented is refused there.
    if (staged == 0 || (staged < kLargestStagedUpload && !_mainMessageQueue->isImmediateMode())) {
        doBufferTextureCopy(buffers, dst, regions, count, _mainMessageQueue, _actor);
        return;
    }
    // The caller's arrays and rows are read where they are: the call waits for the render thread below.
    enqueueMessage<"DeviceCopyBuffersToTextureInPlace">(
        _mainMessageQueue, [actor = _actor, buffers, texture = actorOf(dst), regions, count] {
            actor->copyBuffersToTexture(buffers, texture, regions, count);
        });
    _mainMessageQueue->kickAndWait();
}

void DeviceAgent::copyTextureToBuffers(Texture *src, uint8_t *const *buffers, const BufferTextureCopy *regions,
                                       uint32_t count) {
    // The caller's arrays are used as they are: the call waits for the render thread below.
    enqueueMessage<"DeviceCopyTextureToBuffers">(
        _mainMessageQueue, [actor = _actor, texture = actorOf(src), buffers, regions, count] {
            actor->copyTextureToBuffers(texture, buffers, regions, count);
        });
    _mainMessageQueue->kickAndWait();
}

void DeviceAgent::getQueryPoolResults(QueryPool *queryPool) {
    if (!queryPool) return; // no pool, no results
    auto *agent = static_cast<QueryPoolAgent *>(queryPool);
    enqueueMessage<"DeviceGetQueryPoolResults">(
        _mainMessageQueue, [actor = _actor, pool = agent->getActor()] { actor->getQueryPoolResults(pool); });
    agent->copyResultsFromActor();
}

void DeviceAgent::enableAutoBarrier(bool enable) {
    Device::enableAutoBarrier(enable);
    enqueueMessage<"enableAutoBarrier">(_mainMessageQueue,
                                        [actor = _actor, enable] { actor->enableAutoBarrier(enable); });
}

// ---- staged uploads ------------------------------------------------------------------------------------------------

namespace {

constexpr uint64_t round16(uint64_t size) { return (size + 15U) & ~uint64_t{15}; }

// a + b, or false when the sum does not fit.
bool addChecked(uint64_t &total, uint64_t amount) {
    if (amount > std::numeric_limits<uint64_t>::max() - total) return false;
    total += amount;
    return true;
}

uint32_t layerTotal(const BufferTextureCopy *regions, uint32_t count) {
    uint32_t layers = 0;
    for (uint32_t i = 0; i < count; ++i) layers += regions[i].texSubres.layerCount;
    return layers;
}

Format uploadFormat(const Texture *texture) {
    return texture->isTextureView() ? texture->getViewInfo().format : texture->getFormat();
}

} // namespace

uint64_t stagedUploadSize(Format format, const BufferTextureCopy *regions, uint32_t count) {
    const uint64_t head = round16(uint64_t{count} * sizeof(BufferTextureCopy)) +
                          round16(uint64_t{layerTotal(regions, count)} * sizeof(const uint8_t *));
    uint64_t total = head;
    for (uint32_t i = 0; i < count; ++i) {
        const BufferTextureCopy &region = regions[i];
        const uint64_t layerBytes =
            formatSize(format, region.texExtent.width, region.texExtent.height, region.texExtent.depth);
        if (layerBytes == FORMAT_SIZE_OVERFLOW) return 0;
        const uint64_t padded = round16(layerBytes);
        if (padded < layerBytes) return 0;
        const uint64_t layers = region.texSubres.layerCount;
        if (layers != 0 && padded > std::numeric_limits<uint64_t>::max() / layers) return 0;
        if (!addChecked(total, padded * layers)) return 0;
    }
    if (total > std::numeric_limits<size_t>::max()) return 0;
    return total;
}

template <typename Target>
void doBufferTextureCopy(const uint8_t *const *buffers, Texture *texture, const BufferTextureCopy *regions,
                         uint32_t count, MessageQueue *queue, Target *target) {
    const Format format = uploadFormat(texture);
    const uint64_t capacity = stagedUploadSize(format, regions, count);
    if (capacity == 0) {
        QZ_LOGE("DeviceAgent: texture upload too large to stage (format %u, %u regions).",
                static_cast<uint32_t>(format), count);
        return;
    }
    const uint32_t blockHeight = std::max(formatBlocks[static_cast<uint32_t>(format) % FORMAT_COUNT].height, 1U);
    const uint32_t layers = layerTotal(regions, count);

    auto allocator = std::make_unique<AtomicLinearAllocator>(static_cast<size_t>(capacity), 16);
    auto *copied = static_cast<BufferTextureCopy *>(allocator->allocate(sizeof(BufferTextureCopy) * count, 16));
    auto **staged = static_cast<const uint8_t **>(allocator->allocate(sizeof(const uint8_t *) * layers, 16));
    if (count != 0) std::memcpy(static_cast<void *>(copied), regions, sizeof(BufferTextureCopy) * count);

    uint32_t source = 0;
    for (uint32_t i = 0; i < count; ++i) {
        BufferTextureCopy &region = copied[i];
        const uint32_t w = region.texExtent.width;
        const uint32_t h = region.texExtent.height;
        const uint32_t d = region.texExtent.depth;
        const uint32_t rowLength = region.buffStride ? region.buffStride : w;
        const uint32_t imageHeight = region.buffTexHeight ? region.buffTexHeight : h;
        // 64-bit throughout: a large layer must not wrap the pitches or the copy.
        const uint64_t srcRowPitch = formatSize(format, rowLength, 1, 1);
        const uint64_t srcSlicePitch = formatSize(format, rowLength, imageHeight, 1);
        const uint64_t rowBytes = formatSize(format, w, 1, 1);
        const uint64_t layerBytes = formatSize(format, w, h, d);

        for (uint32_t layer = 0; layer < region.texSubres.layerCount; ++layer) {
            const uint8_t *src = buffers[source];
            auto *dst = static_cast<uint8_t *>(allocator->allocate(static_cast<size_t>(layerBytes), 16));
            staged[source++] = dst;
            if (dst == nullptr) continue; // an empty extent stages nothing
            for (uint32_t slice = 0; slice < d; ++slice) {
                const uint8_t *row = src + region.buffOffset + slice * srcSlicePitch;
                for (uint32_t y = 0; y < h; y += blockHeight) {
                    std::memcpy(dst, row, static_cast<size_t>(rowBytes));
                    row += srcRowPitch;
                    dst += rowBytes;
                }
            }
        }
        // The staged data is tightly packed.
        region.buffOffset = 0;
        region.buffStride = 0;
        region.buffTexHeight = 0;
    }

    Texture *textureActor = actorOf(texture);
    enqueueMessage<"DeviceCopyBuffersToTexture">(
        queue, [target, staged, textureActor, copied, count, block = std::move(allocator)] {
            target->copyBuffersToTexture(staged, textureActor, copied, count);
        });
}

template void doBufferTextureCopy<Device>(const uint8_t *const *, Texture *, const BufferTextureCopy *, uint32_t,
                                          MessageQueue *, Device *);
template void doBufferTextureCopy<CommandBuffer>(const uint8_t *const *, Texture *, const BufferTextureCopy *,
                                                 uint32_t, MessageQueue *, CommandBuffer *);

// ---- registration --------------------------------------------------------------------------------------------------

void registerDeviceAgent() {
    DeviceManager::setAgentWrapper([](Device *backend) -> Device * { return new DeviceAgent(backend); });
}

} // namespace qz::gfx
