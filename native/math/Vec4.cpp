#include "math/Vec4.h"

#include <bit>

namespace qz {

namespace {

uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Bits of a component; -0 is read as +0 so that values equal under operator== hash alike.
uint32_t keyBits(float f) { return f == 0.0F ? 0U : std::bit_cast<uint32_t>(f); }

} // namespace

uint32_t Vec4Hash::operator()(const Vec4 &v) const noexcept {
    // Each pair of components forms one little-endian 64-bit word (first component in the low half), folded to
    // 32 bits and fed through a Murmur3 block step; no final mix.
    const uint32_t words[2][2] = {{keyBits(v.x), keyBits(v.y)}, {keyBits(v.z), keyBits(v.w)}};
    uint32_t h = 0;
    for (const auto &word : words) {
        const uint32_t lo = word[0];
        const uint32_t hi = word[1];
        const uint32_t k = hi ^ (lo + (hi << 6) + (hi >> 2));
        h ^= rotl(k * 0xCC9E2D51U, 15) * 0x1B873593U;
        h = rotl(h, 13) * 5U + 0xE6546B64U;
    }
    return h;
}

} // namespace qz
