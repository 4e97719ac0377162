/*
 * Implements vector arithmetic and the transforms of a Vec3 by a quaternion, a matrix or an
 * inverse scale, rotation and translation. Cross products and transforms mix components, so they
 * take the vector inputs they still need into locals before writing, which lets an output alias an
 * input. normalize works in place, and getNormalized runs it on a copy.
 */
#include "math/Vec3.h"

#include <cmath>

#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"

namespace qz {

void Vec3::add(const Vec3 &a, const Vec3 &b, Vec3 *out) {
    // Each component is read just before it is overwritten and not used again, so aliasing needs
    // no copies here.
    out->x = a.x + b.x;
    out->y = a.y + b.y;
    out->z = a.z + b.z;
}

void Vec3::subtract(const Vec3 &a, const Vec3 &b, Vec3 *out) {
    out->x = a.x - b.x;
    out->y = a.y - b.y;
    out->z = a.z - b.z;
}

void Vec3::cross(const Vec3 &a, const Vec3 &b, Vec3 *out) {
    // All six components are read before the first write: out may be a or b.
    const float ax = a.x, ay = a.y, az = a.z;
    const float bx = b.x, by = b.y, bz = b.z;
    out->x = ay * bz - az * by;
    out->y = az * bx - ax * bz;
    out->z = ax * by - ay * bx;
}

float Vec3::dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Vec3::distanceSquared(const Vec3 &b) const {
    const float dx = b.x - x;
    const float dy = b.y - y;
    const float dz = b.z - z;
    return dx * dx + dy * dy + dz * dz;
}

float Vec3::distance(const Vec3 &a, const Vec3 &b) { return std::sqrt(a.distanceSquared(b)); }

void Vec3::max(const Vec3 &a, const Vec3 &b, Vec3 *out) {
    out->x = std::fmax(a.x, b.x);
    out->y = std::fmax(a.y, b.y);
    out->z = std::fmax(a.z, b.z);
}

void Vec3::min(const Vec3 &a, const Vec3 &b, Vec3 *out) {
    out->x = std::fmin(a.x, b.x);
    out->y = std::fmin(a.y, b.y);
    out->z = std::fmin(a.z, b.z);
}

void Vec3::normalize() {
    // A vector so short that its squares underflow to 0 also stays unchanged.
    const float s = x * x + y * y + z * z;
    if (s > 0.0F) { // false for zero and for NaN
        const float f = 1.0F / std::sqrt(s);
        x *= f;
        y *= f;
        z *= f;
    }
}

Vec3 Vec3::getNormalized() const {
    Vec3 v(*this);
    v.normalize();
    return v;
}

void Vec3::transformQuat(const Quaternion &q) {
    // First q * (v, 0), then that times the conjugate of q. For q = (0, 0, 0.7071, 0.7071) and v =
    // (1, 0, 0), the i values are (0.7071, 0.7071, 0, 0) and the result is (0, 1, 0).
    const float ix = q.w * x + q.y * z - q.z * y;
    const float iy = q.w * y + q.z * x - q.x * z;
    const float iz = q.w * z + q.x * y - q.y * x;
    const float iw = -q.x * x - q.y * y - q.z * z;
    x = ix * q.w - iw * q.x - iy * q.z + iz * q.y;
    y = iy * q.w - iw * q.y - iz * q.x + ix * q.z;
    z = iz * q.w - iw * q.z - ix * q.y + iy * q.x;
}

void Vec3::transformByInverseRTS(const Vec3 &v, const Quaternion &r, const Vec3 &t, const Vec3 &s, Vec3 *out) {
    // The steps run backwards, translation first: with no rotation, v.x = 5, t.x = 1 and s.x = 2
    // give (5 - 1) / 2 = 2.
    const float dx = v.x - t.x;
    const float dy = v.y - t.y;
    const float dz = v.z - t.z;
    // Rotation by the conjugate of r.
    const float ix = r.w * dx + r.z * dy - r.y * dz;
    const float iy = r.w * dy + r.x * dz - r.z * dx;
    const float iz = r.w * dz + r.y * dx - r.x * dy;
    const float iw = r.x * dx + r.y * dy + r.z * dz;
    // Copied because out may be s.
    const float sx = s.x, sy = s.y, sz = s.z;
    out->x = (ix * r.w + iw * r.x + iy * r.z - iz * r.y) / sx;
    out->y = (iy * r.w + iw * r.y + iz * r.x - ix * r.z) / sy;
    out->z = (iz * r.w + iw * r.z + ix * r.y - iy * r.x) / sz;
}

void Vec3::transformMat3(const Vec3 &v, const Mat3 &mat) {
    const float *m = mat.m;
    const float vx = v.x, vy = v.y, vz = v.z;
    x = m[0] * vx + m[3] * vy + m[6] * vz;
    y = m[1] * vx + m[4] * vy + m[7] * vz;
    z = m[2] * vx + m[5] * vy + m[8] * vz;
}

void Vec3::transformMat4(const Vec3 &v, const Mat4 &m, Vec3 *out) {
    const float in[4] = {v.x, v.y, v.z, 1.0F};
    float p[4];
    math::transformVec4(m.m, in, p);
    // An affine matrix gives w = 1 and the division changes nothing; w = 2 halves the point. NaN
    // needs its own test because it fails the <= comparison.
    const float w = p[3];
    // An infinite w is divided by (giving zeros); a vanishing or NaN one is not.
    const float r = (std::fabs(w) <= 1e-6F || std::isnan(w)) ? 1.0F : 1.0F / w;
    out->x = p[0] * r;
    out->y = p[1] * r;
    out->z = p[2] * r;
}

void Vec3::transformMat4(const Vec3 &v, const Mat4 &m) { transformMat4(v, m, this); }

} // namespace qz
