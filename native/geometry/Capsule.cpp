/*
 * Derives the two cap centres from the capsule's axis, half height, rotation and centre. They are
 * stored results, so updateEllipseCenters must run again after one of those fields changes.
 */
#include "geometry/Capsule.h"

namespace qz::geometry {

Capsule::Capsule(float radiusValue, float halfHeightValue, int32_t axisValue)
: ShapeBase(ShapeType::CAPSULE),
  radius(radiusValue),
  halfHeight(halfHeightValue),
  axis(axisValue),
  ellipseCenter0(0.0F, halfHeightValue, 0.0F),
  ellipseCenter1(0.0F, -halfHeightValue, 0.0F) {
    updateEllipseCenters();
}

void Capsule::updateEllipseCenters() {
    // Starting again from the unrotated axis lets repeated calls with axis 0, 1 or 2 give the same
    // centres instead of adding up rotations.
    switch (axis) {
    case 0:
        ellipseCenter0 = Vec3(halfHeight, 0.0F, 0.0F);
        ellipseCenter1 = Vec3(-halfHeight, 0.0F, 0.0F);
        break;
    case 1:
        ellipseCenter0 = Vec3(0.0F, halfHeight, 0.0F);
        ellipseCenter1 = Vec3(0.0F, -halfHeight, 0.0F);
        break;
    case 2:
        ellipseCenter0 = Vec3(0.0F, 0.0F, halfHeight);
        ellipseCenter1 = Vec3(0.0F, 0.0F, -halfHeight);
        break;
    default: break;
    }
    for (Vec3 *c : {&ellipseCenter0, &ellipseCenter1}) {
        // Rotation comes before the move, or the capsule's own centre would be turned about the
        // origin too.
        c->transformQuat(rotation);
        Vec3::add(*c, center, c);
    }
}

} // namespace qz::geometry
