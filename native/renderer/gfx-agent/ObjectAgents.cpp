/*
 * Turns calls on agent objects into work for the backend objects they wrap, run at once or posted
 * on the device queue in call order. The messages built here capture the actor and the values they
 * need, never the agent, so an agent may be deleted while its messages still wait. Agents named in
 * arguments or info records are swapped for their actors on the calling thread, before posting.
 * Data that must outlive the call goes into a staging block, the queue or the heap. Swapchain
 * operations that change the surface also wait for the render thread, because the agent then
 * copies the actor's new state.
 */
#include "renderer/gfx-agent/ObjectAgents.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "renderer/gfx-agent/CommandBufferAgent.h"

namespace qz::gfx {

namespace {

// Reaches the protected state of a backend object of the base kind (not of the agent's own class).
struct QueryPoolAccess : QueryPool {
    // Naming the member through the derived struct passes the protected check, yet the resulting
    // pointer has type member-of-QueryPool, so it applies to any QueryPool without a cast.
    static std::mutex &mutexOf(QueryPool *pool) { return pool->*(&QueryPoolAccess::_mutex); }
    static std::unordered_map<uint32_t, uint64_t> &resultsOf(QueryPool *pool) {
        return pool->*(&QueryPoolAccess::_results);
    }
};

struct SwapchainAccess : Swapchain {
    static void setWindowHandle(Swapchain *swapchain, void *handle) {
        swapchain->*(&SwapchainAccess::_windowHandle) = handle;
    }
};

} // namespace

MessageQueue *deviceQueue() {
    DeviceAgent *device = DeviceAgent::getInstance();
    return device ? device->getMessageQueue() : nullptr;
}

// ---- info records for the actor ------------------------------------------------------------------------------------

namespace {

// Takes the pointer by reference so that the field in the copied record is overwritten in place; a
// null field stays null.
template <typename T>
void replaceByActor(T *&object) {
    object = actorOf(object);
}
// Chosen for fields that hold a list: each element is replaced inside the copy's own vector,
// leaving the caller's vector as it was.
template <typename T>
void replaceByActor(std::vector<T *> &objects) {
    for (T *&object : objects) object = actorOf(object);
}

} // namespace

#define QZ_GFX_REPLACE_FIELD_(copy, field) replaceByActor(copy.field);
// Defines one forActor overload. The record is copied first, so the message owns its lists and the
// caller may change or drop its info as soon as the call returns. A field holding an agent must
// appear in `fields`, or the backend receives the agent itself.
#define QZ_GFX_FOR_ACTOR_VIEW_(Kind, Info, fields)                                                                     \
    Info forActor(const Info &info) {                                                                                  \
        Info copy = info;                                                                                              \
        QZ_PP_FOR_EACH(QZ_GFX_REPLACE_FIELD_, copy, QZ_PP_EXPAND fields)                                              \
        return copy;                                                                                                   \
    }
#define QZ_GFX_FOR_ACTOR_(Kind, params, createArgs, factory, Info, agent, fields) QZ_GFX_FOR_ACTOR_VIEW_(Kind, Info, fields)
// DispatchInfo is expanded by hand below because it belongs to a command and not to an object kind
// or view.
QZ_GFX_OBJECT_KINDS(QZ_GFX_FOR_ACTOR_)
QZ_GFX_OBJECT_VIEWS(QZ_GFX_FOR_ACTOR_VIEW_)
QZ_GFX_FOR_ACTOR_VIEW_(Dispatch, DispatchInfo, (indirectBuffer))
#undef QZ_GFX_FOR_ACTOR_
#undef QZ_GFX_FOR_ACTOR_VIEW_
#undef QZ_GFX_REPLACE_FIELD_

// ---- buffer --------------------------------------------------------------------------------------------------------

namespace {

// Same value as MAX_INLINE_UPDATE: a host buffer too small to earn a block by size can still send
// its whole contents inside the queue chunk.
constexpr uint32_t STAGING_SIZE_THRESHOLD = 32768;

// Frees a staging block once the render thread has passed every message posted before it.
struct StagingBlock {
    uint8_t *memory{nullptr};
    StagingBlock(const StagingBlock &) = delete;
    StagingBlock &operator=(const StagingBlock &) = delete;
    // The move empties the source, so exactly one holder frees the memory. Copying is deleted
    // because two holders would free it twice; a lambda capturing a block can therefore only be
    // moved.
    StagingBlock(StagingBlock &&other) noexcept : memory(std::exchange(other.memory, nullptr)) {}
    explicit StagingBlock(uint8_t *block) : memory(block) {}
    ~StagingBlock() { std::free(memory); }
};

} // namespace

BufferAgent::BufferAgent(Buffer *actor) : Agent<Buffer>(actor) { _typedID = actor->getTypedID(); }

// The block rides along as a capture, so updates posted earlier can still read it, and it is
// released only after the actor is deleted. After doDestroy the pointer is null and the captured
// block is empty.
BufferAgent::~BufferAgent() {
    if (Buffer *actor = _actor) {
        forwardToActor<"BufferDestruct">([actor, block = StagingBlock(_stagingBuffer)] { delete actor; });
    } else {
        std::free(_stagingBuffer);
    }
    _stagingBuffer = nullptr;
}

// The comparison is strict: without the flag, a HOST buffer of 32768 bytes gets 0, while one of
// 32769 bytes gets 65538.
uint64_t BufferAgent::stagingBlockSize(uint32_t size, BufferFlagBit flags, MemoryUsageBit memUsage) {
    const bool wanted = hasFlag(flags, BufferFlagBit::ENABLE_STAGING_WRITE) ||
                        (size > STAGING_SIZE_THRESHOLD && hasFlag(memUsage, MemoryUsageBit::HOST));
    // Two frames of the buffer, in 64 bits: 2 x size does not fit in 32 bits for buffers of 2 GiB and more.
    return wanted ? uint64_t{2} * size : 0;
}

// Overwrites the pointer without freeing it, so callers release the old block first. It reads
// _flags and _memUsage, which must already be set. If the allocation fails the pointer stays null
// and updates take the paths for buffers without a block.
void BufferAgent::createStagingBuffer(uint32_t size) {
    const uint64_t bytes = stagingBlockSize(size, _flags, _memUsage);
    if (bytes != 0) _stagingBuffer = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(bytes), 1));
}

