#pragma once

#include <cstddef>
#include <type_traits>

#include "math/Vec3.h"

namespace qz {

class Mat4;

// Rotation quaternion: (x, y, z) vector part, w scalar part. Treated as a rotation only at unit length; nothing
// here normalises its input unless it says so. Euler angles are in degrees, axis angles in radians.
struct Quaternion {
    float x{0.0F};
    float y{0.0F};
    float z{0.0F};
    float w{1.0F};

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Rotation about a (normalised copy of the) axis; a zero axis gives (0, 0, 0, cos(angle / 2)).
    Quaternion(const Vec3 &axis, float angle);
    // Rotation part of m; the identity when m does not decompose.
    explicit Quaternion(const Mat4 &m);

    void set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void setIdentity() { set(0.0F, 0.0F, 0.0F, 1.0F); }

    // this = this * b (Hamilton product).
    void multiply(const Quaternion &b);
    // Conjugate divided by the squared length; a zero quaternion becomes all zeros.
    void inverse();
    // A zero quaternion becomes (0, 0, 0, 0), not the identity.
    void normalize();

    static Quaternion *conjugate(const Quaternion &q, Quaternion *out);
    static void fromAngleZ(float degrees, Quaternion *out);
    // Not normalised.
    static void fromEuler(float x, float y, float z, Quaternion *out);
    // Angles in degrees; `alternate` picks the other solution away from the poles.
    static void toEuler(const Quaternion &q, bool alternate, Vec3 *out);
    // Rotation whose basis is Mat3::fromViewUp; view should be a unit vector.
    static void fromViewUp(const Vec3 &view, const Vec3 &up, Quaternion *out);
    static void fromViewUp(const Vec3 &view, Quaternion *out);
    static const Quaternion &identity();

    friend constexpr bool operator==(const Quaternion &, const Quaternion &) = default;

    static const Quaternion IDENTITY;
};

inline constexpr Quaternion Quaternion::IDENTITY{0.0F, 0.0F, 0.0F, 1.0F};

// Scripts read this memory directly; the layout must not change.
static_assert(sizeof(Quaternion) == 16 && offsetof(Quaternion, x) == 0 && offsetof(Quaternion, y) == 4 &&
              offsetof(Quaternion, z) == 8 && offsetof(Quaternion, w) == 12);
static_assert(std::is_trivially_copyable_v<Quaternion> && std::is_standard_layout_v<Quaternion>);

} // namespace qz
