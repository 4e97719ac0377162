#pragma once

#include <cstddef>
#include <new>

namespace qz {

// Free lists of small blocks (up to 256 bytes, in classes of 16), one set per thread, for objects made and
// dropped at a high rate (the script wrappers of bound objects, their private objects and map entries). A block
// freed on another thread than the one that made it joins that thread's list, which is as good: every block of a
// class has the same size. Each list keeps at most 8 MiB of blocks (a collection finalizes the wrappers of
// tens of thousands of objects at once, which the next frames make again) and gives the rest back to the system;
// what a thread's lists hold is freed when the thread ends. Sanitizer builds go straight to the system allocator,
// so that the tools see every allocation and every free.
class SmallBlockPool {
public:
    static constexpr size_t kLargest = 256;
    static void *allocate(size_t size);
    static void deallocate(void *block, size_t size) noexcept;
};

// A standard allocator over the pool, for node-based containers and shared blocks of one object.
template <typename T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U> &) noexcept {} // NOLINT(google-explicit-constructor)
    T *allocate(size_t n) { return static_cast<T *>(SmallBlockPool::allocate(n * sizeof(T))); }
    void deallocate(T *p, size_t n) noexcept { SmallBlockPool::deallocate(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PoolAllocator<U> &) const noexcept {
        return true;
    }
};

} // namespace qz