void BufferAgent::releaseStagingBuffer() {
    if (_stagingBuffer == nullptr) return;
    // The body is empty on purpose: the message exists to carry the block past queued updates that
    // still point into it.
    forwardToActor<"BufferFreeStagingBuffer">([block = StagingBlock(_stagingBuffer)] {});
    _stagingBuffer = nullptr;
}

uint8_t *BufferAgent::getStagingAddress() const {
    if (_stagingBuffer == nullptr) return nullptr;
    const uint32_t frame = DeviceAgent::getInstance() ? DeviceAgent::getInstance()->getCurrentIndex() : 0;
    // With a _size of 40000, frame 0 starts at byte 0 and frame 1 at byte 40000. The product is
    // taken in 64 bits, like the block's size.
    return _stagingBuffer + uint64_t{frame} * _size;
}

void BufferAgent::doInit(const BufferInfo &info) {
    releaseStagingBuffer();
    createStagingBuffer(info.size);
    initActor<"BufferInit">(_actor, info);
}

void BufferAgent::doInit(const BufferViewInfo &info) {
    initActor<"BufferViewInit">(_actor, info);
}

// Tries the sources in order: staging half, caller's memory, queue chunk, heap. Without a block on
// a threaded queue, 1000 bytes go into the chunk and 40000 onto the heap. The staging half wins
// even when the queue is immediate.
BufferUpdateSource BufferAgent::stageUpdate(MessageQueue *queue, const void *data, uint32_t size) const {
    BufferUpdateSource source;
    source.size = size;
    if (uint8_t *staging = getStagingAddress()) {
        // A staging half holds one frame of the buffer and no more.
        source.size = std::min(size, _size);
        // The caller may have written straight into getStagingAddress(); copying a range onto
        // itself with memcpy is undefined, so that case is skipped.
        if (staging != data) std::memcpy(staging, data, source.size);
        source.data = staging;
    } else if (queue == nullptr || queue->isImmediateMode()) {
        source.data = static_cast<const uint8_t *>(data); // used before this call returns
    } else if (size <= MAX_INLINE_UPDATE) {
        // This memory belongs to `queue`, so the message that reads it should go into the same
        // queue.
        uint8_t *block = queue->allocateData(size);
        std::memcpy(block, data, size);
        source.data = block;
    } else {
        source.heap = std::make_unique<uint8_t[]>(size);
        std::memcpy(source.heap.get(), data, size);
        source.data = source.heap.get();
    }
    return source;
}

