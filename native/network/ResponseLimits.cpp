#include "network/ResponseLimits.h"

#include <atomic>

namespace qz::network {

namespace {
std::atomic<size_t> responseBodyLimit{DEFAULT_RESPONSE_BODY_LIMIT};
} // namespace

size_t getResponseBodyLimit() { return responseBodyLimit.load(std::memory_order_relaxed); }

void setResponseBodyLimit(size_t bytes) { responseBodyLimit.store(bytes, std::memory_order_relaxed); }

} // namespace qz::network
