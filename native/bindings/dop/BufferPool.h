#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bindings/dop/BufferAllocator.h"

namespace se {

// Equally sized chunks for a pool of fixed-size entries; remembers each chunk's data address for native readers.
class BufferPool final : public BufferAllocator {
public:
    // Entry bits must be below 32 and the chunk (entry size times 2^entryBits) must fit 32 bits; otherwise
    // the reason is written to `why` and the pool must not be made.
    static bool validate(uint32_t entryBits, uint32_t bytesPerEntry, std::string *why);

    // An invalid pool (see validate) keeps zero-sized chunks and allocates nothing.
    BufferPool(uint32_t type, uint32_t entryBits, uint32_t bytesPerEntry);
    ~BufferPool() override;

    Object *allocateNewChunk();

    bool isValid() const { return _valid; }
    uint32_t entryBits() const { return _entryBits; }
    uint32_t bytesPerEntry() const { return _bytesPerEntry; }
    uint32_t entriesPerChunk() const { return _entriesPerChunk; }
    uint32_t entryMask() const { return _entryMask; }
    uint32_t chunkMask() const { return _chunkMask; }
    uint32_t bytesPerChunk() const { return _bytesPerChunk; }
    uint32_t poolType() const { return _poolType; }
    const std::vector<uint8_t *> &chunks() const { return _chunks; }

private:
    std::vector<uint8_t *> _chunks;
    uint32_t _entryBits;
    uint32_t _bytesPerEntry;
    uint32_t _entriesPerChunk{0};
    uint32_t _entryMask{0};
    uint32_t _chunkMask{0};
    uint32_t _bytesPerChunk{0};
    uint32_t _poolType;
    bool _valid{false};
};

} // namespace se
