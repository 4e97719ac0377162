#pragma once

#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz {
class Mat4;
}

namespace qz::geometry {

class Frustum;

// Axis-aligned box: centre and half extents.
class AABB final : public ShapeBase {
public:
    AABB() : ShapeBase(ShapeType::AABB) {}
    AABB(float px, float py, float pz, float hw, float hh, float hl)
    : ShapeBase(ShapeType::AABB), center(px, py, pz), halfExtents(hw, hh, hl) {}
    AABB(const AABB &) = default;
    AABB &operator=(const AABB &) = default;

    void set(const Vec3 &centerValue, const Vec3 &halfExtentsValue) {
        center = centerValue;
        halfExtents = halfExtentsValue;
    }
    void getBoundary(Vec3 *minPos, Vec3 *maxPos) const;
    static AABB *fromPoints(const Vec3 &minPos, const Vec3 &maxPos, AABB *out);

    // The box around this one after m (a point transform of the centre, absolute values of m for the extents);
    // out may be this box. `valid` is not touched.
    void transform(const Mat4 &m, AABB *out) const;
    // Grows the box over the frustum's eight vertices, one at a time.
    void mergeFrustum(const Frustum &frustum);

    // The faces belong to the box; a NaN coordinate does not reject.
    bool containsPoint(const Vec3 &point) const;
    // Touching boxes overlap; any NaN makes the answer false.
    bool overlapsAABB(const AABB &other) const;
    // Conservative: false only when the box is wholly outside one plane (touching from inside overlaps).
    bool overlapsFrustum(const Frustum &frustum) const;
    // A box touching a plane is not inside.
    bool insideFrustum(const Frustum &frustum) const;

    bool isValid() const { return valid != 0; }
    void setValid(bool value) { valid = value ? 1 : 0; }

    Vec3 center;
    Vec3 halfExtents{1.0F, 1.0F, 1.0F};
    // A byte, not a bool: scripts may write any value into it. Bound updates skip a box whose byte is 0.
    uint8_t valid{1};
};

QZ_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(AABB, center) == 24 && offsetof(AABB, halfExtents) == 36 && offsetof(AABB, valid) == 48 &&
              sizeof(AABB) == 56);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
