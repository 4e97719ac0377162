#pragma once

// The system's lock-free concurrent queue, included here only. Its memory fences are sound, but ThreadSanitizer
// cannot model fences, and GCC says so (-Wtsan) wherever the queue's code is inlined into an instrumented build;
// the warning is silenced for this header's code, nothing else.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include "concurrentqueue.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
