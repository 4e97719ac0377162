#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/threading/ConcurrentQueue.h"

#include "base/threading/Semaphore.h"

namespace qz {

class MessageQueue;

// A unit of work built in place inside a queue chunk. The consumer runs execute() and then the destructor in
// place; a message never owns the memory it sits in.
class Message {
public:
    Message() = default;
    Message(const Message &) = delete;
    Message &operator=(const Message &) = delete;
    virtual ~Message() = default;
    virtual void execute() = 0;
    virtual const char *getName() const noexcept = 0;

    Message *getNext() const noexcept { return _next; }

private:
    friend class MessageQueue;
    Message *_next{nullptr}; // where the following message is or will be built
};

class DummyMessage final : public Message {
public:
    void execute() override {}
    const char *getName() const noexcept override { return "Dummy"; }
};

// Last record of a chunk: moves the consumer to the next chunk and, once run, hands the old one back.
class MemoryChunkSwitchMessage final : public Message {
public:
    MemoryChunkSwitchMessage(MessageQueue *queue, uint8_t *newChunk, uint8_t *oldChunk) noexcept
        : _queue(queue), _newChunk(newChunk), _oldChunk(oldChunk) {}
    ~MemoryChunkSwitchMessage() override;
    void execute() override;
    const char *getName() const noexcept override { return "MemoryChunkSwitch"; }

private:
    MessageQueue *_queue;
    uint8_t *_newChunk;
    uint8_t *_oldChunk;
};

class TerminateConsumerThreadMessage final : public Message {
public:
    TerminateConsumerThreadMessage(Semaphore *done, MessageQueue *queue) noexcept : _done(done), _queue(queue) {}
    void execute() override;
    const char *getName() const noexcept override { return "TerminateConsumerThread"; }

private:
    Semaphore *_done;
    MessageQueue *_queue;
};

// Runs a callable on the consumer; the callable is stored in the message itself.
template <typename F>
class CallMessage final : public Message {
public:
    explicit CallMessage(F &&fn) : _fn(std::move(fn)) {}
    explicit CallMessage(const F &fn) : _fn(fn) {}
    void execute() override { _fn(); }
    const char *getName() const noexcept override { return "Call"; }

private:
    F _fn;
};

// Moves work from one producer thread to one consumer thread without a lock or a heap call per message. Messages
// are built in place in pooled 64 KiB chunks and become visible in batches at each kick. A new queue is in
// immediate mode: enqueue() runs messages at once on the calling thread and nothing crosses threads.
class MessageQueue final {
public:
    static constexpr uint32_t MEMORY_CHUNK_SIZE = 65536;
    // Room kept at the end of every chunk for the switch record.
    static constexpr uint32_t CHUNK_SWITCH_RESERVE = 40;
    // Largest message: a fresh chunk starts with a 16-byte dummy record, and sizes round up to 16, so the last
    // message of a chunk can end at byte 65,488 at most.
    static constexpr uint32_t MAX_MESSAGE_SIZE = (MEMORY_CHUNK_SIZE - CHUNK_SWITCH_RESERVE - 16) & ~15U;

    class MemoryAllocator;

    MessageQueue();
    // The consumer must have been terminated before; the queue ends it if not. Messages that never ran (a
    // recording nobody played back, posts after the last kick) are destroyed unrun and their chunks handed back.
    ~MessageQueue();
    MessageQueue(const MessageQueue &) = delete;
    MessageQueue &operator=(const MessageQueue &) = delete;

    // Producer. Builds M in the queue whatever the mode; it runs on the consumer after the next kick.
    template <typename M, typename... Args>
    M *post(Args &&...args) {
        static_assert(std::is_base_of_v<Message, M>, "a queue holds messages only");
        static_assert(sizeof(M) <= MAX_MESSAGE_SIZE, "message larger than a chunk can hold");
        static_assert(alignof(M) <= 16, "messages are 16-byte aligned");
        uint8_t *memory = allocate(sizeof(M));
        M *message = new (memory) M(std::forward<Args>(args)...);
        message->_next = reinterpret_cast<Message *>(_writeChunk + _writeOffset);
        ++_unpublishedCount;
        return message;
    }

    // Producer. In immediate mode runs M at once on this thread; otherwise posts it.
    template <typename M, typename... Args>
    void enqueue(Args &&...args) {
        if (_immediateMode) {
            M message(std::forward<Args>(args)...);
            message.execute();
        } else {
            post<M>(std::forward<Args>(args)...);
        }
    }

