/*
 * Converts between angles with scales and a 2D matrix; the two directions share one sign
 * convention, so toMatrix rebuilds what fromMatrix took apart.
 */
#include "editor-support/dragonbones/geom/Transform.h"

#include <cmath>

namespace dragonBones {

float Transform::normalizeRadian(float value) {
    // fmod keeps its input's sign, so the shift back depends on it: 3pi/2 becomes pi/2, then
    // -pi/2, while -3pi/2 becomes -pi/2, then pi/2.
    value = std::fmod(value + PI, PI * 2.0f);
    value += value > 0.0f ? -PI : PI;
    return value;
}

void Transform::toMatrix(Matrix& matrix) const {
    if (rotation == 0.0f && skew == 0.0f) {
        matrix.a = scaleX;
        matrix.b = 0.0f;
        matrix.c = 0.0f;
        matrix.d = scaleY;
    } else {
        matrix.a = std::cos(rotation) * scaleX;
        matrix.b = std::sin(rotation) * scaleX;
        matrix.c = -std::sin(rotation + skew) * scaleY;
        matrix.d = std::cos(rotation + skew) * scaleY;
    }
    matrix.tx = x;
    matrix.ty = y;
}

Transform& Transform::fromMatrix(const Matrix& matrix) {
    x = matrix.tx;
    y = matrix.ty;
    rotation = std::atan2(matrix.b, matrix.a);
    scaleX = std::sqrt(matrix.a * matrix.a + matrix.b * matrix.b);
    scaleY = std::sqrt(matrix.c * matrix.c + matrix.d * matrix.d);
    // The y axis is at rotation + skew; a mirrored matrix keeps a positive x scale and a negative y scale.
    const float det = matrix.a * matrix.d - matrix.b * matrix.c;
    if (det < 0.0f) {
        scaleY = -scaleY;
    }
    // A negative scaleY flips the signs of both c and d in toMatrix, so they are flipped back
    // before the angle is taken.
    const float yAxis = std::atan2(det < 0.0f ? matrix.c : -matrix.c, det < 0.0f ? -matrix.d : matrix.d);
    skew = normalizeRadian(yAxis - rotation);
    return *this;
}

}  // namespace dragonBones
