#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class Buffer;
class Texture;
class Queue;
class QueryPool;
class RenderPass;
class Framebuffer;
class PipelineState;
class DescriptorSet;
class InputAssembler;
class GeneralBarrier;
class BufferBarrier;
class TextureBarrier;

using CustomCommand = std::function<void(void *)>;

// Records (or, for immediate backends, executes) device commands. Every recording operation is pure here; the
// statistics are counted by the backend while recording. Backends that override a slot with convenience
// overloads below should add `using CommandBuffer::<name>;` to keep those forms visible.
class CommandBuffer : public RefCounted, public GFXObject {
public:
    CommandBuffer();
    ~CommandBuffer() override;

    void initialize(const CommandBufferInfo &info);
    void destroy();

    virtual void begin(RenderPass *renderPass, uint32_t subpass, Framebuffer *frameBuffer) = 0;
    virtual void end() = 0;
    virtual void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                                 const Color *colors, float depth, uint32_t stencil,
                                 CommandBuffer *const *secondaryCBs, uint32_t secondaryCBCount) = 0;
    virtual void endRenderPass() = 0;
    virtual void insertMarker(const MarkerInfo &marker) = 0;
    virtual void beginMarker(const MarkerInfo &marker) = 0;
    virtual void endMarker() = 0;
    virtual void bindPipelineState(PipelineState *pso) = 0;
    virtual void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, uint32_t dynamicOffsetCount,
                                   const uint32_t *dynamicOffsets) = 0;
    virtual void bindInputAssembler(InputAssembler *ia) = 0;
    virtual void setViewport(const Viewport &vp) = 0;
    virtual void setScissor(const Rect &rect) = 0;
    virtual void setLineWidth(float width) = 0;
    virtual void setDepthBias(float constant, float clamp, float slope) = 0;
    virtual void setBlendConstants(const Color &constants) = 0;
    virtual void setDepthBound(float minBounds, float maxBounds) = 0;
    virtual void setStencilWriteMask(StencilFace face, uint32_t mask) = 0;
    virtual void setStencilCompareMask(StencilFace face, uint32_t ref, uint32_t mask) = 0;
    virtual void nextSubpass() = 0;
    virtual void draw(const DrawInfo &info) = 0;
    virtual void updateBuffer(Buffer *buff, const void *data, uint32_t size) = 0;
    virtual void copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture,
                                      const BufferTextureCopy *regions, uint32_t count) = 0;
    virtual void blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions, uint32_t count,
                             Filter filter) = 0;
    virtual void copyTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                             uint32_t count) = 0;
    virtual void resolveTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                                uint32_t count) = 0;
    virtual void execute(CommandBuffer *const *cmdBuffs, uint32_t count) = 0;
    virtual void dispatch(const DispatchInfo &info) = 0;
    virtual void beginQuery(QueryPool *queryPool, uint32_t id) = 0;
    virtual void endQuery(QueryPool *queryPool, uint32_t id) = 0;
    virtual void resetQueryPool(QueryPool *queryPool) = 0;
    virtual void completeQueryPool(QueryPool * /*queryPool*/) {}
    virtual void customCommand(CustomCommand &&cmd) { (void)cmd; }
    virtual void pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *bufferBarriers,
                                 const Buffer *const *buffers, uint32_t bufferBarrierCount,
                                 const TextureBarrier *const *textureBarriers, const Texture *const *textures,
                                 uint32_t textureBarrierCount) = 0;
    virtual uint32_t getNumDrawCalls() const { return _numDrawCalls; }
    virtual uint32_t getNumInstances() const { return _numInstances; }
    virtual uint32_t getNumTris() const { return _numTriangles; }

    // Convenience forms.
    void begin() { begin(nullptr, 0, nullptr); }
    void begin(RenderPass *renderPass) { begin(renderPass, 0, nullptr); }
    void begin(RenderPass *renderPass, uint32_t subpass) { begin(renderPass, subpass, nullptr); }
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                         const std::vector<Color> &colors, float depth, uint32_t stencil,
                         const std::vector<CommandBuffer *> &secondaryCBs) {
        beginRenderPass(renderPass, fbo, renderArea, colors.data(), depth, stencil, secondaryCBs.data(),
                        static_cast<uint32_t>(secondaryCBs.size()));
    }
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                         const std::vector<Color> &colors, float depth, uint32_t stencil) {
        beginRenderPass(renderPass, fbo, renderArea, colors.data(), depth, stencil, nullptr, 0);
    }
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea, const Color *colors,
                         float depth, uint32_t stencil) {
        beginRenderPass(renderPass, fbo, renderArea, colors, depth, stencil, nullptr, 0);
    }
    void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet) {
        bindDescriptorSet(set, descriptorSet, 0, nullptr);
    }
    void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, const std::vector<uint32_t> &dynamicOffsets) {
        bindDescriptorSet(set, descriptorSet, static_cast<uint32_t>(dynamicOffsets.size()), dynamicOffsets.data());
    }
    void draw(InputAssembler *ia);
    void execute(const std::vector<CommandBuffer *> &cmdBuffs) {
        execute(cmdBuffs.data(), static_cast<uint32_t>(cmdBuffs.size()));
    }
    void blitTexture(Texture *srcTexture, Texture *dstTexture, const std::vector<TextureBlit> &regions,
                     Filter filter) {
        blitTexture(srcTexture, dstTexture, regions.data(), static_cast<uint32_t>(regions.size()), filter);
    }
    void pipelineBarrier(const GeneralBarrier *barrier) { pipelineBarrier(barrier, nullptr, nullptr, 0, nullptr, nullptr, 0); }
    void pipelineBarrier(const GeneralBarrier *barrier, const std::vector<BufferBarrier *> &bufferBarriers,
                         const std::vector<Buffer *> &buffers, const std::vector<TextureBarrier *> &textureBarriers,
                         const std::vector<Texture *> &textures) {
        pipelineBarrier(barrier, bufferBarriers.data(), buffers.data(), static_cast<uint32_t>(bufferBarriers.size()),
                        textureBarriers.data(), textures.data(), static_cast<uint32_t>(textureBarriers.size()));
    }

    Queue *getQueue() const { return _queue; }
    CommandBufferType getType() const { return _type; }

protected:
    virtual void doInit(const CommandBufferInfo &info) = 0;
    virtual void doDestroy() = 0;

    Queue *_queue{nullptr};
    CommandBufferType _type{CommandBufferType::PRIMARY};
    uint32_t _numDrawCalls{0};
    uint32_t _numInstances{0};
    uint32_t _numTriangles{0};
};

} // namespace qz::gfx
