#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"

namespace qz {

class Scheduler;

// A timed callback owned by a scheduler entry. A new timer holds elapsed -1, meaning "not started": the first
// update only starts it.
class Timer : public RefCounted {
public:
    static constexpr uint32_t REPEAT_FOREVER = 0xFFFFFFFE;

    ~Timer() override = default;
    virtual void trigger(float seconds) = 0;
    // Removes this timer from its scheduler.
    virtual void cancel() = 0;

    float getInterval() const { return interval; }
    float getElapsed() const { return elapsed; }
    uint32_t getFireCount() const { return fireCount; }
    uint32_t getRepeat() const { return repeat; }

protected:
    Timer() = default;

    friend class Scheduler;
    Scheduler *scheduler{nullptr}; // not counted
    float elapsed{-1.0F};
    bool repeatsForever{false};
    bool delayPending{false};
    uint32_t fireCount{0};
    uint32_t repeat{0};
    float delay{0.0F};
    float interval{0.0F};
};

class TimerTargetCallback final : public Timer {
public:
    using Callback = std::function<void(float)>;

    void trigger(float seconds) override;
    void cancel() override;

    void *getTarget() const { return target; }
    const std::string &getKey() const { return key; }

private:
    friend class Scheduler;
    TimerTargetCallback() = default;

    void *target{nullptr}; // groups and identifies timers, never dereferenced
    Callback callback;
    std::string key;
};

// The engine's timers, advanced once per tick, and the queue through which any thread hands work to the main
// thread. Everything except postToEngineThread belongs to the main thread.
class Scheduler final {
public:
    using Function = std::function<void()>;
    // Monotonic nanoseconds; replaceable so the drain budget can be tested exactly.
    using Clock = std::function<int64_t()>;

    static constexpr int64_t POSTED_FUNCTIONS_BUDGET_NS = 17'000'000;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;

    // Adds a keyed timer, or only changes the interval of the target's timer with the same key. `paused` applies
    // to a target that has no timers yet. A timer with repeat n fires n + 1 times.
    void schedule(const TimerTargetCallback::Callback &callback, void *target, float interval, uint32_t repeat,
                  float delay, bool paused, const std::string &key);
    void schedule(const TimerTargetCallback::Callback &callback, void *target, float interval, bool paused,
                  const std::string &key);
    void unschedule(const std::string &key, void *target);
    void unscheduleAllForTarget(void *target);
    void unscheduleAll();
    bool isScheduled(const std::string &key, void *target) const;
    void pauseTarget(void *target);
    void resumeTarget(void *target);
    bool isTargetPaused(void *target) const;

    // Advances every timer by dt seconds, then drains the posted functions.
    void update(float dt);

    // Any thread. Empty functions are ignored.
    void postToEngineThread(const Function &function);
    // Runs posted functions in order until 17 ms have passed; the rest stays at the front of the queue.
    void runPostedFunctions();
    void removeAllPostedFunctions();
    size_t getPostedFunctionCount() const;

    void setClock(Clock clock);

private:
    friend class TimerTargetCallback;

    struct TargetEntry {
        std::vector<Timer *> timers; // one counted reference each
        void *target{nullptr};
        int32_t cursor{0};
        Timer *runningTimer{nullptr};
        bool runningTimerRetained{false};
        bool paused{false};
    };

    void updateTimer(TargetEntry &entry, Timer *timer, float dt);
    void removeTimerAt(TargetEntry &entry, size_t index);
    void cancelTimer(TimerTargetCallback *timer);
    void removeAllTimersOf(TargetEntry &entry);
    void removeEntry(void *target);
    TargetEntry *findEntry(void *target) const;

    std::unordered_map<void *, std::unique_ptr<TargetEntry>> _timersByTarget;
    TargetEntry *_currentEntry{nullptr};
    bool _currentEntryEmptied{false};

    std::vector<Function> _postedFunctions;
    mutable std::mutex _postedMutex;
    Clock _clock;
};

// Process-wide list of counted objects whose last frame reference is dropped after the engine's tick event.
// Main thread only.
class PendingReleaseList final {
public:
    // Hands over one reference the caller already holds.
    static void add(RefCounted *object);
    // Drops one reference of every listed object in list order. Objects added while this runs (by a destructor)
    // stay listed for the next call.
    static void releaseAll();
    static size_t size();
};

// How code off the main thread reaches the running engine's scheduler. The application installs the provider
// when it starts (it looks the current application up and returns its engine's scheduler); the provider returns
// an empty pointer while no engine or scheduler exists, for example during a restart. Any thread.
using EngineSchedulerProvider = std::function<std::shared_ptr<Scheduler>()>;
void setEngineSchedulerProvider(EngineSchedulerProvider provider);
// The current engine's scheduler, or an empty pointer (also when no provider is installed).
std::shared_ptr<Scheduler> getEngineScheduler();

} // namespace qz
