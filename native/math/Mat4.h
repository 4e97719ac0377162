#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qz {

struct Vec3;
struct Vec4;
struct Quaternion;

// Raw column-major 4 x 4 routines. Each reads all of its inputs before its first write, so the output may be
// one of the inputs.
namespace math {
void multiplyMatrix(const float *a, const float *b, float *out);
void transformVec4(const float *m, const float *v, float *out);
void transposeMatrix(const float *src, float *dst);
} // namespace math

// Rows (a, b, c, d) of the surface pre-rotation, indexed by the swapchain's surface transform: none, 90, 180 and
// 270 degrees. A projection puts sx*a, sx*b in column 0 and sy*c, sy*d in column 1.
inline constexpr float surfacePreTransformRows[4][4] = {
    {1.0F, 0.0F, 0.0F, 1.0F},
    {0.0F, 1.0F, -1.0F, 0.0F},
    {-1.0F, 0.0F, 0.0F, -1.0F},
    {0.0F, -1.0F, 1.0F, 0.0F},
};

// 4 x 4 float matrix, column-major: row r, column c at m[c * 4 + r]; the translation is m[12..14]. Points are
// columns, so A * B applies B first.
class Mat4 {
public:
    float m[16];

    constexpr Mat4()
    : m{1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F} {}
    // Storage order: the first four values are column 0.
    constexpr Mat4(float m00, float m01, float m02, float m03, float m04, float m05, float m06, float m07, float m08,
                   float m09, float m10, float m11, float m12, float m13, float m14, float m15)
    : m{m00, m01, m02, m03, m04, m05, m06, m07, m08, m09, m10, m11, m12, m13, m14, m15} {}

    void set(const Mat4 &other) { *this = other; }
    Mat4 *copyTo(Mat4 *out) const {
        *out = *this;
        return out;
    }
    void setIdentity() { *this = IDENTITY; }

    // out = a * b; out may alias either input.
    static void multiply(const Mat4 &a, const Mat4 &b, Mat4 *out);
    void multiply(const Mat4 &b) { multiply(*this, b, this); }
    // v = this * v.
    void transformVector(Vec4 *v) const;

    // out = this * diag(x, y, z, 1); the forms without output change this matrix.
    void scale(float x, float y, float z, Mat4 *out) const;
    void scale(float x, float y, float z) { scale(x, y, z, this); }
    void scale(const Vec3 &s);
    // out = this * T(x, y, z); the form without output changes this matrix.
    void translate(float x, float y, float z, Mat4 *out) const;
    void translate(float x, float y, float z) { translate(x, y, z, this); }
    void transpose() { math::transposeMatrix(m, m); }

    float determinant() const;
    // False (matrix unchanged) when |det| <= 2e-37.
    bool inverse();
    // A copy inverted with inverse(); equal to this matrix when it is singular.
    Mat4 getInversed() const;
    // Normal matrix: transpose of the inverse's 3 x 3 block. Leaves out untouched when det is exactly 0.
    static void inverseTranspose(const Mat4 &mat, Mat4 *out);

    // Any output may be null. False (rotation set to the identity) when an axis has (near) zero length.
    bool decompose(Vec3 *scale, Quaternion *rotation, Vec3 *translation) const;
    bool getRotation(Quaternion *rotation) const { return decompose(nullptr, rotation, nullptr); }
    bool toRTS(Quaternion *rotation, Vec3 *translation, Vec3 *scale) const {
        return decompose(scale, rotation, translation);
    }
    // Rotation of a unit quaternion plus translation (and scale of columns 0..2).
    static void fromRT(const Quaternion &rotation, const Vec3 &translation, Mat4 *out);
    static void fromRTS(const Quaternion &rotation, const Vec3 &translation, const Vec3 &scale, Mat4 *out);

    // minClipZ: the device's clip-space minimum z (-1 or 0). projectionSignY: +1 or -1, multiplies the y scale.
    // orientation: row of surfacePreTransformRows (0..3; any other value is taken as 0).
    static void createOrthographic(float left, float right, float bottom, float top, float near, float far,
                                   float minClipZ, float projectionSignY, uint32_t orientation, Mat4 *out);
    // fov in radians, spanning the vertical axis when isFOVY.
    static void createPerspective(float fov, float aspect, float near, float far, bool isFOVY, float minClipZ,
                                  float projectionSignY, uint32_t orientation, Mat4 *out);

    friend bool operator==(const Mat4 &a, const Mat4 &b);

    static const Mat4 IDENTITY;
};

inline constexpr Mat4 Mat4::IDENTITY{};

// Scripts read this memory directly; the layout must not change.
static_assert(sizeof(Mat4) == 64 && offsetof(Mat4, m) == 0);
static_assert(std::is_trivially_copyable_v<Mat4> && std::is_standard_layout_v<Mat4>);

} // namespace qz
