/*
 * Manages a single malloc'ed block by passing its pointer and size between owners. Moves and
 * takeBuffer null the source, so one owner frees each block.
 */
#include "base/Data.h"

#include <cstring>
#include <utility>

namespace qz {

Data::Data(Data &&other) noexcept : _bytes(std::exchange(other._bytes, nullptr)), _size(std::exchange(other._size, 0)) {}

Data &Data::operator=(Data &&other) noexcept {
    // Moving into itself frees the block first, so the buffer ends empty rather than dangling.
    clear();
    _bytes = std::exchange(other._bytes, nullptr);
    _size = std::exchange(other._size, 0);
    return *this;
}

Data::~Data() { clear(); }

void Data::clear() {
    free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

void Data::copy(const unsigned char *bytes, uint32_t size) {
    clear();
    // The old content is already gone here, so bytes must not point into this object's own block.
    if (size == 0 || bytes == nullptr) return;
    auto *block = static_cast<unsigned char *>(malloc(size));
    if (!block) return;
    memcpy(block, bytes, size);
    _bytes = block;
    _size = size;
}

void Data::adoptBuffer(unsigned char *bytes, uint32_t size) {
    // Adopting the block already held changes only its size; freeing it would leave _bytes
    // dangling.
    if (bytes != _bytes) free(_bytes);
    _bytes = bytes;
    _size = size;
}

unsigned char *Data::takeBuffer(uint32_t *size) {
    if (size) *size = _size;
    unsigned char *block = _bytes;
    _bytes = nullptr;
    _size = 0;
    return block;
}

} // namespace qz
