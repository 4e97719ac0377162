#include "renderer/gfx-agent/CommandBufferAgent.h"

#include <tuple>
#include <utility>

#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-device/RenderPass.h"

namespace qz::gfx {

CommandBufferAgent::CommandBufferAgent(CommandBuffer *actor) : Agent<CommandBuffer>(actor) {
    _typedID = actor->getTypedID();
}

CommandBufferAgent::~CommandBufferAgent() {
    closeRecordingQueue();
    if (_actor) forwardToActor<"CommandBufferDestruct">([actor = _actor] { delete actor; });
}

void CommandBufferAgent::openRecordingQueue() {
    DeviceAgent *device = DeviceAgent::getInstance();
    if (device) device->registerCommandBuffer(this);
    if (_messageQueue == nullptr) _messageQueue = new MessageQueue(); // immediate at creation
    if (device && device->isMultithreaded()) _messageQueue->setImmediateMode(false);
}

void CommandBufferAgent::closeRecordingQueue() {
    // A "DeviceFlushCommands" posted earlier may still name this queue: let the render thread get past it.
    if (MessageQueue *queue = deviceQueue()) queue->kickAndWait();
    delete _messageQueue;
    _messageQueue = nullptr;
    if (DeviceAgent *device = DeviceAgent::getInstance()) device->unregisterCommandBuffer(this);
}

void CommandBufferAgent::doInit(const CommandBufferInfo &info) {
    openRecordingQueue();
    forwardToActor<"CommandBufferInit">([actor = _actor, copy = forActor(info)] { actor->initialize(copy); });
}

void CommandBufferAgent::doDestroy() {
    closeRecordingQueue();
    forwardToActor<"CommandBufferDestroy">([actor = _actor] { actor->destroy(); });
}

void CommandBufferAgent::flushQueues(uint32_t count, CommandBufferAgent *const *agents) {
    for (uint32_t i = 0; i < count; ++i) {
        if (MessageQueue *queue = agents[i]->_messageQueue) queue->playBack();
    }
}

namespace {

// The replay half of a recorded call: the actor, the operation and its arguments, kept by value.
template <auto Operation, typename... Values>
struct ReplayCall {
    CommandBuffer *actor;
    std::tuple<Values...> values;
    void operator()() const {
        std::apply([this](const Values &...v) { (actor->*Operation)(v...); }, values);
    }
};

} // namespace

// One template makes both halves of every recorded call: the call on the actor now (immediate) and the message
// whose replay makes the same call with the same, already mapped, arguments.
template <MessageName Name, auto Operation, typename... Args>
void CommandBufferAgent::record(Args &&...args) {
    CommandBuffer *actor = _actor;
    if (_messageQueue->isImmediateMode()) {
        (actor->*Operation)(std::forward<Args>(args)...);
        return;
    }
    using Replay = ReplayCall<Operation, std::decay_t<Args>...>;
    _messageQueue->post<NamedMessage<Name, Replay>>(Replay{actor, {std::forward<Args>(args)...}});
}

#define QZ_GFX_RECORDED_CALL_DEFINE_(Name, operation, params, args)                                                    \
    void CommandBufferAgent::operation params {                                                                        \
        record<Name, static_cast<void(CommandBuffer::*) params>(&CommandBuffer::operation)> args;                      \
    }
QZ_GFX_RECORDED_CALLS(QZ_GFX_RECORDED_CALL_DEFINE_)
#undef QZ_GFX_RECORDED_CALL_DEFINE_

namespace {

// Agents in, actors out, in a data block of the recording queue.
template <typename T>
T **actorsInQueue(MessageQueue *queue, T *const *agents, uint32_t count) {
    T **actors = reserveInQueue<T *>(queue, count);
    for (uint32_t i = 0; i < count; ++i) actors[i] = actorOf(agents[i]);
    return actors;
}

} // namespace

void CommandBufferAgent::beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                                         const Color *colors, float depth, uint32_t stencil,
                                         CommandBuffer *const *secondaryCBs, uint32_t secondaryCBCount) {
    const auto colorCount = static_cast<uint32_t>(renderPass->getColorAttachments().size());
    using Operation = void (CommandBuffer::*)(RenderPass *, Framebuffer *, const Rect &, const Color *, float,
                                              uint32_t, CommandBuffer *const *, uint32_t);
    record<"CommandBufferBeginRenderPass", static_cast<Operation>(&CommandBuffer::beginRenderPass)>(
        actorOf(renderPass), actorOf(fbo), renderArea, copyToQueue(_messageQueue, colors, colorCount), depth,
        stencil, static_cast<CommandBuffer *const *>(actorsInQueue(_messageQueue, secondaryCBs, secondaryCBCount)),
        secondaryCBCount);
}

