#pragma once

// Device objects of the empty device: they keep the base-class bookkeeping and otherwise do nothing.

#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

class EmptyBuffer final : public Buffer {
public:
    using Buffer::update;
    void update(const void * /*data*/, uint32_t /*size*/) override {}

protected:
    void doInit(const BufferInfo & /*info*/) override {}
    void doInit(const BufferViewInfo & /*info*/) override {}
    void doResize(uint32_t /*size*/, uint32_t /*count*/) override {}
    void doDestroy() override {}
    void doUpdate(const void * /*data*/, uint32_t /*offset*/, uint32_t /*size*/) override {}
};

class EmptyTexture final : public Texture {
protected:
    void doInitForSwapchain(const SwapchainTextureInfo & /*info*/) override {}
    void doInit(const TextureInfo & /*info*/) override {}
    void doInit(const TextureViewInfo & /*info*/) override {}
    void doDestroy() override {}
    void doResize(uint32_t /*width*/, uint32_t /*height*/, uint32_t /*size*/) override {}
};

class EmptyShader final : public Shader {
protected:
    void doInit(const ShaderInfo &info) override;
    void doDestroy() override {}
};

// Classes whose hooks are all no-ops.
#define QZ_GFX_EMPTY_OBJECT_(Base, Info)                                                                               \
    class Empty##Base final : public Base {                                                                            \
    protected:                                                                                                         \
        void doInit(const Info & /*info*/) override {}                                                                 \
        void doDestroy() override {}                                                                                   \
    };
QZ_GFX_EMPTY_OBJECT_(InputAssembler, InputAssemblerInfo)
QZ_GFX_EMPTY_OBJECT_(RenderPass, RenderPassInfo)
QZ_GFX_EMPTY_OBJECT_(Framebuffer, FramebufferInfo)
QZ_GFX_EMPTY_OBJECT_(DescriptorSetLayout, DescriptorSetLayoutInfo)
QZ_GFX_EMPTY_OBJECT_(PipelineLayout, PipelineLayoutInfo)
QZ_GFX_EMPTY_OBJECT_(PipelineState, PipelineStateInfo)
QZ_GFX_EMPTY_OBJECT_(QueryPool, QueryPoolInfo)
#undef QZ_GFX_EMPTY_OBJECT_

class EmptyDescriptorSet final : public DescriptorSet {
public:
    void update() override {}
    void forceUpdate() override {}

protected:
    void doInit(const DescriptorSetInfo & /*info*/) override {}
    void doDestroy() override {}
};

class EmptyQueue final : public Queue {
public:
    using Queue::submit;
    void submit(CommandBuffer *const * /*cmdBuffs*/, uint32_t /*count*/) override {}

protected:
    void doInit(const QueueInfo & /*info*/) override {}
    void doDestroy() override {}
};

// Does nothing in every call. Not final: the tests' stand-ins override what they journal and keep the rest.
class EmptyCommandBuffer : public CommandBuffer {
public:
    QZ_GFX_COMMAND_BUFFER_OVERRIDES(CommandBuffer)

protected:
    void doInit(const CommandBufferInfo &) override {}
    void doDestroy() override {}
};

class EmptySwapchain final : public Swapchain {
protected:
    void doInit(const SwapchainInfo &info) override;
    void doDestroy() override;
    void doResize(uint32_t width, uint32_t height, SurfaceTransform transform) override;
    void doDestroySurface() override {}
    void doCreateSurface(void * /*windowHandle*/) override {}
};

} // namespace qz::gfx
