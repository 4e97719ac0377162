/*
 * Builds, combines, inverts and decomposes 4 x 4 float matrices stored column by column, with the
 * translation in m[12] to m[14]. The raw-array functions in math do the multiplying and
 * transforming, and the class methods pass their arrays to them. Both inverses and the determinant
 * start from one Minors record. The projections also fold in the clip-space depth range, the Y
 * direction and the rotation of the surface.
 */
#include "math/Mat4.h"

#include <cmath>
#include <cstring>

#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace qz {

namespace math {

// out = a * b. The product is gathered in r first, so out may be either input.
void multiplyMatrix(const float *a, const float *b, float *out) {
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r[c * 4 + row] = a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2] +
                             a[12 + row] * b[c * 4 + 3];
        }
    }
    std::memcpy(out, r, sizeof(r));
}

void transformVec4(const float *m, const float *v, float *out) {
    // The input is copied first, so out may be v; transformVector relies on this.
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    out[3] = m[3] * x + m[7] * y + m[11] * z + m[15] * w;
}

void transposeMatrix(const float *src, float *dst) {
    // The local copy allows dst to be src.
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r[row * 4 + c] = src[c * 4 + row];
        }
    }
    std::memcpy(dst, r, sizeof(r));
}

} // namespace math

namespace {

// Serves as the limit for the determinant in inverse and for the axis lengths in decompose.
constexpr float MIN_DETERMINANT = 2e-37F;

// The 2 x 2 minors shared by the determinant and both inverses.
struct Minors {
    // The a values come from the first two columns, the b values from the last two. For diag(2, 3,
    // 4, 1), a0 is 6, b5 is 4 and the other minors are 0, so the determinant is 24.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;
    // Must stay declared after the minors: members are initialised in declaration order, and this
    // one is computed from them.
    float det;

    explicit Minors(const float *m)
    : a0(m[0] * m[5] - m[1] * m[4]),
      a1(m[0] * m[6] - m[2] * m[4]),
      a2(m[0] * m[7] - m[3] * m[4]),
      a3(m[1] * m[6] - m[2] * m[5]),
      a4(m[1] * m[7] - m[3] * m[5]),
      a5(m[2] * m[7] - m[3] * m[6]),
      b0(m[8] * m[13] - m[9] * m[12]),
      b1(m[8] * m[14] - m[10] * m[12]),
      b2(m[8] * m[15] - m[11] * m[12]),
      b3(m[9] * m[14] - m[10] * m[13]),
      b4(m[9] * m[15] - m[11] * m[13]),
      b5(m[10] * m[15] - m[11] * m[14]),
      det(a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0) {}
};

// Adjugate times f into out; m may be out.
void invertWith(const float *m, const Minors &k, float f, float *out) {
    // f is 1 / determinant. For diag(2, 3, 4, 1), r[0] is 3 * 4 / 24 = 0.5. Writing straight to
    // out would spoil later terms when out is m.
    float r[16];
    r[0] = (m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3) * f;
    r[1] = (m[2] * k.b4 - m[1] * k.b5 - m[3] * k.b3) * f;
    r[2] = (m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3) * f;
    r[3] = (m[10] * k.a4 - m[9] * k.a5 - m[11] * k.a3) * f;
    r[4] = (m[6] * k.b2 - m[4] * k.b5 - m[7] * k.b1) * f;
    r[5] = (m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1) * f;
    r[6] = (m[14] * k.a2 - m[12] * k.a5 - m[15] * k.a1) * f;
    r[7] = (m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1) * f;
    r[8] = (m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0) * f;
    r[9] = (m[1] * k.b2 - m[0] * k.b4 - m[3] * k.b0) * f;
    r[10] = (m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0) * f;
    r[11] = (m[9] * k.a2 - m[8] * k.a4 - m[11] * k.a0) * f;
    r[12] = (m[5] * k.b1 - m[4] * k.b3 - m[6] * k.b0) * f;
    r[13] = (m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0) * f;
    r[14] = (m[13] * k.a1 - m[12] * k.a3 - m[14] * k.a0) * f;
    r[15] = (m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0) * f;
    std::memcpy(out, r, sizeof(r));
}

const float *preTransformRow(uint32_t orientation) {
    // An orientation of 4 or more uses row 0 instead of reading past the table.
    return surfacePreTransformRows[orientation < 4 ? orientation : 0];
}

} // namespace

void Mat4::multiply(const Mat4 &a, const Mat4 &b, Mat4 *out) { math::multiplyMatrix(a.m, b.m, out->m); }

