#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qz {

// Worker threads with one task queue. A growing pool starts its minimum, stretches toward its maximum when a task
// arrives and no worker waits, and shrinks back on later pushes once workers have idled; a fixed pool does neither.
// Results reach the main thread through qz::Scheduler::postToEngineThread; the pool knows nothing of it.
class ThreadPool final {
public:
    // Receives the slot index of the worker that runs it.
    using Task = std::function<void(int32_t)>;

    static ThreadPool *newFixedPool(int32_t threadCount);

    ThreadPool(int32_t minThreadCount, int32_t maxThreadCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // Any thread. The type is stored with the task and not acted on. The task is moved into the queue, so what it
    // holds is released by the worker that runs it, never left behind in the caller.
    void pushTask(Task task, int32_t type = 0);
    // Runs every queued task, then ends and joins the workers; a second call does nothing. Tasks pushed later are
    // accepted but never run.
    void stop();

    int32_t getMinThreadCount() const { return _minThreadCount; }
    int32_t getMaxThreadCount() const { return _maxThreadCount; }
    int32_t getLiveThreadCount() const;
    int32_t getIdleThreadNum() const;
    bool isFixedSize() const { return _fixedSize; }

private:
    using Flag = std::shared_ptr<std::atomic<bool>>;
    struct QueuedTask {
        int32_t type{0};
        std::unique_ptr<Task> task;
    };

    void addThread(int32_t index);
    void workerLoop(int32_t index, const Flag &quit);
    bool popTask(QueuedTask &out);
    bool queueEmpty();
    void stretch();
    void shrink();

    std::vector<std::thread> _workers;
    std::vector<Flag> _quitFlags;
    std::vector<Flag> _waitingFlags;
    std::vector<Flag> _liveFlags;

    std::deque<QueuedTask> _tasks;
    std::mutex _tasksMutex;

    std::atomic<bool> _stopping{false};
    int32_t _idleThreadNum{0};
    mutable std::mutex _idleMutex;
    std::mutex _wakeMutex;
    std::condition_variable _wakeCondition;

    int32_t _minThreadCount{0};
    int32_t _maxThreadCount{0};
    int32_t _liveThreadCount{0};
    int64_t _lastShrinkTime{0};
    float _shrinkPeriod{5.0F};
    int32_t _shrinkBatch{2};
    int32_t _stretchBatch{2};
    bool _fixedSize{false};

    // Serialises the slot changes of stretch, shrink and stop between pushing threads.
    mutable std::mutex _resizeMutex;
};

} // namespace qz
