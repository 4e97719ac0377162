#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3GPUContext.h"
#include "renderer/gfx-gles3/GLES3GPUObjects.h"
#include "renderer/gfx-gles3/GLES3ProgramCache.h"

namespace qz::gfx {

class GLES3GPUStateCache;
struct GLES3GPUCounters;

// The graphics device on OpenGL ES 3 through EGL. Owns the GPU context, the GL state cache, the backend constants
// and the framebuffer bookkeeping; its factories make the GLES3 object classes.
class GLES3Device final : public Device {
public:
    static GLES3Device *getInstance() { return instance; }

    GLES3Device();
    ~GLES3Device() override;

    void frameSync() override {}
    void acquire(Swapchain *const *swapchains, uint32_t count) override;
    void present() override;

    QZ_GFX_DEVICE_OVERRIDES()

    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *dst, const BufferTextureCopy *regions,
                              uint32_t count) override;
    void copyTextureToBuffers(Texture *src, uint8_t *const *buffers, const BufferTextureCopy *regions,
                              uint32_t count) override;
    void getQueryPoolResults(QueryPool *queryPool) override;
    SampleCount getMaxSampleCount(Format format, TextureUsageBit usage, TextureFlagBit flags) const override;
    void makeCurrent(bool bound) override;

    bool hasExtension(const char *text) const;
    void detectFormatFeatures();

    GLES3GPUContext *context() const { return _gpuContext.get(); }
    GLES3GPUStateCache *stateCache() const { return _gpuStateCache.get(); }
    GLES3GPUConstants *constants() const { return _gpuConstants.get(); }
    GLES3GPUFramebufferCacheMap *framebufferCacheMap() const { return _gpuFramebufferCacheMap.get(); }
    GLES3TextureFramebufferMap *textureFramebuffers() const { return _textureFramebuffers.get(); }
    const std::vector<uint32_t> &blockOffsets() const { return _blockOffsets; }
    const std::vector<uint32_t> &samplerOffsets() const { return _samplerOffsets; }
    uint32_t flexibleSet() const { return _flexibleSet; }
    bool isTextureOnly(Format format) const {
        const auto index = static_cast<uint32_t>(format);
        return index >= FORMAT_COUNT || _textureOnlyFormats[index];
    }
    const std::vector<std::string> &extensions() const { return _glExtensions; }
    uint32_t maxTextureUnits() const { return _caps.maxTextureUnits; }
    // Where linked programs are kept between runs; null when the driver gives no program binaries.
    const GLES3ProgramCache *programCache() const { return _programCache.get(); }
    // Keeps linked programs in `cache` from now on; null compiles every program.
    void setProgramCache(std::unique_ptr<GLES3ProgramCache> cache) { _programCache = std::move(cache); }
    uint32_t maxVertexAttributes() const { return _caps.maxVertexAttributes; }
    const std::vector<GLES3GPUSwapchain *> &presentSwapchains() const { return _presentSwapchains; }
    MemoryStatus &memoryStatus() { return _memoryStatus; }
    // The GL side of live input assemblers by attributes and buffers; their vertex arrays go with the programs they
    // were built for.
    std::unordered_map<std::string, GLES3GPUInputAssembler *> &inputAssemblers() { return _inputAssemblers; }
    // The vertex arrays input assemblers share, by layout, program and context thread.
    std::unordered_map<std::string, GLES3GPUSharedVertexArray> &sharedVertexArrays() { return _sharedVertexArrays; }
    uint64_t nextBufferSerial() { return ++_bufferSerial; }
    // What the GL thread did: binds and uploads, counted.
    const GLES3GPUCounters &counters() const;

    // Scratch memory for repacked uploads; grows to the largest request and never shrinks.
    uint8_t *stagingBuffer(uint32_t size);

    // Computes the per-set offsets of uniform blocks and sampler units from a binding mapping: sets are laid out
    // in the order of setIndices, and a set's sampler units start after its own blocks are subtracted (so the
    // unit of a sampler is its offset plus its binding number, which counts blocks first).
    static void computeBindingOffsets(const BindingMappingInfo &mapping, std::vector<uint32_t> &blockOffsets,
                                      std::vector<uint32_t> &samplerOffsets, uint32_t &flexibleSet);

protected:
    bool doInit(const DeviceInfo &info) override;
    void doDestroy() override;
    Sampler *createSampler(const SamplerInfo &info) override;
    GeneralBarrier *createGeneralBarrier(const GeneralBarrierInfo &info) override;

private:
    static GLES3Device *instance;

    std::unique_ptr<GLES3GPUContext> _gpuContext;
    std::unique_ptr<GLES3GPUStateCache> _gpuStateCache;
    std::unique_ptr<GLES3TextureFramebufferMap> _textureFramebuffers;
    std::unique_ptr<GLES3GPUConstants> _gpuConstants;
    std::unique_ptr<GLES3GPUFramebufferCacheMap> _gpuFramebufferCacheMap;
    std::unique_ptr<GLES3ProgramCache> _programCache;
    std::vector<GLES3GPUSwapchain *> _presentSwapchains;
    std::vector<uint32_t> _blockOffsets;
    std::vector<uint32_t> _samplerOffsets;
    uint32_t _flexibleSet{0};
    std::vector<std::string> _glExtensions;
    std::array<bool, FORMAT_COUNT> _textureOnlyFormats{};
    std::vector<uint8_t> _stagingBuffer;
    std::unordered_map<std::string, GLES3GPUInputAssembler *> _inputAssemblers;
    std::unordered_map<std::string, GLES3GPUSharedVertexArray> _sharedVertexArrays;
    uint64_t _bufferSerial{0};
};

// Adds the GLES3 device to the device manager's backends; the application calls it once at start-up, before the
// first DeviceManager::create.
void registerGLES3Device();

} // namespace qz::gfx