void Mat4::transformVector(Vec4 *v) const {
    float in[4] = {v->x, v->y, v->z, v->w};
    math::transformVec4(m, in, in);
    *v = Vec4(in[0], in[1], in[2], in[3]);
}

// Multiplies on the right, so the scaling acts on a vector before this matrix does. out may be
// this matrix, as the overload below passes it.
void Mat4::scale(float x, float y, float z, Mat4 *out) const {
    const Mat4 s(x, 0.0F, 0.0F, 0.0F, 0.0F, y, 0.0F, 0.0F, 0.0F, 0.0F, z, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F);
    multiply(*this, s, out);
}

void Mat4::scale(const Vec3 &s) { scale(s.x, s.y, s.z, this); }

// The offset is in this matrix's local space: after a scale by 2, translating by 3 moves the
// result by 6.
void Mat4::translate(float x, float y, float z, Mat4 *out) const {
    const Mat4 t(1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, x, y, z, 1.0F);
    multiply(*this, t, out);
}

float Mat4::determinant() const { return Minors(m).det; }

bool Mat4::inverse() {
    const Minors k(m);
    // A matrix too close to singular is left unchanged and reported with false.
    if (std::fabs(k.det) <= MIN_DETERMINANT) {
        return false;
    }
    invertWith(m, k, 1.0F / k.det, m);
    return true;
}

// A matrix that inverse refuses comes back as a plain copy.
Mat4 Mat4::getInversed() const {
    Mat4 copy(*this);
    copy.inverse();
    return copy;
}

// Keeps only the transposed 3 x 3 part of the inverse, with no translation, the form used for
// transforming normals. For a scale of (2, 1, 1) the diagonal is (0.5, 1, 1).
void Mat4::inverseTranspose(const Mat4 &mat, Mat4 *out) {
    const Minors k(mat.m);
    // Leaves out unwritten, so the caller's old value stays. The test is for exact zero, not
    // MIN_DETERMINANT.
    if (k.det == 0.0F) {
        return;
    }
    float inv[16];
    invertWith(mat.m, k, 1.0F / k.det, inv);
    *out = Mat4(inv[0], inv[4], inv[8], 0.0F, inv[1], inv[5], inv[9], 0.0F, inv[2], inv[6], inv[10], 0.0F, 0.0F, 0.0F,
                0.0F, 1.0F);
}

// Splits the matrix into scale, rotation and translation; a null pointer skips that part. Scales
// are the lengths of the first three columns, so shear is not recovered.
bool Mat4::decompose(Vec3 *scale, Quaternion *rotation, Vec3 *translation) const {
    if (translation) {
        *translation = Vec3(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }
    float sx = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float sy = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
    const float sz = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
    // A mirroring matrix carries its reflection in the x scale.
    if (determinant() < 0.0F) {
        // Lengths are never negative, so the reflection must be put back for the remaining axes to
        // form a proper rotation. diag(2, -3, 4) gives scale (-2, 3, 4) and a half turn about z.
        sx = -sx;
    }
    if (scale) {
        *scale = Vec3(sx, sy, sz);
    }
    if (!rotation) {
        return true;
    }
    if (std::fabs(sx) < MIN_DETERMINANT || std::fabs(sy) < MIN_DETERMINANT || std::fabs(sz) < MIN_DETERMINANT) {
        // Dividing by such a length is not possible. Scale and translation have already been
        // written by now, even though the result is false.
        rotation->setIdentity();
        return false;
    }
    const float rx = 1.0F / sx, ry = 1.0F / sy, rz = 1.0F / sz;
    const Vec3 xa(m[0] * rx, m[1] * rx, m[2] * rx);
    const Vec3 ya(m[4] * ry, m[5] * ry, m[6] * ry);
    const Vec3 za(m[8] * rz, m[9] * rz, m[10] * rz);
    const float trace = xa.x + ya.y + za.z;
    // Each branch takes the root of a sum that is well above zero, since the root ends up in a
    // divisor. The identity has trace 3, so s is 0.25 and w is 1. A half turn about x has trace
    // -1, where this branch would divide by zero; the next one gives s = 0.25, x = 1 and w = 0.
    if (trace > 0.0F) {
        const float s = 0.5F / std::sqrt(trace + 1.0F);
        rotation->set((ya.z - za.y) * s, (za.x - xa.z) * s, (xa.y - ya.x) * s, 0.25F / s);
    } else if (xa.x > ya.y && xa.x > za.z) {
        const float s = 0.5F / std::sqrt(1.0F + xa.x - ya.y - za.z);
        rotation->set(0.25F / s, (xa.y + ya.x) * s, (za.x + xa.z) * s, (ya.z - za.y) * s);
    } else if (ya.y > za.z) {
        const float s = 0.5F / std::sqrt(1.0F + ya.y - xa.x - za.z);
        rotation->set((xa.y + ya.x) * s, 0.25F / s, (ya.z + za.y) * s, (za.x - xa.z) * s);
    } else {
        const float s = 0.5F / std::sqrt(1.0F + za.z - xa.x - ya.y);
        rotation->set((za.x + xa.z) * s, (ya.z + za.y) * s, 0.25F / s, (xa.y - ya.x) * s);
    }
    return true;
}

void Mat4::fromRT(const Quaternion &q, const Vec3 &t, Mat4 *out) { fromRTS(q, t, Vec3::ONE, out); }

// Scale acts first, then rotation, then translation, so each rotation column is multiplied by its
// own scale factor. q must have unit length.
void Mat4::fromRTS(const Quaternion &q, const Vec3 &t, const Vec3 &s, Mat4 *out) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float sx = s.x, sy = s.y, sz = s.z;
    *out = Mat4((1.0F - 2.0F * (z * z + y * y)) * sx, 2.0F * (z * w + x * y) * sx, 2.0F * (x * z - y * w) * sx, 0.0F,
                2.0F * (x * y - z * w) * sy, (1.0F - 2.0F * (z * z + x * x)) * sy, 2.0F * (x * w + y * z) * sy, 0.0F,
                2.0F * (y * w + x * z) * sz, 2.0F * (y * z - x * w) * sz, (1.0F - 2.0F * (y * y + x * x)) * sz, 0.0F,
                t.x, t.y, t.z, 1.0F);
}

