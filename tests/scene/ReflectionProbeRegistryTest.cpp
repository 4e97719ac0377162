// The reflection-probe registry: joining, leaving, lookup by id and the highest id, which sorts the list.

#include <gtest/gtest.h>

#include <vector>

#include "scene/ReflectionProbeRegistry.h"

namespace qz::scene {
namespace {

// Made-up addresses in steps of 16: 1 gives 0x10, 2 gives 0x20. No object lies behind them, so the
// registry may only store and compare these pointers.
ReflectionProbe *probe(uintptr_t n) { return reinterpret_cast<ReflectionProbe *>(n * 16); }

std::vector<int32_t> ids(const ReflectionProbeRegistry &registry) {
    std::vector<int32_t> out;
    for (const auto &entry : registry.getProbes()) out.push_back(entry.probeId);
    return out;
}

TEST(ReflectionProbeRegistryTest, MaxIdAndLookupAcrossJoinsAndLeaves) {
    ReflectionProbeRegistry registry;
    EXPECT_EQ(registry.getMaxProbeId(), -1);
    registry.registerProbe(probe(1), 7);
    EXPECT_EQ(registry.getMaxProbeId(), 7);

    // The 7 was already asked for before its probe leaves, so the 3 expected below shows that the
    // highest id follows the present entries.
    registry.unregisterProbe(probe(1));
    registry.registerProbe(probe(3), 3);
    registry.registerProbe(probe(1), 1);
    registry.registerProbe(probe(2), 2);
    // Has to come before the next query, because getMaxProbeId reorders the list itself.
    EXPECT_EQ(ids(registry), (std::vector<int32_t>{3, 1, 2})) << "joining order until the highest id is asked";
    EXPECT_EQ(registry.getMaxProbeId(), 3);
    EXPECT_EQ(ids(registry), (std::vector<int32_t>{1, 2, 3}));

    EXPECT_EQ(registry.getProbeById(2), probe(2));
    EXPECT_EQ(registry.getProbeById(9), nullptr);
    registry.unregisterProbe(probe(8));
    EXPECT_EQ(registry.getProbes().size(), 3U) << "a probe that never joined changes nothing";
    registry.unregisterProbe(probe(3));
    EXPECT_EQ(registry.getMaxProbeId(), 2);
}

TEST(ReflectionProbeRegistryTest, SameProbeTwiceLeavesOnceAtATime) {
    ReflectionProbeRegistry registry;
    registry.registerProbe(probe(1), 4);
    registry.registerProbe(probe(2), 5);
    // The list is now 4, 5, 4 with probe 1 at both ends. Removing from the front leaves 5, 4;
    // removing from the back would leave 4, 5.
    registry.registerProbe(probe(1), 4);
    registry.unregisterProbe(probe(1));
    EXPECT_EQ(ids(registry), (std::vector<int32_t>{5, 4})) << "the first entry goes, the order of the rest stays";
    EXPECT_EQ(ReflectionProbeRegistry::getInstance(), ReflectionProbeRegistry::getInstance());
}

} // namespace
} // namespace qz::scene
