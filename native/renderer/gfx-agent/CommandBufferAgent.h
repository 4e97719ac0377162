#pragma once

#include <cstdint>

#include "renderer/gfx-agent/Agent.h"
#include "renderer/gfx-device/CommandBuffer.h"

namespace qz::gfx {

// The recording calls whose arguments are plain values or objects that map one to one onto their actors; each
// becomes a message of the private queue that calls the same operation on the actor when it is replayed.
// X(message name, operation, (parameters), (arguments for the actor))
#define QZ_GFX_RECORDED_CALLS(X)                                                                                       \
    X("CommandBufferBegin", begin, (RenderPass * renderPass, uint32_t subpass, Framebuffer * frameBuffer),            \
      (actorOf(renderPass), subpass, actorOf(frameBuffer)))                                                            \
    X("CommandBufferEnd", end, (), ())                                                                                 \
    X("CommandBufferEndRenderPass", endRenderPass, (), ())                                                             \
    X("CommandBufferInsertMarker", insertMarker, (const MarkerInfo &marker), (marker))                                 \
    X("CommandBufferBeginMarker", beginMarker, (const MarkerInfo &marker), (marker))                                   \
    X("CommandBufferEndMarker", endMarker, (), ())                                                                     \
    X("CommandBufferBindPipelineState", bindPipelineState, (PipelineState * pso), (actorOf(pso)))                      \
    X("CommandBufferBindInputAssembler", bindInputAssembler, (InputAssembler * ia), (actorOf(ia)))                     \
    X("CommandBufferSetViewport", setViewport, (const Viewport &vp), (vp))                                             \
    X("CommandBufferSetScissor", setScissor, (const Rect &rect), (rect))                                               \
    X("CommandBufferSetLineWidth", setLineWidth, (float width), (width))                                               \
    X("CommandBufferSetDepthBias", setDepthBias, (float constant, float clamp, float slope), (constant, clamp, slope)) \
    X("CommandBufferSetBlendConstants", setBlendConstants, (const Color &constants), (constants))                      \
    X("CommandBufferSetDepthBound", setDepthBound, (float minBounds, float maxBounds), (minBounds, maxBounds))         \
    X("CommandBufferSetStencilWriteMask", setStencilWriteMask, (StencilFace face, uint32_t mask), (face, mask))        \
    X("CommandBufferSetStencilCompareMask", setStencilCompareMask, (StencilFace face, uint32_t ref, uint32_t mask),    \
      (face, ref, mask))                                                                                               \
    X("CommandBufferNextSubpass", nextSubpass, (), ())                                                                 \
    X("CommandBufferDraw", draw, (const DrawInfo &info), (info))                                                       \
    X("CommandBufferDispatch", dispatch, (const DispatchInfo &info), (forActor(info)))                                 \
    X("CommandBufferBeginQuery", beginQuery, (QueryPool * queryPool, uint32_t id), (actorOf(queryPool), id))           \
    X("CommandBufferEndQuery", endQuery, (QueryPool * queryPool, uint32_t id), (actorOf(queryPool), id))               \
    X("CommandBufferResetQueryPool", resetQueryPool, (QueryPool * queryPool), (actorOf(queryPool)))                    \
    X("CommandBufferCompleteQueryPool", completeQueryPool, (QueryPool * queryPool), (actorOf(queryPool)))

// The command buffer the render pipelines record into when the device agent is in use. Recording calls become
// messages of a private queue (no consumer thread of its own); the render thread replays a frame's recording when
// it executes the device agent's "DeviceFlushCommands", into the actor, which executes each command at once.
// Initialisation and destruction of the actor go through the device queue like every other agent's.
class CommandBufferAgent final : public CommandBuffer, public Agent<CommandBuffer> {
public:
    explicit CommandBufferAgent(CommandBuffer *actor);
    ~CommandBufferAgent() override;

    using CommandBuffer::begin;
    using CommandBuffer::beginRenderPass;
    using CommandBuffer::bindDescriptorSet;
    using CommandBuffer::blitTexture;
    using CommandBuffer::draw;
    using CommandBuffer::execute;
    using CommandBuffer::pipelineBarrier;

#define QZ_GFX_RECORDED_CALL_DECLARE_(Name, operation, params, args) void operation params override;
    QZ_GFX_RECORDED_CALLS(QZ_GFX_RECORDED_CALL_DECLARE_)
#undef QZ_GFX_RECORDED_CALL_DECLARE_

    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea, const Color *colors,
                         float depth, uint32_t stencil, CommandBuffer *const *secondaryCBs,
                         uint32_t secondaryCBCount) override;
    void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, uint32_t dynamicOffsetCount,
                           const uint32_t *dynamicOffsets) override;
    void updateBuffer(Buffer *buff, const void *data, uint32_t size) override;
    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture, const BufferTextureCopy *regions,
                              uint32_t count) override;
    void blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions, uint32_t count,
                     Filter filter) override;
    void copyTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions, uint32_t count) override;
    void resolveTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                        uint32_t count) override;
    void execute(CommandBuffer *const *cmdBuffs, uint32_t count) override;
    void customCommand(CustomCommand &&cmd) override;
    void pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *bufferBarriers,
                         const Buffer *const *buffers, uint32_t bufferBarrierCount,
                         const TextureBarrier *const *textureBarriers, const Texture *const *textures,
                         uint32_t textureBarrierCount) override;

    // What the render thread has replayed so far (normally the previous frame), read without a lock.
    uint32_t getNumDrawCalls() const override { return _actor->getNumDrawCalls(); }
    uint32_t getNumInstances() const override { return _actor->getNumInstances(); }
    uint32_t getNumTris() const override { return _actor->getNumTris(); }

    // Render thread: replays each agent's recording up to its end-of-recording marker, in array order.
    static void flushQueues(uint32_t count, CommandBufferAgent *const *agents);

    // Creates the private queue and registers the agent with the device agent.
    void openRecordingQueue();
    // Waits until the render thread has run everything posted so far, then drops the private queue (recording no
    // flush covered is discarded) and unregisters.
    void closeRecordingQueue();
    MessageQueue *getRecordingQueue() const { return _messageQueue; }

    // The device agent's own command buffer gets the queue agent here; others through their info.
    void setQueueAgent(Queue *queue) { _queue = queue; }

protected:
    void doInit(const CommandBufferInfo &info) override;
    void doDestroy() override;

private:
    template <MessageName Name, auto Operation, typename... Args>
    void record(Args &&...args);

    MessageQueue *_messageQueue{nullptr};
};

} // namespace qz::gfx
