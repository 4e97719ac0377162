#pragma once

// The agents of the device objects: each is a device object of its kind that owns the backend object of the same
// kind (its actor) and forwards every operation to it, at once in immediate mode or as a message on the device
// queue that the render thread executes. Getters answer from the agent's own fields, which the base classes keep
// exactly as they keep the actor's.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "renderer/gfx-agent/Agent.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

template <typename Base, typename Info, MessageName Init, MessageName Destroy, MessageName Destruct>
class PlainAgent;

// ---- from an agent to its actor --------------------------------------------------------------------------------

template <typename T>
struct AgentOf;

// Kind##Agent for every kind: PlainAgent for the kinds with nothing to forward but initialize, destroy and
// deletion, a class of its own for the others (most of them built on PlainAgent).
#define QZ_GFX_AGENT_OF_OWN_(Kind, Info) class Kind##Agent;
#define QZ_GFX_AGENT_OF_PLAIN_(Kind, Info)                                                                             \
    using Kind##Agent = PlainAgent<Kind, Info, #Kind "Init", #Kind "Destroy", #Kind "Destruct">;
#define QZ_GFX_AGENT_OF_(Kind, params, createArgs, factory, Info, agent, fields)                                      \
    QZ_GFX_AGENT_OF_##agent##_(Kind, Info) template <>                                                                 \
    struct AgentOf<Kind> {                                                                                             \
        using type = Kind##Agent;                                                                                      \
    };
QZ_GFX_OBJECT_KINDS(QZ_GFX_AGENT_OF_)
#undef QZ_GFX_AGENT_OF_
#undef QZ_GFX_AGENT_OF_PLAIN_
#undef QZ_GFX_AGENT_OF_OWN_

// The actor of an agent; null stays null. Only agents may be passed: the device agent hands out nothing else.
template <typename T>
T *actorOf(T *object) {
    using Plain = std::remove_const_t<T>;
    using AgentType = typename AgentOf<Plain>::type;
    return object ? static_cast<const AgentType *>(object)->getActor() : nullptr;
}

// Info records as the backend must see them: every agent they name replaced by its actor.
#define QZ_GFX_FOR_ACTOR_(Kind, params, createArgs, factory, Info, agent, fields) Info forActor(const Info &info);
#define QZ_GFX_FOR_ACTOR_VIEW_(Kind, ViewInfo, fields) ViewInfo forActor(const ViewInfo &info);
QZ_GFX_OBJECT_KINDS(QZ_GFX_FOR_ACTOR_)
QZ_GFX_OBJECT_VIEWS(QZ_GFX_FOR_ACTOR_VIEW_)
#undef QZ_GFX_FOR_ACTOR_VIEW_
#undef QZ_GFX_FOR_ACTOR_
DispatchInfo forActor(const DispatchInfo &info);

// The device queue that object agents post to; null once the device agent is gone.
MessageQueue *deviceQueue();

// Runs fn now or posts it on the device queue; with no device queue left (the device agent was destroyed), now.
template <MessageName Name, typename F>
void forwardToActor(F &&fn) {
    MessageQueue *queue = deviceQueue();
    if (queue == nullptr) {
        fn();
        return;
    }
    enqueueMessage<Name>(queue, std::forward<F>(fn));
}

// The lifecycle every agent forwards: the actor's initialisation with the info as the actor must see it, its
// destruction, and its deletion when the agent goes (nothing without an actor).
template <MessageName Init, typename Actor, typename Info>
void initActor(Actor *actor, const Info &info) {
    forwardToActor<Init>([actor, copy = forActor(info)] { actor->initialize(copy); });
}
template <MessageName Destroy, typename Actor>
void destroyActor(Actor *actor) {
    forwardToActor<Destroy>([actor] { actor->destroy(); });
}
template <MessageName Destruct, typename Actor>
void deleteActor(Actor *actor) {
    if (actor) forwardToActor<Destruct>([actor] { delete actor; });
}

// ---- agents ------------------------------------------------------------------------------------------------------

// Forwards initialise, destroy and deletion; the agents with more to forward derive from it.
template <typename Base, typename Info, MessageName Init, MessageName Destroy, MessageName Destruct>
class PlainAgent : public Base, public Agent<Base> {
public:
    explicit PlainAgent(Base *actor) : Agent<Base>(actor) { this->_typedID = actor->getTypedID(); }
    ~PlainAgent() override { deleteActor<Destruct>(this->_actor); }

protected:
    void doInit(const Info &info) override { initActor<Init>(this->_actor, info); }
    void doDestroy() override { destroyActor<Destroy>(this->_actor); }
};

