/*
 * Defines a shape that keeps its three corners as plain public fields and pins their byte layout
 * at compile time.
 */
#pragma once

#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz::geometry {

class Triangle final : public ShapeBase {
public:
    Triangle() : ShapeBase(ShapeType::TRIANGLE) {}
    Triangle(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz)
    : ShapeBase(ShapeType::TRIANGLE), a(ax, ay, az), b(bx, by, bz), c(cx, cy, cz) {}
    Triangle(const Triangle &) = default;
    Triangle &operator=(const Triangle &) = default;

    Vec3 a;
    Vec3 b{1.0F, 0.0F, 0.0F};
    Vec3 c{0.0F, 1.0F, 0.0F};
};

// The corners lie 12 bytes apart and end at byte 60; tail padding makes up the 64.
QZ_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(Triangle, a) == 24 && offsetof(Triangle, b) == 36 && offsetof(Triangle, c) == 48 &&
              sizeof(Triangle) == 64);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
