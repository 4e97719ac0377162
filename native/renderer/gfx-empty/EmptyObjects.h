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

class EmptyCommandBuffer final : public CommandBuffer {
public:
    using CommandBuffer::begin;
    using CommandBuffer::beginRenderPass;
    using CommandBuffer::bindDescriptorSet;
    using CommandBuffer::blitTexture;
    using CommandBuffer::draw;
    using CommandBuffer::execute;
    using CommandBuffer::pipelineBarrier;

    void begin(RenderPass *, uint32_t, Framebuffer *) override {}
    void end() override {}
    void beginRenderPass(RenderPass *, Framebuffer *, const Rect &, const Color *, float, uint32_t,
                         CommandBuffer *const *, uint32_t) override {}
    void endRenderPass() override {}
    void insertMarker(const MarkerInfo &) override {}
    void beginMarker(const MarkerInfo &) override {}
    void endMarker() override {}
    void bindPipelineState(PipelineState *) override {}
    void bindDescriptorSet(uint32_t, DescriptorSet *, uint32_t, const uint32_t *) override {}
    void bindInputAssembler(InputAssembler *) override {}
    void setViewport(const Viewport &) override {}
    void setScissor(const Rect &) override {}
    void setLineWidth(float) override {}
    void setDepthBias(float, float, float) override {}
    void setBlendConstants(const Color &) override {}
    void setDepthBound(float, float) override {}
    void setStencilWriteMask(StencilFace, uint32_t) override {}
    void setStencilCompareMask(StencilFace, uint32_t, uint32_t) override {}
    void nextSubpass() override {}
    void draw(const DrawInfo &) override {}
    void updateBuffer(Buffer *, const void *, uint32_t) override {}
    void copyBuffersToTexture(const uint8_t *const *, Texture *, const BufferTextureCopy *, uint32_t) override {}
    void blitTexture(Texture *, Texture *, const TextureBlit *, uint32_t, Filter) override {}
    void copyTexture(Texture *, Texture *, const TextureCopy *, uint32_t) override {}
    void resolveTexture(Texture *, Texture *, const TextureCopy *, uint32_t) override {}
    void execute(CommandBuffer *const *, uint32_t) override {}
    void dispatch(const DispatchInfo &) override {}
    void beginQuery(QueryPool *, uint32_t) override {}
    void endQuery(QueryPool *, uint32_t) override {}
    void resetQueryPool(QueryPool *) override {}
    void completeQueryPool(QueryPool *) override {}
    void customCommand(CustomCommand &&) override {}
    void pipelineBarrier(const GeneralBarrier *, const BufferBarrier *const *, const Buffer *const *, uint32_t,
                         const TextureBarrier *const *, const Texture *const *, uint32_t) override {}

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
