#include "base/AllocatorSettings.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace qz {

namespace {

bool tunedByEnvironment() {
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr) return true;
    return std::getenv("MALLOC_TRIM_THRESHOLD_") != nullptr || std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr;
}

} // namespace

bool applyAllocatorSettings(const AllocatorSettings &settings) {
    if (tunedByEnvironment()) return false;
    // mallopt takes ints; the largest mmap threshold glibc accepts on 64-bit is 32 MiB.
    const bool trim = mallopt(M_TRIM_THRESHOLD, static_cast<int>(settings.trimThreshold)) == 1;
    const bool mmap = mallopt(M_MMAP_THRESHOLD, static_cast<int>(settings.mmapThreshold)) == 1;
    return trim && mmap;
}

} // namespace qz
