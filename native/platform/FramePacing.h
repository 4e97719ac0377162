#pragma once

#include <chrono>
#include <cstdint>

namespace qz {

// The clock the frame loop paces against: a tick counter with its frequency and a millisecond sleep. The loop
// takes it as a parameter so that its arithmetic can be driven by a scripted clock.
class LoopClock {
public:
    virtual ~LoopClock() = default;
    virtual int64_t now() = 0;
    virtual int64_t frequency() = 0;
    virtual void sleepMilliseconds(int32_t ms) = 0;
    // Waits until `descriptor` is readable or `microseconds` have passed, whichever comes first; a descriptor
    // below 0 only waits. A signal ends the wait early. By default it returns at once: the loop turns again.
    virtual void waitReadable(int /*descriptor*/, int64_t /*microseconds*/) {}
    // Raises the system timer resolution for the loop's life; returns the period to hand back, 0 for none.
    virtual uint32_t beginTimerPeriod() { return 0; }
    virtual void endTimerPeriod(uint32_t /*period*/) {}
};

// The monotonic clock in nanoseconds. Linux sleeps already have sub-millisecond resolution; what delays a
// wake-up is the thread's timer slack (50 us by default), which the loop lowers for its life instead of raising
// a timer period: the "period" handed back is the slack to restore, in nanoseconds.
class MonotonicLoopClock final : public LoopClock {
public:
    int64_t now() override;
    int64_t frequency() override { return 1000000000; }
    void sleepMilliseconds(int32_t ms) override;
    void waitReadable(int descriptor, int64_t microseconds) override;
    uint32_t beginTimerPeriod() override;
    void endTimerPeriod(uint32_t period) override;
};

namespace pacing {

// Counter ticks in one frame at the given rate, truncated. A rate of 0 or less gives 0: every turn runs the task.
inline int64_t loopTicksPerFrame(int64_t frequency, int32_t fps) {
    if (fps <= 0) {
        return 0;
    }
    return static_cast<int64_t>(static_cast<double>(frequency) * (1.0 / fps));
}

// Whole milliseconds to sleep before the frame is due, one short of the due time; the loop sleeps only when this
// is above 1.
inline int32_t loopSleepMilliseconds(int64_t ticksPerFrame, int64_t elapsed, int64_t frequency) {
    return static_cast<int32_t>(((ticksPerFrame - elapsed) * 1000) / frequency - 1);
}

// The time left before the frame is due in microseconds, rounded up so that a wait of it ends at or after the
// due time.
inline int64_t loopWaitMicroseconds(int64_t ticksPerFrame, int64_t elapsed, int64_t frequency) {
    return ((ticksPerFrame - elapsed) * 1000000 + frequency - 1) / frequency;
}

} // namespace pacing
} // namespace qz
