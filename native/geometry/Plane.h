#pragma once

#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz::geometry {

// The points p with n . p = d; a point with n . p >= d is on the inner side. The normal is kept as given (it need
// not be unit length).
class Plane final : public ShapeBase {
public:
    Plane() : ShapeBase(ShapeType::PLANE) {}
    Plane(float nx, float ny, float nz, float d) : ShapeBase(ShapeType::PLANE), n(nx, ny, nz), d(d) {}
    Plane(const Plane &) = default;
    // Copies the normal and the distance only: the type stays.
    Plane &operator=(const Plane &other) {
        n = other.n;
        d = other.d;
        return *this;
    }

    // The plane through a, b and c: n = normalised (b - a) x (c - a) (a zero vector stays zero), d = n . a.
    static Plane *fromPoints(Plane *out, const Vec3 &a, const Vec3 &b, const Vec3 &c);

    Vec3 n{0.0F, 1.0F, 0.0F};
    float d{0.0F};
};

QZ_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(Plane, n) == 24 && offsetof(Plane, d) == 36 && sizeof(Plane) == 40);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
