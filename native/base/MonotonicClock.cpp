#include "base/MonotonicClock.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace qz {

namespace {

constexpr int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;

} // namespace

int64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * NANOSECONDS_PER_SECOND + ts.tv_nsec;
}

void sleepMonotonicNanoseconds(int64_t nanoseconds) {
    if (nanoseconds <= 0) {
        return;
    }
    // An absolute deadline, so a wake-up by a signal resumes the same sleep instead of starting it again.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int64_t total = static_cast<int64_t>(deadline.tv_nsec) + nanoseconds % NANOSECONDS_PER_SECOND;
    const int64_t seconds = nanoseconds / NANOSECONDS_PER_SECOND + total / NANOSECONDS_PER_SECOND;
    if (seconds > std::numeric_limits<time_t>::max() - deadline.tv_sec) {
        deadline.tv_sec = std::numeric_limits<time_t>::max(); // saturate at the largest representable time
        deadline.tv_nsec = NANOSECONDS_PER_SECOND - 1;
    } else {
        deadline.tv_sec += static_cast<time_t>(seconds);
        deadline.tv_nsec = static_cast<long>(total % NANOSECONDS_PER_SECOND);
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace qz
