/*
 * Plain float value types for a rectangle and an extent, zero by default and compared field by
 * field without tolerance.
 */
#pragma once

#include <type_traits>

namespace qz {

// Axis-aligned rectangle: origin and extent.
struct Rect {
    float x{0.0F};
    float y{0.0F};
    float width{0.0F};
    float height{0.0F};

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    friend constexpr bool operator==(const Rect &, const Rect &) = default;
};

struct Size {
    float width{0.0F};
    float height{0.0F};

    constexpr Size() = default;
    constexpr Size(float width_, float height_) : width(width_), height(height_) {}

    friend constexpr bool operator==(const Size &, const Size &) = default;
};

// Both types must stay tightly packed floats that can be copied bytewise; an added field stops the
// build here.
static_assert(sizeof(Rect) == 16 && std::is_trivially_copyable_v<Rect>);
static_assert(sizeof(Size) == 8 && std::is_trivially_copyable_v<Size>);

} // namespace qz
