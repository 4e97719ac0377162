#pragma once

#include <cstddef>
#include <type_traits>

namespace qz {

struct Quaternion;
class Mat3;
class Mat4;

// Three-component float vector. The static forms write through an output pointer that may alias an input.
struct Vec3 {
    float x{0.0F};
    float y{0.0F};
    float z{0.0F};

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // The vector from `from` to `to`.
    constexpr Vec3(const Vec3 &from, const Vec3 &to) : x(to.x - from.x), y(to.y - from.y), z(to.z - from.z) {}

    static void add(const Vec3 &a, const Vec3 &b, Vec3 *out);
    static void subtract(const Vec3 &a, const Vec3 &b, Vec3 *out);
    static void cross(const Vec3 &a, const Vec3 &b, Vec3 *out);
    static float dot(const Vec3 &a, const Vec3 &b);
    static float distance(const Vec3 &a, const Vec3 &b);
    // Component-wise fmaxf / fminf: a NaN component yields the other operand's component.
    static void max(const Vec3 &a, const Vec3 &b, Vec3 *out);
    static void min(const Vec3 &a, const Vec3 &b, Vec3 *out);
    // Undoes scale, then rotate, then translate for a point. A zero scale component divides by zero.
    static void transformByInverseRTS(const Vec3 &v, const Quaternion &rotation, const Vec3 &translation,
                                      const Vec3 &scale, Vec3 *out);
    static void transformMat4(const Vec3 &v, const Mat4 &m, Vec3 *out);

    float dot(const Vec3 &b) const { return dot(*this, b); }
    float distanceSquared(const Vec3 &b) const;
    float lengthSquared() const { return x * x + y * y + z * z; }
    // A zero (or NaN) vector is left unchanged.
    void normalize();
    Vec3 getNormalized() const;
    // Rotates in place by q; correct for unit quaternions only.
    void transformQuat(const Quaternion &q);
    // this = m * v.
    void transformMat3(const Vec3 &v, const Mat3 &m);
    // this = the point v transformed by m, divided by w unless w is (near) zero or NaN.
    void transformMat4(const Vec3 &v, const Mat4 &m);

    friend constexpr bool operator==(const Vec3 &, const Vec3 &) = default;

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
    static const Vec3 FORWARD;
};

// Constant-initialised, so other start-up code may read them before main.
inline constexpr Vec3 Vec3::ZERO{0.0F, 0.0F, 0.0F};
inline constexpr Vec3 Vec3::ONE{1.0F, 1.0F, 1.0F};
inline constexpr Vec3 Vec3::UNIT_X{1.0F, 0.0F, 0.0F};
inline constexpr Vec3 Vec3::UNIT_Y{0.0F, 1.0F, 0.0F};
inline constexpr Vec3 Vec3::UNIT_Z{0.0F, 0.0F, 1.0F};
inline constexpr Vec3 Vec3::FORWARD{0.0F, 0.0F, -1.0F};

// Scripts read this memory directly; the layout must not change.
static_assert(sizeof(Vec3) == 12 && offsetof(Vec3, x) == 0 && offsetof(Vec3, y) == 4 && offsetof(Vec3, z) == 8);
static_assert(std::is_trivially_copyable_v<Vec3> && std::is_standard_layout_v<Vec3>);

} // namespace qz
