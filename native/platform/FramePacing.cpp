/*
 * Implements the loop clock on Linux calls: monotonic time, sleeps and waits that signals can cut
 * short, and the calling thread's timer slack.
 */
#include "platform/FramePacing.h"

#include <poll.h>
#include <sys/prctl.h>

#include <ctime>

#include "base/MonotonicClock.h"

namespace qz {

int64_t MonotonicLoopClock::now() { return monotonicNanoseconds(); }

void MonotonicLoopClock::sleepMilliseconds(int32_t ms) {
    // One sleep; a signal cuts it short so that the loop sees a termination request at once.
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

uint32_t MonotonicLoopClock::beginTimerPeriod() {
    const int previous = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    // An unreadable or zero slack is left unchanged; 0 then means there is nothing to restore.
    if (previous <= 0 || prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0) != 0) {
        return 0;
    }
    return static_cast<uint32_t>(previous);
}

void MonotonicLoopClock::endTimerPeriod(uint32_t period) { prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(period), 0, 0, 0); }

void MonotonicLoopClock::waitReadable(int descriptor, int64_t microseconds) {
    if (microseconds <= 0) {
        return;
    }
    // 1500000 microseconds become 1 s and 500000000 ns, since ppoll rejects nanoseconds of a full
    // second or more.
    const timespec timeout{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000L};
    pollfd readable{descriptor, POLLIN, 0};
    // With no descriptor, the empty set makes this a plain timed wait.
    ppoll(descriptor >= 0 ? &readable : nullptr, descriptor >= 0 ? 1 : 0, &timeout, nullptr);
}

} // namespace qz
