#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qz {

// Bump allocator over one block, safe for several allocating threads at once; the block travels with a message
// and is freed as a whole.
class AtomicLinearAllocator final {
public:
    // alignment 1 means plain heap memory, anything else aligned heap memory.
    AtomicLinearAllocator(size_t capacity, size_t alignment);
    ~AtomicLinearAllocator();
    AtomicLinearAllocator(const AtomicLinearAllocator &) = delete;
    AtomicLinearAllocator &operator=(const AtomicLinearAllocator &) = delete;

    // An aligned slice of `length` bytes, or null when it does not fit or the length is 0. `alignment` must be a
    // power of two.
    void *allocate(size_t length, size_t alignment);
    template <typename T>
    T *allocate(size_t count) {
        return static_cast<T *>(allocate(count * sizeof(T), alignof(T)));
    }
    void reset() { _used.store(0); }

    uint8_t *getBuffer() const { return _buffer; }
    size_t getCapacity() const { return _capacity; }
    size_t getUsedSize() const { return _used.load(); }

private:
    uint8_t *_buffer{nullptr};
    size_t _capacity{0};
    size_t _alignment{1};
    std::atomic<size_t> _used{0};
};

} // namespace qz
