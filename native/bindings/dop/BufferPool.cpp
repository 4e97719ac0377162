/*
 * Checks the pool's sizes, derives its counts and masks from them, and adds chunks one at a time
 * through the base allocator, with the current chunk count as the next index.
 */
#include "bindings/dop/BufferPool.h"

#include <cstdio>

#include "bindings/jswrapper/v8/Object.h"

namespace se {

bool BufferPool::validate(uint32_t entryBits, uint32_t bytesPerEntry, std::string *why) {
    char text[160];
    if (entryBits >= 32) {
        snprintf(text, sizeof(text), "entry bits %u out of range, must be below 32", entryBits);
        if (why) *why = text;
        return false;
    }
    // Widening before the shift keeps the product exact: 2^20 entries of 4096 bytes give 2^32,
    // which is refused, where 32 bits would wrap to 0.
    const uint64_t chunk = static_cast<uint64_t>(bytesPerEntry) << entryBits;
    if (chunk > UINT32_MAX) {
        snprintf(text, sizeof(text), "chunk of %u entries of %u bytes does not fit 32 bits", 1U << entryBits,
                 bytesPerEntry);
        if (why) *why = text;
        return false;
    }
    return true;
}

BufferPool::BufferPool(uint32_t type, uint32_t entryBits, uint32_t bytesPerEntry)
    : BufferAllocator(type), _entryBits(entryBits), _bytesPerEntry(bytesPerEntry), _poolType(type) {
    _valid = validate(entryBits, bytesPerEntry, nullptr);
    if (!_valid) return;
    // With 8 entry bits and 48 bytes per entry this gives 256 entries, an entry mask of 255 and
    // 12288 bytes.
    _entriesPerChunk = 1U << entryBits;
    _entryMask = _entriesPerChunk - 1;
    _chunkMask = ~(_entryMask | 0x40000000U);
    _bytesPerChunk = bytesPerEntry * _entriesPerChunk;
}

BufferPool::~BufferPool() { _chunks.clear(); }

Object *BufferPool::allocateNewChunk() {
    if (!_valid) return nullptr;
    Object *buffer = alloc(static_cast<uint32_t>(_chunks.size()), _bytesPerChunk);
    if (!buffer) return nullptr;
    uint8_t *data = nullptr;
    buffer->arrayBufferData(&data);
    // Pushed only on success, so after a failure the next call tries the same index again.
    _chunks.push_back(data);
    return buffer;
}

} // namespace se
