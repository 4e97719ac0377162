#pragma once

// Writes a baked frame into a mesh buffer for the frame caches of both skeletal formats, segment by segment: the
// vertices (moved into the node's world and recoloured run by run when asked) and the indices, rebased on where
// the segment's vertices landed. A segment that does not fit, or whose baked bytes run short, is dropped and marks
// its buffer out of range.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "editor-support/middleware/CacheRecords.h"

namespace qz {
class RenderDrawInfo;
}

namespace qz::middleware {

class MeshBuffer;

class CachedFrameWriter {
public:
    // The light and the dark colour to write over a run's vertices, given the run's record.
    using Recolor = std::function<void(const ColorRecord &record, ColorB *light, ColorB *dark)>;
    // The draw info of segment `index`, in its entity and with its material set.
    using DrawFor = std::function<RenderDrawInfo *(std::size_t index, const SegmentRecord &segment)>;

    // Whether a player's colour (r, g, b, a in 0..1) or premultiplied alpha changes the baked colours.
    static bool needsRecolor(const float nodeColor[4], bool premultipliedAlpha);

    // `sourceFloats` words per baked vertex; `stride` bytes per written vertex, the first bytes of a baked one.
    CachedFrameWriter(const FrameRecord &frame, std::size_t sourceFloats, std::size_t stride);

    // Positions moved by this matrix (kept alive by the caller); without one they stay as baked.
    void setWorld(const Mat4 *world) { _world = world; }
    // Colours asked once per run of the frame and written at word 5 (and 6, the dark one, when the written vertex
    // has it); without it the baked colours stay. A frame given one has at least one run.
    void setRecolor(Recolor recolor);

    // Writes every segment into the mesh buffer as one draw: its texture, its vertices and indices and their range.
    void writeSegments(MeshBuffer &meshBuffer, const DrawFor &drawFor);

    // Appends the bones' world matrices, 16 floats each, to the attach buffer.
    void writeBones(IOBuffer &attachInfo) const;

    // Appends the segment's vertices to vb; answers the index its first vertex has there.
    uint32_t writeVertices(const SegmentRecord &segment, IOBuffer &vb);
    // Reserves room for the segment's indices in ib, answers the index offset where they start, and appends them,
    // each moved on by vertexBase.
    uint32_t writeIndices(const SegmentRecord &segment, IOBuffer &ib, uint32_t vertexBase);

private:
    void transform(float *floats, std::size_t vertexCount) const;
    void recolor(float *floats, std::size_t vertexCount);

    const FrameRecord &_frame;
    std::size_t _sourceFloats;
    std::size_t _stride;
    const Mat4 *_world{nullptr};
    Recolor _recolor;
    ColorB _light;
    ColorB _dark;
    std::size_t _colorIndex{0};
    std::size_t _vertexSource{0};
    std::size_t _indexSource{0};
};

} // namespace qz::middleware
