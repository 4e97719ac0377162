/*
 * Keeps script array buffers in a map by index, where each entry owns one reference that is
 * dropped on replacement, on free or at destruction.
 */
#include "bindings/dop/BufferAllocator.h"

#include "bindings/jswrapper/v8/Object.h"

namespace se {

BufferAllocator::BufferAllocator(uint32_t type) : _type(type) {}

BufferAllocator::~BufferAllocator() {
    for (auto &entry : _buffers) entry.second->decRef();
    _buffers.clear();
}

Object *BufferAllocator::alloc(uint32_t index, uint32_t bytes) {
    auto it = _buffers.find(index);
    if (it != _buffers.end()) {
        it->second->decRef();
        _buffers.erase(it);
    }
    Object *buffer = Object::newArrayBuffer(nullptr, bytes);
    // The old buffer has already been released and erased, so a failed allocation leaves the index
    // empty.
    if (!buffer) return nullptr;
    _buffers[index] = buffer;
    return buffer;
}

void BufferAllocator::free(uint32_t index) {
    auto it = _buffers.find(index);
    if (it == _buffers.end()) return;
    it->second->decRef();
    _buffers.erase(it);
}

Object *BufferAllocator::bufferAt(uint32_t index) const {
    auto it = _buffers.find(index);
    return it == _buffers.end() ? nullptr : it->second;
}

} // namespace se
