// Small messages from a producer to a consumer thread: the chunked message queue against a plain mutex-guarded
// vector of std::function. Each iteration sends a batch and waits until the consumer has run all of it.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/threading/MessageQueue.h"
#include "base/threading/Semaphore.h"

namespace {

constexpr int kBatch = 1000;

void BM_MessageQueue(benchmark::State &state) {
    const int kickEvery = static_cast<int>(state.range(0));
    qz::MessageQueue queue;
    queue.setImmediateMode(false);
    queue.startConsumerThread();
    uint64_t sum = 0; // consumer only; read after kickAndWait
    uint64_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            queue.enqueueCall([&sum, v = ++value] { sum += v; });
            if ((i + 1) % kickEvery == 0) queue.kick();
        }
        queue.kickAndWait();
        // Once per batch, as the device agent does once per frame.
        qz::MessageQueue::MemoryAllocator::getInstance().freeByUser(&queue);
    }
    queue.kickAndWait();
    benchmark::DoNotOptimize(sum);
    queue.terminateConsumerThread();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MessageQueue)->ArgName("kickEvery")->Arg(1)->Arg(64)->UseRealTime();

// The reference: every push locks, appends and signals; the consumer swaps the whole vector out and runs it.
class MutexVectorQueue {
public:
    MutexVectorQueue() : _consumer([this] { run(); }) {}
    ~MutexVectorQueue() {
        push({});
        _consumer.join();
    }
    void push(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _pending.push_back(std::move(fn));
        }
        _condition.notify_one();
    }

private:
    void run() {
        std::vector<std::function<void()>> batch;
        while (true) {
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _condition.wait(lock, [this] { return !_pending.empty(); });
                batch.swap(_pending);
            }
            for (auto &fn : batch) {
                if (!fn) return; // the stop marker
                fn();
            }
            batch.clear();
        }
    }

    std::mutex _mutex;
    std::condition_variable _condition;
    std::vector<std::function<void()>> _pending;
    std::thread _consumer;
};

void BM_MutexVectorQueue(benchmark::State &state) {
    MutexVectorQueue queue;
    uint64_t sum = 0;
    uint64_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) queue.push([&sum, v = ++value] { sum += v; });
        qz::Semaphore done;
        queue.push([&done] { done.signal(); });
        done.wait();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MutexVectorQueue)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
