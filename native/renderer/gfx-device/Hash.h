#pragma once

// The device's 32-bit hashing: a combiner that folds one 32-bit value into a running hash, the contributions of
// wider values, and the record hashes that key the device caches and that scripts see through computeHash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

constexpr uint32_t rotateLeft32(uint32_t value, unsigned bits) { return (value << bits) | (value >> (32U - bits)); }

// One body step of a 32-bit multiply-rotate hash; all arithmetic modulo 2^32.
constexpr uint32_t hashCombine(uint32_t seed, uint32_t value) {
    uint32_t k = value * 0xcc9e2d51U;
    k = rotateLeft32(k, 15);
    k *= 0x1b873593U;
    seed ^= k;
    seed = rotateLeft32(seed, 13);
    return seed * 5U + 0xe6546b64U;
}

// What a value contributes before it is combined.
constexpr uint32_t hashValueOf(uint64_t word) {
    const auto hi = static_cast<uint32_t>(word >> 32);
    const auto lo = static_cast<uint32_t>(word);
    return hi ^ (lo + (hi << 6) + (hi >> 2));
}
inline uint32_t hashValueOf(const void *pointer) {
    const auto x = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
    return x + (x >> 3);
}
inline uint32_t hashValueOf(float value) {
    if (value == 0.0F) return 0; // +0.0 and -0.0 alike
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
constexpr uint32_t hashValueOf(E value) {
    return static_cast<uint32_t>(value);
}

inline uint32_t hashList(const IndexList &list) {
    uint32_t h = 0;
    for (uint32_t v : list) h = hashCombine(h, v);
    return h;
}

// Hash of a plain record's bytes, read as consecutive little-endian 64-bit words.
template <typename T>
uint32_t hashBytes(const T &record) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 8 == 0, "hashBytes reads whole 64-bit words");
    uint32_t h = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
    for (size_t i = 0; i < sizeof(T); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        h = hashCombine(h, hashValueOf(word));
    }
    return h;
}

// Record hashes. Byte-hashed: BufferInfo, TextureInfo, TextureViewInfo, the three barrier infos and the two
// attachment records. SamplerInfo packs its fields into one word (Sampler::computeHash).
uint32_t hashRecord(const BufferInfo &info);
uint32_t hashRecord(const TextureInfo &info);
uint32_t hashRecord(const TextureViewInfo &info);
uint32_t hashRecord(const SamplerInfo &info);
uint32_t hashRecord(const GeneralBarrierInfo &info);
uint32_t hashRecord(const TextureBarrierInfo &info);
uint32_t hashRecord(const BufferBarrierInfo &info);
uint32_t hashRecord(const ColorAttachment &info);
uint32_t hashRecord(const DepthStencilAttachment &info);
uint32_t hashRecord(const Color &color);
uint32_t hashRecord(const SubpassInfo &info);       // shadingRate does not take part
uint32_t hashRecord(const SubpassDependency &info);
uint32_t hashRecord(const RenderPassInfo &info);    // the static RenderPass::computeHash
uint32_t hashRecord(const FramebufferInfo &info);   // needs the render pass and every colour texture

// Functor for hash containers keyed by a whole record.
struct RecordHash {
    template <typename T>
    size_t operator()(const T &record) const {
        return hashRecord(record);
    }
};

} // namespace qz::gfx
