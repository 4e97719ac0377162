/*
 * Runs queued tasks on worker threads held in a fixed number of slots. pushTask may first grow or
 * shrink the pool, then queues the task and wakes a worker; workerLoop drains the queue and sleeps
 * on the wake condition when it is empty. Separate mutexes guard the queue, the idle count, the
 * slots with their live count, and the wake-up. Threads are joined with none of these locks held,
 * because a worker needs them to finish.
 */
#include "base/ThreadPool.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/MonotonicClock.h"

namespace qz {

namespace {

// Whole milliseconds, as seconds.
float secondsSince(int64_t startNanoseconds) {
    // The integer division drops the fraction of a millisecond: 1,234,567,890 ns becomes 1234,
    // then 1.234 seconds.
    return static_cast<float>((monotonicNanoseconds() - startNanoseconds) / 1'000'000) / 1000.0F;
}

} // namespace

ThreadPool *ThreadPool::newFixedPool(int32_t threadCount) {
    auto *pool = new ThreadPool(threadCount, threadCount);
    pool->_fixedSize = true;
    return pool;
}

ThreadPool::ThreadPool(int32_t minThreadCount, int32_t maxThreadCount)
    : _minThreadCount(minThreadCount), _maxThreadCount(maxThreadCount < minThreadCount ? minThreadCount : maxThreadCount) {
    _lastShrinkTime = monotonicNanoseconds();
    const auto slots = static_cast<size_t>(_maxThreadCount);
    _workers.resize(slots);
    _quitFlags.resize(slots);
    _waitingFlags.resize(slots);
    _liveFlags.resize(slots);
    // Slots for the maximum exist from the start, so the vectors never reallocate under running
    // workers. With 2 and 4 threads, slots 2 and 3 begin with quit set, and stretch clears it
    // before it starts them.
    for (int32_t i = 0; i < _maxThreadCount; ++i) {
        const auto slot = static_cast<size_t>(i);
        _waitingFlags[slot] = std::make_shared<std::atomic<bool>>(false);
        _quitFlags[slot] = std::make_shared<std::atomic<bool>>(i >= _minThreadCount);
        _liveFlags[slot] = std::make_shared<std::atomic<bool>>(false);
    }
    try {
        // Unwinding releases this lock before the handler runs, which lets stop() take it again.
        std::lock_guard<std::mutex> resize(_resizeMutex);
        for (int32_t i = 0; i < _minThreadCount; ++i) {
            addThread(i);
            // Set after the thread has started, so a slot whose start threw stays not live and
            // stop() does not count it.
            _liveFlags[static_cast<size_t>(i)]->store(true);
            ++_liveThreadCount;
        }
    } catch (...) {
        // A thread could not be started. The ones that were wait on members about to be destroyed: join them
        // first, so that the failure reaches the caller instead of hanging or ending the process.
        stop();
        throw;
    }
}

ThreadPool::~ThreadPool() {
    stop();
}

int32_t ThreadPool::getLiveThreadCount() const {
    std::lock_guard<std::mutex> resize(_resizeMutex);
    return _liveThreadCount;
}

int32_t ThreadPool::getIdleThreadNum() const {
    std::lock_guard<std::mutex> idle(_idleMutex);
    return _idleThreadNum;
}

void ThreadPool::addThread(int32_t index) {
    Flag quit = _quitFlags[static_cast<size_t>(index)];
    _workers[static_cast<size_t>(index)] = std::thread([this, index, quit] { workerLoop(index, quit); });
}

bool ThreadPool::popTask(QueuedTask &out) {
    std::lock_guard<std::mutex> lock(_tasksMutex);
    if (_tasks.empty()) return false;
    out = std::move(_tasks.front());
    _tasks.pop_front();
    return true;
}

bool ThreadPool::queueEmpty() {
    std::lock_guard<std::mutex> lock(_tasksMutex);
    return _tasks.empty();
}

void ThreadPool::workerLoop(int32_t index, const Flag &quit) {
    std::atomic<bool> &waiting = *_waitingFlags[static_cast<size_t>(index)];
    QueuedTask current;
    bool haveTask = popTask(current);
    while (true) {
        while (haveTask) {
            (*current.task)(index);
            // Checked after the task, not before: a task already popped is run even if the worker
            // was told to quit meanwhile.
            if (quit->load()) return;
            QueuedTask next;
            haveTask = popTask(next);
            current = std::move(next); // destroys the finished task
        }

        {
            // Held from the queue check until the wait begins. pushTask and shrink notify under
            // the same mutex, so a task or quit flag set in between cannot slip past unnoticed.
            std::unique_lock<std::mutex> wake(_wakeMutex);
            {
                std::lock_guard<std::mutex> idle(_idleMutex);
                ++_idleThreadNum;
            }
            waiting.store(true);
            while (true) {
                haveTask = popTask(current);
                if (haveTask || _stopping.load() || quit->load()) break;
                _wakeCondition.wait(wake);
            }
            waiting.store(false);
            {
                std::lock_guard<std::mutex> idle(_idleMutex);
                --_idleThreadNum;
            }
        }
        // Reached without a task only on stop or quit; a task popped in the wait loop is still run
        // first.
        if (!haveTask) return;
    }
}

void ThreadPool::pushTask(Task task, int32_t type) {
    if (!_fixedSize && !_stopping.load()) {
        const int32_t idle = getIdleThreadNum();
        // With a minimum of 2, three idle workers and an empty queue allow a shrink, one or two
        // idle change nothing, and none idle leads to a stretch.
        if (idle > _minThreadCount && queueEmpty()) {
            const int64_t now = monotonicNanoseconds();
            if (static_cast<float>((now - _lastShrinkTime) / 1'000'000) / 1000.0F > _shrinkPeriod) {
                shrink();
                // Read again because shrink waits for its joins; the next period counts from its
                // end.
                _lastShrinkTime = monotonicNanoseconds();
            }
        } else if (idle == 0) {
            stretch();
        }
    }
    {
        std::lock_guard<std::mutex> lock(_tasksMutex);
        _tasks.push_back(QueuedTask{type, std::make_unique<Task>(std::move(task))});
    }
    std::lock_guard<std::mutex> wake(_wakeMutex);
    _wakeCondition.notify_one();
}

void ThreadPool::stretch() {
    std::lock_guard<std::mutex> resize(_resizeMutex);
    // Checked under the resize lock: stop() sets the flag before taking that lock, so a thread is
    // either started in time to be collected there or not started.
    if (_stopping.load()) return;
    const int64_t start = monotonicNanoseconds();
    const int32_t before = _liveThreadCount;
    int32_t started = 0;
    // A slot is reused only once its old worker has been joined (its live flag is cleared after the join).
    for (int32_t i = 0; i < _maxThreadCount && started < _stretchBatch; ++i) {
        const auto slot = static_cast<size_t>(i);
        if (_liveFlags[slot]->load()) continue;
        // Cleared before the start, or the new worker would leave after its first task.
        _quitFlags[slot]->store(false);
        addThread(i);
        _liveFlags[slot]->store(true);
        ++_liveThreadCount;
        ++started;
    }
    if (started > 0) {
        std::printf("stretch pool from %d to %d, waste %f seconds\n", before, _liveThreadCount,
                    static_cast<double>(secondsSince(start)));
        std::fflush(stdout);
    }
}

void ThreadPool::shrink() {
    std::printf("shrink pool, _idleThreadNum = %d \n", getIdleThreadNum());
    const int64_t start = monotonicNanoseconds();
    std::vector<std::pair<size_t, std::thread>> picked;
    {
        std::lock_guard<std::mutex> resize(_resizeMutex);
        if (_stopping.load()) return;
        // Never goes below the minimum: 5 live with a minimum of 4 gives a budget of at most 1.
        int32_t budget = std::min(_shrinkBatch, _liveThreadCount - _minThreadCount);
        for (int32_t i = 0; i < _maxThreadCount && budget > 0; ++i) {
            const auto slot = static_cast<size_t>(i);
            // A worker clears its waiting flag before running a task, so a task that pushes and
            // triggers a shrink cannot pick its own thread and join itself.
            if (_liveFlags[slot]->load() && _waitingFlags[slot]->load() && _workers[slot].joinable()) {
                _quitFlags[slot]->store(true);
                // Moving the handle out keeps a concurrent stop() from joining it too, while the
                // live flag, still set, keeps stretch off the slot.
                picked.emplace_back(slot, std::move(_workers[slot]));
                --budget;
            }
        }
    }
    {
        std::lock_guard<std::mutex> wake(_wakeMutex);
        // Wakes all, since a single notification could reach a worker that was not picked.
        _wakeCondition.notify_all();
    }
    // Joined without the resize lock: a picked worker may still be finishing a task that pushes again.
    for (auto &item : picked) item.second.join();
    {
        std::lock_guard<std::mutex> resize(_resizeMutex);
        for (auto &item : picked) {
            _liveFlags[item.first]->store(false);
            --_liveThreadCount;
        }
    }
    std::printf("shrink %d threads, waste: %f seconds\n", static_cast<int32_t>(picked.size()),
                static_cast<double>(secondsSince(start)));
    std::fflush(stdout);
}

void ThreadPool::stop() {
    // The exchange lets one call through, so the destructor does nothing after an earlier stop().
    if (_stopping.exchange(true)) return;
    {
        std::lock_guard<std::mutex> wake(_wakeMutex);
        _wakeCondition.notify_all();
    }
    std::vector<std::pair<size_t, std::thread>> joining;
    {
        std::lock_guard<std::mutex> resize(_resizeMutex);
        for (size_t slot = 0; slot < _workers.size(); ++slot) {
            if (_liveFlags[slot]->load() && _workers[slot].joinable()) joining.emplace_back(slot, std::move(_workers[slot]));
        }
    }
    // The workers run every queued task before they see the stop in their wait.
    for (auto &item : joining) item.second.join();
    {
        std::lock_guard<std::mutex> resize(_resizeMutex);
        for (auto &item : joining) {
            _liveFlags[item.first]->store(false);
            --_liveThreadCount;
        }
    }
    // Tasks still queued, as in a pool without workers, are dropped unrun. Swapping them out
    // destroys them after the queue lock is released, so their destructors do not run under it.
    std::deque<QueuedTask> leftover;
    {
        std::lock_guard<std::mutex> lock(_tasksMutex);
        leftover.swap(_tasks);
    }
}

} // namespace qz
