#pragma once

// A growable byte buffer with a write position, written by the animation players and read by the scripts. Writes
// never grow it on their own: a writer reserves first (ensureSpace), which grows the block by a quarter more than
// asked and reports when the reservation passes the buffer's maximum size. A write that does not fit is dropped
// and marks the buffer out of range until the next growth. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qz::middleware {

class IOBuffer {
public:
    using Callback = std::function<void()>;

    IOBuffer() = default;
    // A zero-filled block of `size` bytes.
    explicit IOBuffer(std::size_t size);
    virtual ~IOBuffer();
    IOBuffer(const IOBuffer &) = delete;
    IOBuffer &operator=(const IOBuffer &) = delete;

    // Grows the block to newSize bytes (zero-filled, the old bytes copied when needCopy); never shrinks. The write
    // position is kept and the out-of-range mark cleared.
    virtual void resize(std::size_t newSize, bool needCopy);

    // Makes room for `size` bytes after the write position. Past the maximum size the full callback runs first and
    // the answer is true. Without needCopy the write position returns to 0. A block too small for the end asked
    // (as it was before any callback) grows to 1.25 times that end, and the resize callback runs.
    bool ensureSpace(std::size_t size, bool needCopy);

    void writeFloat(float value) { writeWord(&value); }
    void writeUint32(uint32_t value) { writeWord(&value); }
    // Reserves (with copy) and appends `size` bytes.
    void writeBytes(const void *data, std::size_t size);
    // Appends `size` bytes where the block as it is has room for them; otherwise drops them and marks the buffer out
    // of range. Nothing to append changes nothing.
    void put(const void *data, std::size_t size);
    // Moves the write position on by `size` bytes already written in place; past the capacity the position stays
    // and the buffer is marked out of range.
    void advance(std::size_t size);
    void reset() { _curPos = 0; }
    // Zero-fills the written bytes, then returns to the start.
    void clear();

    void setMaxSize(std::size_t maxSize) { _maxSize = maxSize; }
    std::size_t getMaxSize() const { return _maxSize; }
    void setFullCallback(Callback callback) { _fullCallback = std::move(callback); }
    void setResizeCallback(Callback callback) { _resizeCallback = std::move(callback); }

    uint8_t *getBuffer() const { return _buffer; }
    uint8_t *getCurBuffer() const { return _buffer ? _buffer + _curPos : nullptr; }
    std::size_t getCapacity() const { return _bufferSize; }
    std::size_t getCurPos() const { return _curPos; }
    bool isOutRange() const { return _outRange; }
    void setOutRange(bool outRange) { _outRange = outRange; }

protected:
    void writeWord(const void *word);

    uint8_t *_buffer{nullptr};
    std::size_t _bufferSize{0};
    std::size_t _curPos{0};
    std::size_t _maxSize{0};
    bool _outRange{false};
    Callback _fullCallback;
    Callback _resizeCallback;
};

} // namespace qz::middleware
