// What the tests that compute a lit box's picture share: a rotation from a quaternion, and where a ray enters an
// axis-aligned box.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace qztest {

using Vec = std::array<double, 3>;

// The rotation matrix of the quaternion (x, y, z, w), normalised as the scripts normalise it.
struct Rotation {
    double m[3][3];
    explicit Rotation(const std::array<double, 4> &q) {
        double x = q[0], y = q[1], z = q[2], w = q[3];
        const double n = std::sqrt(x * x + y * y + z * z + w * w);
        x /= n, y /= n, z /= n, w /= n;
        const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                                {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                                {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
        }
    }
    Vec apply(const Vec &v) const {
        return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
    }
    Vec applyInverse(const Vec &v) const {
        return {m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2], m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
                m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2]};
    }
};

// The local normal of the face of the box [lo, hi] a ray enters first, or false when it misses the box.
inline bool enterBox(const Vec &origin, const Vec &direction, const Vec &lo, const Vec &hi, Vec &normal) {
    double near = -1e30;
    double far = 1e30;
    int axis = -1;
    double sign = 0;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(direction[a]) < 1e-12) {
            if (origin[a] < lo[a] || origin[a] > hi[a]) return false;
            continue;
        }
        double t0 = (lo[a] - origin[a]) / direction[a];
        double t1 = (hi[a] - origin[a]) / direction[a];
        double enteringSign = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            enteringSign = 1;
        }
        if (t0 > near) {
            near = t0;
            axis = a;
            sign = enteringSign;
        }
        far = std::min(far, t1);
    }
    if (axis < 0 || near > far || far < 0) return false;
    normal = {0, 0, 0};
    normal[axis] = sign;
    return true;
}

} // namespace qztest
