#pragma once

#include <cstdint>
#include <vector>

namespace qz {

// Visibility masks made from layer bits.
struct Layers {
    // The OR of all the layer bits (0 for none).
    static uint32_t makeMaskInclude(const std::vector<uint32_t> &layers) {
        uint32_t mask = 0;
        for (uint32_t layer : layers) mask |= layer;
        return mask;
    }
    // Every bit but those of the layers (all bits for none).
    static uint32_t makeMaskExclude(const std::vector<uint32_t> &layers) { return ~makeMaskInclude(layers); }
};

} // namespace qz
