#pragma once

#include <vector>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

// Command buffers of the GLES3 device. This base is the secondary (recording) kind, which records nothing yet:
// its commands are accepted and dropped. The primary kind below executes every call at once.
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

// The device's own command buffer: executes every call at once on the thread that owns the context. Pipeline
// state, descriptor sets, input assembler and dynamic states are tracked and applied before the next draw.
class GLES3PrimaryCommandBuffer final : public GLES3CommandBuffer {
public:
    void begin(RenderPass *renderPass, uint32_t subpass, Framebuffer *frameBuffer) override;
    void end() override;
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea, const Color *colors,
                         float depth, uint32_t stencil, CommandBuffer *const *secondaryCBs,
                         uint32_t secondaryCBCount) override;
    void endRenderPass() override;
    void bindPipelineState(PipelineState *pso) override;
    void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, uint32_t dynamicOffsetCount,
                           const uint32_t *dynamicOffsets) override;
    void bindInputAssembler(InputAssembler *ia) override;
    void setViewport(const Viewport &vp) override;
    void setScissor(const Rect &rect) override;
    void setLineWidth(float width) override;
    void setDepthBias(float constant, float clamp, float slope) override;
    void setBlendConstants(const Color &constants) override;
    void setStencilWriteMask(StencilFace face, uint32_t mask) override;
    void setStencilCompareMask(StencilFace face, uint32_t ref, uint32_t mask) override;
    void draw(const DrawInfo &info) override;
    void updateBuffer(Buffer *buff, const void *data, uint32_t size) override;
    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture, const BufferTextureCopy *regions,
                              uint32_t count) override;
    void dispatch(const DispatchInfo &info) override;
    void blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions, uint32_t count,
                     Filter filter) override;
    void copyTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions, uint32_t count) override;
    void resolveTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions, uint32_t count) override;
    void insertMarker(const MarkerInfo &marker) override;
    void beginMarker(const MarkerInfo &marker) override;
    void endMarker() override;
    void beginQuery(QueryPool *queryPool, uint32_t id) override;
    void endQuery(QueryPool *queryPool, uint32_t id) override;
    void resetQueryPool(QueryPool *queryPool) override;
    void getQueryPoolResults(QueryPool *queryPool) override;
    void pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *bufferBarriers,
                         const Buffer *const *buffers, uint32_t bufferBarrierCount,
                         const TextureBarrier *const *textureBarriers, const Texture *const *textures,
                         uint32_t textureBarrierCount) override;

    using GLES3CommandBuffer::begin;
    using GLES3CommandBuffer::beginRenderPass;
    using GLES3CommandBuffer::bindDescriptorSet;
    using GLES3CommandBuffer::draw;
    using GLES3CommandBuffer::pipelineBarrier;
    using GLES3CommandBuffer::blitTexture;

    void bindStates();

private:
    struct GLES3GPUPipelineState *_pipelineState{nullptr};
    struct GLES3GPUInputAssembler *_inputAssembler{nullptr};
    std::vector<struct GLES3GPUDescriptorSet *> _descriptorSets;
    std::vector<std::vector<uint32_t>> _dynamicOffsets;
    DynamicStates _dynamicStates;
    bool _isStateInvalid{false};
};

} // namespace qz::gfx