// Maps z = -near to minClipZ and z = -far to 1. With near 1, far 11 and minClipZ 0, the depth
// factor and offset are both -0.1, giving 0 at -1 and 1 at -11. Opposite bounds must differ, or
// the divisions fail.
void Mat4::createOrthographic(float left, float right, float bottom, float top, float near, float far, float minClipZ,
                              float projectionSignY, uint32_t orientation, Mat4 *out) {
    const float *pre = preTransformRow(orientation);
    // A 2 x 2 matrix with columns (a, b) and (c, d), applied after the projection; the offsets in
    // x and y must go through it too.
    const float a = pre[0], b = pre[1], c = pre[2], d = pre[3];
    const float lr = 1.0F / (left - right);
    const float bt = projectionSignY / (bottom - top);
    const float nf = 1.0F / (near - far);
    *out = Mat4(-2.0F * lr * a, -2.0F * lr * b, 0.0F, 0.0F, -2.0F * bt * c, -2.0F * bt * d, 0.0F, 0.0F, 0.0F, 0.0F,
                (1.0F - minClipZ) * nf, 0.0F, (left + right) * lr * a + (bottom + top) * bt * c,
                (left + right) * lr * b + (bottom + top) * bt * d, (near - far * minClipZ) * nf, 1.0F);
}

// fov is in radians and spans the height when isFOVY is set, else the width. At 90 degrees and
// aspect 2, e is about 1: the x and y factors are 0.5 and 1 with isFOVY, 1 and 2 without. The -1
// makes w equal to -z, and after that division depth runs from minClipZ at near to 1 at far.
void Mat4::createPerspective(float fov, float aspect, float near, float far, bool isFOVY, float minClipZ,
                             float projectionSignY, uint32_t orientation, Mat4 *out) {
    const float *pre = preTransformRow(orientation);
    const float e = 1.0F / std::tan(fov * 0.5F);
    const float sx = isFOVY ? e / aspect : e;
    const float sy = (isFOVY ? e : e * aspect) * projectionSignY;
    const float nf = 1.0F / (near - far);
    *out = Mat4(sx * pre[0], sx * pre[1], 0.0F, 0.0F, sy * pre[2], sy * pre[3], 0.0F, 0.0F, 0.0F, 0.0F,
                (far - near * minClipZ) * nf, -1.0F, 0.0F, 0.0F, near * far * nf * (1.0F - minClipZ), 0.0F);
}

// Exact, without tolerance, so matrices reached by different calculations may differ in the last
// bit.
bool operator==(const Mat4 &a, const Mat4 &b) {
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] != b.m[i]) return false;
    }
    return true;
}

} // namespace qz
