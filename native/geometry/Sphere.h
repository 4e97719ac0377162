#pragma once

#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz::geometry {

class Frustum;
class Plane;

class Sphere final : public ShapeBase {
public:
    Sphere() : ShapeBase(ShapeType::SPHERE) {}
    Sphere(float cx, float cy, float cz, float radius) : ShapeBase(ShapeType::SPHERE), _radius(radius), _center(cx, cy, cz) {}
    Sphere(const Sphere &) = default;
    Sphere &operator=(const Sphere &) = default;

    float getRadius() const { return _radius; }
    void setRadius(float radius) { _radius = radius; }
    const Vec3 &getCenter() const { return _center; }
    void setCenter(const Vec3 &center) { _center = center; }

    // -1 wholly behind the plane, 1 touching or crossing it (also when the values cannot be compared), 0 wholly
    // in front. The radius is scaled by the normal's length.
    int32_t intersect(const Plane &plane) const;
    // False as soon as the sphere is wholly behind one of the six planes.
    bool intersect(const Frustum &frustum) const;

    float _radius{1.0F};
    Vec3 _center;
};

QZ_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(Sphere, _radius) == 24 && offsetof(Sphere, _center) == 28 && sizeof(Sphere) == 40);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