    // Producer. enqueue() for a callable: enqueueCall([=] { device->draw(...); }).
    template <typename F>
    void enqueueCall(F &&fn) {
        using Fn = std::decay_t<F>;
        if (_immediateMode) {
            Fn call(std::forward<F>(fn));
            call();
        } else {
            post<CallMessage<Fn>>(std::forward<F>(fn));
        }
    }

    // Producer: publishes every message posted since the last kick and wakes the consumer.
    void kick();
    // Producer: kicks and returns once the consumer has run everything posted before; at once in immediate mode.
    void kickAndWait();
    // Producer: posts the end-of-frame marker and kicks; nothing in immediate mode.
    void finishWriting();

    // Producer: starts the consumer unless in immediate mode or already running.
    void startConsumerThread();
    // Producer: lets the consumer run everything posted so far, then ends and joins it; nothing in immediate mode
    // or without a consumer.
    void terminateConsumerThread();

    // Consumer: waits for a published message and runs it.
    void executeNext();
    // Consumer (any thread acting as one): runs messages up to and including the next end-of-frame marker.
    void playBack();

    // The owner switches modes only while no consumer thread runs.
    void setImmediateMode(bool immediate) { _immediateMode = immediate; }
    bool isImmediateMode() const { return _immediateMode; }
    bool isConsumerRunning() const { return _consumerRunning.load(); }

    // Producer: reserves `size` bytes (rounded up to 16) in the write chunk, moving to a fresh chunk through a
    // switch record when the rest of this one is too small. Messages are placed with post(); a size above
    // MAX_MESSAGE_SIZE is a programming error and aborts.
    uint8_t *allocate(uint32_t size);
    // Producer. A block for an array or payload that a following message points to: it sits behind a skip record
    // that the consumer runs as an empty message, so the block itself is never read as a message. It lives until
    // the consumer has left its chunk. At most MAX_MESSAGE_SIZE - 16 bytes, 16-byte aligned.
    uint8_t *allocateData(uint32_t size);

    // Producer-side observers.
    const uint8_t *getWriteChunk() const { return _writeChunk; }
    uint32_t getWriteOffset() const { return _writeOffset; }
    uint32_t getUnpublishedCount() const { return _unpublishedCount; }

private:
    friend class MemoryChunkSwitchMessage;
    friend class TerminateConsumerThreadMessage;

    void publish();
    void pullMessages();
    void discardUnplayed();
    void executeOne();
    void consumerLoop();

    // Producer.
    uint8_t *_writeChunk{nullptr};
    uint32_t _writeOffset{0};
    uint32_t _unpublishedCount{0};
    bool _immediateMode{true};
    // Shared by both sides; a line of its own, so the consumer polling it does not pull the producer's fields.
    alignas(64) std::atomic<uint32_t> _publishedCount{0};

    // Consumer, on its own cache line.
    alignas(64) uint8_t *_readChunk{nullptr};
    Message *_lastRead{nullptr};
    Message *_readNext{nullptr}; // taken before a message runs, since its destructor ends its life
    uint32_t _seenPublished{0};
    uint32_t _readableCount{0};
    bool _terminated{false};
    bool _frameFinished{false};
    std::mutex _wakeMutex;
    std::condition_variable _wakeCondition;
    std::atomic<bool> _consumerWaiting{false}; // lets a kick skip the lock while the consumer is busy
    std::atomic<bool> _consumerRunning{false};
    std::thread _consumerThread;
};

// The chunk pool shared by every queue of the process. Chunks left by a consumer wait in the free queue and return
// to the pool (at most 64 are kept) when a recycle runs.
class MessageQueue::MemoryAllocator final {
public:
    static constexpr uint32_t MAX_POOLED_CHUNKS = 64;

    static MemoryAllocator &getInstance();

    uint8_t *request();
    // Puts the chunk in the free queue; reused only after the next recycle.
    void release(uint8_t *chunk);
    // Producer of `queue`: recycles on the queue's consumer (at once in immediate mode), then kicks.
    void freeByUser(MessageQueue *queue);
    // Moves the free queue into the pool (the surplus over MAX_POOLED_CHUNKS to the heap). A chunk in the free
    // queue may still hold a data block that a message of a later chunk reads, so this runs in order on a
    // consumer (freeByUser), or where no consumer of any queue is running (a device's tear-down).
    void recycle();

    uint32_t getPooledChunkCount() const { return _chunkCount.load(); }

private:
    MemoryAllocator();

    std::atomic<uint32_t> _chunkCount{0};
    moodycamel::ConcurrentQueue<uint8_t *> _chunkPool;
    moodycamel::ConcurrentQueue<uint8_t *> _freeQueue;
};

} // namespace qz
