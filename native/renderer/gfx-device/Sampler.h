#pragma once

#include <cstdint>

#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

// What a sampler that clamps on every axis reads with: `minMag` for both filters, `mip` between levels, no
// anisotropy and no comparison.
constexpr SamplerInfo clampedSampler(Filter minMag, Filter mip) {
    return {minMag, minMag, mip, Address::CLAMP, Address::CLAMP, Address::CLAMP, 0, ComparisonFunc::ALWAYS};
}

// A sampler: complete in itself and owned by the device's sampler cache.
class Sampler : public GFXObject {
public:
    explicit Sampler(const SamplerInfo &info);
    ~Sampler() override = default;

    // The eight fields packed into one word (2 bits each for filters and addresses from bit 0, anisotropy from
    // bit 12, comparison from bit 17), OR-ed without masking.
    static uint32_t computeHash(const SamplerInfo &info);
    static SamplerInfo unpackFromHash(uint32_t hash);

    const SamplerInfo &getInfo() const { return _info; }
    uint32_t getHash() const { return _hash; }

protected:
    SamplerInfo _info;
    uint32_t _hash{0};
};

} // namespace qz::gfx
