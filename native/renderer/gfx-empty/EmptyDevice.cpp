#include "renderer/gfx-empty/EmptyDevice.h"

#include <cerrno>
#include <ctime>
#include <limits>

#include "base/Log.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::gfx {

namespace {

constexpr long FRAME_NANOSECONDS = 16'000'000;

// Sleeps until the monotonic clock has advanced by one frame, sleeping again after an early wake-up.
void sleepOneFrame() {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += FRAME_NANOSECONDS;
    if (until.tv_nsec >= 1'000'000'000L) {
        until.tv_nsec -= 1'000'000'000L;
        if (until.tv_sec == std::numeric_limits<time_t>::max()) {
            until.tv_nsec = 999'999'999L; // saturate at the largest representable time
        } else {
            ++until.tv_sec;
        }
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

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

void EmptyDevice::present() { sleepOneFrame(); }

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
