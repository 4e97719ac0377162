/*
 * Implements a byte block from the C heap with a write position that reservations, writes and
 * in-place advances share. ensureSpace grows the block through the virtual resize, so a derived
 * buffer can supply other storage and keep the writing code.
 */
#include "editor-support/middleware/IOBuffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qz::middleware {

IOBuffer::IOBuffer(std::size_t size) {
    if (size == 0) return;
    _buffer = static_cast<uint8_t *>(std::calloc(size, 1));
    // The size is set only with a block behind it, so a failed allocation leaves a capacity of 0.
    if (_buffer) _bufferSize = size;
}

IOBuffer::~IOBuffer() { std::free(_buffer); }

void IOBuffer::resize(std::size_t newSize, bool needCopy) {
    if (newSize <= _bufferSize) return;
    auto *grown = static_cast<uint8_t *>(std::calloc(newSize, 1));
    if (grown == nullptr) return; // the old block stays: writes past it keep being dropped
    if (needCopy && _buffer) std::memcpy(grown, _buffer, _bufferSize);
    std::free(_buffer);
    _buffer = grown;
    _bufferSize = newSize;
    _outRange = false;
}

bool IOBuffer::ensureSpace(std::size_t size, bool needCopy) {
    // Fixed before the callback and the return to 0, either of which may lower the position. At
    // position 90, 20 more bytes end at 110; a block of 100 then grows to 137.
    const std::size_t end = _curPos + size;
    bool full = false;
    if (_maxSize > 0 && end > _maxSize) {
        if (_fullCallback) _fullCallback();
        full = true;
    }
    if (!needCopy) _curPos = 0;
    if (_bufferSize < end) {
        resize(static_cast<std::size_t>(std::floor(static_cast<double>(end) * 1.25)), needCopy);
        if (_resizeCallback) _resizeCallback();
    }
    return full;
}

void IOBuffer::writeWord(const void *word) { put(word, 4); }

void IOBuffer::put(const void *data, std::size_t size) {
    if (size == 0) return;
    if (_buffer == nullptr || _bufferSize < _curPos + size) {
        _outRange = true;
        return;
    }
    std::memcpy(_buffer + _curPos, data, size);
    _curPos += size;
}

void IOBuffer::writeBytes(const void *data, std::size_t size) {
    ensureSpace(size, true);
    // Checked again with the current position: the growth may have failed, and a full callback may
    // have moved the position.
    if (_buffer == nullptr || _bufferSize < _curPos + size) {
        _outRange = true;
        return;
    }
    if (size > 0) std::memcpy(_buffer + _curPos, data, size);
    _curPos += size;
}

void IOBuffer::advance(std::size_t size) {
    if (_bufferSize < _curPos + size) {
        _outRange = true;
        return;
    }
    _curPos += size;
}

void IOBuffer::clear() {
    if (_buffer && _curPos > 0) std::memset(_buffer, 0, _curPos);
    _curPos = 0;
}

} // namespace qz::middleware
