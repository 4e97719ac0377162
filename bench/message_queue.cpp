// Small messages from a producer to a consumer thread: the chunked message queue against a plain mutex-guarded
// vector of std::function. Each iteration sends a batch and waits until the consumer has run all of it.
//
// Both sides wake their consumer at the same rate: once per push or once every 64 pushes. Real time hides what
// the consumer spends (spinning or being woken), so the CPU column is the whole process's CPU time, and at the end
// the medians per message are printed side by side with the reference-to-queue ratio.

#include <benchmark/benchmark.h>

#include "RatioMain.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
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

// The reference: every push locks and appends; every `notifyEvery`-th push (and the batch's last) signals; the
// consumer swaps the whole vector out and runs it.
class MutexVectorQueue {
public:
    MutexVectorQueue() : _consumer([this] { run(); }) {}
    ~MutexVectorQueue() {
        push({}, true);
        _consumer.join();
    }
    void push(std::function<void()> fn, bool notify) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _pending.push_back(std::move(fn));
        }
        if (notify) _condition.notify_one();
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
    const int notifyEvery = static_cast<int>(state.range(0));
    MutexVectorQueue queue;
    uint64_t sum = 0;
    uint64_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) queue.push([&sum, v = ++value] { sum += v; }, (i + 1) % notifyEvery == 0);
        qz::Semaphore done;
        queue.push([&done] { done.signal(); }, true);
        done.wait();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void wakeRates(benchmark::internal::Benchmark *b) {
    b->Arg(1)->Arg(64)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_MessageQueue)->ArgName("wakeEvery")->Apply(wakeRates);
BENCHMARK(BM_MutexVectorQueue)->ArgName("wakeEvery")->Apply(wakeRates);

// Keeps the medians per message (real and process CPU) and prints the reference-to-queue ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median" || run.iterations == 0) continue;
            const bool ours = run.run_name.function_name.find("BM_MessageQueue") != std::string::npos;
            const int wakeEvery = std::stoi(run.run_name.args.substr(run.run_name.args.find(':') + 1));
            // Aggregates report per-iteration times in the run's unit (ns here); a batch is kBatch messages.
            Figures &f = (ours ? _ours : _reference)[wakeEvery];
            f.real = run.GetAdjustedRealTime() / kBatch;
            f.cpu = run.GetAdjustedCPUTime() / kBatch;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nMedian ns per message (cpu = whole process):\n%10s %10s %10s %10s %10s %12s %12s\n",
                    "wakeEvery", "queue real", "queue cpu", "ref real", "ref cpu", "ref/q real", "ref/q cpu");
        for (const auto &[every, ours] : _ours) {
            const auto ref = _reference.find(every);
            if (ref == _reference.end() || ours.real <= 0 || ours.cpu <= 0) continue;
            std::printf("%10d %10.1f %10.1f %10.1f %10.1f %12.2f %12.2f\n", every, ours.real, ours.cpu,
                        ref->second.real, ref->second.cpu, ref->second.real / ours.real, ref->second.cpu / ours.cpu);
        }
    }

private:
    struct Figures {
        double real{0};
        double cpu{0};
    };
    std::map<int, Figures> _ours;
    std::map<int, Figures> _reference;
};

} // namespace

int main(int argc, char **argv) { return runWithRatios<RatioReporter>(argc, argv); }
