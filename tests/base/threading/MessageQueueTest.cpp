#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "base/threading/AtomicLinearAllocator.h"
#include "base/threading/MessageQueue.h"

namespace {

using qz::Message;
using qz::MessageQueue;

// Consumer-side record of what ran, and where each message was built.
struct Recorder {
    std::vector<int> ids;
    std::vector<const uint8_t *> addresses;
};

template <size_t Size>
class SizedMessage final : public Message {
public:
    SizedMessage(Recorder *recorder, int id) : _recorder(recorder), _id(id) {}
    void execute() override {
        _recorder->ids.push_back(_id);
        _recorder->addresses.push_back(reinterpret_cast<const uint8_t *>(this));
    }
    const char *getName() const noexcept override { return "Sized"; }

private:
    Recorder *_recorder;
    int _id;
    char _pad[Size - sizeof(Message) - sizeof(Recorder *) - sizeof(int)]{};
};

static_assert(sizeof(SizedMessage<32>) == 32);
static_assert(sizeof(SizedMessage<65440>) == 65440);
static_assert(MessageQueue::MAX_MESSAGE_SIZE == 65472);
static_assert(sizeof(MessageQueue) % 64 == 0);

// Posts a filler that brings the write offset to 48, then the probe, and checks where the probe was built and
// that both run in order.
template <size_t ProbeSize>
void placeAfterFiller(bool expectNewChunk) {
    MessageQueue queue;
    queue.setImmediateMode(false);
    Recorder recorder;
    const uint8_t *firstChunk = queue.getWriteChunk();
    EXPECT_EQ(queue.getWriteOffset(), 16U); // behind the head record
    queue.post<SizedMessage<32>>(&recorder, 1);
    EXPECT_EQ(queue.getWriteOffset(), 48U);
    auto *probe = queue.post<SizedMessage<ProbeSize>>(&recorder, 2);
    const uint8_t *chunk = queue.getWriteChunk();
    EXPECT_EQ(chunk != firstChunk, expectNewChunk);
    // In a fresh chunk it follows the 16-byte dummy record; otherwise it follows the filler.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(probe), chunk + (expectNewChunk ? 16 : 48));
    // switch + dummy are counted with the messages
    EXPECT_EQ(queue.getUnpublishedCount(), expectNewChunk ? 4U : 2U);

    queue.finishWriting();
    queue.playBack(); // this thread acts as the consumer
    EXPECT_EQ(recorder.ids, (std::vector<int>{1, 2}));
}

TEST(MessageQueue, MessageEndingAtTheLastUsableByteStaysInItsChunk) {
    placeAfterFiller<65440>(false); // 48 + 65440 = 65488, the last 16-byte boundary before the reserve
}

TEST(MessageQueue, LargestMessageFillsAFreshChunk) {
    MessageQueue queue;
    queue.setImmediateMode(false);
    Recorder recorder;
    const uint8_t *chunk = queue.getWriteChunk();
    queue.post<SizedMessage<MessageQueue::MAX_MESSAGE_SIZE>>(&recorder, 1);
    EXPECT_EQ(queue.getWriteChunk(), chunk);
    queue.post<SizedMessage<MessageQueue::MAX_MESSAGE_SIZE>>(&recorder, 2);
    EXPECT_NE(queue.getWriteChunk(), chunk);
    EXPECT_EQ(queue.getWriteOffset(), 16U + MessageQueue::MAX_MESSAGE_SIZE);
    queue.finishWriting();
    queue.playBack();
    EXPECT_EQ(recorder.ids, (std::vector<int>{1, 2}));
}

TEST(MessageQueue, MessageEndingPastTheLastUsableByteMovesToAFreshChunkInOrder) {
    placeAfterFiller<65456>(true); // 48 + 65456 = 65504
}

TEST(MessageQueue, ConsumerThreadRunsEverythingInOrderAcrossManyChunks) {
    MessageQueue queue;
    queue.setImmediateMode(false);
    queue.startConsumerThread();
    EXPECT_TRUE(queue.isConsumerRunning());
    Recorder recorder; // written by the consumer only
    std::set<const uint8_t *> chunks;
    constexpr int kCount = 6000;
    for (int i = 0; i < kCount; ++i) {
        if (i % 7 == 0) {
            queue.post<SizedMessage<4096>>(&recorder, i);
        } else {
            queue.post<SizedMessage<32>>(&recorder, i);
        }
        chunks.insert(queue.getWriteChunk());
        if (i % 50 == 0) queue.kick();
    }
    queue.kickAndWait();
    ASSERT_EQ(recorder.ids.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(recorder.ids[static_cast<size_t>(i)], i);
    EXPECT_GT(chunks.size(), 40U);
    for (const uint8_t *address : recorder.addresses) EXPECT_EQ(reinterpret_cast<uintptr_t>(address) % 16, 0U);

    queue.terminateConsumerThread();
    EXPECT_FALSE(queue.isConsumerRunning());
    queue.setImmediateMode(true);
}

TEST(MessageQueue, UnkickedMessagesWaitForTheNextKick) {
    MessageQueue queue;
    queue.setImmediateMode(false);
    queue.startConsumerThread();
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) queue.enqueueCall([&ran] { ++ran; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ran.load(), 0);
    queue.kickAndWait();
    EXPECT_EQ(ran.load(), 3);
    queue.terminateConsumerThread();
}

TEST(MessageQueue, KickAndWaitReturnsOnlyAfterEarlierMessagesRan) {
    MessageQueue queue;
    queue.setImmediateMode(false);
    queue.startConsumerThread();
    bool slowDone = false; // plain: the semaphore hand-off must order it
    queue.enqueueCall([&slowDone] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slowDone = true;
    });
    queue.kickAndWait();
    EXPECT_TRUE(slowDone);

    // Work in flight when the consumer is ended still runs first.
    int late = 0;
    for (int i = 0; i < 100; ++i) queue.enqueueCall([&late] { ++late; });
    queue.kick();
    queue.terminateConsumerThread();
    EXPECT_EQ(late, 100);
}

TEST(MessageQueue, ImmediateModeRunsAtOnceAndPostsNothing) {
    MessageQueue queue;
    ASSERT_TRUE(queue.isImmediateMode());
    const uint32_t offset = queue.getWriteOffset();
    const std::thread::id self = std::this_thread::get_id();
    bool ran = false;
    queue.enqueueCall([&] { ran = std::this_thread::get_id() == self; });
    EXPECT_TRUE(ran);
    queue.kickAndWait(); // returns at once: nothing consumes
    queue.finishWriting();
    queue.startConsumerThread(); // refused in immediate mode
    EXPECT_FALSE(queue.isConsumerRunning());
    EXPECT_EQ(queue.getWriteOffset(), offset);
    EXPECT_EQ(queue.getUnpublishedCount(), 0U);
}

TEST(MessageQueue, ReleasedChunksComeBackThroughTheRecycleMessage) {
    auto &allocator = MessageQueue::MemoryAllocator::getInstance();
    MessageQueue queue;
    queue.setImmediateMode(false);
    queue.startConsumerThread();
    Recorder recorder;
    // Frames of 8 chunks each; every frame ends with a recycle, as the device agent does when it presents.
    for (int frame = 0; frame < 20; ++frame) {
        for (int i = 0; i < 16; ++i) queue.post<SizedMessage<32000>>(&recorder, i);
        queue.kickAndWait();
        MessageQueue::MemoryAllocator::getInstance().freeByUser(&queue);
        queue.kickAndWait();
        EXPECT_LE(allocator.getPooledChunkCount(), MessageQueue::MemoryAllocator::MAX_POOLED_CHUNKS + 2);
    }
    EXPECT_GT(allocator.getPooledChunkCount(), 0U);

    // Enough at once to overflow the pool: the surplus goes back to the heap.
    for (int i = 0; i < 2 * 100; ++i) queue.post<SizedMessage<32000>>(&recorder, i);
    queue.kickAndWait();
    MessageQueue::MemoryAllocator::getInstance().freeByUser(&queue);
    queue.kickAndWait();
    EXPECT_GE(allocator.getPooledChunkCount(), MessageQueue::MemoryAllocator::MAX_POOLED_CHUNKS);
    EXPECT_LE(allocator.getPooledChunkCount(), MessageQueue::MemoryAllocator::MAX_POOLED_CHUNKS + 2);

    // A new chunk is taken from the pool.
    const uint32_t pooled = allocator.getPooledChunkCount();
    queue.post<SizedMessage<32000>>(&recorder, 0);
    queue.post<SizedMessage<32000>>(&recorder, 0);
    EXPECT_EQ(allocator.getPooledChunkCount(), pooled - 1);
    queue.terminateConsumerThread();
}

// Owns a share of a counter, as a message holding a heap block or a staging allocator owns it.
class OwningMessage final : public Message {
public:
    OwningMessage(std::shared_ptr<int> share, int *ran) : _share(std::move(share)), _ran(ran) {}
    void execute() override { ++*_ran; }
    const char *getName() const noexcept override { return "Owning"; }

private:
    std::shared_ptr<int> _share;
    int *_ran;
    char _pad[4000]{}; // a few per chunk, so the unplayed ones span chunks
};

TEST(MessageQueue, DeletedQueueDestroysWhatNeverRanAndHandsEveryChunkBack) {
    auto &allocator = MessageQueue::MemoryAllocator::getInstance();
    struct Case {
        const char *name;
        int played;    // played back before the rest is posted
        int published; // posted and kicked, never played
        int unkicked;  // posted after the last kick
    };
    for (const Case &c : {Case{"nothing played", 0, 40, 10}, Case{"part played", 12, 30, 0},
                          Case{"only unkicked", 0, 0, 35}}) {
        SCOPED_TRACE(c.name);
        // An empty pool, so that the chunks counted afterwards are this queue's.
        allocator.recycle();
        while (allocator.getPooledChunkCount() > 0) std::free(allocator.request());
        auto share = std::make_shared<int>(0);
        int ran = 0;
        std::set<const uint8_t *> chunks;
        {
            MessageQueue queue; // a recording that no consumer thread drains
            queue.setImmediateMode(false);
            chunks.insert(queue.getWriteChunk());
            for (int i = 0; i < c.played; ++i) queue.post<OwningMessage>(share, &ran);
            queue.finishWriting();
            queue.playBack();
            for (int i = 0; i < c.published; ++i) {
                queue.post<OwningMessage>(share, &ran);
                chunks.insert(queue.getWriteChunk());
            }
            queue.kick();
            for (int i = 0; i < c.unkicked; ++i) {
                queue.post<OwningMessage>(share, &ran);
                chunks.insert(queue.getWriteChunk());
            }
            EXPECT_EQ(share.use_count(), 1 + c.published + c.unkicked);
        }
        EXPECT_EQ(ran, c.played);
        EXPECT_EQ(share.use_count(), 1); // every unplayed message was destroyed
        // Every chunk the queue wrote into waits in the free queue; a recycle pools them.
        allocator.recycle();
        EXPECT_EQ(allocator.getPooledChunkCount(), chunks.size());
    }
}

TEST(MessageQueue, PlayBackStopsAtTheEndOfFrameMarker) {
    MessageQueue commands; // a recorded command list, played back by another thread
    commands.setImmediateMode(false);
    Recorder recorder;
    commands.post<SizedMessage<32>>(&recorder, 1);
    commands.finishWriting();
    commands.post<SizedMessage<32>>(&recorder, 2);
    commands.finishWriting();
    std::thread player([&] { commands.playBack(); });
    player.join();
    EXPECT_EQ(recorder.ids, (std::vector<int>{1}));
    commands.playBack();
    EXPECT_EQ(recorder.ids, (std::vector<int>{1, 2}));
}

TEST(AtomicLinearAllocator, ConcurrentAllocationsGetDistinctSlicesUntilFull) {
    qz::AtomicLinearAllocator block(32, 16);
    void *slices[2] = {nullptr, nullptr};
    std::thread first([&] { slices[0] = block.allocate(16, 16); });
    std::thread second([&] { slices[1] = block.allocate(16, 16); });
    first.join();
    second.join();
    ASSERT_NE(slices[0], nullptr);
    ASSERT_NE(slices[1], nullptr);
    EXPECT_NE(slices[0], slices[1]);
    for (void *slice : slices) EXPECT_EQ(reinterpret_cast<uintptr_t>(slice) % 16, 0U);
    EXPECT_EQ(block.allocate(16, 16), nullptr);
    EXPECT_EQ(block.allocate(0, 1), nullptr);

    qz::AtomicLinearAllocator plain(10, 1);
    EXPECT_NE(plain.allocate(3, 1), nullptr);
    EXPECT_NE(plain.allocate<uint32_t>(1), nullptr); // aligned up to 4: bytes 4..7
    EXPECT_EQ(plain.getUsedSize(), 8U);
    EXPECT_EQ(plain.allocate<uint32_t>(1), nullptr);
}

} // namespace
