#include "platform/FramePacing.h"

#include <ctime>

#include "base/MonotonicClock.h"

namespace qz {

int64_t MonotonicLoopClock::now() { return monotonicNanoseconds(); }

void MonotonicLoopClock::sleepMilliseconds(int32_t ms) {
    // One sleep; a signal cuts it short so that the loop sees a termination request at once.
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

} // namespace qz
