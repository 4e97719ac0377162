#include "renderer/gfx-device/Buffer.h"

#include <cstring>

#include "base/Log.h"
#include "renderer/gfx-device/Hash.h"

namespace qz::gfx {

Buffer::Buffer() : GFXObject(ObjectType::BUFFER) {}

Buffer::~Buffer() = default;

uint32_t Buffer::computeHash(const BufferInfo &info) { return hashRecord(info); }

void Buffer::initialize(const BufferInfo &info) {
    _usage = info.usage;
    _memUsage = info.memUsage;
    _size = info.size;
    _flags = info.flags;
    _stride = info.stride ? info.stride : 1;
    _count = _size / _stride;

    doInit(info);

    if (hasFlag(_flags, BufferFlagBit::ENABLE_STAGING_WRITE) && getStagingAddress() == nullptr) {
        _data = std::make_unique<uint8_t[]>(_size); // value-initialised: all zero
    }
}

void Buffer::initialize(const BufferViewInfo &info) {
    // Views come from scripts too: a view of nothing stays an empty, uninitialised buffer.
    if (info.buffer == nullptr) {
        QZ_LOGE("Buffer::initialize: a buffer view needs a source buffer.");
        return;
    }
    _usage = info.buffer->getUsage();
    _memUsage = info.buffer->getMemUsage();
    _flags = info.buffer->getFlags();
    _offset = info.offset;
    _size = _stride = info.range;
    _count = 1;
    _isBufferView = true;

    doInit(info);
}

void Buffer::resize(uint32_t size) {
    if (size == _size) return;
    // A destroyed buffer has stride 0; it resizes as a buffer of single bytes instead of dividing by zero.
    const uint32_t stride = _stride ? _stride : 1;
    const uint32_t count = size / stride;
    doResize(size, count);
    _count = count;
    _size = size;
}

void Buffer::destroy() {
    doDestroy();
    _offset = _size = _stride = _count = 0;
}

bool Buffer::update(const void *data, uint32_t offset, uint32_t size) {
    // Offsets come from scripts too: a range reaching past the end must not write into the neighbouring memory.
    if (uint64_t{offset} + size > _size) {
        QZ_LOGE("Buffer::update: the range of %u bytes at offset %u lies outside the buffer of %u bytes.", size,
                offset, _size);
        return false;
    }
    if (size != 0 && data != nullptr) doUpdate(data, offset, size);
    return true;
}

void Buffer::write(const uint8_t *data, uint32_t offset, uint32_t size) const {
    uint8_t *staging = getStagingAddress();
    if (staging == nullptr || uint64_t{offset} + size > _size) return;
    std::memcpy(staging + offset, data, size);
}

} // namespace qz::gfx
