#pragma once

#include <cstddef>
#include <type_traits>

namespace qz {

struct Vec2 {
    float x{0.0F};
    float y{0.0F};

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const Vec2 &, const Vec2 &) = default;
};

// Scripts read this memory directly; the layout must not change.
static_assert(sizeof(Vec2) == 8 && offsetof(Vec2, x) == 0 && offsetof(Vec2, y) == 4);
static_assert(std::is_trivially_copyable_v<Vec2> && std::is_standard_layout_v<Vec2>);

} // namespace qz
