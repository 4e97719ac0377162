#pragma once

#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz::geometry {

// Origin and direction; the direction is stored as given.
class Ray final : public ShapeBase {
public:
    Ray() : ShapeBase(ShapeType::RAY) {}
    Ray(float ox, float oy, float oz, float dx, float dy, float dz)
    : ShapeBase(ShapeType::RAY), o(ox, oy, oz), d(dx, dy, dz) {}
    Ray(const Ray &) = default;
    Ray &operator=(const Ray &) = default;

    // o = origin, d = normalised (target - origin); a zero vector stays zero.
    static Ray *fromPoints(Ray *out, const Vec3 &origin, const Vec3 &target);

    Vec3 o;
    Vec3 d{0.0F, 0.0F, -1.0F};
};

QZ_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(Ray, o) == 24 && offsetof(Ray, d) == 36 && sizeof(Ray) == 48);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
