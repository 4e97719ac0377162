/*
 * Stores a box as centre and half extents and works out its corners through getBoundary when a
 * point test, a box test or a merge needs them. The frustum tests instead project the box onto
 * each plane's normal and compare the interval from s - r to s + r with the plane's distance. They
 * read the frustum's planes while mergeFrustum reads its vertices, so both must be up to date.
 */
#include "geometry/AABB.h"

#include <cmath>

#include "geometry/Frustum.h"
#include "geometry/Plane.h"
#include "math/Mat4.h"

namespace qz::geometry {

void AABB::getBoundary(Vec3 *minPos, Vec3 *maxPos) const {
    Vec3::subtract(center, halfExtents, minPos);
    Vec3::add(center, halfExtents, maxPos);
}

AABB *AABB::fromPoints(const Vec3 &minPos, const Vec3 &maxPos, AABB *out) {
    // Copied first, so that the arguments may be fields of out itself. The corners are not sorted:
    // a minimum above its maximum gives a negative half extent.
    const Vec3 lo = minPos;
    const Vec3 hi = maxPos;
    out->center = Vec3((lo.x + hi.x) * 0.5F, (lo.y + hi.y) * 0.5F, (lo.z + hi.z) * 0.5F);
    out->halfExtents = Vec3((hi.x - lo.x) * 0.5F, (hi.y - lo.y) * 0.5F, (hi.z - lo.z) * 0.5F);
    return out;
}

void AABB::transform(const Mat4 &mat, AABB *out) const {
    const float *m = mat.m;
    const Vec3 h = halfExtents;
    Vec3 c;
    Vec3::transformMat4(center, mat, &c);
    out->center = c;
    // Absolute values keep the extents from cancelling out. A quarter turn about z (m[1] = 1, m[4]
    // = -1) takes half extents (1, 2, 3) to (2, 1, 3).
    out->halfExtents = Vec3(h.x * std::fabs(m[0]) + h.y * std::fabs(m[4]) + h.z * std::fabs(m[8]),
                            h.x * std::fabs(m[1]) + h.y * std::fabs(m[5]) + h.z * std::fabs(m[9]),
                            h.x * std::fabs(m[2]) + h.y * std::fabs(m[6]) + h.z * std::fabs(m[10]));
}

void AABB::mergeFrustum(const Frustum &frustum) {
    for (const Vec3 &v : frustum.vertices) {
        Vec3 lo;
        Vec3 hi;
        getBoundary(&lo, &hi);
        if (v.x < lo.x) lo.x = v.x;
        if (v.y < lo.y) lo.y = v.y;
        if (v.z < lo.z) lo.z = v.z;
        if (v.x > hi.x) hi.x = v.x;
        if (v.y > hi.y) hi.y = v.y;
        if (v.z > hi.z) hi.z = v.z;
        // The box is rebuilt after each vertex, for the next getBoundary to start from. A box from
        // -1 to 1 in x that meets a vertex at x = 3 gets centre 1 and half extent 2.
        center = Vec3((lo.x + hi.x) * 0.5F, (lo.y + hi.y) * 0.5F, (lo.z + hi.z) * 0.5F);
        Vec3::subtract(hi, center, &halfExtents);
    }
}

bool AABB::containsPoint(const Vec3 &p) const {
    Vec3 lo;
    Vec3 hi;
    getBoundary(&lo, &hi);
    return !(p.x > hi.x || lo.x > p.x || p.y > hi.y || lo.y > p.y || p.z > hi.z || lo.z > p.z);
}

bool AABB::overlapsAABB(const AABB &other) const {
    Vec3 lo;
    Vec3 hi;
    Vec3 otherLo;
    Vec3 otherHi;
    getBoundary(&lo, &hi);
    other.getBoundary(&otherLo, &otherHi);
    return otherHi.x >= lo.x && hi.x >= otherLo.x && otherHi.y >= lo.y && hi.y >= otherLo.y && otherHi.z >= lo.z &&
           hi.z >= otherLo.z;
}

namespace {
// The box's projected radius onto the plane's normal.
float projectedRadius(const AABB &box, const Plane &plane) {
    // A normal (0.6, 0.8, 0) and half extents (1, 2, 3) give 0.6 + 1.6 = 2.2.
    return std::fabs(plane.n.x) * box.halfExtents.x + std::fabs(plane.n.y) * box.halfExtents.y +
           std::fabs(plane.n.z) * box.halfExtents.z;
}
} // namespace

bool AABB::overlapsFrustum(const Frustum &frustum) const {
    for (const auto &plane : frustum.planes) {
        const float r = projectedRadius(*this, *plane);
        const float s = Vec3::dot(plane->n, center);
        // s + r belongs to the corner farthest along the normal; when even that one is behind the
        // plane, the whole box is.
        if (plane->d > s + r) return false;
    }
    return true;
}

bool AABB::insideFrustum(const Frustum &frustum) const {
    for (const auto &plane : frustum.planes) {
        const float r = projectedRadius(*this, *plane);
        const float s = Vec3::dot(plane->n, center);
        if (plane->d > s + r) return false;
        // s - r belongs to the corner deepest behind the plane. With s = 1, r = 1 and d = 0 the
        // box touches and is refused; the negated form refuses NaN as well.
        if (!(s - r > plane->d)) return false;
    }
    return true;
}

} // namespace qz::geometry
