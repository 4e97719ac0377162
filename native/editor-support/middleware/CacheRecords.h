#pragma once

// The records of a baked animation frame, shared by the frame caches of both skeletal formats: the bones' world
// matrices, the finished vertices (two-colour layout, seven words each) and indices, runs of vertices of one
// colour and runs of triangles of one texture and blend mode.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "editor-support/middleware/IOBuffer.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "editor-support/middleware/Texture2D.h"
#include "math/Mat4.h"

namespace qz::middleware {

// A bone's world transform: identity but for a, c, b, d at 0, 1, 4, 5 and the world position at 12, 13.
struct BoneRecord {
    Mat4 globalTransformMatrix;
};

// A run of vertices with one light and one dark colour, ending at `endOffset` words into the frame's vertices.
struct ColorRecord {
    ColorB light;
    ColorB dark;
    int32_t endOffset{0};
};

// A run of triangles with one texture and blend mode; its indices count from its own first vertex.
struct SegmentRecord {
    int32_t indexCount{0};
    int32_t vertexFloatCount{0};
    int32_t blendMode{0};
    IntrusivePtr<Texture2D> texture;
};

struct FrameRecord {
    std::vector<std::unique_ptr<BoneRecord>> bones;
    std::vector<std::unique_ptr<ColorRecord>> colors;
    std::vector<std::unique_ptr<SegmentRecord>> segments;
    IOBuffer ib;
    IOBuffer vb;
};

constexpr float kCacheFrameTime = 1.0F / 60.0F;
constexpr float kCacheMaxTime = 120.0F;

} // namespace qz::middleware
