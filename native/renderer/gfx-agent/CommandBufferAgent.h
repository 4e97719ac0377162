#pragma once

#include <cstdint>

#include "renderer/gfx-agent/Agent.h"
#include "renderer/gfx-device/CommandBuffer.h"

namespace qz::gfx {

// The command buffer the render pipelines record into when the device agent is in use. Recording calls become
// messages of a private queue (no consumer thread of its own); the render thread replays a frame's recording when
// it executes the device agent's "DeviceFlushCommands", into the actor, which executes each command at once.
// Initialisation and destruction of the actor go through the device queue like every other agent's.
class CommandBufferAgent final : public CommandBuffer, public Agent<CommandBuffer> {
public:
    explicit CommandBufferAgent(CommandBuffer *actor);
    ~CommandBufferAgent() override;

    QZ_GFX_COMMAND_BUFFER_FORMS(CommandBuffer)
    // Every call, the ones the base leaves empty included: the actor decides what they do.
#define QZ_GFX_RECORDED_CALL_DECLARE_(operation, params, base, carry, actorArgs, message) void operation params override;
    QZ_GFX_COMMAND_BUFFER_CALLS(QZ_GFX_RECORDED_CALL_DECLARE_)
#undef QZ_GFX_RECORDED_CALL_DECLARE_

    // Posts the run as one message, replayed into the actor as the run over the actors' objects; that form is made
    // on the first post of a run and kept with it for its later posts.
    void drawRun(const DrawRun &run) override;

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

    // What the argument columns of QZ_GFX_COMMAND_BUFFER_CALLS use: arrays copied into the private queue, agents
    // replaced by their actors (null entries stay null).
    template <typename T>
    const T *inQueue(const T *source, uint32_t count) const {
        return copyToQueue(_messageQueue, source, count);
    }
    template <typename T>
    T *const *actorsInQueue(T *const *agents, uint32_t count) const;
    // The clear colours of a render pass: one per colour attachment.
    static uint32_t colorCount(const RenderPass *renderPass);

    MessageQueue *_messageQueue{nullptr};
};

} // namespace qz::gfx
