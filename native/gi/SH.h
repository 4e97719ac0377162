#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "math/Vec3.h"

namespace qz::gi {

// Second-order spherical harmonics: the nine basis functions probe coefficients are expressed in, and the
// packing of nine RGB coefficients into a model's uniform block.
class SH {
public:
    static constexpr uint32_t COEFFICIENT_COUNT = 9;
    // Floats of a model's spherical-harmonics block: three vectors for the bands 0 and 1 per channel, three for
    // five of band 2, one for the last (its fourth float 0).
    static constexpr uint32_t UBO_FLOAT_COUNT = 28;

    using BasisFunction = float (*)(const Vec3 &direction);
    // Of a unit direction, in coefficient order.
    static const std::array<BasisFunction, COEFFICIENT_COUNT> basisFunctions;
    // What each coefficient is scaled by in the block.
    static constexpr std::array<float, COEFFICIENT_COUNT> basisConstants{
        0.0897936F, 0.155527F, 0.155527F, 0.155527F, 0.347769F, 0.347769F, 0.301177F, 0.347769F, 0.173884F};

    // Writes the 28 floats at data[offset] onwards. False, writing nothing, when fewer than nine coefficients are
    // given or the floats do not fit.
    static bool updateUBOData(std::span<float> data, uint32_t offset, const std::vector<Vec3> &coefficients);
    // Damps band l by 1 / (l²(l + 1)²·lambda + 1); lambda 0 changes nothing.
    static void reduceRinging(std::vector<Vec3> &coefficients, float lambda);
};

} // namespace qz::gi
