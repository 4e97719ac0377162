/*
 * Keeps a frustum as corner vertices and planes that have to describe the same volume. The
 * builders and transform place the vertices first and derive the planes from them through
 * updatePlanes, whereas update takes the planes from a matrix and the vertices from its inverse,
 * each on its own. Code that writes the vertices directly has to call updatePlanes afterwards.
 */
#include "geometry/Frustum.h"

#include <cmath>

#include "math/Mat4.h"

namespace qz::geometry {

namespace {

// Clip-space corners in vertex order: far side first (z = +1), then z = -1.
constexpr Vec3 kClipCorners[Frustum::VERTEX_COUNT] = {
    {1.0F, 1.0F, 1.0F},   {-1.0F, 1.0F, 1.0F},   {-1.0F, -1.0F, 1.0F},   {1.0F, -1.0F, 1.0F},
    {1.0F, 1.0F, -1.0F},  {-1.0F, 1.0F, -1.0F},  {-1.0F, -1.0F, -1.0F},  {1.0F, -1.0F, -1.0F},
};

// The three vertices (a, b, c) each plane goes through; with the vertex order of the builders every normal faces
// inwards.
constexpr int kPlaneVertices[Frustum::PLANE_COUNT][3] = {
    {1, 6, 5}, {3, 4, 7}, {6, 3, 7}, {0, 5, 4}, {2, 0, 3}, {7, 5, 6},
};

// Vertices 0..3 at z = -near with half sizes (nx, ny), 4..7 at z = -far with (fx, fy), moved by the transform.
void setBox(Frustum *out, float nx, float ny, float near, float fx, float fy, float far, const Mat4 &transform) {
    auto &v = out->vertices;
    v[0] = Vec3(nx, ny, -near);
    v[1] = Vec3(-nx, ny, -near);
    v[2] = Vec3(-nx, -ny, -near);
    v[3] = Vec3(nx, -ny, -near);
    v[4] = Vec3(fx, fy, -far);
    v[5] = Vec3(-fx, fy, -far);
    v[6] = Vec3(-fx, -fy, -far);
    v[7] = Vec3(fx, -fy, -far);
    for (Vec3 &vertex : v) vertex.transformMat4(vertex, transform);
    out->updatePlanes();
}

} // namespace

Frustum::Frustum() : ShapeBase(ShapeType::FRUSTUM) { createPlanes(); }

Frustum::Frustum(const Frustum &other) : ShapeBase(other), vertices(other.vertices) {
    // Copying the pointers would make both frustums share their planes, so new ones are made here
    // and filled with the other's values.
    createPlanes();
    for (size_t i = 0; i < PLANE_COUNT; ++i) *planes[i] = *other.planes[i];
}

Frustum &Frustum::operator=(const Frustum &other) {
    if (this == &other) return *this;
    vertices = other.vertices;
    // Assigns through the pointers, so whoever holds one of these planes sees the new values.
    for (size_t i = 0; i < PLANE_COUNT; ++i) *planes[i] = *other.planes[i];
    return *this;
}

void Frustum::createPlanes() {
    for (auto &plane : planes) plane = new Plane();
}

void Frustum::createOrthographic(Frustum *out, float width, float height, float near, float far, const Mat4 &transform) {
    const float hw = width * 0.5F;
    const float hh = height * 0.5F;
    setBox(out, hw, hh, near, hw, hh, far, transform);
}

void Frustum::createPerspective(Frustum *out, float fov, float aspect, float near, float far, const Mat4 &transform) {
    // fov is the full vertical angle in radians. A quarter turn gives t = 1, so with aspect 2,
    // near 1 and far 10 the half sizes are (2, 1) and (20, 10).
    const float t = std::tan(fov * 0.5F);
    setBox(out, t * aspect * near, t * near, near, t * aspect * far, t * far, far, transform);
}

void Frustum::update(const Mat4 &mat, const Mat4 &inverse) {
    const float *m = mat.m;
    // Each plane is the matrix's fourth row plus or minus another row, from the clip conditions -w
    // <= x, y, z <= w. The identity gives a left plane of normal (1, 0, 0) and distance -1, which
    // is x >= -1.
    const Vec3 normals[PLANE_COUNT] = {
        {m[3] + m[0], m[7] + m[4], m[11] + m[8]},  {m[3] - m[0], m[7] - m[4], m[11] - m[8]},
        {m[3] + m[1], m[7] + m[5], m[11] + m[9]},  {m[3] - m[1], m[7] - m[5], m[11] - m[9]},
        {m[3] + m[2], m[7] + m[6], m[11] + m[10]}, {m[3] - m[2], m[7] - m[6], m[11] - m[10]},
    };
    // Negated because a plane is stored as n . p = d, not as n . p + d = 0.
    const float distances[PLANE_COUNT] = {
        -(m[15] + m[12]), -(m[15] - m[12]), -(m[15] + m[13]), -(m[15] - m[13]), -(m[15] + m[14]), -(m[15] - m[14]),
    };
    for (size_t i = 0; i < PLANE_COUNT; ++i) {
        // No test for a zero normal: a degenerate matrix gives non-finite planes.
        const float f = 1.0F / std::sqrt(normals[i].lengthSquared());
        planes[i]->n = Vec3(normals[i].x * f, normals[i].y * f, normals[i].z * f);
        // The distance is scaled by the same factor as the normal; otherwise the plane would move.
        planes[i]->d = distances[i] * f;
    }
    for (size_t i = 0; i < VERTEX_COUNT; ++i) vertices[i].transformMat4(kClipCorners[i], inverse);
}

void Frustum::transform(const Mat4 &m) {
    for (Vec3 &vertex : vertices) vertex.transformMat4(vertex, m);
    updatePlanes();
}

void Frustum::updatePlanes() {
    for (size_t i = 0; i < PLANE_COUNT; ++i) {
        const int *k = kPlaneVertices[i];
        // The order of the three vertices decides which way the normal faces, so the transform
        // must not mirror them. For an untransformed box with half width 1, vertices 1, 6 and 5
        // give the left plane normal (1, 0, 0).
        Plane::fromPoints(planes[i], vertices[k[0]], vertices[k[1]], vertices[k[2]]);
    }
}

} // namespace qz::geometry
