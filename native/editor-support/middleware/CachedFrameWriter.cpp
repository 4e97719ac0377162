/*
 * Copies a baked frame segment by segment into a mesh buffer, carrying its places in the baked
 * vertices, indices and colour runs from one segment to the next. Matrix and recolouring are
 * therefore set before the first segment, and segments are written in the frame's order. For each
 * segment writeVertices returns the vertex base that writeIndices adds to the indices. Moving and
 * recolouring change the written copy, so the baked frame stays as it is.
 */
#include "editor-support/middleware/CachedFrameWriter.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "2d/renderer/RenderDrawInfo.h"
#include "assets/TextureBase.h"
#include "editor-support/middleware/MeshBuffer.h"
#include "math/Vec3.h"

namespace qz::middleware {

CachedFrameWriter::CachedFrameWriter(const FrameRecord &frame, std::size_t sourceFloats, std::size_t stride)
    : _frame(frame), _sourceFloats(sourceFloats), _stride(stride) {}

void CachedFrameWriter::setRecolor(Recolor recolor) {
    _recolor = std::move(recolor);
    _colorIndex = 0;
    // The first run's colours are asked here, since recolor() asks only when it steps on to a
    // later run.
    if (_recolor && !_frame.colors.empty()) _recolor(*_frame.colors[0], &_light, &_dark);
}

bool CachedFrameWriter::needsRecolor(const float nodeColor[4], bool premultipliedAlpha) {
    return std::fabs(nodeColor[0] - 1) > 0.0001F || std::fabs(nodeColor[1] - 1) > 0.0001F ||
           std::fabs(nodeColor[2] - 1) > 0.0001F || std::fabs(nodeColor[3] - 1) > 0.0001F || premultipliedAlpha;
}

void CachedFrameWriter::writeBones(IOBuffer &attachInfo) const {
    for (const auto &bone : _frame.bones) attachInfo.writeBytes(bone->globalTransformMatrix.m, 64);
}

void CachedFrameWriter::writeSegments(MeshBuffer &meshBuffer, const DrawFor &drawFor) {
    for (std::size_t s = 0; s < _frame.segments.size(); ++s) {
        const SegmentRecord &segment = *_frame.segments[s];
        RenderDrawInfo *drawInfo = drawFor(s, segment);
        TextureBase *texture = segment.texture ? segment.texture->getRealTexture() : nullptr;
        drawInfo->setTexture(texture != nullptr ? texture->getGFXTexture() : nullptr);
        drawInfo->setSampler(texture != nullptr ? texture->getGFXSampler() : nullptr);
        // Vertices go first: reserving room for them can make the mesh buffer move on to its next
        // buffer and reset both positions, and the segment's indices must land beside its
        // vertices.
        const uint32_t vertexBase = writeVertices(segment, meshBuffer.getVB());
        drawInfo->setIndexOffset(writeIndices(segment, meshBuffer.getIB(), vertexBase));
        drawInfo->setIbCount(static_cast<uint32_t>(segment.indexCount));
        drawInfo->setMeshBuffer(meshBuffer.getUIMeshBuffer());
    }
}

uint32_t CachedFrameWriter::writeVertices(const SegmentRecord &segment, IOBuffer &vb) {
    const std::size_t sourceBytes = static_cast<std::size_t>(segment.vertexFloatCount) * 4;
    // With 7 words per baked vertex and a stride of 24, 28 words are 4 vertices: 112 bytes read,
    // 96 written.
    const std::size_t vertexCount = static_cast<std::size_t>(segment.vertexFloatCount) / _sourceFloats;
    const std::size_t bytes = vertexCount * _stride;
    const uint8_t *source = _frame.vb.getBuffer();

    vb.ensureSpace(bytes, true);
    // Taken after the reservation, which may have returned the position to 0.
    const auto vertexBase = static_cast<uint32_t>(vb.getCurPos() / _stride);
    uint8_t *out = vb.getCurBuffer();
    const bool fits = out != nullptr && source != nullptr && vb.getCurPos() + bytes <= vb.getCapacity() &&
                      _vertexSource + sourceBytes <= _frame.vb.getCurPos();
    if (fits) {
        const uint8_t *from = source + _vertexSource;
        if (_stride == _sourceFloats * 4) {
            std::memcpy(out, from, bytes);
        } else {
            // The stride must not exceed the baked vertex, or each copy would run into the next
            // one.
            for (std::size_t v = 0; v < vertexCount; ++v) {
                std::memcpy(out + v * _stride, from + v * _sourceFloats * 4, _stride);
            }
        }
        auto *floats = reinterpret_cast<float *>(out);
        if (_world != nullptr) transform(floats, vertexCount);
        if (_recolor) recolor(floats, vertexCount);
        vb.advance(bytes);
    } else if (bytes > 0) {
        vb.setOutRange(true);
    }
    // Moved on even when the segment was dropped, so that the next one still reads its own
    // vertices.
    _vertexSource += sourceBytes;
    return vertexBase;
}

void CachedFrameWriter::transform(float *floats, std::size_t vertexCount) const {
    const std::size_t strideFloats = _stride / 4;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        float *to = floats + v * strideFloats;
        Vec3 position;
        // The baked z is ignored: the position enters with z 0, and the result's z is written too.
        Vec3::transformMat4(Vec3(to[0], to[1], 0.0F), *_world, &position);
        to[0] = position.x;
        to[1] = position.y;
        to[2] = position.z;
    }
}

