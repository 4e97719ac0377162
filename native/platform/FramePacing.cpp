#include "platform/FramePacing.h"

#include <cerrno>
#include <ctime>

namespace qz {

int64_t MonotonicLoopClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void MonotonicLoopClock::sleepMilliseconds(int32_t ms) {
    // One sleep; a signal cuts it short so that the loop sees a termination request at once.
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

} // namespace qz
