#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/Scheduler.h"
#include "network/HttpClient.h"

namespace qz::test {

// A scheduler installed as the running engine's, advanced in real time on the test's (main) thread the way the
// engine's tick does. Ends like the engine: the HTTP client goes first, then the scheduler.
class EngineLoop {
public:
    EngineLoop() : scheduler(std::make_shared<Scheduler>()) {
        std::weak_ptr<Scheduler> weak = scheduler;
        setEngineSchedulerProvider([weak]() { return weak.lock(); });
        _last = std::chrono::steady_clock::now();
    }
    ~EngineLoop() {
        network::HttpClient::destroyInstance();
        scheduler->removeAllPostedFunctions();
        setEngineSchedulerProvider(nullptr);
    }
    EngineLoop(const EngineLoop &) = delete;
    EngineLoop &operator=(const EngineLoop &) = delete;

    // One tick: timers with the real time since the previous tick, then the posted functions.
    void tick() {
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - _last).count();
        _last = now;
        scheduler->update(dt);
    }

    // Ticks every 2 ms until `done` holds or `seconds` have passed; true when it held.
    bool runUntil(const std::function<bool()> &done, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        tick();
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            tick();
        }
        return true;
    }

    void runFor(double seconds) {
        runUntil([]() { return false; }, seconds);
    }

    std::shared_ptr<Scheduler> scheduler;

private:
    std::chrono::steady_clock::time_point _last;
};

// Seconds since it was made.
class Stopwatch {
public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }

private:
    std::chrono::steady_clock::time_point _start{std::chrono::steady_clock::now()};
};

// How many handlers are inside a section at once, at most. A handler leaves before it sends the last bytes of
// its answer, so a client that starts its next request on seeing the answer can never overlap with it.
class ConcurrencyGauge {
public:
    void enter() {
        std::lock_guard<std::mutex> lock(_mutex);
        _highest = std::max(_highest, ++_now);
    }
    void leave() {
        std::lock_guard<std::mutex> lock(_mutex);
        --_now;
    }
    int highest() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _highest;
    }

private:
    mutable std::mutex _mutex;
    int _now{0};
    int _highest{0};
};

} // namespace qz::test
