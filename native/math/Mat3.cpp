/*
 * Builds 3 x 3 matrices from a Mat4, a quaternion or a view direction, and multiplies, inverts and
 * transposes them. Values are stored column by column. Results are computed in full before being
 * stored, which lets an output share memory with an input.
 */
#include "math/Mat3.h"

#include <cstring>
#include <utility>

#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

namespace qz {

namespace {
// Compared with squared lengths, so it stands for a length of 2^-23.
constexpr float MIN_BASIS_LENGTH_SQUARED = 1.4210855e-14F; // 2^-46
} // namespace

Mat3::Mat3(const float *values) { std::memcpy(m, values, sizeof(m)); }

void Mat3::set(float m00, float m01, float m02, float m03, float m04, float m05, float m06, float m07, float m08) {
    *this = Mat3(m00, m01, m02, m03, m04, m05, m06, m07, m08);
}

// Skips indices 3, 7 and 11, the fourth row, and the whole translation column.
void Mat3::fromMat4(const Mat4 &mat, Mat3 *out) {
    const float *s = mat.m;
    *out = Mat3(s[0], s[1], s[2], s[4], s[5], s[6], s[8], s[9], s[10]);
}

// Expects a unit quaternion, as nothing is normalised here.
void Mat3::fromQuat(const Quaternion &q, Mat3 *out) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    *out = Mat3(1.0F - 2.0F * (z * z + y * y), 2.0F * (z * w + x * y), 2.0F * (x * z - y * w),
                2.0F * (x * y - z * w), 1.0F - 2.0F * (z * z + x * x), 2.0F * (x * w + y * z),
                2.0F * (y * w + x * z), 2.0F * (y * z - x * w), 1.0F - 2.0F * (y * y + x * x));
}

// view becomes the third column as given, so it must have unit length for an orthonormal basis.
// With view (0, 0, 1) and up (0, 1, 0), X is (1, 0, 0), Y is (0, 1, 0) and the result is the
// identity.
void Mat3::fromViewUp(const Vec3 &view, const Vec3 &up, Mat3 *out) {
    if (view.lengthSquared() < MIN_BASIS_LENGTH_SQUARED) {
        *out = IDENTITY;
        return;
    }
    Vec3 xAxis;
    Vec3::cross(up, view, &xAxis);
    // Normalising leaves a zero cross product (view parallel to up) at zero.
    xAxis.normalize();
    if (xAxis.lengthSquared() < MIN_BASIS_LENGTH_SQUARED) {
        *out = IDENTITY;
        return;
    }
    Vec3 yAxis;
    Vec3::cross(view, xAxis, &yAxis);
    *out = Mat3(xAxis.x, xAxis.y, xAxis.z, yAxis.x, yAxis.y, yAxis.z, view.x, view.y, view.z);
}

void Mat3::multiply(const Mat3 &a, const Mat3 &b, Mat3 *out) {
    float r[9];
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            r[c * 3 + row] = a.m[row] * b.m[c * 3] + a.m[3 + row] * b.m[c * 3 + 1] + a.m[6 + row] * b.m[c * 3 + 2];
        }
    }
    std::memcpy(out->m, r, sizeof(r));
}

// Cofactors divided by the determinant. For diag(2, 4, 5) the determinant is 40 and c0 is 20, so
// the first entry becomes 0.5. The copies are needed because set overwrites m.
void Mat3::inverse() {
    const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8];
    const float c0 = m8 * m4 - m5 * m7;
    const float c1 = m5 * m6 - m8 * m3;
    const float c2 = m7 * m3 - m4 * m6;
    const float det = m0 * c0 + m1 * c1 + m2 * c2;
    // Only an exact zero counts as singular.
    if (det == 0.0F) {
        set(0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F);
        return;
    }
    const float f = 1.0F / det;
    set(c0 * f, (m7 * m2 - m8 * m1) * f, (m5 * m1 - m4 * m2) * f, c1 * f, (m8 * m0 - m6 * m2) * f,
        (m3 * m2 - m5 * m0) * f, c2 * f, (m6 * m1 - m7 * m0) * f, (m4 * m0 - m3 * m1) * f);
}

void Mat3::transpose() {
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

// Exact comparison: 0 equals -0, and a matrix holding a NaN is not equal even to itself.
bool operator==(const Mat3 &a, const Mat3 &b) {
    for (int i = 0; i < 9; ++i) {
        if (a.m[i] != b.m[i]) return false;
    }
    return true;
}

} // namespace qz
