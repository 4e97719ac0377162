#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Barriers.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/Hash.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/PipelineLayout.h"
#include "renderer/gfx-device/PipelineState.h"
#include "renderer/gfx-device/QueryPool.h"
#include "renderer/gfx-device/Queue.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Shader.h"
#include "renderer/gfx-device/Swapchain.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::gfx {

// The abstract graphics device. One device is current per process: every constructor makes itself current and
// every destructor clears the current device. The public create operations run the backend's factory slot and
// then the object's initialize; samplers and barriers come from caches that hand out one object per distinct
// record and are emptied by destroy().
class Device : public RefCounted {
public:
    // The current device. While a device is still being made on another thread, a call on the thread that waits
    // for it (see setPendingWait) first waits until it is made.
    static Device *getInstance() {
        if (pendingWait.load(std::memory_order_relaxed) != nullptr) [[unlikely]] waitForPending();
        return instance;
    }
    // Until it is cleared (null), `wait` runs once, on the calling thread, at that thread's next getInstance(),
    // before the device is read; calls on other threads read the device as it is. Used where the device comes up
    // on a thread of its own while this one goes on: its first use waits for it, and no earlier step does.
    using PendingWait = void (*)();
    static void setPendingWait(PendingWait wait);

    Device();
    ~Device() override;

    bool initialize(const DeviceInfo &info);
    // Frees the backend and the cached objects, once: a destroyed device stays destroyed, and later calls do
    // nothing. The device object itself lives on until it is deleted.
    void destroy();
    bool isDestroyed() const { return _destroyed; }

    // ---- slots 1-8 ----
    virtual void frameSync() = 0;
    virtual void acquire(Swapchain *const *swapchains, uint32_t count) = 0;
    virtual void present() = 0;
    virtual void flushCommands(CommandBuffer *const * /*cmdBuffs*/, uint32_t /*count*/) {}
    virtual const MemoryStatus &getMemoryStatus() const { return _memoryStatus; }
    virtual uint32_t getNumDrawCalls() const { return _numDrawCalls; }
    virtual uint32_t getNumInstances() const { return _numInstances; }
    virtual uint32_t getNumTris() const { return _numTriangles; }

    // ---- factory slots 9-22: a new object, not yet initialised ----
#define QZ_GFX_DEVICE_FACTORY_(Kind, params, createArgs, factory, Info, agent, fields) virtual Kind *create##Kind params = 0;
    QZ_GFX_OBJECT_KINDS(QZ_GFX_DEVICE_FACTORY_)
#undef QZ_GFX_DEVICE_FACTORY_

    // ---- cached slots 23-26 ----
    virtual Sampler *getSampler(const SamplerInfo &info);
    virtual GeneralBarrier *getGeneralBarrier(const GeneralBarrierInfo &info);
    virtual TextureBarrier *getTextureBarrier(const TextureBarrierInfo &info);
    virtual BufferBarrier *getBufferBarrier(const BufferBarrierInfo &info);

    // ---- slots 27-31, 38 ----
    // One source buffer per region.
    virtual void copyBuffersToTexture(const uint8_t *const *buffers, Texture *dst, const BufferTextureCopy *regions,
                                      uint32_t count) = 0;
    virtual void copyTextureToBuffers(Texture *src, uint8_t *const *buffers, const BufferTextureCopy *regions,
                                      uint32_t count) = 0;
    virtual void getQueryPoolResults(QueryPool *queryPool) = 0;
    virtual void enableAutoBarrier(bool enable) { _options.enableBarrierDeduce = enable; }
    virtual SampleCount getMaxSampleCount(Format /*format*/, TextureUsageBit /*usage*/, TextureFlagBit /*flags*/) const {
        return SampleCount::X1;
    }
    // Binds (true) or releases (false) the backend's context on the calling thread.
    virtual void makeCurrent(bool /*bound*/) {}

