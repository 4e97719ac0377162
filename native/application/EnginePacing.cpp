#include "application/EnginePacing.h"

#include <cerrno>
#include <ctime>

namespace qz {

int64_t MonotonicTickClock::nowNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void MonotonicTickClock::sleepNanoseconds(int64_t nanoseconds) {
    if (nanoseconds <= 0) {
        return;
    }
    // An absolute deadline, so a wake-up by a signal resumes the same sleep instead of starting it again.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    int64_t total = static_cast<int64_t>(deadline.tv_nsec) + nanoseconds;
    deadline.tv_sec += static_cast<time_t>(total / 1000000000);
    deadline.tv_nsec = static_cast<long>(total % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace qz
