#pragma once

#include <cstdint>
#include <vector>

#include "math/Vec3.h"
#include "math/Vec4.h"

// Engine-wide tables and constants that are in place before main and only read afterwards.

namespace qz::primitives {

// One row per box face, in the order +z, -z, +y, -y, +x, -x. A face spans from corner c0 along u towards c1
// and along v towards c2.
inline constexpr uint32_t BOX_FACE_COUNT = 6;
inline constexpr uint32_t boxFaceCorners[BOX_FACE_COUNT][3] = {
    {2, 3, 1}, {4, 5, 7}, {7, 6, 2}, {1, 0, 4}, {1, 4, 2}, {5, 0, 6},
};
inline constexpr Vec3 boxFaceNormals[BOX_FACE_COUNT] = {
    {0.0F, 0.0F, 1.0F}, {0.0F, 0.0F, -1.0F}, {0.0F, 1.0F, 0.0F},
    {0.0F, -1.0F, 0.0F}, {1.0F, 0.0F, 0.0F}, {-1.0F, 0.0F, 0.0F},
};
inline constexpr Vec4 boxFaceTangents[BOX_FACE_COUNT] = {
    {-1.0F, 0.0F, 0.0F, 1.0F}, {-1.0F, 0.0F, 0.0F, 1.0F}, {-1.0F, 0.0F, 0.0F, 1.0F},
    {-1.0F, 0.0F, 0.0F, 1.0F}, {0.0F, 0.0F, -1.0F, 1.0F}, {0.0F, 0.0F, 1.0F, 1.0F},
};

// corner[c0] + u * (corner[c1] - corner[c0]) + v * (corner[c2] - corner[c0]) for face `face` (0..5).
Vec3 boxFacePoint(const Vec3 (&corners)[8], uint32_t face, float u, float v);

struct BoxFaceVertices {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec4> tangents;
};

// Appends the (uSegments + 1) x (vSegments + 1) grid of a face, rows of constant v from v = 0, each row from
// u = 0; every vertex gets the face's normal and tangent. False (nothing appended) for a face outside 0..5 or a
// zero segment count.
bool buildBoxFace(const Vec3 (&corners)[8], uint32_t face, uint32_t uSegments, uint32_t vSegments,
                  BoxFaceVertices *out);

} // namespace qz::primitives

namespace qz::scene {

// Default world bounds of the scene octree.
inline constexpr Vec3 octreeDefaultWorldMin{-1024.0F, -1024.0F, -1024.0F};
inline constexpr Vec3 octreeDefaultWorldMax{1024.0F, 1024.0F, 1024.0F};

} // namespace qz::scene

namespace qz::pipeline {

// The morph uniform block: 60 target weights rounded up to whole four-float vectors, then one vector holding
// texture width, texture height and vertex count.
struct UBOMorph {
    static constexpr uint32_t MAX_MORPH_TARGET_COUNT = 60;
    static constexpr uint32_t COUNT_BASE_4_BYTES = 4 * ((MAX_MORPH_TARGET_COUNT + 3) / 4) + 4;
    static constexpr uint32_t SIZE = 4 * COUNT_BASE_4_BYTES;
    static constexpr uint32_t BINDING = 4;
    static constexpr const char *NAME = "QZMorph";
};

} // namespace qz::pipeline
