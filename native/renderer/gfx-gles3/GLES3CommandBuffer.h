#pragma once

#include "renderer/gfx-device/CommandBuffer.h"

namespace qz::gfx {

// Command buffers of the GLES3 device. The recording and replay of commands come with the command functions of
// render passes and draws; until then every command is accepted and does nothing.
class GLES3CommandBuffer : public CommandBuffer {
public:
    GLES3CommandBuffer() = default;
    ~GLES3CommandBuffer() override { destroy(); }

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
    void pipelineBarrier(const GeneralBarrier *, const BufferBarrier *const *, const Buffer *const *, uint32_t,
                         const TextureBarrier *const *, const Texture *const *, uint32_t) override {}

    using CommandBuffer::begin;
    using CommandBuffer::beginRenderPass;
    using CommandBuffer::bindDescriptorSet;
    using CommandBuffer::blitTexture;
    using CommandBuffer::draw;
    using CommandBuffer::execute;
    using CommandBuffer::pipelineBarrier;

    // Makes the results of the pool's ended queries readable; a pool without GL queries has none.
    virtual void getQueryPoolResults(QueryPool *) {}

protected:
    void doInit(const CommandBufferInfo &) override {}
    void doDestroy() override {}
};

// The device's own command buffer: executes every call at once on the thread that owns the context.
class GLES3PrimaryCommandBuffer final : public GLES3CommandBuffer {};

} // namespace qz::gfx
