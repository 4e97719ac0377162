#pragma once

#include <cstddef>

namespace qz {

// The allocator's thresholds for a process drawing frames. The GL driver allocates and frees megabytes on the
// render thread every frame; with glibc's defaults the freed top of that thread's arena is handed back to the
// kernel each time (madvise) and faulted in again the next frame. A trim threshold above a frame's churn keeps
// those pages, and a fixed mmap threshold keeps large blocks in the arena instead of a map and unmap per block.
struct AllocatorSettings {
    size_t trimThreshold{256U << 20};
    size_t mmapThreshold{32U << 20};
};

// Applies the settings once, at start-up, before the threads start; nothing when the environment tunes the
// allocator itself (GLIBC_TUNABLES naming a malloc setting, or MALLOC_TRIM_THRESHOLD_ / MALLOC_MMAP_THRESHOLD_).
// True when they were applied.
bool applyAllocatorSettings(const AllocatorSettings &settings = {});

} // namespace qz
