#pragma once

#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

// The null backend: accepts every call, makes objects that only keep their bookkeeping, and paces frames by
// sleeping 16 ms in present, so the engine's loop and scripts keep running without a GPU.
class EmptyDevice : public Device {
public:
    EmptyDevice() = default;
    ~EmptyDevice() override = default;

    QZ_GFX_DEVICE_OVERRIDES()

    void frameSync() override {}
    void acquire(Swapchain *const * /*swapchains*/, uint32_t /*count*/) override {}
    void present() override;
    void flushCommands(CommandBuffer *const * /*cmdBuffs*/, uint32_t /*count*/) override {}

    void copyBuffersToTexture(const uint8_t *const * /*buffers*/, Texture * /*dst*/,
                              const BufferTextureCopy * /*regions*/, uint32_t /*count*/) override {}
    void copyTextureToBuffers(Texture * /*src*/, uint8_t *const * /*buffers*/, const BufferTextureCopy * /*regions*/,
                              uint32_t /*count*/) override {}
    void getQueryPoolResults(QueryPool * /*queryPool*/) override {}
    void makeCurrent(bool /*bound*/) override {}

protected:
    bool doInit(const DeviceInfo &info) override;
    void doDestroy() override;
};

// Makes the empty device the device manager's fallback.
void registerEmptyDeviceFallback();

} // namespace qz::gfx
