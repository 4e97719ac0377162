/*
 * Builds a ray towards a target, of which only the direction is kept, not the distance.
 */
#include "geometry/Ray.h"

namespace qz::geometry {

Ray *Ray::fromPoints(Ray *out, const Vec3 &origin, const Vec3 &target) {
    out->o = origin;
    Vec3::subtract(target, origin, &out->d);
    out->d.normalize();
    return out;
}

} // namespace qz::geometry
