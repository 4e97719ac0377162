/*
 * Sorts a sphere against a plane, and rejects it from a frustum once one plane has it wholly
 * behind.
 */
#include "geometry/Sphere.h"

#include <cmath>

#include "geometry/Frustum.h"
#include "geometry/Plane.h"

namespace qz::geometry {

int32_t Sphere::intersect(const Plane &plane) const {
    const float s = Vec3::dot(plane.n, _center);
    // With a normal of length 2, s is doubled, so the radius must be too.
    const float r = std::sqrt(plane.n.lengthSquared()) * _radius;
    if (plane.d > s + r) return -1;
    if (!(s - r > plane.d)) return 1;
    return 0;
}

bool Sphere::intersect(const Frustum &frustum) const {
    for (const auto &plane : frustum.planes) {
        if (intersect(*plane) == -1) return false;
    }
    return true;
}

} // namespace qz::geometry
