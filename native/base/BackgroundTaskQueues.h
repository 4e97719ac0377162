#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace qz {

class Scheduler;

// One worker thread running tasks strictly in the order given. After a task its completion callback is posted to
// the main thread through the current engine's scheduler (qz::getEngineScheduler); with no scheduler at that
// moment, for example during a restart, the completion is dropped and a warning is logged.
class BackgroundTaskQueue final {
public:
    using Task = std::function<void()>;
    using Callback = std::function<void(void *)>;

    BackgroundTaskQueue();
    // Drops every queued task and completion unrun; a task already running finishes and its completion is posted.
    ~BackgroundTaskQueue();
    BackgroundTaskQueue(const BackgroundTaskQueue &) = delete;
    BackgroundTaskQueue &operator=(const BackgroundTaskQueue &) = delete;

    // Any thread. Dropped once the queue has started stopping.
    void addTask(const Task &task, const Callback &callback, void *userData);
    bool isStopping();

private:
    void workerLoop();

    std::thread _worker;
    std::deque<Task> _tasks;
    std::deque<std::pair<Callback, void *>> _completions; // entry k belongs to task k
    std::mutex _queueMutex;
    std::condition_variable _queueCondition;
    bool _stopping{false};
};

// The three process-wide queues, indexed by task type; made, and their threads started, on first use and never
// destroyed.
class BackgroundTaskQueues final {
public:
    enum TaskType : int32_t {
        GENERAL = 0,
        LOADING = 1,
        HOT_UPDATE = 2, // the one in use
    };
    static constexpr int32_t QUEUE_COUNT = 3;

    static BackgroundTaskQueues &getInstance();
    BackgroundTaskQueue &operator[](int32_t type) { return _queues[static_cast<size_t>(type)]; }
    BackgroundTaskQueue &getQueue(int32_t type) { return _queues[static_cast<size_t>(type)]; }

private:
    BackgroundTaskQueues() = default;
    std::array<BackgroundTaskQueue, QUEUE_COUNT> _queues;
};

} // namespace qz
