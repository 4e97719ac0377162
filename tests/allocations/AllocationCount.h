#pragma once

// Counts the calls of the global operator new made by each thread, for a benchmark that reports heap allocations
// per frame and a test that a frame makes none. It replaces the global allocation functions, so it belongs in one
// source file of one executable.

#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

// Constant-initialised, so counting needs no initialisation on a thread's first allocation.
inline thread_local uint64_t threadAllocationCount = 0;

// The calling thread's operator new calls so far.
inline uint64_t mainThreadAllocations() { return threadAllocationCount; }

inline void *countedAllocation(std::size_t size, std::size_t alignment) {
    ++threadAllocationCount;
    if (size == 0) size = 1;
    void *memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

} // namespace bench

void *operator new(std::size_t size) { return bench::countedAllocation(size, 0); }
void *operator new[](std::size_t size) { return bench::countedAllocation(size, 0); }
void *operator new(std::size_t size, std::align_val_t alignment) {
    return bench::countedAllocation(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
    return bench::countedAllocation(size, static_cast<std::size_t>(alignment));
}
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void *memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
