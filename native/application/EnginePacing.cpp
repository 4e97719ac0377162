/*
 * Implements the engine's tick clock by forwarding both calls to the base monotonic clock
 * functions.
 */
#include "application/EnginePacing.h"

#include "base/MonotonicClock.h"

namespace qz {

int64_t MonotonicTickClock::nowNanoseconds() { return monotonicNanoseconds(); }

void MonotonicTickClock::sleepNanoseconds(int64_t nanoseconds) { sleepMonotonicNanoseconds(nanoseconds); }

} // namespace qz
