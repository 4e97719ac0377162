#pragma once

#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

// The null backend: accepts every call, makes objects that only keep their bookkeeping, and paces frames by
// sleeping 16 ms in present, so the engine's loop and scripts keep running without a GPU.
class EmptyDevice : public Device {
public:
    EmptyDevice() = default;
    ~EmptyDevice() override = default;

    using Device::acquire;
    using Device::copyBuffersToTexture;
    using Device::createBuffer;
    using Device::createCommandBuffer;
    using Device::createDescriptorSet;
    using Device::createDescriptorSetLayout;
    using Device::createFramebuffer;
    using Device::createInputAssembler;
    using Device::createPipelineLayout;
    using Device::createPipelineState;
    using Device::createQueryPool;
    using Device::createQueue;
    using Device::createRenderPass;
    using Device::createShader;
    using Device::createSwapchain;
    using Device::createTexture;
    using Device::flushCommands;

    void frameSync() override {}
    void acquire(Swapchain *const * /*swapchains*/, uint32_t /*count*/) override {}
    void present() override;
    void flushCommands(CommandBuffer *const * /*cmdBuffs*/, uint32_t /*count*/) override {}

    CommandBuffer *createCommandBuffer(const CommandBufferInfo &info, bool hasAgent) override;
    Queue *createQueue() override;
    QueryPool *createQueryPool() override;
    Swapchain *createSwapchain() override;
    Buffer *createBuffer() override;
    Texture *createTexture() override;
    Shader *createShader() override;
    InputAssembler *createInputAssembler() override;
    RenderPass *createRenderPass() override;
    Framebuffer *createFramebuffer() override;
    DescriptorSet *createDescriptorSet() override;
    DescriptorSetLayout *createDescriptorSetLayout() override;
    PipelineLayout *createPipelineLayout() override;
    PipelineState *createPipelineState() override;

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

} // namespace qz::gfx