void BufferAgent::update(const void *data, uint32_t size) {
    BufferUpdateSource source = stageUpdate(deviceQueue(), data, size);
    // Moving `heap` into the message hands over ownership without relocating the array, so the raw
    // `data` pointer stays valid until the message is destroyed.
    forwardToActor<"BufferUpdate">([actor = _actor, data = source.data, size = source.size,
                                    heap = std::move(source.heap)] { actor->update(data, size); });
}

void BufferAgent::doUpdate(const void *data, uint32_t offset, uint32_t size) {
    BufferUpdateSource source;
    if (uint8_t *staging = getStagingAddress()) {
        // The range is inside the buffer, so inside the current half.
        if (staging + offset != data) std::memcpy(staging + offset, data, size);
        // For a buffer of 40000 bytes in frame 1, offset 256 is byte 40256 of the block.
        source.data = staging + offset;
        source.size = size;
    } else {
        // There is no staging block on this path, so the size is not clamped. The stored bytes
        // hold just the range, starting at 0; the offset is applied by the actor.
        source = stageUpdate(deviceQueue(), data, size);
    }
    forwardToActor<"BufferUpdateRange">([actor = _actor, data = source.data, offset, size = source.size,
                                         heap = std::move(source.heap)] { actor->update(data, offset, size); });
}

void BufferAgent::flush(const uint8_t *data) {
    // Reads _size bytes, the whole buffer, so `data` must cover at least that much.
    forwardToActor<"BufferUpdate">([actor = _actor, data, size = _size] { actor->update(data, size); });
}

// The need for a block is decided anew: a HOST buffer growing from 20000 to 40000 bytes gains one.
// Old contents are not carried into the new block, which starts zeroed.
void BufferAgent::doResize(uint32_t size, uint32_t /*count*/) {
    releaseStagingBuffer();
    createStagingBuffer(size);
    forwardToActor<"BufferResize">([actor = _actor, size] { actor->resize(size); });
}

void BufferAgent::doDestroy() {
    // The captured block outlives the actor's destroy, and clearing the field afterwards keeps the
    // destructor from freeing it again.
    forwardToActor<"BufferDestroy">([actor = _actor, block = StagingBlock(_stagingBuffer)] { actor->destroy(); });
    _stagingBuffer = nullptr;
}

// ---- texture -------------------------------------------------------------------------------------------------------

TextureAgent::TextureAgent(Texture *actor) : Agent<Texture>(actor) { _typedID = actor->getTypedID(); }

TextureAgent::~TextureAgent() {
    // A texture borrowed from a swapchain is left alone, since the actor swapchain deletes it.
    if (_ownTheActor) deleteActor<"TextureDestruct">(_actor);
}

void TextureAgent::doInit(const TextureInfo &info) {
    initActor<"TextureInit">(_actor, info);
}

void TextureAgent::doInit(const TextureViewInfo &info) {
    initActor<"TextureViewInit">(_actor, info);
}

void TextureAgent::doDestroy() {
    destroyActor<"TextureDestroy">(_actor);
}

void TextureAgent::doResize(uint32_t width, uint32_t height, uint32_t /*size*/) {
    forwardToActor<"TextureResize">([actor = _actor, width, height] { actor->resize(width, height); });
}

