/*
 * Turns the box tables into vertex grids. buildBoxFace walks a face's u and v range from 0 to 1
 * and has boxFacePoint interpolate each position from three corners.
 */
#include "base/StartupTables.h"

namespace qz::primitives {

Vec3 boxFacePoint(const Vec3 (&corners)[8], uint32_t face, float u, float v) {
    const Vec3 &c0 = corners[boxFaceCorners[face][0]];
    const Vec3 &c1 = corners[boxFaceCorners[face][1]];
    const Vec3 &c2 = corners[boxFaceCorners[face][2]];
    return {c0.x + u * (c1.x - c0.x) + v * (c2.x - c0.x), c0.y + u * (c1.y - c0.y) + v * (c2.y - c0.y),
            c0.z + u * (c1.z - c0.z) + v * (c2.z - c0.z)};
}

bool buildBoxFace(const Vec3 (&corners)[8], uint32_t face, uint32_t uSegments, uint32_t vSegments,
                  BoxFaceVertices *out) {
    // Tested before the first append, and it also keeps the divisions below from dividing by zero.
    if (face >= BOX_FACE_COUNT || uSegments == 0 || vSegments == 0) {
        return false;
    }
    // Both loops include their end value: 2 by 1 segments give 3 * 2 = 6 vertices.
    for (uint32_t i = 0; i <= vSegments; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(vSegments);
        for (uint32_t j = 0; j <= uSegments; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(uSegments);
            out->positions.push_back(boxFacePoint(corners, face, u, v));
            out->normals.push_back(boxFaceNormals[face]);
            out->tangents.push_back(boxFaceTangents[face]);
        }
    }
    return true;
}

} // namespace qz::primitives
