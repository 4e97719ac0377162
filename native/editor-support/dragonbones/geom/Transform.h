#pragma once

#include "editor-support/dragonbones/geom/Matrix.h"

namespace dragonBones {

// A decomposed 2D transform: translation, rotation and skew in radians, and scale.
class Transform {
public:
    static constexpr float PI = 3.14159274f;
    static constexpr float PI_D = PI * 2.0f;
    static constexpr float PI_H = PI / 2.0f;
    static constexpr float PI_Q = PI / 4.0f;
    static constexpr float DEG_RAD = PI / 180.0f;
    static constexpr float RAD_DEG = 180.0f / PI;

    // The angle brought into (-pi, pi], in single precision as the runtime stores angles.
    static float normalizeRadian(float value);

    float x = 0.0f;
    float y = 0.0f;
    float skew = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    Transform() = default;
    Transform(float x_, float y_, float skew_, float rotation_, float scaleX_, float scaleY_)
        : x(x_), y(y_), skew(skew_), rotation(rotation_), scaleX(scaleX_), scaleY(scaleY_) {}

    void identity() { *this = Transform(); }

    // Composes values additively for translation and angles and multiplicatively for scale.
    Transform& add(const Transform& value) {
        x += value.x;
        y += value.y;
        skew += value.skew;
        rotation += value.rotation;
        scaleX *= value.scaleX;
        scaleY *= value.scaleY;
        return *this;
    }

    Transform& minus(const Transform& value) {
        x -= value.x;
        y -= value.y;
        skew -= value.skew;
        rotation -= value.rotation;
        scaleX = value.scaleX != 0.0f ? scaleX / value.scaleX : 0.0f;
        scaleY = value.scaleY != 0.0f ? scaleY / value.scaleY : 0.0f;
        return *this;
    }

    void toMatrix(Matrix& matrix) const;
    Transform& fromMatrix(const Matrix& matrix);
};

}  // namespace dragonBones
