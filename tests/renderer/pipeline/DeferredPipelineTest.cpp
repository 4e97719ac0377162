// The deferred pipeline's sizing rules: the cluster culling's work-group depth by the device's compute limits and
// its compute texts, the lighting stage's light buffer by the uniform alignment, the bloom stage's iteration
// clamp; the pipeline's default flows and stages; and where both classic pipelines report a failed activation.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/LogCapture.h"
#include "renderer/pipeline/deferred/BloomStage.h"
#include "renderer/pipeline/deferred/ClusterLightCulling.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "renderer/pipeline/deferred/LightingStage.h"
#include "renderer/pipeline/deferred/MainFlow.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"

namespace qz::pipeline {
namespace {

TEST(ClusterLightCullingTest, WorkGroupDepthFollowsTheInvocationLimitAndTheSharedMemory) {
    const struct {
        uint32_t invocations;
        uint32_t sharedBytes;
        uint32_t depth;
    } cases[] = {
        {1024, 32768, 4}, // llvmpipe
        {512, 32768, 4},  {511, 32768, 2}, {256, 32768, 2}, {255, 32768, 1}, {128, 32768, 1},
        // 16 x 8 x 4 records of 64 bytes take 32 KiB: a device with the guaranteed 16 KiB gets half the depth
        {1024, 16384, 2}, {1024, 16383, 1}, {1024, 0, 1},
    };
    for (const auto &c : cases) {
        gfx::DeviceCaps caps;
        caps.maxComputeWorkGroupInvocations = c.invocations;
        caps.maxComputeSharedMemorySize = c.sharedBytes;
        EXPECT_EQ(ClusterLightCulling::workGroupDepthFor(caps), c.depth) << c.invocations << " " << c.sharedBytes;
    }
}

TEST(ClusterLightCullingTest, TheComputeTextsUseTheWorkGroupDepthAndPlainUnsignedIntegers) {
    for (uint32_t z : {1U, 2U, 4U}) {
        const std::string build = ClusterLightCulling::buildSource(gfx::API::GLES3, z);
        const std::string culling = ClusterLightCulling::cullingSource(gfx::API::GLES3, z);
        EXPECT_NE(build.find("layout(local_size_x=16, local_size_y=8, local_size_z=" + std::to_string(z) + ") in;"),
                  std::string::npos);
        EXPECT_NE(culling.find("shared QZLight lights[(16 * 8 * " + std::to_string(z) + ")];"), std::string::npos);
        EXPECT_EQ(culling.find('%'), std::string::npos) << "every placeholder is filled";
        // A GLSL ES compiler knows no uint32_t.
        for (const std::string &text : {build, culling, ClusterLightCulling::resetSource(gfx::API::GLES3)}) {
            EXPECT_EQ(text.find("uint32_t"), std::string::npos);
        }
    }
    EXPECT_EQ(ClusterLightCulling::buildSource(gfx::API::GLES3, 4).rfind("#define CLUSTERS_X 16\n#define CLUSTERS_Y 8\n", 0),
              0U);
    EXPECT_NE(ClusterLightCulling::buildSource(gfx::API::GLES3, 4).find("layout(std430, binding=1) buffer b_clustersBuffer"),
              std::string::npos);
    EXPECT_NE(ClusterLightCulling::buildSource(gfx::API::UNKNOWN, 4)
                  .find("layout(set=0, binding=1, std430) buffer b_clustersBuffer"),
              std::string::npos);
}

// Ten strides of at least 64 bytes, and never less than the five light arrays take (800 bytes).
TEST(LightingStageTest, TheLightBufferHoldsAllFiveLightArrays) {
    const struct {
        uint32_t alignment;
        uint32_t bytes;
    } cases[] = {{256, 2560}, {128, 1280}, {64, 832}, {16, 800}, {4, 800}, {1, 800}, {0, 800}};
    for (const auto &c : cases) {
        EXPECT_EQ(LightingStage::lightBufferSize(c.alignment), c.bytes) << c.alignment;
        EXPECT_GE(LightingStage::lightBufferSize(c.alignment),
                  LightingStage::MAX_DEFERRED_LIGHTS * LightingStage::FLOATS_PER_LIGHT * 4);
    }
}

TEST(BloomStageTest, DefaultsAndTheIterationClamp) {
    IntrusivePtr<BloomStage> stage(new BloomStage());
    EXPECT_EQ(stage->getThreshold(), 1.0F);
    EXPECT_EQ(static_cast<double>(stage->getIntensity()), 0.800000011920929);
    EXPECT_EQ(stage->getIterations(), 2);
    const struct {
        int32_t set;
        int32_t read;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {6, 6}, {7, 6}, {9, 6}};
    for (const auto &c : cases) {
        stage->setIterations(c.set);
        EXPECT_EQ(stage->getIterations(), c.read) << c.set;
    }
    for (gfx::Buffer *buffer : stage->getDownsampleUBO()) EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(stage->getSampler(), nullptr);
}

TEST(MainFlowTest, MakesItsFourStagesInOrderOnlyWhenGivenNone) {
    IntrusivePtr<MainFlow> flow(new MainFlow());
    ASSERT_TRUE(flow->initialize(MainFlow::getInitializeInfo()));
    std::string names;
    for (const auto &stage : flow->getStages()) names += stage->getName() + ":" + std::to_string(stage->getPriority()) + " ";
    EXPECT_EQ(names, "GbufferStage:10 LightingStage:15 BloomStage:19 PostProcessStage:20 ");
    EXPECT_TRUE(flow->isResourceOwner());

    IntrusivePtr<MainFlow> given(new MainFlow());
    RenderFlowInfo info{"MainFlow", 1, 0, {IntrusivePtr<RenderStage>(new BloomStage())}};
    ASSERT_TRUE(given->initialize(info));
    EXPECT_EQ(given->getStages().size(), 1U);
    EXPECT_FALSE(given->isResourceOwner());
    flow->destroy();
    given->destroy();
}

// Without a device the base activation fails: the error names the unit and the line of the failed call, which
// is the source line that makes that call, for both classic pipelines.
TEST(ClassicPipelineTest, AFailedActivationNamesTheLineOfTheCall) {
    struct Case {
        const char *unit;
        IntrusivePtr<RenderPipeline> pipeline;
    };
    const Case cases[] = {{"renderer/pipeline/deferred/DeferredPipeline", new DeferredPipeline()},
                          {"renderer/pipeline/forward/ForwardPipeline", new ForwardPipeline()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        bool activated = true;
        const auto lines =
            testing::parseLog(testing::captureStdout([&]() { activated = c.pipeline->activate(nullptr); }));
        EXPECT_FALSE(activated);
        ASSERT_EQ(lines.size(), 2U);
        const std::string prefix = std::string("[ERROR] file ") + c.unit + ": line ";
        ASSERT_EQ(lines[0].message.compare(0, prefix.size(), prefix), 0) << lines[0].message;
        const std::string number = lines[0].message.substr(prefix.size());
        ASSERT_FALSE(number.empty());
        EXPECT_EQ(number.back(), ' ') << "the prefix ends with a blank, the message follows on its own line";
        const int line = std::stoi(number);
        EXPECT_EQ(lines[1].message, "RenderPipeline active failed.");

        std::ifstream source(std::string(QZ_SOURCE_DIR) + "/native/" + c.unit + ".cpp");
        ASSERT_TRUE(source.good());
        std::string text;
        for (int i = 0; i < line && std::getline(source, text); ++i) {
        }
        EXPECT_NE(text.find("RenderPipeline::activate("), std::string::npos) << "line " << line << ": " << text;
    }
}

} // namespace
} // namespace qz::pipeline
