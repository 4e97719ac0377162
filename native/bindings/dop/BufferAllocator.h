#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace se {

class Object;

// Hands out zero-filled script ArrayBuffers under an index the script chooses, holding one reference on each
// (no root: a buffer stays valid while script references it).
class BufferAllocator {
public:
    explicit BufferAllocator(uint32_t type);
    virtual ~BufferAllocator();
    BufferAllocator(const BufferAllocator &) = delete;
    BufferAllocator &operator=(const BufferAllocator &) = delete;

    // The new ArrayBuffer stored under the index (replacing what was there), or null when none could be made.
    Object *alloc(uint32_t index, uint32_t bytes);
    void free(uint32_t index);

    uint32_t type() const { return _type; }
    size_t bufferCount() const { return _buffers.size(); }
    Object *bufferAt(uint32_t index) const;

protected:
    std::unordered_map<uint32_t, Object *> _buffers{8};
    uint32_t _type;
};

} // namespace se
