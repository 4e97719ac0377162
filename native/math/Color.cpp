/*
 * Converts byte channels to floats from 0 to 1, dividing in double before rounding to float.
 */
#include "math/Color.h"

#include "math/Vec4.h"

namespace qz {

Vec4 *Color::toVec4(Vec4 *out) const {
    out->x = static_cast<float>(r / 255.0);
    out->y = static_cast<float>(g / 255.0);
    out->z = static_cast<float>(b / 255.0);
    out->w = static_cast<float>(a / 255.0);
    return out;
}

} // namespace qz
