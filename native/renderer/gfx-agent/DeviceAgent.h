#pragma once

#include <cstdint>
#include <unordered_set>

#include "base/threading/MessageQueue.h"
#include "base/threading/Semaphore.h"
#include "renderer/gfx-agent/Agent.h"
#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

class CommandBufferAgent;

// The device the engine talks to when device work runs on a render thread. It owns the backend device (its actor)
// and, for every operation, either calls the actor at once (immediate mode: before start-up ends and whenever the
// queue's immediate flag is set) or posts a message that the render thread, the queue's consumer, executes in
// order. Every object its factories hand out is an agent wrapping the actor's object of the same kind.
//
// Frames are handed over at present: the main thread posts the frame's end and then waits on the frame semaphore,
// which the render thread releases after each executed present. The semaphore starts at one, so the main thread
// records frame N+1 while the render thread runs frame N and never gets further ahead. A frame that presented
// nothing is handed over the same way, without the present, at the next frameSync.
class DeviceAgent final : public Device, public Agent<Device> {
public:
    static DeviceAgent *getInstance() { return instance; }

    explicit DeviceAgent(Device *actor);
    ~DeviceAgent() override;

    QZ_GFX_DEVICE_OVERRIDES()

    void frameSync() override;
    void acquire(Swapchain *const *swapchains, uint32_t count) override;
    void present() override;
    void flushCommands(CommandBuffer *const *cmdBuffs, uint32_t count) override;
    const MemoryStatus &getMemoryStatus() const override { return _actor->getMemoryStatus(); }
    uint32_t getNumDrawCalls() const override { return _actor->getNumDrawCalls(); }
    uint32_t getNumInstances() const override { return _actor->getNumInstances(); }
    uint32_t getNumTris() const override { return _actor->getNumTris(); }

    // The actor's own cached objects, handed out unwrapped.
    Sampler *getSampler(const SamplerInfo &info) override { return _actor->getSampler(info); }
    GeneralBarrier *getGeneralBarrier(const GeneralBarrierInfo &info) override {
        return _actor->getGeneralBarrier(info);
    }
    TextureBarrier *getTextureBarrier(const TextureBarrierInfo &info) override {
        return _actor->getTextureBarrier(info);
    }
    BufferBarrier *getBufferBarrier(const BufferBarrierInfo &info) override { return _actor->getBufferBarrier(info); }

    // Staged (see doBufferTextureCopy), except in immediate mode and for uploads of kLargestStagedUpload bytes or
    // more: those hand the caller's memory to the actor and return once it has been read, so that the pixels are
    // never held a second time on their way to the device.
    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *dst, const BufferTextureCopy *regions,
                              uint32_t count) override;
    static constexpr uint64_t kLargestStagedUpload = uint64_t{16} << 20;
    // Returns once the render thread has run everything posted so far, this read-back included.
    void copyTextureToBuffers(Texture *src, uint8_t *const *buffers, const BufferTextureCopy *regions,
                              uint32_t count) override;
    // Does not wait: in threaded mode the copy holds what an earlier fetch brought back.
    void getQueryPoolResults(QueryPool *queryPool) override;
    void enableAutoBarrier(bool enable) override;
    SampleCount getMaxSampleCount(Format format, TextureUsageBit usage, TextureFlagBit flags) const override {
        return _actor->getMaxSampleCount(format, usage, flags);
    }

    // Moves device work onto the render thread (true) or back onto the calling thread (false).
    void setMultithreaded(bool multithreaded);
    bool isMultithreaded() const { return _multithreaded; }

    MessageQueue *getMessageQueue() const { return _mainMessageQueue; }
    // Which half of a buffer agent's staging block the main thread may write this frame: 0 or 1.
    uint32_t getCurrentIndex() const { return _currentIndex; }

    // The command-buffer agents whose private queues are open.
    void registerCommandBuffer(CommandBufferAgent *agent) { _cmdBuffRefs.insert(agent); }
    void unregisterCommandBuffer(CommandBufferAgent *agent) { _cmdBuffRefs.erase(agent); }
    const std::unordered_set<CommandBufferAgent *> &getCommandBuffers() const { return _cmdBuffRefs; }

protected:
    bool doInit(const DeviceInfo &info) override;
    void doDestroy() override;

private:
    // Ends the render thread, deletes the device queue and recycles the chunks its queues left.
    void closeDeviceQueue();
    // Ends the main thread's frame: posts `endOfFrame` (run on the render thread) and the frame's release,
    // publishes everything posted, moves to the other staging half and waits for the frame before.
    template <MessageName Name, typename F>
    void handOverFrame(F &&endOfFrame);

    static DeviceAgent *instance;

    bool _multithreaded{false};
    MessageQueue *_mainMessageQueue{nullptr};
    uint32_t _currentIndex{0};
    Semaphore _frameBoundarySemaphore{1};
    bool _presentedSinceSync{true}; // no frame before the first frameSync to hand over
    std::unordered_set<CommandBufferAgent *> _cmdBuffRefs;
};

// Stages a texture upload: the caller's rows are copied, tightly packed, into one block that travels with the
// "DeviceCopyBuffersToTexture" message, so the caller may reuse its memory at once. `target` is the actor device
// or a command buffer's actor; `queue` is the queue the message goes into (run at once when it is immediate).
// `buffers` holds one source per array layer of each region, in region order.
template <typename Target>
void doBufferTextureCopy(const uint8_t *const *buffers, Texture *texture, const BufferTextureCopy *regions,
                         uint32_t count, MessageQueue *queue, Target *target);

// Bytes of the staging block that doBufferTextureCopy allocates for these regions, in 64 bits; 0 when the total
// cannot be represented (the upload is then refused).
uint64_t stagedUploadSize(Format format, const BufferTextureCopy *regions, uint32_t count);

// Makes the device manager wrap every backend it starts in a device agent (the empty device is never wrapped).
void registerDeviceAgent();

} // namespace qz::gfx
