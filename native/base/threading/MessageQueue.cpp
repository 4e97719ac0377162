#include "base/threading/MessageQueue.h"

#include <cstdlib>

#include "base/Log.h"

namespace qz {

namespace {

class WaitUntilFinishMessage final : public Message {
public:
    explicit WaitUntilFinishMessage(Semaphore *done) noexcept : _done(done) {}
    void execute() override { _done->signal(); }
    const char *getName() const noexcept override { return "WaitUntilFinish"; }

private:
    Semaphore *_done;
};

class FinishWritingMessage final : public Message {
public:
    explicit FinishWritingMessage(bool *frameFinished) noexcept : _frameFinished(frameFinished) {}
    void execute() override { *_frameFinished = true; }
    const char *getName() const noexcept override { return "finishWriting"; }

private:
    bool *_frameFinished;
};

class FreeChunksInFreeQueueMessage final : public Message {
public:
    explicit FreeChunksInFreeQueueMessage(MessageQueue::MemoryAllocator *allocator) noexcept : _allocator(allocator) {}
    void execute() override { _allocator->recycle(); }
    const char *getName() const noexcept override { return "FreeChunksInFreeQueue"; }

private:
    MessageQueue::MemoryAllocator *_allocator;
};

constexpr int SPIN_BEFORE_WAIT = 2000;

inline void pauseCpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

constexpr uint32_t alignTo16(uint32_t size) {
    return (size + 15U) & ~15U;
}

static_assert(sizeof(Message) == 16, "the head and dummy records are 16 bytes");
static_assert(sizeof(MemoryChunkSwitchMessage) <= MessageQueue::CHUNK_SWITCH_RESERVE, "switch record must fit the reserve");

} // namespace

// ---- records of the queue itself

MemoryChunkSwitchMessage::~MemoryChunkSwitchMessage() {
    MessageQueue::MemoryAllocator::getInstance().release(_oldChunk);
}

void MemoryChunkSwitchMessage::execute() {
    _queue->_readChunk = _newChunk;
    _queue->pullMessages();
}

void TerminateConsumerThreadMessage::execute() {
    _queue->_terminated = true;
    _queue->_frameFinished = true;
    _done->signal();
}

// ---- chunk pool

MessageQueue::MemoryAllocator::MemoryAllocator() : _chunkPool(192), _freeQueue(192) {}

MessageQueue::MemoryAllocator &MessageQueue::MemoryAllocator::getInstance() {
    // Lives to the end of the process together with its pooled chunks.
    static MemoryAllocator *const instance = new MemoryAllocator();
    return *instance;
}

uint8_t *MessageQueue::MemoryAllocator::request() {
    uint8_t *chunk = nullptr;
    if (_chunkPool.try_dequeue(chunk)) {
        _chunkCount.fetch_sub(1);
        return chunk;
    }
    return static_cast<uint8_t *>(std::malloc(MEMORY_CHUNK_SIZE));
}

void MessageQueue::MemoryAllocator::release(uint8_t *chunk) {
    if (chunk != nullptr) _freeQueue.enqueue(chunk);
}

void MessageQueue::MemoryAllocator::recycle() {
    uint8_t *chunk = nullptr;
    while (_freeQueue.try_dequeue(chunk)) {
        if (_chunkCount.load() < MAX_POOLED_CHUNKS) {
            _chunkPool.enqueue(chunk);
            _chunkCount.fetch_add(1);
        } else {
            std::free(chunk);
        }
    }
}

void MessageQueue::MemoryAllocator::freeByUser(MessageQueue *queue) {
    queue->enqueue<FreeChunksInFreeQueueMessage>(this);
    queue->kick();
}

// ---- queue

MessageQueue::MessageQueue() {
    _writeChunk = MemoryAllocator::getInstance().request();
    auto *head = new (_writeChunk) DummyMessage();
    _writeOffset = alignTo16(sizeof(DummyMessage));
    head->_next = reinterpret_cast<Message *>(_writeChunk + _writeOffset);
    _publishedCount.store(1);

    _readChunk = _writeChunk;
    _lastRead = head;
    _readNext = head->_next;
    _seenPublished = 1;
    _readableCount = 0;
}

MessageQueue::~MessageQueue() {
    if (_consumerThread.joinable()) {
        _immediateMode = false;
        terminateConsumerThread();
    }
    discardUnplayed();
    MemoryAllocator::getInstance().release(_writeChunk);
}

// Every message from the consumer's next one to the write position, published or not, is destroyed without being
// run; the chunk switch records among them hand their chunks back as they go, so no chunk is left behind.
void MessageQueue::discardUnplayed() {
    auto *const end = reinterpret_cast<Message *>(_writeChunk + _writeOffset);
    Message *message = _readNext;
    while (message != end) {
        Message *live = std::launder(message);
        message = live->_next;
        live->~Message();
    }
    _readNext = end;
    _readableCount = 0;
    _unpublishedCount = 0;
}

uint8_t *MessageQueue::allocate(uint32_t size) {
    const uint32_t aligned = alignTo16(size);
    if (aligned > MAX_MESSAGE_SIZE) {
        // No chunk could ever hold it; switching chunks would go on for ever.
        QZ_LOGF("MessageQueue: a message of %u bytes does not fit in a chunk", size);
        std::abort();
    }
    while (true) {
        if (_writeOffset + aligned + CHUNK_SWITCH_RESERVE <= MEMORY_CHUNK_SIZE) {
            uint8_t *memory = _writeChunk + _writeOffset;
            _writeOffset += aligned;
            return memory;
        }

        uint8_t *fresh = MemoryAllocator::getInstance().request();
        auto *switchRecord = new (_writeChunk + _writeOffset) MemoryChunkSwitchMessage(this, fresh, _writeChunk);
        switchRecord->_next = reinterpret_cast<Message *>(fresh);
        ++_unpublishedCount;
        _writeChunk = fresh;
        _writeOffset = alignTo16(sizeof(DummyMessage));
        auto *dummy = new (fresh) DummyMessage();
        dummy->_next = reinterpret_cast<Message *>(fresh + _writeOffset);
        ++_unpublishedCount;

        if (_immediateMode) {
            // No consumer runs: cross over here so the old chunk is handed back at once.
            publish();
            pullMessages();
            while (_readableCount > 0) executeOne();
        }
    }
}

uint8_t *MessageQueue::allocateData(uint32_t size) {
    uint8_t *memory = allocate(alignTo16(sizeof(DummyMessage)) + size);
    auto *skip = new (memory) DummyMessage();
    skip->_next = reinterpret_cast<Message *>(_writeChunk + _writeOffset);
    ++_unpublishedCount;
    return memory + alignTo16(sizeof(DummyMessage));
}

// The count and the consumer's waiting flag are both sequentially consistent: either the consumer sees the new
// count before it waits, or the kick sees the flag and wakes it under the mutex. No kick is lost, and a kick that
// finds the consumer busy takes no lock.
void MessageQueue::publish() {
    _publishedCount.fetch_add(_unpublishedCount, std::memory_order_seq_cst);
    _unpublishedCount = 0;
}

void MessageQueue::pullMessages() {
    const uint32_t published = _publishedCount.load(std::memory_order_seq_cst);
    _readableCount += published - _seenPublished;
    _seenPublished = published;
}

void MessageQueue::kick() {
    publish();
    if (!_consumerWaiting.load(std::memory_order_seq_cst)) return;
    std::lock_guard<std::mutex> lock(_wakeMutex);
    _wakeCondition.notify_all();
}

void MessageQueue::kickAndWait() {
    Semaphore done(0);
    enqueue<WaitUntilFinishMessage>(&done); // signals at once in immediate mode
    kick();
    done.wait();
}

void MessageQueue::finishWriting() {
    if (_immediateMode) return;
    post<FinishWritingMessage>(&_frameFinished);
    kick();
}

void MessageQueue::startConsumerThread() {
    if (_immediateMode || _consumerRunning.load()) return;
    _terminated = false;
    _frameFinished = false;
    _consumerRunning.store(true);
    _consumerThread = std::thread([this] { consumerLoop(); });
}

void MessageQueue::terminateConsumerThread() {
    if (_immediateMode || !_consumerThread.joinable()) return;
    Semaphore done(0);
    post<TerminateConsumerThreadMessage>(&done, this);
    kick();
    done.wait();
    _consumerThread.join();
    _consumerThread = std::thread();
}

void MessageQueue::executeOne() {
    Message *message = std::launder(_readNext);
    _lastRead = message;
    --_readableCount;
    _readNext = message->_next;
    message->execute();
    message->~Message();
}

void MessageQueue::executeNext() {
    // A short spin first: a producer in mid-frame usually kicks again within microseconds, and sleeping would
    // make it pay for a wake-up on every kick.
    for (int spin = 0; spin < SPIN_BEFORE_WAIT && _readableCount == 0; ++spin) {
        pullMessages();
        if (_readableCount == 0) pauseCpu();
    }
    while (_readableCount == 0 || _frameFinished) {
        std::unique_lock<std::mutex> lock(_wakeMutex);
        _consumerWaiting.store(true, std::memory_order_seq_cst);
        pullMessages();
        if (_readableCount == 0) {
            _wakeCondition.wait(lock);
            pullMessages();
        }
        _consumerWaiting.store(false, std::memory_order_relaxed);
    }
    executeOne();
}

void MessageQueue::playBack() {
    while (!_frameFinished) executeNext();
    _frameFinished = false;
}

void MessageQueue::consumerLoop() {
    while (!_terminated) {
        while (!_frameFinished) executeNext();
        _frameFinished = false;
    }
    _consumerRunning.store(false);
}

} // namespace qz
