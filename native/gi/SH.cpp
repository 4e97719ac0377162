/*
 * Packs nine RGB spherical-harmonics coefficients into a model's uniform block and damps the
 * higher bands against ringing, which has to happen before the packing. The basis list, the
 * constants and both functions rely on one order: index 0 is band 0, 1 to 3 are band 1 (y, z, x)
 * and 4 to 8 are band 2.
 */
#include "gi/SH.h"

namespace qz::gi {

const std::array<SH::BasisFunction, SH::COEFFICIENT_COUNT> SH::basisFunctions{
    [](const Vec3 &) { return 0.282095F; },
    [](const Vec3 &v) { return v.y * 0.488603F; },
    [](const Vec3 &v) { return v.z * 0.488603F; },
    [](const Vec3 &v) { return v.x * 0.488603F; },
    [](const Vec3 &v) { return (v.y * 1.09255F) * v.x; },
    [](const Vec3 &v) { return (v.y * 1.09255F) * v.z; },
    [](const Vec3 &v) { return (v.z * v.z - 0.33333334F) * 0.946175F; },
    [](const Vec3 &v) { return (v.z * 1.09255F) * v.x; },
    [](const Vec3 &v) { return (v.x * v.x - v.y * v.y) * 0.546274F; },
};

bool SH::updateUBOData(std::span<float> data, uint32_t offset, const std::vector<Vec3> &c) {
    // The offset is compared before it is subtracted, so a huge one cannot wrap around.
    if (c.size() < COEFFICIENT_COUNT || offset > data.size() || data.size() - offset < UBO_FLOAT_COUNT) return false;
    const auto &k = basisConstants;
    float *out = data.data() + offset;
    auto channel = [](const Vec3 &v, int ch) { return ch == 0 ? v.x : (ch == 1 ? v.y : v.z); };
    // Channel 0 fills floats 0 to 3 and 12 to 15. c[3] goes first because its basis function is
    // the x one.
    for (int ch = 0; ch < 3; ++ch) {
        // c6 enters twice: as its band-2 term and, through z² - 1/3, in the constant.
        out[4 * ch + 0] = channel(c[3], ch) * k[3];
        out[4 * ch + 1] = channel(c[1], ch) * k[1];
        out[4 * ch + 2] = channel(c[2], ch) * k[2];
        out[4 * ch + 3] = k[0] * channel(c[0], ch) - (k[6] * channel(c[6], ch)) / 3.0F;
        out[12 + 4 * ch + 0] = channel(c[4], ch) * k[4];
        out[12 + 4 * ch + 1] = channel(c[5], ch) * k[5];
        out[12 + 4 * ch + 2] = k[6] * channel(c[6], ch);
        out[12 + 4 * ch + 3] = channel(c[7], ch) * k[7];
    }
    out[24] = c[8].x * k[8];
    out[25] = c[8].y * k[8];
    out[26] = c[8].z * k[8];
    out[27] = 0.0F;
    return true;
}

void SH::reduceRinging(std::vector<Vec3> &coefficients, float lambda) {
    if (lambda == 0.0F) return;
    for (uint32_t l = 0; l <= 2; ++l) {
        // The band factors are 0, 4 and 36: lambda = 0.01 divides band 1 by 1.04 and band 2 by
        // 1.36, while band 0 keeps its value.
        const auto band = static_cast<float>(l * l * (l + 1) * (l + 1));
        const float scale = 1.0F / (band * lambda + 1.0F);
        for (uint32_t i = l * l; i <= l * l + 2 * l && i < coefficients.size(); ++i) {
            coefficients[i].x *= scale;
            coefficients[i].y *= scale;
            coefficients[i].z *= scale;
        }
    }
}

} // namespace qz::gi
