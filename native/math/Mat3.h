#pragma once

#include <cstddef>
#include <type_traits>

namespace qz {

struct Vec3;
struct Quaternion;
class Mat4;

// 3 x 3 float matrix, column-major: row r, column c at m[c * 3 + r].
class Mat3 {
public:
    float m[9];

    constexpr Mat3() : m{1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F} {}
    constexpr Mat3(float m00, float m01, float m02, float m03, float m04, float m05, float m06, float m07, float m08)
    : m{m00, m01, m02, m03, m04, m05, m06, m07, m08} {}
    explicit Mat3(const float *values);

    void set(float m00, float m01, float m02, float m03, float m04, float m05, float m06, float m07, float m08);

    // The upper-left 3 x 3 block of a Mat4.
    static void fromMat4(const Mat4 &mat, Mat3 *out);
    static void fromQuat(const Quaternion &q, Mat3 *out);
    // Basis (X, Y, view) with X = up x view normalised; the identity when view is (near) zero or parallel to up.
    static void fromViewUp(const Vec3 &view, const Vec3 &up, Mat3 *out);
    // out = a * b; out may alias either input.
    static void multiply(const Mat3 &a, const Mat3 &b, Mat3 *out);

    // In place; a singular matrix becomes the zero matrix.
    void inverse();
    void transpose();

    friend bool operator==(const Mat3 &a, const Mat3 &b);

    static const Mat3 IDENTITY;
};

inline constexpr Mat3 Mat3::IDENTITY{};

// Scripts read this memory directly; the layout must not change.
static_assert(sizeof(Mat3) == 36 && offsetof(Mat3, m) == 0);
static_assert(std::is_trivially_copyable_v<Mat3> && std::is_standard_layout_v<Mat3>);

} // namespace qz