// ---- swapchain -----------------------------------------------------------------------------------------------------

namespace {

// With no device queue, forwarded work has already run on this thread, so there is nothing to wait
// for.
void waitForRenderThread() {
    if (MessageQueue *queue = deviceQueue()) queue->kickAndWait();
}

} // namespace

SwapchainAgent::SwapchainAgent(Swapchain *actor) : Agent<Swapchain>(actor) { _typedID = actor->getTypedID(); }

SwapchainAgent::~SwapchainAgent() {
    // The texture agents wrap textures the actor owns; dropping them touches no backend object.
    _colorTexture.reset();
    _depthStencilTexture.reset();
    deleteActor<"SwapchainDestruct">(_actor);
}

// Reads the actor from the calling thread, so it may run only after the render thread has finished
// initialising it. It is called from doInit alone; later resizes keep these texture agents and
// only describe them again.
void SwapchainAgent::wrapTextures() {
    auto wrap = [](Texture *actorTexture) -> TextureAgent * {
        if (actorTexture == nullptr) return nullptr;
        auto *agent = new TextureAgent(actorTexture);
        agent->setOwnTheActor(false);
        return agent;
    };
    _colorTexture = wrap(_actor->getColorTexture());
    _depthStencilTexture = wrap(_actor->getDepthStencilTexture());
}

// Mirrors the actor after the render thread has changed it.
void SwapchainAgent::refresh() {
    Texture *actorColor = _actor->getColorTexture();
    // Both textures are described with the colour texture's size; without a colour texture the
    // size is 0 by 0.
    const uint32_t width = actorColor ? actorColor->getWidth() : 0;
    const uint32_t height = actorColor ? actorColor->getHeight() : 0;
    auto describe = [&](Texture *agent, Texture *actorTexture) {
        if (agent == nullptr || actorTexture == nullptr) return;
        // The record names this agent as the swapchain, not the actor, so engine code following it
        // stays among agents.
        agent->prepareForSwapchain(SwapchainTextureInfo{this, actorTexture->getFormat(), width, height});
    };
    describe(_colorTexture.get(), actorColor);
    describe(_depthStencilTexture.get(), _actor->getDepthStencilTexture());
    _generation = _actor->getGeneration();
    _transform = _actor->getSurfaceTransform();
}

void SwapchainAgent::doInit(const SwapchainInfo &info) {
    initActor<"SwapchainInit">(_actor, info);
    waitForRenderThread(); // the surface and the backend textures exist after this
    wrapTextures();
    refresh();
}

void SwapchainAgent::doResize(uint32_t width, uint32_t height, SurfaceTransform transform) {
    forwardToActor<"SwapchainResize">(
        [actor = _actor, width, height, transform] { actor->resize(width, height, transform); });
    // refresh reads the actor's fields directly, so the resize must have finished first; otherwise
    // it could copy the old size or race with the render thread.
    waitForRenderThread();
    refresh();
}

void SwapchainAgent::doCreateSurface(void *windowHandle) {
    _windowHandle = windowHandle;
    forwardToActor<"SwapchaincreateSurface">([actor = _actor, windowHandle] {
        // The handle is set in the same message as the surface call, so both change on the render
        // thread with no other message between them.
        SwapchainAccess::setWindowHandle(actor, windowHandle);
        actor->createSurface(windowHandle);
    });
    waitForRenderThread();
    refresh();
}

void SwapchainAgent::doDestroySurface() {
    forwardToActor<"SwapchaindestroySurface">([actor = _actor] {
        // The surface goes before the handle is cleared, the reverse of creation.
        actor->destroySurface();
        SwapchainAccess::setWindowHandle(actor, nullptr);
    });
    // Once this returns, the actor has finished with the surface, so the caller can let the window
    // go. The mirrored size and generation are not refreshed here.
    waitForRenderThread();
    _windowHandle = nullptr;
}