// The runs end at word offsets into the baked vertices; the walk starts at this segment's first baked word.
void CachedFrameWriter::recolor(float *floats, std::size_t vertexCount) {
    const std::size_t strideFloats = _stride / 4;
    const bool dark = strideFloats > 6;
    // _vertexSource still marks this segment, as writeVertices moves it on after this call. With 7
    // words per vertex and a first run ending at 28, vertices 0 to 3 start at words 0 to 21, and
    // vertex 4, at 28, begins the second run.
    std::size_t word = _vertexSource / 4;
    for (std::size_t v = 0; v < vertexCount; ++v, word += _sourceFloats) {
        // A loop, so that runs without vertices are passed; the last run takes whatever vertices
        // are left.
        while (_colorIndex + 1 < _frame.colors.size() &&
               word >= static_cast<std::size_t>(_frame.colors[_colorIndex]->endOffset)) {
            ++_colorIndex;
            _recolor(*_frame.colors[_colorIndex], &_light, &_dark);
        }
        float *to = floats + v * strideFloats;
        std::memcpy(to + 5, &_light, 4);
        if (dark) std::memcpy(to + 6, &_dark, 4);
    }
}

uint32_t CachedFrameWriter::writeIndices(const SegmentRecord &segment, IOBuffer &ib, uint32_t vertexBase) {
    const std::size_t bytes = static_cast<std::size_t>(segment.indexCount) * 2;
    const uint8_t *source = _frame.ib.getBuffer();
    ib.ensureSpace(bytes, true);
    const auto indexOffset = static_cast<uint32_t>(ib.getCurPos() / 2);
    auto *indices = reinterpret_cast<uint16_t *>(ib.getCurBuffer());
    if (indices != nullptr && source != nullptr && ib.getCurPos() + bytes <= ib.getCapacity() &&
        _indexSource + bytes <= _frame.ib.getCurPos()) {
        std::memcpy(indices, source + _indexSource, bytes);
        // The sum is kept in 16 bits, so base plus index must stay below 65536.
        for (int32_t t = 0; t < segment.indexCount; ++t) indices[t] = static_cast<uint16_t>(indices[t] + vertexBase);
        ib.advance(bytes);
    } else if (bytes > 0) {
        ib.setOutRange(true);
    }
    _indexSource += bytes;
    return indexOffset;
}

} // namespace qz::middleware
