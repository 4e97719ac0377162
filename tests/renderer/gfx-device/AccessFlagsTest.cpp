/*
 * Runs tables of usage, access and shader stage combinations through the two overloads of
 * getAccessFlags and compares the resulting bit set as a raw number. The buffer overload also
 * takes the memory usage; the texture overload does not. Rows share no state, so they can be
 * reordered or extended freely. Both tables close with refused combinations, which must give
 * INVALID rather than a partial set of bits.
 */
#include <gtest/gtest.h>

#include "renderer/gfx-device/AccessFlags.h"

namespace qz::gfx {
namespace {

using BU = BufferUsageBit;
using TU = TextureUsageBit;
using MU = MemoryUsageBit;
using MA = MemoryAccessBit;
using SS = ShaderStageFlagBit;

// Held as a plain uint32_t so that it fits the flags column and compares directly with the result
// of toNumber.
constexpr uint32_t INVALID = INVALID_ACCESS_FLAGS;

// Several expectations combine bits. A uniform read by the vertex and fragment stages gives 0x48,
// which is 0x8 | 0x40. Host memory adds a bit to a transfer: 0x30000 is 0x10000 | 0x20000, where
// the texture table expects 0x10000 alone.
TEST(AccessFlags, BufferUses) {
    const struct {
        BU usage;
        MU memory;
        MA access;
        SS stages;
        // Literal numbers rather than enumerators, so a renumbered access bit fails here as well
        // as a wrong rule.
        uint32_t flags;
    } cases[] = {
        {BU::UNIFORM, MU::DEVICE, MA::READ_ONLY, SS::VERTEX | SS::FRAGMENT, 0x48},
        {BU::UNIFORM, MU::DEVICE, MA::READ_ONLY, SS::COMPUTE, 0x2000},
        {BU::STORAGE, MU::DEVICE, MA::READ_WRITE, SS::COMPUTE, 0x8000 | 0x800000},
        {BU::STORAGE, MU::DEVICE, MA::READ_ONLY, SS::FRAGMENT, 0},           // read-only storage sets nothing
        {BU::STORAGE, MU::DEVICE, MA::READ_WRITE, SS::VERTEX, 0x20 | 0x80000},
        {BU::TRANSFER_SRC, MU::HOST, MA::READ_ONLY, SS::NONE, 0x30000},
        {BU::TRANSFER_DST, MU::HOST, MA::WRITE_ONLY, SS::NONE, 0x5000000},
        {BU::VERTEX, MU::DEVICE, MA::READ_ONLY, SS::VERTEX, 0x4},
        {BU::INDEX, MU::DEVICE, MA::READ_ONLY, SS::VERTEX, 0x2},
        {BU::INDIRECT, MU::DEVICE, MA::READ_ONLY, SS::NONE, 0x1},
        // refused combinations
        {BU::UNIFORM, MU::DEVICE, MA::WRITE_ONLY, SS::VERTEX, INVALID},
        {BU::INDEX, MU::DEVICE, MA::READ_ONLY, SS::FRAGMENT, INVALID},
        {BU::UNIFORM | BU::STORAGE, MU::DEVICE, MA::READ_ONLY, SS::COMPUTE, INVALID},
        {BU::TRANSFER_SRC, MU::DEVICE, MA::READ_WRITE, SS::NONE, INVALID},
        {BU::TRANSFER_DST, MU::DEVICE, MA::READ_ONLY, SS::NONE, INVALID},
        {BU::TRANSFER_SRC | BU::TRANSFER_DST, MU::DEVICE, MA::NONE, SS::NONE, INVALID},
        {BU::VERTEX | BU::INDIRECT, MU::DEVICE, MA::READ_ONLY, SS::VERTEX, INVALID},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and since rows have no names the message
    // prints the inputs that identify the failing one.
    for (const auto &c : cases) {
        EXPECT_EQ(toNumber(getAccessFlags(c.usage, c.memory, c.access, c.stages)), c.flags)
            << "usage " << toNumber(c.usage) << " memory " << toNumber(c.memory) << " access " << toNumber(c.access)
            << " stages " << toNumber(c.stages);
    }
}

// Combined usages do not simply give the union of their single results. SAMPLED alone in the
// fragment stage gives 0x80, but together with DEPTH_STENCIL_ATTACHMENT it gives 0x1000 without
// the 0x80 bit. INPUT_ATTACHMENT is refused by itself, yet accepted for reading next to a color or
// depth attachment.
TEST(AccessFlags, TextureUses) {
    const struct {
        TU usage;
        MA access;
        SS stages;
        uint32_t flags;
    } cases[] = {
        {TU::SAMPLED, MA::READ_ONLY, SS::FRAGMENT, 0x80},
        {TU::SAMPLED, MA::READ_ONLY, SS::VERTEX, 0x10},
        {TU::SAMPLED, MA::READ_ONLY, SS::COMPUTE, 0x4000},
        {TU::SAMPLED | TU::DEPTH_STENCIL_ATTACHMENT, MA::READ_ONLY, SS::FRAGMENT, 0x1000}, // rule 8 excluded
        {TU::COLOR_ATTACHMENT, MA::WRITE_ONLY, SS::FRAGMENT, 0x200000},
        {TU::DEPTH_STENCIL_ATTACHMENT, MA::WRITE_ONLY, SS::FRAGMENT, 0x400000},
        {TU::COLOR_ATTACHMENT | TU::INPUT_ATTACHMENT, MA::READ_ONLY, SS::FRAGMENT, 0x100},
        {TU::DEPTH_STENCIL_ATTACHMENT | TU::INPUT_ATTACHMENT, MA::READ_ONLY, SS::FRAGMENT, 0x200},
        {TU::STORAGE, MA::READ_ONLY, SS::FRAGMENT, 0},
        {TU::STORAGE, MA::READ_WRITE, SS::FRAGMENT, 0x400 | 0x100000},
        {TU::STORAGE | TU::SAMPLED, MA::READ_WRITE, SS::COMPUTE, 0x4000 | 0x800000}, // storage rule 15 excluded
        {TU::SHADING_RATE, MA::READ_ONLY, SS::FRAGMENT, 0x8000000},
        {TU::TRANSFER_SRC, MA::READ_ONLY, SS::NONE, 0x10000},
        {TU::TRANSFER_DST, MA::WRITE_ONLY, SS::NONE, 0x1000000},
        {TU::NONE, MA::READ_WRITE, SS::ALL, 0x40000},
        // refused combinations
        {TU::INPUT_ATTACHMENT, MA::READ_ONLY, SS::FRAGMENT, INVALID},
        {TU::COLOR_ATTACHMENT | TU::INPUT_ATTACHMENT, MA::WRITE_ONLY, SS::FRAGMENT, INVALID},
        {TU::STORAGE | TU::COLOR_ATTACHMENT, MA::READ_WRITE, SS::FRAGMENT, INVALID},
        {TU::TRANSFER_SRC, MA::WRITE_ONLY, SS::NONE, INVALID},
        {TU::TRANSFER_DST, MA::READ_ONLY, SS::NONE, INVALID},
        {TU::TRANSFER_SRC | TU::TRANSFER_DST, MA::NONE, SS::NONE, INVALID},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toNumber(getAccessFlags(c.usage, c.access, c.stages)), c.flags)
            << "usage " << toNumber(c.usage) << " access " << toNumber(c.access) << " stages " << toNumber(c.stages);
    }
}

} // namespace
} // namespace qz::gfx
