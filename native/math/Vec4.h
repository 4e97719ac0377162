#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qz {

struct Vec4 {
    float x{0.0F};
    float y{0.0F};
    float z{0.0F};
    float w{0.0F};

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The vector from `from` to `to`.
    constexpr Vec4(const Vec4 &from, const Vec4 &to)
    : x(to.x - from.x), y(to.y - from.y), z(to.z - from.z), w(to.w - from.w) {}

    float dot(const Vec4 &b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
    }
    void subtract(const Vec4 &b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        w -= b.w;
    }

    // Float equality per component (so -0 equals 0 and NaN equals nothing).
    friend constexpr bool operator==(const Vec4 &, const Vec4 &) = default;
};

// Hash for maps keyed by Vec4, consistent with operator==: zeros of either sign hash alike.
struct Vec4Hash {
    uint32_t operator()(const Vec4 &v) const noexcept;
};

// Scripts read this memory directly; the layout must not change.
static_assert(sizeof(Vec4) == 16 && offsetof(Vec4, x) == 0 && offsetof(Vec4, y) == 4 && offsetof(Vec4, z) == 8 &&
              offsetof(Vec4, w) == 12);
static_assert(std::is_trivially_copyable_v<Vec4> && std::is_standard_layout_v<Vec4>);

} // namespace qz
