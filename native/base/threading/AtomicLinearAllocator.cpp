/*
 * Each allocation claims its slice by advancing one atomic offset with compare-and-swap, so
 * competing threads retry instead of locking.
 */
#include "base/threading/AtomicLinearAllocator.h"

#include <cstdlib>
#include <new>

namespace qz {

AtomicLinearAllocator::AtomicLinearAllocator(size_t capacity, size_t alignment) : _capacity(capacity), _alignment(alignment) {
    if (_alignment == 1) {
        _buffer = static_cast<uint8_t *>(std::malloc(capacity));
    } else {
        _buffer = static_cast<uint8_t *>(::operator new(capacity, std::align_val_t(alignment)));
    }
}

AtomicLinearAllocator::~AtomicLinearAllocator() {
    // Must mirror the constructor's choice: memory from aligned operator new may not go to free.
    if (_alignment == 1) {
        std::free(_buffer);
    } else {
        ::operator delete(_buffer, std::align_val_t(_alignment));
    }
}

void *AtomicLinearAllocator::allocate(size_t length, size_t alignment) {
    if (length == 0 || _buffer == nullptr) return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(_buffer);
    size_t used = _used.load();
    while (true) {
        // Rounds the address, not the offset: base 0x1000, used 5, alignment 8 give 0x1008, and
        // length 4 then makes newUsed 12, padding included.
        const uintptr_t aligned = (base + used + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
        if (aligned + length > base + _capacity) return nullptr;
        const size_t newUsed = aligned + length - base;
        // A failed exchange reloads used, so padding and fit are worked out again.
        if (_used.compare_exchange_weak(used, newUsed)) return reinterpret_cast<void *>(aligned);
    }
}

} // namespace qz
