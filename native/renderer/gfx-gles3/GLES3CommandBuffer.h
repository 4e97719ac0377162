#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/gfx-gles3/GLES3Cmds.h"

namespace qz::gfx {

// The recording command buffer: every call becomes a record in the current package; GL sees nothing until the
// queue submits the buffer, or a primary buffer executes it. Bound state is tracked and recorded as one
// bind-states command before the next draw or dispatch that follows a change.
class GLES3CommandBuffer : public CommandBuffer {
public:
    GLES3CommandBuffer() = default;
    ~GLES3CommandBuffer() override;

    void begin(RenderPass *renderPass, uint32_t subpass, Framebuffer *frameBuffer) override;
    void end() override;
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea, const Color *colors,
                         float depth, uint32_t stencil, CommandBuffer *const *secondaryCBs,
                         uint32_t secondaryCBCount) override;
    void endRenderPass() override;
    void insertMarker(const MarkerInfo &) override {}
    void beginMarker(const MarkerInfo &) override {}
    void endMarker() override {}
    void bindPipelineState(PipelineState *pso) override;
    void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, uint32_t dynamicOffsetCount,
                           const uint32_t *dynamicOffsets) override;
    void bindInputAssembler(InputAssembler *ia) override;
    void setViewport(const Viewport &vp) override;
    void setScissor(const Rect &rect) override;
    void setLineWidth(float width) override;
    void setDepthBias(float constant, float clamp, float slope) override;
    void setBlendConstants(const Color &constants) override;
    void setDepthBound(float minBounds, float maxBounds) override;
    void setStencilWriteMask(StencilFace face, uint32_t mask) override;
    void setStencilCompareMask(StencilFace face, uint32_t ref, uint32_t mask) override;
    void nextSubpass() override;
    void draw(const DrawInfo &info) override;
    void updateBuffer(Buffer *buff, const void *data, uint32_t size) override;
    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture, const BufferTextureCopy *regions,
                              uint32_t count) override;
    void blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions, uint32_t count,
                     Filter filter) override;
    void copyTexture(Texture *, Texture *, const TextureCopy *, uint32_t) override {}
    void resolveTexture(Texture *, Texture *, const TextureCopy *, uint32_t) override {}
    void execute(CommandBuffer *const *cmdBuffs, uint32_t count) override;
    void dispatch(const DispatchInfo &info) override;
    void beginQuery(QueryPool *queryPool, uint32_t id) override;
    void endQuery(QueryPool *queryPool, uint32_t id) override;
    void resetQueryPool(QueryPool *queryPool) override;
    void pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *bufferBarriers,
                         const Buffer *const *buffers, uint32_t bufferBarrierCount,
                         const TextureBarrier *const *textureBarriers, const Texture *const *textures,
                         uint32_t textureBarrierCount) override;

    using CommandBuffer::begin;
    using CommandBuffer::beginRenderPass;
    using CommandBuffer::bindDescriptorSet;
    using CommandBuffer::blitTexture;
    using CommandBuffer::draw;
    using CommandBuffer::execute;
    using CommandBuffer::pipelineBarrier;

    virtual void getQueryPoolResults(QueryPool *queryPool);
    virtual void bindStates();

    // Replays the oldest ended package, if any, then recycles it; the queue's submit and a primary buffer's
    // execute use it. True when a package ran.
    bool replayOldestPackage();

    GLES3CmdAllocator *cmdAllocator() const { return _cmdAllocator.get(); }
    GLES3CmdPackage *currentPackage() const { return _curCmdPackage.get(); }
    size_t pendingPackageCount() const { return _pendingPackages.size(); }

protected:
    void doInit(const CommandBufferInfo &info) override;
    void doDestroy() override;

    void countDraw(const DrawInfo &info);
    // Copies the tracked offsets of each set into the layout's dynamic-offset array.
    void layOutDynamicOffsets(const GLES3GPUPipelineLayout *layout, std::vector<uint32_t> &out) const;

    std::unique_ptr<GLES3CmdAllocator> _cmdAllocator;
    std::unique_ptr<GLES3CmdPackage> _curCmdPackage;
    std::deque<std::unique_ptr<GLES3CmdPackage>> _pendingPackages;
    std::deque<std::unique_ptr<GLES3CmdPackage>> _freePackages;
    uint32_t _curSubpassIdx{0};
    GLES3GPUPipelineState *_curGPUPipelineState{nullptr};
    GLES3GPUInputAssembler *_curGPUInputAssembler{nullptr};
    std::vector<GLES3GPUDescriptorSet *> _curGPUDescriptorSets;
    std::vector<std::vector<uint32_t>> _curDynamicOffsets;
    DynamicStates _curDynamicStates;
    bool _isStateInvalid{false};
};

// The device's own command buffer: executes every call at once on the thread that owns the context.
class GLES3PrimaryCommandBuffer final : public GLES3CommandBuffer {
public:
    void begin(RenderPass *renderPass, uint32_t subpass, Framebuffer *frameBuffer) override;
    void end() override;
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea, const Color *colors,
                         float depth, uint32_t stencil, CommandBuffer *const *secondaryCBs,
                         uint32_t secondaryCBCount) override;
    void endRenderPass() override;
    void insertMarker(const MarkerInfo &marker) override;
    void beginMarker(const MarkerInfo &marker) override;
    void endMarker() override;
    void setViewport(const Viewport &vp) override;
    void setScissor(const Rect &rect) override;
    void nextSubpass() override;
    void draw(const DrawInfo &info) override;
    void updateBuffer(Buffer *buff, const void *data, uint32_t size) override;
    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture, const BufferTextureCopy *regions,
                              uint32_t count) override;
    void blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions, uint32_t count,
                     Filter filter) override;
    void copyTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions, uint32_t count) override;
    void resolveTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions, uint32_t count) override;
    void execute(CommandBuffer *const *cmdBuffs, uint32_t count) override;
    void dispatch(const DispatchInfo &info) override;
    void beginQuery(QueryPool *queryPool, uint32_t id) override;
    void endQuery(QueryPool *queryPool, uint32_t id) override;
    void resetQueryPool(QueryPool *queryPool) override;
    void getQueryPoolResults(QueryPool *queryPool) override;
    void pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *bufferBarriers,
                         const Buffer *const *buffers, uint32_t bufferBarrierCount,
                         const TextureBarrier *const *textureBarriers, const Texture *const *textures,
                         uint32_t textureBarrierCount) override;
    void bindStates() override;

    using GLES3CommandBuffer::begin;
    using GLES3CommandBuffer::beginRenderPass;
    using GLES3CommandBuffer::blitTexture;
    using GLES3CommandBuffer::draw;
    using GLES3CommandBuffer::execute;
    using GLES3CommandBuffer::pipelineBarrier;
};

} // namespace qz::gfx