    // ---- public create operations: factory slot, then the object's initialize ----
#define QZ_GFX_DEVICE_CREATE_(Kind, params, createArgs, factory, Info, agent, fields) Kind *create##Kind(const Info &info);
#define QZ_GFX_DEVICE_CREATE_VIEW_(Kind, ViewInfo, fields) Kind *create##Kind(const ViewInfo &info);
    QZ_GFX_OBJECT_KINDS(QZ_GFX_DEVICE_CREATE_)
    QZ_GFX_OBJECT_VIEWS(QZ_GFX_DEVICE_CREATE_VIEW_)
#undef QZ_GFX_DEVICE_CREATE_VIEW_
#undef QZ_GFX_DEVICE_CREATE_
    // A new swapchain is also appended to getSwapchains().

    void acquire(const std::vector<Swapchain *> &swapchains) {
        acquire(swapchains.data(), static_cast<uint32_t>(swapchains.size()));
    }
    void flushCommands(const std::vector<CommandBuffer *> &cmdBuffs) {
        flushCommands(cmdBuffs.data(), static_cast<uint32_t>(cmdBuffs.size()));
    }
    void copyBuffersToTexture(const std::vector<const uint8_t *> &buffers, Texture *dst,
                              const std::vector<BufferTextureCopy> &regions) {
        copyBuffersToTexture(buffers.data(), dst, regions.data(), static_cast<uint32_t>(regions.size()));
    }

    // ---- accessors ----
    API getGfxAPI() const { return _api; }
    const std::string &getDeviceName() const { return _deviceName; }
    const std::string &getRenderer() const { return _renderer; }
    const std::string &getVendor() const { return _vendor; }
    const std::string &getVersion() const { return _version; }
    const DeviceCaps &getCapabilities() const { return _caps; }
    const DeviceOptions &getOptions() const { return _options; }
    const BindingMappingInfo &bindingMappingInfo() const { return _info.bindingMappingInfo; }
    Queue *getQueue() const { return _queue; }
    QueryPool *getQueryPool() const { return _queryPool; }
    CommandBuffer *getCommandBuffer() const { return _cmdBuff; }
    const std::vector<Swapchain *> &getSwapchains() const { return _swapchains; }
    // A listed swapchain being deleted leaves the list.
    void forgetSwapchain(Swapchain *swapchain);

    // Indices come from scripts: out-of-range values are logged and read as false / no features.
    bool hasFeature(Feature feature) const;
    FormatFeatureBit getFormatFeatures(Format format) const;

protected:
    virtual bool doInit(const DeviceInfo &info) = 0;
    virtual void doDestroy() = 0;

    // ---- slots 34-37: what the caches call on a miss ----
    virtual Sampler *createSampler(const SamplerInfo &info) { return new Sampler(info); }
    virtual GeneralBarrier *createGeneralBarrier(const GeneralBarrierInfo &info) { return new GeneralBarrier(info); }
    virtual TextureBarrier *createTextureBarrier(const TextureBarrierInfo &info) { return new TextureBarrier(info); }
    virtual BufferBarrier *createBufferBarrier(const BufferBarrierInfo &info) { return new BufferBarrier(info); }

    static constexpr uint32_t FEATURE_COUNT = static_cast<uint32_t>(Feature::COUNT);

    std::string _deviceName;
    std::string _renderer;
    std::string _vendor;
    std::string _version;
    API _api{API::UNKNOWN};
    DeviceCaps _caps;
    DeviceInfo _info;
    DeviceOptions _options;
    std::array<bool, FEATURE_COUNT> _features{};
    std::array<FormatFeatureBit, FORMAT_COUNT> _formatFeatures{};
    Queue *_queue{nullptr};
    QueryPool *_queryPool{nullptr};
    CommandBuffer *_cmdBuff{nullptr};
    uint32_t _numDrawCalls{0};
    uint32_t _numInstances{0};
    uint32_t _numTriangles{0};
    MemoryStatus _memoryStatus;
    bool _destroyed{false};

    std::unordered_map<SamplerInfo, Sampler *, RecordHash> _samplers;
    std::unordered_map<GeneralBarrierInfo, GeneralBarrier *, RecordHash> _generalBarriers;
    std::unordered_map<TextureBarrierInfo, TextureBarrier *, RecordHash> _textureBarriers;
    std::unordered_map<BufferBarrierInfo, BufferBarrier *, RecordHash> _bufferBarriers;
    std::vector<Swapchain *> _swapchains; // not owned

private:
    static void waitForPending();

    static Device *instance;
    static std::atomic<PendingWait> pendingWait;
};

} // namespace qz::gfx
