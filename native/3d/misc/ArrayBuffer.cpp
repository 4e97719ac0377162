/*
 * Backs each buffer with a Storage object, from the installed maker or else from native memory.
 * Both allocating constructors go through make(), and storage enters through setJSArrayBuffer(),
 * which also caches its pointer and length. Those cached values serve the accessors and slice(),
 * so a storage must keep both fixed while it is held.
 */
#include "3d/misc/ArrayBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qz {

namespace {

// Memory of the buffer's own, for buffers made while no script engine supplies storage.
class NativeStorage final : public ArrayBuffer::Storage {
public:
    // The trailing parentheses zero the block, which is what a null `bytes` relies on.
    NativeStorage(const uint8_t *bytes, uint32_t length) : _bytes(new uint8_t[length]()), _length(length) {
        if (bytes != nullptr && length > 0) std::memcpy(_bytes.get(), bytes, length);
    }
    uint8_t *data() const override { return _bytes.get(); }
    uint32_t byteLength() const override { return _length; }

private:
    std::unique_ptr<uint8_t[]> _bytes;
    uint32_t _length;
};

ArrayBuffer::StorageMaker &storageMaker() {
    // Built on first use, so a maker can be installed during static initialization.
    static ArrayBuffer::StorageMaker maker;
    return maker;
}

// A slice position as the script language reads it: from the end when negative, then clamped to [0, length].
uint32_t slicePosition(int64_t position, uint32_t length) {
    // With length 16, -4 becomes 12, while -20 becomes -4 and is clamped to 0.
    if (position < 0) position += length;
    return static_cast<uint32_t>(std::clamp<int64_t>(position, 0, length));
}

} // namespace

void ArrayBuffer::setStorageMaker(StorageMaker maker) { storageMaker() = std::move(maker); }

ArrayBuffer::ArrayBuffer(uint32_t length) { make(nullptr, length); }

ArrayBuffer::ArrayBuffer(const uint8_t *bytes, uint32_t length) { make(bytes, length); }

ArrayBuffer::~ArrayBuffer() = default;

void ArrayBuffer::make(const uint8_t *bytes, uint32_t length) {
    const auto &maker = storageMaker();
    std::unique_ptr<Storage> storage = maker ? maker(bytes, length) : nullptr;
    // A maker that returns null also falls back to native memory.
    setJSArrayBuffer(storage ? std::move(storage) : std::make_unique<NativeStorage>(bytes, length));
}

void ArrayBuffer::setJSArrayBuffer(std::unique_ptr<Storage> storage) {
    _storage = std::move(storage);
    _data = _storage ? _storage->data() : nullptr;
    _byteLength = _storage ? _storage->byteLength() : 0;
}

std::unique_ptr<ArrayBuffer::Storage> ArrayBuffer::takeStorage() {
    _data = nullptr;
    _byteLength = 0;
    return std::move(_storage);
}

IntrusivePtr<ArrayBuffer> ArrayBuffer::slice(int64_t begin, int64_t end) const {
    const uint32_t from = slicePosition(begin, _byteLength);
    // Raising the end to `from` keeps the unsigned subtraction below from wrapping: slice(8, 4)
    // yields 0 bytes.
    const uint32_t to = std::max(from, slicePosition(end, _byteLength));
    return new ArrayBuffer(_data != nullptr ? _data + from : nullptr, to - from);
}

} // namespace qz