void CommandBufferAgent::bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, uint32_t dynamicOffsetCount,
                                           const uint32_t *dynamicOffsets) {
    using Operation = void (CommandBuffer::*)(uint32_t, DescriptorSet *, uint32_t, const uint32_t *);
    record<"CommandBufferBindDescriptorSet", static_cast<Operation>(&CommandBuffer::bindDescriptorSet)>(
        set, actorOf(descriptorSet), dynamicOffsetCount, copyToQueue(_messageQueue, dynamicOffsets, dynamicOffsetCount));
}

void CommandBufferAgent::updateBuffer(Buffer *buff, const void *data, uint32_t size) {
    auto *agent = static_cast<BufferAgent *>(buff);
    BufferUpdateSource source = agent->stageUpdate(_messageQueue, data, size);
    auto call = [actor = _actor, buffer = agent->getActor(), data = source.data, size = source.size,
                 heap = std::move(source.heap)] { actor->updateBuffer(buffer, data, size); };
    enqueueMessage<"CommandBufferUpdateBuffer">(_messageQueue, std::move(call));
}

void CommandBufferAgent::copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture,
                                              const BufferTextureCopy *regions, uint32_t count) {
    doBufferTextureCopy(buffers, texture, regions, count, _messageQueue, _actor);
}

void CommandBufferAgent::blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions,
                                     uint32_t count, Filter filter) {
    using Operation = void (CommandBuffer::*)(Texture *, Texture *, const TextureBlit *, uint32_t, Filter);
    record<"CommandBufferBlitTexture", static_cast<Operation>(&CommandBuffer::blitTexture)>(
        actorOf(srcTexture), actorOf(dstTexture), copyToQueue(_messageQueue, regions, count), count, filter);
}

void CommandBufferAgent::copyTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                                     uint32_t count) {
    record<"CommandBufferBlitTexture", &CommandBuffer::copyTexture>(
        actorOf(srcTexture), actorOf(dstTexture), copyToQueue(_messageQueue, regions, count), count);
}

void CommandBufferAgent::resolveTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                                        uint32_t count) {
    record<"CommandBufferBlitTexture", &CommandBuffer::resolveTexture>(
        actorOf(srcTexture), actorOf(dstTexture), copyToQueue(_messageQueue, regions, count), count);
}

void CommandBufferAgent::execute(CommandBuffer *const *cmdBuffs, uint32_t count) {
    if (count == 0) return;
    using Operation = void (CommandBuffer::*)(CommandBuffer *const *, uint32_t);
    record<"CommandBufferExecute", static_cast<Operation>(&CommandBuffer::execute)>(
        static_cast<CommandBuffer *const *>(actorsInQueue(_messageQueue, cmdBuffs, count)), count);
}

void CommandBufferAgent::customCommand(CustomCommand &&cmd) {
    enqueueMessage<"CommandBufferCompleteQueryPool">(
        _messageQueue, [actor = _actor, cmd = std::move(cmd)]() mutable { actor->customCommand(std::move(cmd)); });
}

void CommandBufferAgent::pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *bufferBarriers,
                                         const Buffer *const *buffers, uint32_t bufferBarrierCount,
                                         const TextureBarrier *const *textureBarriers, const Texture *const *textures,
                                         uint32_t textureBarrierCount) {
    using Operation = void (CommandBuffer::*)(const GeneralBarrier *, const BufferBarrier *const *,
                                              const Buffer *const *, uint32_t, const TextureBarrier *const *,
                                              const Texture *const *, uint32_t);
    record<"CommandBufferPipelineBarrier", static_cast<Operation>(&CommandBuffer::pipelineBarrier)>(
        barrier, copyToQueue(_messageQueue, bufferBarriers, bufferBarrierCount),
        static_cast<const Buffer *const *>(actorsInQueue(_messageQueue, buffers, bufferBarrierCount)),
        bufferBarrierCount, copyToQueue(_messageQueue, textureBarriers, textureBarrierCount),
        static_cast<const Texture *const *>(actorsInQueue(_messageQueue, textures, textureBarrierCount)),
        textureBarrierCount);
}

} // namespace qz::gfx
