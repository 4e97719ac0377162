/*
 * Builds a plane from three points; their winding picks the side the normal faces, so swapping b
 * and c flips it.
 */
#include "geometry/Plane.h"

namespace qz::geometry {

Plane *Plane::fromPoints(Plane *out, const Vec3 &a, const Vec3 &b, const Vec3 &c) {
    Vec3 ab;
    Vec3 ac;
    Vec3::subtract(b, a, &ab);
    Vec3::subtract(c, a, &ac);
    Vec3::cross(ab, ac, &out->n);
    out->n.normalize();
    out->d = Vec3::dot(out->n, a);
    return out;
}

} // namespace qz::geometry
