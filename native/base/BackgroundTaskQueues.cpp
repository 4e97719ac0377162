/*
 * Runs queued work on a background thread and hands each completion to the engine thread. addTask
 * appends a task and its completion under one lock, and workerLoop removes them together, runs the
 * task unlocked and posts the completion. Destruction empties both queues, wakes the worker and
 * joins it.
 */
#include "base/BackgroundTaskQueues.h"

#include "base/Log.h"
#include "base/Scheduler.h"

namespace qz {

BackgroundTaskQueue::BackgroundTaskQueue() {
    // Started here, not in the member list, so the queues and the mutex exist before the worker looks at them.
    _worker = std::thread([this] { workerLoop(); });
}

BackgroundTaskQueue::~BackgroundTaskQueue() {
    // The dropped entries move into locals that die after the join, so destructors of whatever
    // they captured run without _queueMutex held and may call back into the queue.
    std::deque<Task> tasks;
    std::deque<std::pair<Callback, void *>> completions;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stopping = true;
        tasks.swap(_tasks);
        completions.swap(_completions);
    }
    _queueCondition.notify_all();
    if (_worker.joinable()) _worker.join();
}

void BackgroundTaskQueue::addTask(const Task &task, const Callback &callback, void *userData) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stopping) return;
        _tasks.push_back(task);
        // Both deques must grow and shrink under the same lock, or completions would pair with the
        // wrong tasks.
        _completions.emplace_back(callback, userData);
    }
    _queueCondition.notify_one();
}

bool BackgroundTaskQueue::isStopping() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _stopping;
}

void BackgroundTaskQueue::workerLoop() {
    while (true) {
        Task task;
        std::pair<Callback, void *> completion;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _queueCondition.wait(lock, [this] { return _stopping || !_tasks.empty(); });
            if (_stopping && _tasks.empty()) return;
            task = std::move(_tasks.front());
            _tasks.pop_front();
            completion = std::move(_completions.front());
            _completions.pop_front();
        }
        // Running outside the lock lets a task call addTask or isStopping on its own queue without
        // deadlock.
        if (task) task();

        // Looked up after the task, so the completion goes to the scheduler current when the work
        // ends, not when it was queued.
        std::shared_ptr<Scheduler> scheduler = getEngineScheduler();
        if (scheduler == nullptr) {
            QZ_LOGW("BackgroundTaskQueue: no engine scheduler, task completion dropped");
            continue;
        }
        if (completion.first) {
            scheduler->postToEngineThread(
                [callback = std::move(completion.first), userData = completion.second] { callback(userData); });
        }
    }
}

BackgroundTaskQueues &BackgroundTaskQueues::getInstance() {
    // Never destroyed: the threads run until the process ends.
    static BackgroundTaskQueues *const instance = new BackgroundTaskQueues();
    return *instance;
}

} // namespace qz
