#include "renderer/gfx-device/Device.h"

#include "base/Log.h"

namespace qz::gfx {

Device *Device::instance = nullptr;

Device::Device() {
    instance = this;
    // The device holds itself until shutdown, which deletes it whatever the count.
    addRef();
}

Device::~Device() {
    instance = nullptr;
    if (_cmdBuff) dropReference(_cmdBuff);
    if (_queue) dropReference(_queue);
}

bool Device::initialize(const DeviceInfo &info) {
    _info = info;
    const bool result = doInit(info);
    if (_cmdBuff) takeReference(_cmdBuff);
    if (_queue) takeReference(_queue);
    return result;
}

namespace {
template <typename Map>
void deleteCached(Map &cache) {
    for (auto &entry : cache) delete entry.second;
    cache.clear();
}
} // namespace

void Device::destroy() {
    deleteCached(_samplers);
    deleteCached(_generalBarriers);
    deleteCached(_textureBarriers);
    deleteCached(_bufferBarriers);
    doDestroy();
}

namespace {
template <typename Map, typename Info, typename Create>
auto *lookUpOrCreate(Map &cache, const Info &info, Create &&create) {
    auto found = cache.find(info);
    if (found != cache.end()) return found->second;
    auto *object = create(info);
    cache.emplace(info, object);
    return object;
}
} // namespace

Sampler *Device::getSampler(const SamplerInfo &info) {
    return lookUpOrCreate(_samplers, info, [this](const SamplerInfo &i) { return createSampler(i); });
}

GeneralBarrier *Device::getGeneralBarrier(const GeneralBarrierInfo &info) {
    return lookUpOrCreate(_generalBarriers, info, [this](const GeneralBarrierInfo &i) { return createGeneralBarrier(i); });
}

TextureBarrier *Device::getTextureBarrier(const TextureBarrierInfo &info) {
    return lookUpOrCreate(_textureBarriers, info, [this](const TextureBarrierInfo &i) { return createTextureBarrier(i); });
}

BufferBarrier *Device::getBufferBarrier(const BufferBarrierInfo &info) {
    return lookUpOrCreate(_bufferBarriers, info, [this](const BufferBarrierInfo &i) { return createBufferBarrier(i); });
}

CommandBuffer *Device::createCommandBuffer(const CommandBufferInfo &info) {
    CommandBuffer *object = createCommandBuffer(info, false);
    object->initialize(info);
    return object;
}

#define QZ_GFX_DEVICE_CREATE_(Type, Info)                                                                              \
    Type *Device::create##Type(const Info &info) {                                                                     \
        Type *object = create##Type();                                                                                 \
        object->initialize(info);                                                                                      \
        return object;                                                                                                 \
    }
QZ_GFX_DEVICE_CREATE_(Queue, QueueInfo)
QZ_GFX_DEVICE_CREATE_(QueryPool, QueryPoolInfo)
QZ_GFX_DEVICE_CREATE_(Buffer, BufferInfo)
QZ_GFX_DEVICE_CREATE_(Buffer, BufferViewInfo)
QZ_GFX_DEVICE_CREATE_(Texture, TextureInfo)
QZ_GFX_DEVICE_CREATE_(Texture, TextureViewInfo)
QZ_GFX_DEVICE_CREATE_(Shader, ShaderInfo)
QZ_GFX_DEVICE_CREATE_(InputAssembler, InputAssemblerInfo)
QZ_GFX_DEVICE_CREATE_(RenderPass, RenderPassInfo)
QZ_GFX_DEVICE_CREATE_(Framebuffer, FramebufferInfo)
QZ_GFX_DEVICE_CREATE_(DescriptorSet, DescriptorSetInfo)
QZ_GFX_DEVICE_CREATE_(DescriptorSetLayout, DescriptorSetLayoutInfo)
QZ_GFX_DEVICE_CREATE_(PipelineLayout, PipelineLayoutInfo)
QZ_GFX_DEVICE_CREATE_(PipelineState, PipelineStateInfo)
#undef QZ_GFX_DEVICE_CREATE_

Swapchain *Device::createSwapchain(const SwapchainInfo &info) {
    Swapchain *object = createSwapchain();
    object->initialize(info);
    _swapchains.push_back(object);
    return object;
}

bool Device::hasFeature(Feature feature) const {
    const auto index = static_cast<uint32_t>(feature);
    if (index >= FEATURE_COUNT) {
        QZ_LOGE("Device::hasFeature: feature %u is out of range.", index);
        return false;
    }
    return _features[index];
}

FormatFeatureBit Device::getFormatFeatures(Format format) const {
    const auto index = static_cast<uint32_t>(format);
    if (index >= FORMAT_COUNT) {
        QZ_LOGE("Device::getFormatFeatures: format %u is out of range.", index);
        return FormatFeatureBit::NONE;
    }
    return _formatFeatures[index];
}

} // namespace qz::gfx
