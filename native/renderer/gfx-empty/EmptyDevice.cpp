/*
 * Implements a device without a GPU behind the same factories and start-up steps as a real
 * backend. doInit builds the default queue, query pool and command buffer, doDestroy deletes them
 * in reverse order, and present only sleeps to hold the frame rate down. The fallback registration
 * gives the device manager a way to create this device.
 */
#include "renderer/gfx-empty/EmptyDevice.h"

#include "base/Log.h"
#include "base/MonotonicClock.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::gfx {

namespace {

constexpr int64_t FRAME_NANOSECONDS = 16'000'000;

// Takes the pointer by reference and clears it, so a second doDestroy finds null and does nothing.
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

    // The command buffer's info carries the queue, which therefore has to exist first.
    const CommandBufferInfo cmdInfo{_queue, CommandBufferType::PRIMARY};
    _cmdBuff = createCommandBuffer(cmdInfo, false);
    _cmdBuff->initialize(cmdInfo);

    // Each format reports every feature bit, except the entry at index 0, which reports none.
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

void registerEmptyDeviceFallback() {
    DeviceManager::setFallback([]() -> Device * { return new EmptyDevice(); });
}

CommandBuffer *EmptyDevice::createCommandBuffer(const CommandBufferInfo & /*info*/, bool /*hasAgent*/) {
    return new EmptyCommandBuffer();
}
#define QZ_GFX_EMPTY_FACTORY_(Kind, params, createArgs, factory, ...)                                                 \
    QZ_GFX_BACKEND_FACTORY_(EmptyDevice, Empty, Kind, factory)
QZ_GFX_OBJECT_KINDS(QZ_GFX_EMPTY_FACTORY_)
#undef QZ_GFX_EMPTY_FACTORY_

} // namespace qz::gfx
