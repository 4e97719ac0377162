#pragma once

// The shared vertex and index buffers of one vertex format. The players write into the two native buffers; a
// segment holds at most 65,535 vertices so that 16-bit indices reach every vertex, and a reservation past that
// closes the segment (uploads it into its typed arrays) and starts the next. Each segment has a Float32 vertex
// array, a Uint16 index array and a 2D mesh buffer over them, made once and reused from segment 0 every frame.

#include <cstdint>
#include <vector>

#include "editor-support/middleware/IOTypedArray.h"

namespace qz {
class UIMeshBuffer;
}

namespace qz::middleware {

class MeshBuffer {
public:
    static constexpr std::size_t kIndexBufferBytes = 65535 * 8;
    static constexpr std::size_t kIndexBufferMaxBytes = 52428000;

    explicit MeshBuffer(int vertexFormat);
    virtual ~MeshBuffer();
    MeshBuffer(const MeshBuffer &) = delete;
    MeshBuffer &operator=(const MeshBuffer &) = delete;

    IOBuffer &getVB() { return _vb; }
    IOBuffer &getIB() { return _ib; }

    // Back to segment 0, both write positions at 0.
    void reset();
    // Closes the current segment (uploads what it holds) and begins the next, making its arrays when missing.
    void next();
    // Copies the written vertices (indices) into the current segment's typed array and points its mesh buffer
    // there; the mesh buffer's layout reports the vertex bytes actually copied.
    void uploadVB();
    void uploadIB();
    void addUIMeshBuffer();

    UIMeshBuffer *getUIMeshBuffer() const { return _uiMeshArr[_bufferPos]; }
    const std::vector<UIMeshBuffer *> &getUIMeshBuffers() const { return _uiMeshArr; }
    uint16_t getBufferPos() const { return _bufferPos; }
    std::size_t getBufferCount() const { return static_cast<std::size_t>(_bufferPos) + 1; }
    // Null past the segments made so far.
    IOTypedArray *getVBArray(std::size_t index) const { return index < _vbArr.size() ? _vbArr[index] : nullptr; }
    IOTypedArray *getIBArray(std::size_t index) const { return index < _ibArr.size() ? _ibArr[index] : nullptr; }
    std::size_t getArrayCount() const { return _vbArr.size(); }
    int getVertexFormat() const { return _vertexFormat; }

private:
    int _vertexFormat;
    IOBuffer _vb;
    IOBuffer _ib;
    uint16_t _bufferPos{0};
    std::vector<IOTypedArray *> _ibArr;
    std::vector<IOTypedArray *> _vbArr;
    std::vector<UIMeshBuffer *> _uiMeshArr;
};

} // namespace qz::middleware
