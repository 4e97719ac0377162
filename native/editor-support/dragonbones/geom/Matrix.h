/*
 * Composes, inverts and applies 2D affine transforms held as six floats, starting out as the
 * identity.
 */
#pragma once

namespace dragonBones {

// A 2D affine matrix: x' = a x + c y + tx, y' = b x + d y + ty.
class Matrix {
public:
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    Matrix() = default;
    Matrix(float a_, float b_, float c_, float d_, float tx_, float ty_) : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    void identity() { *this = Matrix(); }

    // This matrix followed by value: this = value x this.
    Matrix& concat(const Matrix& value) {
        // All six results are computed before the assignment, so value may be this matrix itself.
        // Scaling by 2 and then concatenating a shift of 5 takes x = 1 to 7.
        const float aa = a * value.a + b * value.c;
        const float bb = a * value.b + b * value.d;
        const float cc = c * value.a + d * value.c;
        const float dd = c * value.b + d * value.d;
        const float x = tx * value.a + ty * value.c + value.tx;
        const float y = tx * value.b + ty * value.d + value.ty;
        *this = Matrix(aa, bb, cc, dd, x, y);
        return *this;
    }

    Matrix& invert() {
        const float det = a * d - b * c;
        // A matrix that flattens the plane has no inverse; it becomes the identity instead of
        // dividing by zero.
        if (det == 0.0f) {
            identity();
            return *this;
        }
        const float inv = 1.0f / det;
        const float aa = d * inv;
        const float bb = -b * inv;
        const float cc = -c * inv;
        const float dd = a * inv;
        // Scale 2 with tx 6 inverts to scale 0.5 with tx -3.
        const float x = -(aa * tx + cc * ty);
        const float y = -(bb * tx + dd * ty);
        *this = Matrix(aa, bb, cc, dd, x, y);
        return *this;
    }

    void transformPoint(float x, float y, float& outX, float& outY, bool delta = false) const {
        // With delta the translation is left out, as suits directions and offsets.
        outX = a * x + c * y + (delta ? 0.0f : tx);
        outY = b * x + d * y + (delta ? 0.0f : ty);
    }
};

}  // namespace dragonBones
