#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qz {

struct Vec4;

// 8-bit RGBA colour. Its packed 32-bit form (r | g << 8 | b << 16 | a << 24) is also the little-endian image of
// the four bytes in memory.
struct Color {
    uint8_t r{0};
    uint8_t g{0};
    uint8_t b{0};
    uint8_t a{0};

    constexpr Color() = default;
    constexpr Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr explicit Color(uint32_t packed)
    : r(static_cast<uint8_t>(packed & 0xFFU)),
      g(static_cast<uint8_t>((packed >> 8) & 0xFFU)),
      b(static_cast<uint8_t>((packed >> 16) & 0xFFU)),
      a(static_cast<uint8_t>(packed >> 24)) {}
    // Per-channel difference modulo 256.
    constexpr Color(const Color &from, const Color &to)
    : r(static_cast<uint8_t>(to.r - from.r)),
      g(static_cast<uint8_t>(to.g - from.g)),
      b(static_cast<uint8_t>(to.b - from.b)),
      a(static_cast<uint8_t>(to.a - from.a)) {}

    void set(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }
    constexpr uint32_t toPacked() const {
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
    }
    // Channels divided by 255; returns out.
    Vec4 *toVec4(Vec4 *out) const;

    friend constexpr bool operator==(const Color &, const Color &) = default;
};

// Scripts read this memory directly; the layout must not change.
static_assert(sizeof(Color) == 4 && offsetof(Color, r) == 0 && offsetof(Color, g) == 1 && offsetof(Color, b) == 2 &&
              offsetof(Color, a) == 3);
static_assert(std::is_trivially_copyable_v<Color> && std::is_standard_layout_v<Color>);

} // namespace qz
