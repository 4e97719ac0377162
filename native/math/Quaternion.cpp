/*
 * Builds rotation quaternions from an axis and angle, a matrix, Euler angles or a view direction,
 * combines and inverts them, and turns them back into Euler angles. fromEuler and toEuler share
 * one convention, Y * Z * X, so a change to either must be matched in the other. No state is kept
 * between calls.
 */
#include "math/Quaternion.h"

#include <cmath>

#include "math/Mat3.h"
#include "math/Mat4.h"

namespace qz {

namespace {

constexpr float HALF_DEGREE_TO_RADIAN = 0.008726646F; // pi / 360
constexpr float RADIAN_TO_DEGREE = 57.295776F;        // 180 / pi

// -1, 0 or +1 for v, biased by 1e-6 in double precision.
float biasedSign(float v) {
    const double d = static_cast<double>(v) + 0.000001;
    return d > 0.0 ? 1.0F : (d < 0.0 ? -1.0F : 0.0F);
}

} // namespace

Quaternion::Quaternion(const Vec3 &axis, float angle) {
    const Vec3 n = axis.getNormalized();
    const float h = angle * 0.5F;
    const float s = std::sin(h);
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
    w = std::cos(h);
}

Quaternion::Quaternion(const Mat4 &m) { m.getRotation(this); }

void Quaternion::multiply(const Quaternion &b) {
    // Both operands are copied first, so b may be this object, which doubles the rotation.
    const float x1 = x, y1 = y, z1 = z, w1 = w;
    const float x2 = b.x, y2 = b.y, z2 = b.z, w2 = b.w;
    x = x1 * w2 + w1 * x2 + y1 * z2 - z1 * y2;
    y = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
    z = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
    w = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
}

Quaternion *Quaternion::conjugate(const Quaternion &q, Quaternion *out) {
    out->set(-q.x, -q.y, -q.z, q.w);
    return out;
}

void Quaternion::inverse() {
    const float n = x * x + y * y + z * z + w * w;
    const float f = n > 0.0F ? 1.0F / n : 0.0F;
    set(-x * f, -y * f, -z * f, w * f);
}

void Quaternion::normalize() {
    const float n = x * x + y * y + z * z + w * w;
    // A NaN component makes this test false, so such a quaternion also ends as all zeros.
    if (n > 0.0F) {
        const float f = 1.0F / std::sqrt(n);
        set(x * f, y * f, z * f, w * f);
    } else {
        set(0.0F, 0.0F, 0.0F, 0.0F);
    }
}

void Quaternion::fromAngleZ(float degrees, Quaternion *out) {
    const float h = degrees * HALF_DEGREE_TO_RADIAN;
    out->set(0.0F, 0.0F, std::sin(h), std::cos(h));
}

void Quaternion::fromEuler(float ex, float ey, float ez, Quaternion *out) {
    const float hx = ex * HALF_DEGREE_TO_RADIAN;
    const float hy = ey * HALF_DEGREE_TO_RADIAN;
    const float hz = ez * HALF_DEGREE_TO_RADIAN;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    // Product of the half-angle quaternions Y * Z * X: a vector is turned about X first, then Z,
    // then Y.
    out->x = sy * cx * sz + cy * sx * cz;
    out->y = sy * cx * cz + cy * sx * sz;
    out->z = cy * cx * sz - sy * sx * cz;
    out->w = cy * cx * cz - sy * sx * sz;
}

void Quaternion::toEuler(const Quaternion &q, bool alternate, Vec3 *out) {
    const float qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // Half the sine of the Z angle: a pure 90 degree turn about Z has w = z = 0.7071 and gives
    // 0.5. Near that pole X and Y turn about the same line, so X is reported as 0 and Y carries
    // their sum; near -90 it carries Y minus X. The early returns also keep the asin argument
    // below within -1 to 1.
    const float test = qw * qz + qy * qx;
    if (test > 0.499999F) {
        *out = Vec3(0.0F, 2.0F * std::atan2(qx, qw) * RADIAN_TO_DEGREE, 90.0F);
        return;
    }
    if (test < -0.499999F) {
        *out = Vec3(0.0F, -2.0F * std::atan2(qx, qw) * RADIAN_TO_DEGREE, -90.0F);
        return;
    }
    float bank = std::atan2(2.0F * qx * qw - 2.0F * qy * qz, 1.0F - 2.0F * qx * qx - 2.0F * qz * qz) * RADIAN_TO_DEGREE;
    float heading =
        std::atan2(2.0F * qy * qw - 2.0F * qx * qz, 1.0F - 2.0F * qy * qy - 2.0F * qz * qz) * RADIAN_TO_DEGREE;
    float attitude = std::asin(2.0F * test) * RADIAN_TO_DEGREE;
    if (alternate) {
        // The same rotation in its other form: (0, 0, 30) becomes (-180, -180, 150), since a zero
        // angle counts as positive.
        bank = bank - biasedSign(bank) * 180.0F;
        heading = heading - biasedSign(heading) * 180.0F;
        attitude = biasedSign(attitude) * 180.0F - attitude;
    }
    *out = Vec3(bank, heading, attitude);
}

void Quaternion::fromViewUp(const Vec3 &view, const Vec3 &up, Quaternion *out) {
    Mat3 basis;
    Mat3::fromViewUp(view, up, &basis);
    const float *m = basis.m;
    // For a rotation matrix each value is four times the square of its component, minus 1. The
    // four sum to 0, so the largest is at least 0 and v below is at least 0.5, which keeps the
    // division away from zero.
    const float fw = m[0] + m[4] + m[8];
    const float fx = m[0] - m[4] - m[8];
    const float fy = m[4] - m[0] - m[8];
    const float fz = m[8] - m[0] - m[4];
    // Largest of w, x, y, z; a tie keeps the earlier one.
    int largest = 3;
    float value = fw;
    if (fx > value) {
        largest = 0;
        value = fx;
    }
    if (fy > value) {
        largest = 1;
        value = fy;
    }
    if (fz > value) {
        largest = 2;
        value = fz;
    }
    const float v = std::sqrt(value + 1.0F) * 0.5F;
    // The off-diagonal sums and differences are four times a product of two components, one of
    // them v; multiplying by k leaves the other.
    const float k = 0.25F / v;
    switch (largest) {
    case 0: out->set(v, (m[1] + m[3]) * k, (m[2] + m[6]) * k, (m[5] - m[7]) * k); break;
    case 1: out->set((m[1] + m[3]) * k, v, (m[5] + m[7]) * k, (m[6] - m[2]) * k); break;
    case 2: out->set((m[2] + m[6]) * k, (m[5] + m[7]) * k, v, (m[1] - m[3]) * k); break;
    default: out->set((m[5] - m[7]) * k, (m[6] - m[2]) * k, (m[1] - m[3]) * k, v); break;
    }
    const float n = out->x * out->x + out->y * out->y + out->z * out->z + out->w * out->w;
    if (n <= 0.0F) {
        out->set(0.0F, 0.0F, 0.0F, 0.0F);
    } else {
        const float f = 1.0F / std::sqrt(n);
        out->set(out->x * f, out->y * f, out->z * f, out->w * f);
    }
}

void Quaternion::fromViewUp(const Vec3 &view, Quaternion *out) { fromViewUp(view, Vec3::UNIT_Y, out); }

const Quaternion &Quaternion::identity() { return IDENTITY; }

} // namespace qz
