/*
 * Tests closeness within epsilon times the larger magnitude, floored at 1: 1000 and 1000.5 pass at
 * 0.001.
 */
#include "math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace qz::math {

bool approxEqual(float a, float b, float epsilon) {
    if (std::isinf(a) || std::isinf(b)) {
        return false;
    }
    const float scale = std::max(std::max(std::fabs(a), std::fabs(b)), 1.0F);
    return std::fabs(a - b) <= scale * epsilon;
}

} // namespace qz::math
