/*
 * Checks how phase names are turned into single-bit ids, in a registry of its own and in the
 * process-wide one, and how a number is rounded up to a power of two.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/RenderPhase.h"
#include "math/MathUtil.h"

namespace {

using namespace qz::pipeline;

TEST(PhaseRegistryTest, EachNewNameGetsTheNextBit) {
    PhaseRegistry registry;
    EXPECT_EQ(registry.getPhaseID("default"), 1U);
    EXPECT_EQ(registry.getPhaseID("planar-shadow"), 2U);
    EXPECT_EQ(registry.getPhaseID("default"), 1U);
    EXPECT_EQ(registry.getRegisteredCount(), 2); // a known name does not advance the counter
    EXPECT_EQ(registry.getPhaseID("reflect-map"), 4U);
}

// Ids are 32-bit masks, so name 33 gets bit 0 again and shares it with the first name. Names
// already known keep their bit after the wrap.
TEST(PhaseRegistryTest, BitsRepeatFromThe33rdName) {
    PhaseRegistry registry;
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(registry.getPhaseID("phase-" + std::to_string(i)), 1U << i);
    }
    EXPECT_EQ(registry.getPhaseID("phase-32"), 1U);
    EXPECT_EQ(registry.getPhaseID("phase-33"), 2U);
    EXPECT_EQ(registry.getPhaseID("phase-31"), 0x80000000U);
}

// Other code may have registered names earlier, so the test compares neighbouring ids instead of
// fixed values.
TEST(PhaseRegistryTest, ProcessWideRegistryKeepsItsIds) {
    const uint32_t first = getPhaseID("phase-test-process-a");
    const uint32_t second = getPhaseID("phase-test-process-b");
    EXPECT_NE(first, 0U);
    EXPECT_EQ(second, first == 0x80000000U ? 1U : first << 1);
    EXPECT_EQ(getPhaseID("phase-test-process-a"), first);
}

TEST(NextPowerOfTwoTest, RoundsUpAndWrapsAbove2To31) {
    const struct {
        uint32_t in, out;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {0x80000000U, 0x80000000U},
                 {0x80000001U, 0}, {0xFFFFFFFFU, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(qz::math::nextPowerOfTwo(c.in), c.out) << c.in;
    }
    // Also requires the function to work at compile time.
    static_assert(qz::math::nextPowerOfTwo(100) == 128);
}

} // namespace