// Where the data of one buffer update lives until the actor has read it.
struct BufferUpdateSource {
    const uint8_t *data{nullptr};
    uint32_t size{0};
    std::unique_ptr<uint8_t[]> heap; // only for large updates of buffers without a staging block
};

class BufferAgent final : public Buffer, public Agent<Buffer> {
public:
    // Updates up to this size travel inside the queue chunk; larger ones take a heap block.
    static constexpr uint32_t MAX_INLINE_UPDATE = 32768;

    explicit BufferAgent(Buffer *actor);
    ~BufferAgent() override;

    using Buffer::update;
    void update(const void *data, uint32_t size) override;
    // Posts the caller's pointer, not a copy: the memory must hold its contents until the render thread ran it.
    void flush(const uint8_t *data) override;
    // The half of the staging block that belongs to the current frame, or null without a block.
    uint8_t *getStagingAddress() const override;

    // A staging block is two frames of the buffer's size, computed in 64 bits; 0 when the buffer gets none.
    static uint64_t stagingBlockSize(uint32_t size, BufferFlagBit flags, MemoryUsageBit memUsage);

    // Copies `data` where it may wait for the render thread: the current staging half, a data block of `queue`,
    // or a heap block. With an immediate queue and no staging block the caller's memory is used as it is.
    BufferUpdateSource stageUpdate(MessageQueue *queue, const void *data, uint32_t size) const;

protected:
    void doInit(const BufferInfo &info) override;
    void doInit(const BufferViewInfo &info) override;
    void doResize(uint32_t size, uint32_t count) override;
    void doDestroy() override;
    // The bytes travel in the message (or a heap block); a staged buffer copies them into its half at the offset.
    void doUpdate(const void *data, uint32_t offset, uint32_t size) override;

private:
    // Frees the block after every message posted so far has run.
    void releaseStagingBuffer();
    void createStagingBuffer(uint32_t size);

    uint8_t *_stagingBuffer{nullptr};
};

class TextureAgent final : public Texture, public Agent<Texture> {
public:
    explicit TextureAgent(Texture *actor);
    ~TextureAgent() override;

    // Answered by the actor on the calling thread.
    const Texture *getRaw() const override { return _actor->getRaw(); }
    uint32_t getGLTextureHandle() const override { return _actor->getGLTextureHandle(); }

    // A swapchain's texture agents wrap textures that the actor swapchain owns.
    void setOwnTheActor(bool own) { _ownTheActor = own; }
    bool ownsTheActor() const { return _ownTheActor; }

protected:
    void doInitForSwapchain(const SwapchainTextureInfo & /*info*/) override {}
    void doInit(const TextureInfo &info) override;
    void doInit(const TextureViewInfo &info) override;
    void doDestroy() override;
    void doResize(uint32_t width, uint32_t height, uint32_t size) override;

private:
    bool _ownTheActor{true};
};

class SwapchainAgent final : public Swapchain, public Agent<Swapchain> {
public:
    explicit SwapchainAgent(Swapchain *actor);
    ~SwapchainAgent() override;

protected:
    // These four return once the render thread has done the work.
    void doInit(const SwapchainInfo &info) override;
    void doResize(uint32_t width, uint32_t height, SurfaceTransform transform) override;
    void doDestroySurface() override;
    void doCreateSurface(void *windowHandle) override;
    void doDestroy() override;

private:
    void wrapTextures();
    void refresh();
};

class DescriptorSetAgent final
: public PlainAgent<DescriptorSet, DescriptorSetInfo, "DescriptorSetInit", "DescriptorSetDestroy",
                    "DescriptorSetDestruct"> {
public:
    using PlainAgent::PlainAgent;

    using DescriptorSet::bindBuffer;
    using DescriptorSet::bindTexture;

    // Forwards only when a bind since the last update changed a slot.
    void update() override;
    void forceUpdate() override;
    void bindBuffer(uint32_t binding, Buffer *buffer, uint32_t index, AccessFlagBit flags) override;
    void bindSampler(uint32_t binding, Sampler *sampler, uint32_t index) override;
    void bindTexture(uint32_t binding, Texture *texture, uint32_t index, AccessFlagBit flags) override;
};

class QueueAgent final : public PlainAgent<Queue, QueueInfo, "QueueInit", "QueueDestroy", "QueueDestruct"> {
public:
    using PlainAgent::PlainAgent;

    using Queue::submit;
    void submit(CommandBuffer *const *cmdBuffs, uint32_t count) override;
};

class QueryPoolAgent final : public PlainAgent<QueryPool, QueryPoolInfo, "QueryInit", "QueryDestroy", "QueryDestruct"> {
public:
    explicit QueryPoolAgent(QueryPool *actor);

    // Copies the actor's results under the actor's mutex (which the backend holds while it stores them).
    void copyResultsFromActor();
};

} // namespace qz::gfx
