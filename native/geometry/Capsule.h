#pragma once

#include "geometry/ShapeBase.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

namespace qz::geometry {

// A cylinder of `radius` and half height `halfHeight` along `axis` (0 x, 1 y, 2 z) with hemispherical caps
// around the two ellipse centres.
class Capsule final : public ShapeBase {
public:
    explicit Capsule(float radius = 0.5F, float halfHeight = 0.5F, int32_t axis = 1);
    Capsule(const Capsule &) = default;
    Capsule &operator=(const Capsule &) = default;

    // Places the two centres on the axis at +-halfHeight (an unknown axis keeps them), then rotates them by
    // `rotation` and moves them by `center`. Changing a field later does not call this.
    void updateEllipseCenters();

    float radius;
    float halfHeight;
    int32_t axis;
    Vec3 center;
    Quaternion rotation;
    Vec3 ellipseCenter0;
    Vec3 ellipseCenter1;
};

QZ_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(Capsule, radius) == 24 && offsetof(Capsule, halfHeight) == 28 && offsetof(Capsule, axis) == 32 &&
              offsetof(Capsule, center) == 36 && offsetof(Capsule, rotation) == 48 &&
              offsetof(Capsule, ellipseCenter0) == 64 && offsetof(Capsule, ellipseCenter1) == 76 &&
              sizeof(Capsule) == 88);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
