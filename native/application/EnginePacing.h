#pragma once

#include <cstdint>

namespace qz {

// The monotonic clock of the engine tick, with a sleep that lasts at least the asked time. The tick takes it
// as a parameter so that its pacing can be driven by a scripted clock.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual int64_t nowNanoseconds() = 0;
    // Sleeps until at least `nanoseconds` have passed, resuming after early wake-ups.
    virtual void sleepNanoseconds(int64_t nanoseconds) = 0;
};

class MonotonicTickClock final : public TickClock {
public:
    int64_t nowNanoseconds() override;
    void sleepNanoseconds(int64_t nanoseconds) override;
};

namespace pacing {

// The frame time the engine starts with, one sixtieth of a second rounded up.
inline constexpr int64_t DEFAULT_NANOSECONDS_PER_FRAME = 16666667;

// The engine's frame time for a rate: (1 / n) seconds in nanoseconds, truncated through 32 bits. 60 gives
// 16,666,666.
inline int64_t preferredNanosecondsPerFrame(int32_t fps) {
    return static_cast<int64_t>(static_cast<int32_t>((1.0 / fps) * 1000000000.0));
}

// How long the tick sleeps before its work: P - S when the preferred time P exceeds the smoothed work time S,
// otherwise 0.
inline int64_t tickSleepNanoseconds(int64_t preferred, double smoothed) {
    if (static_cast<double>(preferred) > smoothed) {
        return preferred - static_cast<int64_t>(smoothed);
    }
    return 0;
}

// The smoothed work time after a tick whose own work took `measured` nanoseconds.
inline double smoothFrameNanoseconds(int64_t measured, double smoothed) {
    return static_cast<double>(measured) * 0.9 + smoothed * 0.1;
}

// dt handed to the scheduler and the tick event.
inline float frameDeltaSeconds(double smoothed) { return static_cast<float>(smoothed) / 1000000000.0F; }

} // namespace pacing
} // namespace qz
