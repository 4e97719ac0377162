#include <gtest/gtest.h>

#include <string>

#include "base/RenderPhase.h"
#include "base/SkinningBlock.h"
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

TEST(PhaseRegistryTest, BitsRepeatFromThe33rdName) {
    PhaseRegistry registry;
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(registry.getPhaseID("phase-" + std::to_string(i)), 1U << i);
    }
    EXPECT_EQ(registry.getPhaseID("phase-32"), 1U);
    EXPECT_EQ(registry.getPhaseID("phase-33"), 2U);
    EXPECT_EQ(registry.getPhaseID("phase-31"), 0x80000000U);
}

TEST(PhaseRegistryTest, ProcessWideRegistryKeepsItsIds) {
    const uint32_t first = getPhaseID("phase-test-process-a");
    const uint32_t second = getPhaseID("phase-test-process-b");
    EXPECT_NE(first, 0U);
    EXPECT_EQ(second, first == 0x80000000U ? 1U : first << 1);
    EXPECT_EQ(getPhaseID("phase-test-process-a"), first);
}

class SkinningBlockTest : public ::testing::Test {
protected:
    void SetUp() override { localDescriptorSetLayout = DescriptorSetLayoutInfo{}; }
    void TearDown() override { localDescriptorSetLayout = DescriptorSetLayoutInfo{}; }
};

TEST_F(SkinningBlockTest, SizesTheBlockAndStoresItInTheLocalLayout) {
    resizeSkinningBlock(30);
    EXPECT_EQ(UBOSkinning::count, 360U);
    EXPECT_EQ(UBOSkinning::size, 1440U);
    ASSERT_EQ(UBOSkinning::layout.members.size(), 1U);
    EXPECT_EQ(UBOSkinning::layout.members[0].name, "qz_joints");
    EXPECT_EQ(UBOSkinning::layout.members[0].count, 90U);

    const auto it = localDescriptorSetLayout.blocks.find("QZSkinning");
    ASSERT_NE(it, localDescriptorSetLayout.blocks.end());
    EXPECT_EQ(it->second.set, LOCAL_SET);
    EXPECT_EQ(it->second.binding, 3U);
    EXPECT_EQ(it->second.name, "QZSkinning");
    EXPECT_EQ(it->second.count, 1U);
    ASSERT_EQ(it->second.members.size(), 1U);
    EXPECT_EQ(it->second.members[0].count, 90U);

    ASSERT_EQ(localDescriptorSetLayout.bindings.size(), 4U);
    const DescriptorSetLayoutBinding expected{3, DescriptorType::UNIFORM_BUFFER, 1, ShaderStageFlags::VERTEX};
    EXPECT_EQ(localDescriptorSetLayout.bindings[3], expected);
}

TEST_F(SkinningBlockTest, ResizingOverwritesAndKeepsOtherEntries) {
    localDescriptorSetLayout.bindings.resize(8);
    localDescriptorSetLayout.bindings[4] = {4, DescriptorType::UNIFORM_BUFFER, 1, ShaderStageFlags::VERTEX};
    localDescriptorSetLayout.blocks["QZMorph"] = UniformBlock{LOCAL_SET, 4, "QZMorph", {}, 1};

    resizeSkinningBlock(30);
    resizeSkinningBlock(256);
    EXPECT_EQ(UBOSkinning::size, 12288U);
    EXPECT_EQ(localDescriptorSetLayout.blocks.at("QZSkinning").members[0].count, 768U);
    EXPECT_EQ(localDescriptorSetLayout.bindings.size(), 8U);
    EXPECT_EQ(localDescriptorSetLayout.bindings[4].binding, 4U);
    EXPECT_EQ(localDescriptorSetLayout.bindings[3].binding, 3U);
    EXPECT_EQ(localDescriptorSetLayout.blocks.count("QZMorph"), 1U);
}

TEST_F(SkinningBlockTest, NegativeCapacityGivesAnEmptyBlockNotAWrappedSize) {
    // (60 - 74) / 3: a device with fewer than 74 vertex uniform vectors.
    resizeSkinningBlock((60 - 74) / 3);
    EXPECT_EQ(UBOSkinning::count, 0U);
    EXPECT_EQ(UBOSkinning::size, 0U);
    EXPECT_EQ(localDescriptorSetLayout.blocks.at("QZSkinning").members[0].count, 0U);
}

TEST(NextPowerOfTwoTest, RoundsUpAndWrapsAbove2To31) {
    const struct {
        uint32_t in, out;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {0x80000000U, 0x80000000U},
                 {0x80000001U, 0}, {0xFFFFFFFFU, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(qz::math::nextPowerOfTwo(c.in), c.out) << c.in;
    }
    static_assert(qz::math::nextPowerOfTwo(100) == 128);
}

} // namespace