void SwapchainAgent::doDestroy() {
    // The borrowing texture agents are dropped before the actor's destroy is posted. Nothing is
    // read back afterwards, so there is no wait.
    _colorTexture.reset();
    _depthStencilTexture.reset();
    destroyActor<"SwapchainDestroy">(_actor);
}

// ---- descriptor set ------------------------------------------------------------------------------------------------

void DescriptorSetAgent::bindBuffer(uint32_t binding, Buffer *buffer, uint32_t index, AccessFlagBit flags) {
    // The base class records the agent, which getters hand back to the engine, while the message
    // carries the actor. The actor is looked up now because the buffer agent may be gone when the
    // message runs.
    DescriptorSet::bindBuffer(binding, buffer, index, flags);
    forwardToActor<"DescriptorSetBindBuffer">([actor = _actor, binding, buffer = actorOf(buffer), index, flags] {
        actor->bindBuffer(binding, buffer, index, flags);
    });
}

void DescriptorSetAgent::bindSampler(uint32_t binding, Sampler *sampler, uint32_t index) {
    DescriptorSet::bindSampler(binding, sampler, index);
    // The sampler is passed on unchanged: the device hands out the actor's own samplers, so there
    // is no agent to unwrap.
    forwardToActor<"DescriptorSetBindSampler">(
        [actor = _actor, binding, sampler, index] { actor->bindSampler(binding, sampler, index); });
}

void DescriptorSetAgent::bindTexture(uint32_t binding, Texture *texture, uint32_t index, AccessFlagBit flags) {
    DescriptorSet::bindTexture(binding, texture, index, flags);
    forwardToActor<"DescriptorSetBindTexture">([actor = _actor, binding, texture = actorOf(texture), index, flags] {
        actor->bindTexture(binding, texture, index, flags);
    });
}

void DescriptorSetAgent::update() {
    if (!_isDirty) return;
    // Cleared when posting, not when the message runs, so a bind made in between marks the set
    // dirty again and the next update is forwarded.
    _isDirty = false;
    forwardToActor<"DescriptorSetUpdate">([actor = _actor] { actor->update(); });
}

// Posts even when nothing changed. It also clears the flag, so an update() right after it with no
// bind between posts nothing.
void DescriptorSetAgent::forceUpdate() {
    _isDirty = false;
    forwardToActor<"DescriptorSetForceUpdate">([actor = _actor] { actor->forceUpdate(); });
}

// ---- queue and query pool ------------------------------------------------------------------------------------------

void QueueAgent::submit(CommandBuffer *const *cmdBuffs, uint32_t count) {
    if (count == 0) return;
    MessageQueue *queue = deviceQueue();
    // The actor list must live until the render thread reads it, so it is placed in the queue. The
    // local array is the fallback for a null reservation; it dies on return and so suits only a
    // message that runs within this call.
    CommandBuffer **actors = queue ? reserveInQueue<CommandBuffer *>(queue, count) : nullptr;
    std::unique_ptr<CommandBuffer *[]> local;
    if (actors == nullptr) actors = (local = std::make_unique<CommandBuffer *[]>(count)).get();
    for (uint32_t i = 0; i < count; ++i) actors[i] = actorOf(cmdBuffs[i]);
    forwardToActor<"QueueSubmit">([actor = _actor, actors, count] { actor->submit(actors, count); });
}

QueryPoolAgent::QueryPoolAgent(QueryPool *actor) : PlainAgent(actor) {
    // These fields are copied once, so the getters can answer without touching the actor.
    _type = actor->getType();
    _maxQueryObjects = actor->getMaxQueryObjects();
    _forceWait = actor->getForceWait();
}

void QueryPoolAgent::copyResultsFromActor() {
    if (_actor == nullptr || _actor == this) return;
    std::lock_guard<std::mutex> lock(QueryPoolAccess::mutexOf(_actor));
    // Replaces the whole map, so a result the actor no longer holds disappears here too. The lock
    // keeps the backend from changing the map during the copy.
    _results = QueryPoolAccess::resultsOf(_actor);
}

} // namespace qz::gfx
