/*
 * Holds a segment as its two end points, at byte offsets that are checked when compiling.
 */
#pragma once

#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz::geometry {

// A segment from s to e.
class Line final : public ShapeBase {
public:
    Line() : ShapeBase(ShapeType::LINE) {}
    Line(float sx, float sy, float sz, float ex, float ey, float ez)
    : ShapeBase(ShapeType::LINE), s(sx, sy, sz), e(ex, ey, ez) {}
    Line(const Line &) = default;
    Line &operator=(const Line &) = default;

    Vec3 s;
    // An end point, not a direction: moving s alone changes the segment's length and slope.
    Vec3 e{0.0F, 0.0F, -1.0F};
};

QZ_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(Line, s) == 24 && offsetof(Line, e) == 36 && sizeof(Line) == 48);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
