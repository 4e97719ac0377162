/*
 * Turns one use of a buffer or texture into the access bits a barrier needs. Both getAccessFlags
 * overloads first refuse contradictory uses, then bring the usage to a bit layout shared by
 * buffers and textures and pack it with stages, kind, memory and access into one 32-bit key.
 * matchRules runs that key through the constant RULES table and ORs the flags of each rule that
 * fits. Nothing is kept between calls, so the result depends on the arguments alone.
 */
#include "renderer/gfx-device/AccessFlags.h"

#include <array>

namespace qz::gfx {

namespace {

// A use is packed into one key and matched against a table of rules.
//   bits 0-8   usage, remapped so that one rule serves buffers and textures alike (bit 3 uniform or sampled,
//              bit 4 storage, bits 1 and 2 the transfers)
//   bits 9-14  shader stages
//   bits 15-16 resource kind (buffer, texture)
//   bits 17-18 memory usage (device, host)
//   bits 19-20 memory access (read, write)
//   bits 21-31 all set
constexpr uint32_t USAGE_FIELD = 0x1FFU;
constexpr uint32_t STAGE_SHIFT = 9;
constexpr uint32_t STAGE_FIELD = 0x3FU << STAGE_SHIFT;
constexpr uint32_t KIND_FIELD = 0x3U << 15;
constexpr uint32_t MEMORY_FIELD = 0x3U << 17;
constexpr uint32_t ACCESS_FIELD = 0x3U << 19;
constexpr uint32_t KEY_HIGH_BITS = ~0U << 21;

constexpr uint32_t U_TRANSFER_SRC = 1U << 1;
constexpr uint32_t U_TRANSFER_DST = 1U << 2;
constexpr uint32_t U_UNIFORM_OR_SAMPLED = 1U << 3;
constexpr uint32_t U_STORAGE = 1U << 4;
constexpr uint32_t U_INDEX_OR_COLOR = 1U << 5;      // buffer index / texture colour attachment
constexpr uint32_t U_VERTEX_OR_DEPTH = 1U << 6;     // buffer vertex / texture depth-stencil attachment
constexpr uint32_t U_INDIRECT_OR_INPUT = 1U << 7;   // buffer indirect / texture input attachment
constexpr uint32_t U_SHADING_RATE = 1U << 8;

// makeKey shifts the raw stage number, so these must stay equal to the ShaderStageFlagBit values
// shifted by 9: 0x10 becomes 0x2000.
constexpr uint32_t S_VERTEX = 0x1U << STAGE_SHIFT;
constexpr uint32_t S_FRAGMENT = 0x10U << STAGE_SHIFT;
constexpr uint32_t S_COMPUTE = 0x20U << STAGE_SHIFT;

constexpr uint32_t K_BUFFER = 1U << 15;
constexpr uint32_t K_TEXTURE = 1U << 16;
constexpr uint32_t K_EITHER = 0;

constexpr uint32_t M_DEVICE = 1U << 17;
constexpr uint32_t M_HOST = 1U << 18;

constexpr uint32_t A_READ = 1U << 19;
constexpr uint32_t A_WRITE = 1U << 20;

struct Rule {
    uint32_t mask;
    uint32_t match;
    uint32_t flags;
    uint32_t excluded;
};

// The mask covers every field a rule names; match holds the required bits, excluded the usage bits that must be
// absent.
constexpr Rule rule(uint32_t kind, uint32_t usage, uint32_t absent, uint32_t stages, uint32_t memory, uint32_t access,
                    uint32_t flags) {
    // A zero argument leaves its field out of the mask, meaning the rule does not care about it.
    // The index rule, for example, gets mask 0x181FF and match 0x8020, so stages, memory and
    // access are free.
    uint32_t mask = 0;
    // Excluded bits are tested through the mask as well, so they need the usage field even if no
    // usage is required.
    if (usage || absent) mask |= USAGE_FIELD;
    if (stages) mask |= STAGE_FIELD;
    if (kind) mask |= KIND_FIELD;
    if (memory) mask |= MEMORY_FIELD;
    if (access) mask |= ACCESS_FIELD;
    return {mask, kind | usage | stages | memory | access, flags, absent};
}

constexpr uint32_t RW = A_READ | A_WRITE;

constexpr std::array<Rule, 25> RULES = {
    rule(K_BUFFER, U_INDIRECT_OR_INPUT, 0, 0, 0, 0, 0x1),
    rule(K_BUFFER, U_INDEX_OR_COLOR, 0, 0, 0, 0, 0x2),
    rule(K_BUFFER, U_VERTEX_OR_DEPTH, 0, 0, 0, A_READ, 0x4),
    rule(K_BUFFER, U_UNIFORM_OR_SAMPLED, 0, S_VERTEX, 0, A_READ, 0x8),
    rule(K_TEXTURE, U_UNIFORM_OR_SAMPLED, 0, S_VERTEX, 0, A_READ, 0x10),
    rule(K_EITHER, U_STORAGE, 0, S_VERTEX, 0, RW, 0x20),
    rule(K_BUFFER, U_UNIFORM_OR_SAMPLED, 0, S_FRAGMENT, 0, A_READ, 0x40),
    rule(K_TEXTURE, U_UNIFORM_OR_SAMPLED, U_VERTEX_OR_DEPTH, S_FRAGMENT, 0, A_READ, 0x80),
    rule(K_TEXTURE, U_INDEX_OR_COLOR | U_INDIRECT_OR_INPUT, 0, S_FRAGMENT, 0, A_READ, 0x100),
    rule(K_TEXTURE, U_VERTEX_OR_DEPTH | U_INDIRECT_OR_INPUT, 0, S_FRAGMENT, 0, A_READ, 0x200),
    rule(K_EITHER, U_STORAGE, U_SHADING_RATE, S_FRAGMENT, 0, RW, 0x400),
    rule(K_TEXTURE, U_UNIFORM_OR_SAMPLED | U_VERTEX_OR_DEPTH, 0, 0, 0, A_READ, 0x1000),
    rule(K_BUFFER, U_UNIFORM_OR_SAMPLED, 0, S_COMPUTE, 0, A_READ, 0x2000),
    rule(K_TEXTURE, U_UNIFORM_OR_SAMPLED, U_VERTEX_OR_DEPTH, S_COMPUTE, 0, A_READ, 0x4000),
    rule(K_EITHER, U_STORAGE, U_UNIFORM_OR_SAMPLED, S_COMPUTE, 0, RW, 0x8000),
    rule(K_EITHER, U_TRANSFER_SRC, 0, 0, 0, A_READ, 0x10000),
    rule(K_EITHER, 0, 0, 0, M_HOST, A_READ, 0x20000),
    rule(K_EITHER, U_SHADING_RATE, 0, S_FRAGMENT, 0, A_READ, 0x8000000),
    rule(K_EITHER, U_STORAGE, 0, S_VERTEX, 0, A_WRITE, 0x80000),
    rule(K_EITHER, U_STORAGE, 0, S_FRAGMENT, 0, A_WRITE, 0x100000),
    rule(K_TEXTURE, U_INDEX_OR_COLOR, 0, S_FRAGMENT, 0, A_WRITE, 0x200000),
    rule(K_TEXTURE, U_VERTEX_OR_DEPTH, 0, S_FRAGMENT, M_DEVICE, A_WRITE, 0x400000),
    rule(K_EITHER, U_STORAGE, 0, S_COMPUTE, 0, A_WRITE, 0x800000),
    rule(K_EITHER, U_TRANSFER_DST, 0, 0, 0, A_WRITE, 0x1000000),
    rule(K_EITHER, 0, 0, 0, M_HOST, A_WRITE, 0x4000000),
};

uint32_t matchRules(uint32_t key) {
    uint32_t flags = 0;
    for (const Rule &r : RULES) {
        // A texture key with U_UNIFORM_OR_SAMPLED, S_FRAGMENT and A_READ fits the 0x80 rule. With
        // U_VERTEX_OR_DEPTH added, that rule drops out through its excluded bit and the 0x1000
        // rule fits instead. A key that fits no rule gives 0, which is distinct from the invalid
        // value.
        if ((key & r.mask & r.match) == r.match && (key & r.mask & r.excluded) == 0) flags |= r.flags;
    }
    return flags;
}

uint32_t makeKey(uint32_t usage, uint32_t stages, uint32_t kind, uint32_t memory, uint32_t access) {
    // usage and kind arrive already in place, while the other three are raw enum numbers. Cutting
    // them to their field width before the shift keeps stray high bits from spilling into the next
    // field.
    return usage | ((stages & 0x3FU) << STAGE_SHIFT) | kind | ((memory & 0x3U) << 17) | ((access & 0x3U) << 19) |
           KEY_HIGH_BITS;
}

// With every bit set, this value passes any single-bit test, so callers have to compare the whole
// value before looking at bits.
constexpr auto invalid() { return static_cast<AccessFlagBit>(INVALID_ACCESS_FLAGS); }

// The access and the transfer part of a use, which buffers and textures check alike: a transfer source is not
// written, a transfer destination not read, and no use is both.
struct TransferUse {
    bool read;
    bool write;
    bool src;
    bool dst;
    bool conflicts() const { return (src && write) || (dst && read) || (src && dst); }
};

template <typename Usage>
TransferUse transferUseOf(Usage usage, MemoryAccessBit access) {
    return {hasFlag(access, MemoryAccessBit::READ_ONLY), hasFlag(access, MemoryAccessBit::WRITE_ONLY),
            hasFlag(usage, Usage::TRANSFER_SRC), hasFlag(usage, Usage::TRANSFER_DST)};
}

} // namespace

AccessFlagBit getAccessFlags(BufferUsageBit usage, MemoryUsageBit memUsage, MemoryAccessBit access,
                             ShaderStageFlagBit stages) {
    const TransferUse transfer = transferUseOf(usage, access);
    const bool uniform = hasFlag(usage, BufferUsageBit::UNIFORM);
    const bool storage = hasFlag(usage, BufferUsageBit::STORAGE);
    const bool index = hasFlag(usage, BufferUsageBit::INDEX);
    const bool vertex = hasFlag(usage, BufferUsageBit::VERTEX);
    const bool indirect = hasFlag(usage, BufferUsageBit::INDIRECT);

    // A uniform buffer can be neither written nor storage, index and vertex buffers need the
    // vertex stage, and at most one of index, vertex and indirect may be set: index with indirect
    // sums to 2 and is refused.
    if (transfer.conflicts() || (uniform && transfer.write) ||
        ((index || vertex) && !hasFlag(stages, ShaderStageFlagBit::VERTEX)) || (uniform && storage) ||
        (int(index) + int(vertex) + int(indirect) > 1)) {
        return invalid();
    }

    // Translated flag by flag, so the key does not depend on the numeric values of BufferUsageBit.
    const uint32_t remapped = (transfer.src ? U_TRANSFER_SRC : 0) | (transfer.dst ? U_TRANSFER_DST : 0) |
                              (uniform ? U_UNIFORM_OR_SAMPLED : 0) | (storage ? U_STORAGE : 0) |
                              (index ? U_INDEX_OR_COLOR : 0) | (vertex ? U_VERTEX_OR_DEPTH : 0) |
                              (indirect ? U_INDIRECT_OR_INPUT : 0);
    const uint32_t key =
        makeKey(remapped, toNumber(stages), K_BUFFER, toNumber(memUsage), toNumber(access));
    return static_cast<AccessFlagBit>(matchRules(key));
}

AccessFlagBit getAccessFlags(TextureUsageBit usage, MemoryAccessBit access, ShaderStageFlagBit stages) {
    const TransferUse transfer = transferUseOf(usage, access);
    const bool storage = hasFlag(usage, TextureUsageBit::STORAGE);
    const bool color = hasFlag(usage, TextureUsageBit::COLOR_ATTACHMENT);
    const bool depthStencil = hasFlag(usage, TextureUsageBit::DEPTH_STENCIL_ATTACHMENT);
    const bool input = hasFlag(usage, TextureUsageBit::INPUT_ATTACHMENT);

    if (transfer.conflicts() || (input && !transfer.read) || (storage && color) || (input && !color && !depthStencil)) {
        return invalid();
    }
    // Has to come before the lookup: without usage bits only the M_HOST rules could fit, and the
    // DEVICE memory passed below would give 0.
    if (usage == TextureUsageBit::NONE) return AccessFlagBit::PRESENT;

    // The low eight TextureUsageBit values move up one place into bits 1 to 8, which works only
    // while that enum keeps the order of the U_ constants. Higher usage bits are dropped.
    const uint32_t remapped = (toNumber(usage) & 0xFFU) << 1;
    const uint32_t key = makeKey(remapped, toNumber(stages), K_TEXTURE, toNumber(MemoryUsageBit::DEVICE),
                                 toNumber(access));
    return static_cast<AccessFlagBit>(matchRules(key));
}

} // namespace qz::gfx
