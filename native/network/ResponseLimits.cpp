/*
 * Keeps the process-wide response limits in atomics that start from the header's defaults, so one
 * thread can change a limit while another reads it without a lock. Relaxed ordering is enough
 * because the values are plain numbers that announce no other data.
 */
#include "network/ResponseLimits.h"

#include <atomic>

namespace qz::network {

namespace {
std::atomic<size_t> responseBodyLimit{DEFAULT_RESPONSE_BODY_LIMIT};
std::atomic<long> stallBytesPerSecond{DEFAULT_STALL_LIMIT.bytesPerSecond};
std::atomic<long> stallSeconds{DEFAULT_STALL_LIMIT.seconds};
} // namespace

size_t getResponseBodyLimit() { return responseBodyLimit.load(std::memory_order_relaxed); }

void setResponseBodyLimit(size_t bytes) { responseBodyLimit.store(bytes, std::memory_order_relaxed); }

StallLimit getStallLimit() {
    return {stallBytesPerSecond.load(std::memory_order_relaxed), stallSeconds.load(std::memory_order_relaxed)};
}

void setStallLimit(StallLimit limit) {
    stallBytesPerSecond.store(limit.bytesPerSecond, std::memory_order_relaxed);
    stallSeconds.store(limit.seconds, std::memory_order_relaxed);
}

} // namespace qz::network
