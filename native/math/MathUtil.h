#pragma once

#include <cstdint>

namespace qz::math {

// Tolerances callers pass to approxEqual.
constexpr float EPSILON = 0.000001F;
constexpr float TRANSFORM_EPSILON = 0.00001F;
constexpr float FLOAT_EPSILON = 1.1920929e-7F; // 2^-23

// Relative comparison that degrades to an absolute one near zero. Infinities never compare equal (even to
// themselves), and a NaN on either side fails the test.
bool approxEqual(float a, float b, float epsilon);

inline float lerp(float a, float b, float t) { return (1.0F - t) * a + b * t; }

// Smallest power of two not below x; 0 for 0 and for anything above 2^31 (the result wraps).
constexpr uint32_t nextPowerOfTwo(uint32_t x) {
    uint32_t v = x - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

} // namespace qz::math
