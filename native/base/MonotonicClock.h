#pragma once

#include <cstdint>

namespace qz {

// The monotonic clock every timer, pacing step and script clock of the engine reads, in nanoseconds.
int64_t monotonicNanoseconds();

// Sleeps until the monotonic clock has advanced by at least `nanoseconds` (nothing for 0 or less). A signal does
// not shorten it: the sleep resumes towards the same deadline.
void sleepMonotonicNanoseconds(int64_t nanoseconds);

} // namespace qz
