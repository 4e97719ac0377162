/*
 * Runs at most one job per process on a helper thread that is started ahead of time. The calls
 * share one lazily made object, whose flags are guarded by a mutex and announced through one
 * condition variable.
 */
#include "application/StartupThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace qz {

namespace {

class StartupThread {
public:
    // A job already handed over still runs to its end before the join returns.
    ~StartupThread() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        if (thread.joinable()) thread.join();
    }

    void start() {
        std::lock_guard<std::mutex> lock(mutex);
        if (started) return;
        started = true;
        thread = std::thread([this]() { run(); });
    }

    bool hand(std::function<void()> &&next) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // False means the job will not run here, either because no thread was started or
            // because one job was already accepted.
            if (!started || taken) return false;
            taken = true;
            job = std::move(next);
        }
        changed.notify_all();
        return true;
    }

    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns at once when no job was accepted. Called from inside the job it would never
        // return.
        changed.wait(lock, [this]() { return !taken || done; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this]() { return quit || job; });
        if (!job) return;
        std::function<void()> work = std::move(job);
        lock.unlock();
        // Runs unlocked so that other threads can still call in. An exception leaving the job
        // would terminate the process.
        work();
        lock.lock();
        done = true;
        lock.unlock();
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    std::function<void()> job;
    bool started{false};
    bool taken{false};
    bool done{false};
    bool quit{false};
};

StartupThread &startupThread() {
    static StartupThread instance;
    return instance;
}

} // namespace

void startStartupThread() { startupThread().start(); }

bool runOnStartupThread(std::function<void()> job) { return startupThread().hand(std::move(job)); }

void waitForStartupJob() { startupThread().wait(); }

} // namespace qz
