/*
 * Packs a sampler description into a 32-bit word and unpacks it again.
 */
#include "renderer/gfx-device/Sampler.h"

namespace qz::gfx {

Sampler::Sampler(const SamplerInfo &info) : GFXObject(ObjectType::SAMPLER), _info(info), _hash(computeHash(info)) {}

uint32_t Sampler::computeHash(const SamplerInfo &info) {
    // Built from the top slot down: shift by the next slot's width, OR the next field in (no masking).
    uint32_t hash = toNumber(info.cmpFunc);
    // Later shifts add 12 more bits, so anisotropy ends at bit 12 and the comparison at bit 17: an
    // anisotropy of 16 contributes 16 << 12 = 65536.
    hash = (hash << 5) | info.maxAnisotropy;
    hash = (hash << 2) | toNumber(info.addressW);
    hash = (hash << 2) | toNumber(info.addressV);
    hash = (hash << 2) | toNumber(info.addressU);
    hash = (hash << 2) | toNumber(info.mipFilter);
    hash = (hash << 2) | toNumber(info.magFilter);
    hash = (hash << 2) | toNumber(info.minFilter);
    return hash;
}

// Shifts and masks must mirror computeHash(): (65536 >> 12) & 0x1F gives 16 back. The round trip
// holds while each field fits its width.
SamplerInfo Sampler::unpackFromHash(uint32_t hash) {
    SamplerInfo info;
    info.minFilter = static_cast<Filter>(hash & 0x3U);
    info.magFilter = static_cast<Filter>((hash >> 2) & 0x3U);
    info.mipFilter = static_cast<Filter>((hash >> 4) & 0x3U);
    info.addressU = static_cast<Address>((hash >> 6) & 0x3U);
    info.addressV = static_cast<Address>((hash >> 8) & 0x3U);
    info.addressW = static_cast<Address>((hash >> 10) & 0x3U);
    info.maxAnisotropy = (hash >> 12) & 0x1FU;
    info.cmpFunc = static_cast<ComparisonFunc>((hash >> 17) & 0x7U);
    return info;
}

} // namespace qz::gfx
