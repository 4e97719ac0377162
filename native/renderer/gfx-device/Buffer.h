#pragma once

#include <cstdint>
#include <memory>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

// A GPU buffer or a view into one. initialize/resize/destroy keep the bookkeeping here and call the backend hooks.
// A backend that overrides update(data, size) should add `using Buffer::update;` to keep the other forms.
class Buffer : public RefCounted, public GFXObject {
public:
    Buffer();
    ~Buffer() override;

    static uint32_t computeHash(const BufferInfo &info);

    void initialize(const BufferInfo &info);
    void initialize(const BufferViewInfo &info);
    void resize(uint32_t size);
    void destroy();

    // Copies into the staging copy when there is one and the range fits; otherwise does nothing.
    void write(const uint8_t *data, uint32_t offset, uint32_t size) const;
    // Pushes the staging copy to the GPU.
    void update() { flush(getStagingAddress()); }

    virtual void update(const void *data, uint32_t size) = 0;
    // Sends `size` bytes to the range of the buffer (of the view, for a view) that starts `offset` bytes in; the
    // rest of the buffer keeps what it held. A range that does not lie inside the buffer is refused: an error line,
    // nothing sent, false.
    bool update(const void *data, uint32_t offset, uint32_t size);
    virtual void flush(const uint8_t *data) { update(data, _size); }
    virtual uint8_t *getStagingAddress() const { return _data.get(); }

    BufferUsageBit getUsage() const { return _usage; }
    MemoryUsageBit getMemUsage() const { return _memUsage; }
    uint32_t getStride() const { return _stride; }
    uint32_t getCount() const { return _count; }
    uint32_t getSize() const { return _size; }
    uint32_t getOffset() const { return _offset; }
    BufferFlagBit getFlags() const { return _flags; }
    bool isBufferView() const { return _isBufferView; }

protected:
    virtual void doInit(const BufferViewInfo &info) = 0;
    virtual void doInit(const BufferInfo &info) = 0;
    // Called while the object still holds the old size and count.
    virtual void doResize(uint32_t size, uint32_t count) = 0;
    virtual void doDestroy() = 0;
    // The ranged update, given a non-empty range that lies inside the buffer.
    virtual void doUpdate(const void *data, uint32_t offset, uint32_t size) = 0;

    // Laid out to leave no hole: the first field in the room the object bases leave after theirs, the flag last,
    // so that a backend's small fields can follow it.
    BufferUsageBit _usage{BufferUsageBit::NONE};
    std::unique_ptr<uint8_t[]> _data; // staging copy, only with BufferFlagBit::ENABLE_STAGING_WRITE
    MemoryUsageBit _memUsage{MemoryUsageBit::NONE};
    uint32_t _stride{0};
    uint32_t _count{0};
    uint32_t _size{0};
    uint32_t _offset{0};
    BufferFlagBit _flags{BufferFlagBit::NONE};
    bool _isBufferView{false};
};

} // namespace qz::gfx
