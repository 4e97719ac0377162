/*
 * Turns command buffer calls into direct calls on the actor or into messages replayed later,
 * depending on whether the private queue is immediate. Agents are swapped for their actors and
 * arrays copied while recording, so a replay needs nothing from the caller.
 * DeviceAgent::flushCommands ends a recording with a marker and posts a device message that
 * reaches flushQueues, which plays it back. The private queue has to be open before anything is
 * recorded and is closed before the actor's destruction is posted.
 */
#include "renderer/gfx-agent/CommandBufferAgent.h"

#include <tuple>
#include <utility>

#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-device/RenderPass.h"

namespace qz::gfx {

CommandBufferAgent::CommandBufferAgent(CommandBuffer *actor) : Agent<CommandBuffer>(actor) {
    _typedID = actor->getTypedID();
}

CommandBufferAgent::~CommandBufferAgent() {
    closeRecordingQueue();
    // The lambda captures the actor pointer and not this, because the agent is gone by the time a
    // posted message runs. After detachActor the pointer is null and nothing is deleted here.
    if (_actor) forwardToActor<"CommandBufferDestruct">([actor = _actor] { delete actor; });
}

void CommandBufferAgent::openRecordingQueue() {
    DeviceAgent *device = DeviceAgent::getInstance();
    if (device) device->registerCommandBuffer(this);
    if (_messageQueue == nullptr) _messageQueue = new MessageQueue(); // immediate at creation
    // A queue opened before the device agent goes multithreaded stays immediate; setMultithreaded
    // switches the registered agents' queues later.
    if (device && device->isMultithreaded()) _messageQueue->setImmediateMode(false);
}

void CommandBufferAgent::closeRecordingQueue() {
    // A "DeviceFlushCommands" posted earlier may still name this queue: let the render thread get past it.
    if (MessageQueue *queue = deviceQueue()) queue->kickAndWait();
    // Deleting null is harmless, so a second close, such as the destructor's after doDestroy, is
    // allowed.
    delete _messageQueue;
    _messageQueue = nullptr;
    if (DeviceAgent *device = DeviceAgent::getInstance()) device->unregisterCommandBuffer(this);
}

void CommandBufferAgent::doInit(const CommandBufferInfo &info) {
    openRecordingQueue();
    // The info is captured by value since the message may run after the caller's copy has gone.
    forwardToActor<"CommandBufferInit">([actor = _actor, copy = forActor(info)] { actor->initialize(copy); });
}

void CommandBufferAgent::doDestroy() {
    closeRecordingQueue();
    forwardToActor<"CommandBufferDestroy">([actor = _actor] { actor->destroy(); });
}

void CommandBufferAgent::flushQueues(uint32_t count, CommandBufferAgent *const *agents) {
    for (uint32_t i = 0; i < count; ++i) {
        // An agent whose private queue was never opened or is already closed is skipped.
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
    // A command buffer made by script and never initialised has no actor and no queue: it records nothing.
    if (!actor || !_messageQueue) return;
    if (_messageQueue->isImmediateMode()) {
        (actor->*Operation)(std::forward<Args>(args)...);
        return;
    }
    using Replay = ReplayCall<Operation, std::decay_t<Args>...>;
    // Decay keeps pointers as pointers, so any array passed here must already sit in a queue data
    // block to be readable at replay.
    _messageQueue->post<NamedMessage<Name, Replay>>(Replay{actor, {std::forward<Args>(args)...}});
}

template <typename T>
T *const *CommandBufferAgent::actorsInQueue(T *const *agents, uint32_t count) const {
    // With a count of 0 this is null and the loop writes nothing.
    T **actors = reserveInQueue<T *>(_messageQueue, count);
    for (uint32_t i = 0; i < count; ++i) actors[i] = actorOf(agents[i]);
    return actors;
}

uint32_t CommandBufferAgent::colorCount(const RenderPass *renderPass) {
    return static_cast<uint32_t>(renderPass->getColorAttachments().size());
}

// Only rows whose carry is RECORD get a body here; OWN rows expand to nothing and are written by
// hand below. The cast to the row's parameter list picks the right overload of the operation.
#define QZ_GFX_RECORDED_CALL_DEFINE_(operation, params, base, carry, actorArgs, message)                               \
    QZ_PP_IF(QZ_PP_CAT(QZ_GFX_IS_RECORD_, carry),                                                                      \
             void CommandBufferAgent::operation params {                                                               \
                 record<message, static_cast<void(CommandBuffer::*) params>(&CommandBuffer::operation)> actorArgs;     \
             })
#define QZ_GFX_IS_RECORD_RECORD YES
#define QZ_GFX_IS_RECORD_OWN NO
QZ_GFX_COMMAND_BUFFER_CALLS(QZ_GFX_RECORDED_CALL_DEFINE_)
#undef QZ_GFX_IS_RECORD_OWN
#undef QZ_GFX_IS_RECORD_RECORD
#undef QZ_GFX_RECORDED_CALL_DEFINE_

// ---- the calls with bodies of their own ----------------------------------------------------------------------------

void CommandBufferAgent::updateBuffer(Buffer *buff, const void *data, uint32_t size) {
    auto *agent = static_cast<BufferAgent *>(buff);
    BufferUpdateSource source = agent->stageUpdate(_messageQueue, data, size);
    // The body never reads heap: capturing it keeps whatever it owns alive until the message has
    // run.
    auto call = [actor = _actor, buffer = agent->getActor(), data = source.data, size = source.size,
                 heap = std::move(source.heap)] { actor->updateBuffer(buffer, data, size); };
    enqueueMessage<"CommandBufferUpdateBuffer">(_messageQueue, std::move(call));
}

void CommandBufferAgent::copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture,
                                              const BufferTextureCopy *regions, uint32_t count) {
    // Posting to the private queue keeps the upload in order with the commands recorded around it.
    doBufferTextureCopy(buffers, texture, regions, count, _messageQueue, _actor);
}

void CommandBufferAgent::execute(CommandBuffer *const *cmdBuffs, uint32_t count) {
    if (count == 0) return; // nothing to execute, nothing posted
    using Operation = void (CommandBuffer::*)(CommandBuffer *const *, uint32_t);
    record<"CommandBufferExecute", static_cast<Operation>(&CommandBuffer::execute)>(actorsInQueue(cmdBuffs, count),
                                                                                     count);
}

void CommandBufferAgent::drawRun(const DrawRun &run) {
    if (!_actor || !_messageQueue || run.empty()) return;
    // The mapped form is kept under this agent's object ID, so a run posted twice is mapped once.
    // The message shares ownership, so the form outlives the run if needed.
    std::shared_ptr<const DrawRun> form = run.getKeptForm(getObjectID());
    if (!form) {
        form = run.mapped([](auto *object) { return actorOf(object); });
        run.keepForm(getObjectID(), form);
    }
    enqueueMessage<"CommandBufferDrawRun">(_messageQueue,
                                           [actor = _actor, form = std::move(form)] { actor->drawRun(*form); });
}

void CommandBufferAgent::customCommand(CustomCommand &&cmd) {
    // The lambda is mutable because running it moves the command out, so it can run only once.
    enqueueMessage<"CommandBufferCompleteQueryPool">(
        _messageQueue, [actor = _actor, cmd = std::move(cmd)]() mutable { actor->customCommand(std::move(cmd)); });
}

} // namespace qz::gfx
