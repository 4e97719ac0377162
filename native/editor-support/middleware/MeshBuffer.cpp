/*
 * Gathers vertices and indices in two staging buffers and hands them to UI mesh buffers by way of
 * typed arrays. When a reservation passes the vertex maximum, next() uploads what is staged,
 * empties both buffers and moves _bufferPos on. That position picks the matching entry in the
 * three lists, which must therefore grow together. reset() goes back to the first entry and keeps
 * all that was made for reuse.
 */
#include "editor-support/middleware/MeshBuffer.h"

#include <cstring>

#include "2d/renderer/Render2dTypes.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "editor-support/middleware/MiddlewareTypes.h"

namespace qz::middleware {

namespace {
// The format serves as the number of 4-byte words per vertex; zero or less gives an empty buffer.
std::size_t vertexBufferBytes(int format) {
    return static_cast<std::size_t>(format > 0 ? format : 0) * kMaxSegmentVertices * 4;
}
} // namespace

MeshBuffer::MeshBuffer(int vertexFormat)
    : _vertexFormat(vertexFormat), _vb(vertexBufferBytes(vertexFormat)), _ib(kIndexBufferBytes) {
    _vb.setMaxSize(vertexBufferBytes(vertexFormat));
    // Runs inside ensureSpace, before the new vertices are written, so a segment is not split
    // between two buffers.
    _vb.setFullCallback([this]() { next(); });
    _ib.setMaxSize(kIndexBufferMaxBytes);
    _ibArr.push_back(new IOTypedArray(se::Object::TypedArrayType::UINT16, _ib.getCapacity()));
    _vbArr.push_back(new IOTypedArray(se::Object::TypedArrayType::FLOAT32, _vb.getCapacity()));
    addUIMeshBuffer();
}

MeshBuffer::~MeshBuffer() {
    for (UIMeshBuffer *buffer : _uiMeshArr) delete buffer;
    for (IOTypedArray *array : _ibArr) delete array;
    for (IOTypedArray *array : _vbArr) delete array;
    _uiMeshArr.clear();
    _ibArr.clear();
    _vbArr.clear();
}

void MeshBuffer::addUIMeshBuffer() {
    auto *buffer = new UIMeshBuffer();
    // Any format other than the single-colour one gets the two-colour layout.
    std::vector<gfx::Attribute> attributes =
        _vertexFormat == kVertexFormatSingleColor ? vertexFormatPosUvColor : vertexFormatPosUvTwoColor;
    buffer->initialize(std::move(attributes), true);
    _uiMeshArr.push_back(buffer);
}

void MeshBuffer::reset() {
    _bufferPos = 0;
    _vb.reset();
    _ib.reset();
}

void MeshBuffer::next() {
    // Both uploads go to the entry at _bufferPos, so they must come before the positions are reset
    // and _bufferPos moves on.
    if (_vb.getCurPos() != 0) uploadVB();
    if (_ib.getCurPos() != 0) uploadIB();
    _vb.reset();
    _ib.reset();
    ++_bufferPos;
    // Position 1 needs two entries; those left from an earlier round are used again.
    const std::size_t needed = static_cast<std::size_t>(_bufferPos) + 1;
    if (_ibArr.size() < needed) _ibArr.push_back(new IOTypedArray(se::Object::TypedArrayType::UINT16, _ib.getCapacity()));
    if (_vbArr.size() < needed) _vbArr.push_back(new IOTypedArray(se::Object::TypedArrayType::FLOAT32, _vb.getCapacity()));
    if (_uiMeshArr.size() < needed) addUIMeshBuffer();
}

void MeshBuffer::uploadVB() {
    const std::size_t bytes = _vb.getCurPos();
    if (bytes == 0) return;
    IOTypedArray *target = _vbArr[_bufferPos];
    target->reset();
    // Stays 0 when the vertices do not fit the array, so the layout then reports no bytes.
    std::size_t copied = 0;
    if (target->getCapacity() < bytes || target->getBuffer() == nullptr) {
        target->setOutRange(true);
    } else {
        std::memcpy(target->getBuffer(), _vb.getBuffer(), bytes);
        target->advance(bytes);
        copied = bytes;
    }
    UIMeshBuffer *mesh = _uiMeshArr[_bufferPos];
    mesh->setVData(reinterpret_cast<float *>(target->getBuffer()), static_cast<uint32_t>(target->getCapacity() / 4));
    // What the batcher uploads: only the bytes that reached the array.
    if (MeshBufferLayout *layout = mesh->getLayout()) layout->byteOffset = static_cast<uint32_t>(copied);
}

void MeshBuffer::uploadIB() {
    const std::size_t bytes = _ib.getCurPos();
    if (bytes == 0) return;
    IOTypedArray *target = _ibArr[_bufferPos];
    target->reset();
    // The staged indices may have outgrown the array since it was made. The old bytes need no
    // copy, as they are overwritten next.
    if (target->getCapacity() < bytes) target->resize(bytes, false);
    if (target->getCapacity() < bytes || target->getBuffer() == nullptr) {
        target->setOutRange(true);
    } else {
        std::memcpy(target->getBuffer(), _ib.getBuffer(), bytes);
        target->advance(bytes);
    }
    // Handed over after any growth, which replaces the array's storage; the length is the whole
    // capacity in 16-bit indices, not the part filled.
    _uiMeshArr[_bufferPos]->setIData(reinterpret_cast<uint16_t *>(target->getBuffer()),
                                     static_cast<uint32_t>(target->getCapacity() / 2));
}

} // namespace qz::middleware
