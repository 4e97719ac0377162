// The factory of the custom pipeline on a recording device: what init needs and refuses, the one pipeline it makes,
// the ids its module gives, the joint capacity and header the library derives from the device, and what a destroy
// leaves behind.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/custom/RenderInterface.h"

namespace qz::render {
namespace {

using gfx::test::captureLog;

// Each test puts what Factory::init returns into module, and TearDown hands it back to the factory
// before the device goes. A test that destroys the module itself has to null the member, or it
// would be destroyed twice.
class NativeFactoryTest : public testing::Test {
protected:
    void SetUp() override {
        device.chosenCaps.maxVertexUniformVectors = 1024;
        ASSERT_TRUE(device.initialize({}));
    }
    void TearDown() override {
        if (module != nullptr) Factory::destroy(module);
        device.destroy();
    }

    gfx::test::RecordingDevice device;
    RenderingModule *module = nullptr;
};

TEST_F(NativeFactoryTest, InitNeedsADeviceAndAWholeLayoutGraph) {
    const std::string forward = test::layout::fixture("forward");
    std::string log = captureLog([&] { EXPECT_EQ(Factory::init(nullptr, test::layout::bytesOf(forward)), nullptr); });
    EXPECT_NE(log.find("Factory.init needs a device"), std::string::npos) << log;

    // Numbers in the archive take eight bytes each, so 20 bytes end inside the third of the four
    // counts that open it.
    log = captureLog([&] { EXPECT_EQ(Factory::init(&device, test::layout::bytesOf(forward.substr(0, 20))), nullptr); });
    EXPECT_NE(log.find("the layout graph cannot be used: layout graph data ends early"), std::string::npos) << log;
    // Both refused calls must leave nothing current, or later callers would find a half-made
    // module or library.
    EXPECT_EQ(getRenderingModule(), nullptr);
    EXPECT_EQ(getProgramLibrary(), nullptr);

    // No module yet: no pipeline either.
    log = captureLog([] { EXPECT_EQ(Factory::createPipeline(), nullptr); });
    EXPECT_NE(log.find("call Factory.init first"), std::string::npos) << log;
}

TEST_F(NativeFactoryTest, OneModuleOnePipelineAndTheIdsOfTheLayoutGraph) {
    module = Factory::init(&device, test::layout::fixtureBytes("forward"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(getRenderingModule(), module);
    ASSERT_NE(getProgramLibrary(), nullptr);

    // The ids are the positions in the graph's vertex list: the pass was written first, the phase
    // second. Both are called "default", so the phase is looked up under its parent, pass 0.
    EXPECT_EQ(module->getPassID("default"), 0U);
    EXPECT_EQ(module->getPhaseID(0, "default"), 1U);
    EXPECT_EQ(module->getPassID("unknown"), kNullId);
    EXPECT_EQ(module->getSubpassID(0, "unknown"), kNullId);
    EXPECT_EQ(module->getPhaseID(0, "unknown"), kNullId);

    Pipeline *pipeline = Factory::createPipeline();
    ASSERT_NE(pipeline, nullptr);
    // A second call gives back the same object, which the caller has to delete.
    EXPECT_EQ(Factory::createPipeline(), pipeline);
    // Deleting the pipeline clears the factory's record of it: the next call makes a new one.
    delete pipeline;
    Pipeline *again = Factory::createPipeline();
    ASSERT_NE(again, nullptr);
    delete again;

    // After a destroy the module answers no id, and neither it nor its library is current.
    Factory::destroy(module);
    // The call goes through the destroyed module's pointer, so destroy must leave the object
    // itself in place.
    EXPECT_EQ(module->getPassID("default"), kNullId);
    EXPECT_EQ(getRenderingModule(), nullptr);
    EXPECT_EQ(getProgramLibrary(), nullptr);
    EXPECT_EQ(captureLog([] { EXPECT_EQ(Factory::createPipeline(), nullptr); }).empty(), false);
    // Already destroyed above, so TearDown must skip it.
    module = nullptr;
}

TEST_F(NativeFactoryTest, TheJointCapacityAndHeaderFollowTheDevice) {
    const struct {
        uint32_t vectors;
        uint32_t capacity;
    } cases[] = {{200, 54}, {1024, 256}};
    // The devices and modules here are local. The fixture's module stays null, and each pass of
    // the loop destroys its module before its device.
    for (const auto &c : cases) {
        gfx::test::RecordingDevice other;
        other.chosenCaps.maxVertexUniformVectors = c.vectors;
        ASSERT_TRUE(other.initialize({}));
        RenderingModule *made = Factory::init(&other, test::layout::fixtureBytes("forward"));
        ASSERT_NE(made, nullptr);
        // The capacity is a static shared by all devices and follows the latest init, so it is
        // read before the next device is set up.
        EXPECT_EQ(pipeline::SkinningJointCapacity::jointUniformCapacity, c.capacity) << c.vectors;
        auto *library = static_cast<NativeProgramLibrary *>(getProgramLibrary());
        // The closing newline ends the number: without it 54 would also match a longer number such
        // as 540.
        const std::string line = "#define QZ_JOINT_UNIFORM_CAPACITY " + std::to_string(c.capacity) + "\n";
        EXPECT_NE(std::string(library->layoutGraph.constantMacros).find(line), std::string::npos) << c.vectors;
        Factory::destroy(made);
        other.destroy();
    }
}

TEST_F(NativeFactoryTest, TheLibrarysLookUpsOfUnknownIdsRaiseOrAnswerNone) {
    module = Factory::init(&device, test::layout::fixtureBytes("forward"));
    ASSERT_NE(module, nullptr);
    auto *library = static_cast<NativeProgramLibrary *>(getProgramLibrary());
    EXPECT_EQ(library->getDescriptorName(8), "QZForwardLight");
    EXPECT_THROW(library->getDescriptorName(99), std::out_of_range);
    // The forward graph has nine descriptor names and two vertices, so 99 is out of range for
    // either.
    EXPECT_THROW(library->getProgramID(99, "tinted"), std::out_of_range);
    // Vertex 1 exists but has no programs. The shader info raises for the missing name, while
    // getProgramID below answers kNullId for the same pair and logs it.
    EXPECT_THROW(library->getShaderInfo(1, "tinted"), std::out_of_range);
    std::string log;
    log = captureLog([&] { EXPECT_EQ(library->getProgramID(1, "tinted"), kNullId); });
    EXPECT_NE(log.find("program not found"), std::string::npos) << log;
    log = captureLog([&] { EXPECT_EQ(library->getDescriptorNameID("nothing"), kNullId); });
    EXPECT_NE(log.find("descriptor name not found"), std::string::npos) << log;
    EXPECT_EQ(library->getDescriptorNameID("QZCamera"), 1U);

    // Every level's set got its device layout and set; the phase a pipeline layout of the four rates.
    const LayoutGraphData &g = library->layoutGraph;
    const DescriptorSetData &pass = g.layouts[0].descriptorSets.at(UpdateFrequency::PER_PASS);
    ASSERT_NE(pass.descriptorSetLayout, nullptr);
    // Four uniform blocks and four samplers, one binding each.
    EXPECT_EQ(pass.descriptorSetLayout->getBindings().size(), 8U);
    EXPECT_NE(pass.descriptorSet, nullptr);
    ASSERT_NE(g.phase(1).pipelineLayout, nullptr);
    EXPECT_EQ(g.phase(1).pipelineLayout->getSetLayouts().size(), 4U);
}

} // namespace
} // namespace qz::render
