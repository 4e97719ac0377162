// The planar-reflection compute resources of the deferred lighting stage: the program texts each device kind
// gets, the objects made on a device with compute shaders (their interfaces as the programs declare them), none on
// a device without, and both programs compiled by the machine's own GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "renderer/pipeline/deferred/PlanarReflectionCompute.h"

namespace qz::pipeline {
namespace {

using Source = std::string (*)(gfx::API, uint32_t, uint32_t, uint32_t);

TEST(PlanarReflectionCompute, EachDeviceKindGetsItsFormOfBothPrograms) {
    // Written as a number cast to the enum; the loop below expects an empty text from both
    // programs for this value.
    const gfx::API gles2 = static_cast<gfx::API>(1);
    const struct {
        const char *name;
        Source source;
        const char *setBindingLine; // a declaration only the set-and-binding form has
        const char *esLine;         // its OpenGL ES form
    } programs[] = {
        {"reflection", &PlanarReflectionCompute::reflectionSource,
         "layout(set = 0, binding = 4, rgba8) writeonly uniform lowp image2D reflectionTex;",
         "layout(rgba8) writeonly uniform lowp image2D reflectionTex;"},
        {"denoise", &PlanarReflectionCompute::denoiseSource,
         "layout(set = 1, binding = 12, rgba8) writeonly uniform lowp image2D denoiseTex;",
         "layout(rgba8) writeonly uniform lowp image2D denoiseTex;"},
    };
    for (const auto &program : programs) {
        SCOPED_TRACE(program.name);
        // e is the value given to QZ_USE_ENVMAP, so two programs times two values makes four texts
        // for each device kind.
        for (uint32_t e = 0; e < 2; ++e) {
            // The head is compared character for character, line breaks and indentation included.
            // The sizes 8 and 4 differ so that a swapped x and y would fail.
            const std::string head = "\n        #define QZ_USE_ENVMAP " + std::to_string(e) +
                                     "\n        layout(local_size_x = 8, local_size_y = 4, local_size_z = 1) in;\n";
            EXPECT_EQ(program.source(gles2, e, 8, 4), "") << "OpenGL ES 2 has no compute shaders";
            const std::string es = program.source(gfx::API::GLES3, e, 8, 4);
            // rfind with position 0 can only match at the very start, so a result of 0 means the
            // text begins with head.
            EXPECT_EQ(es.rfind(head, 0), 0U) << es;
            EXPECT_NE(es.find(program.esLine), std::string::npos) << es;
            // No declaration at all may carry a set number in the ES form, not just the one looked
            // for above.
            EXPECT_EQ(es.find("set = "), std::string::npos) << es;
            // UNKNOWN stands here for a device kind that gets the set-and-binding form.
            const std::string other = program.source(gfx::API::UNKNOWN, e, 8, 4);
            EXPECT_EQ(other.rfind(head, 0), 0U) << other;
            EXPECT_NE(other.find(program.setBindingLine), std::string::npos) << other;
        }
    }
}

// The three fields the tests compare. The defaulted equality lets whole vectors be checked at
// once, so the order of the declarations counts as well.
struct Binding {
    uint32_t set;
    uint32_t binding;
    std::string name;
    bool operator==(const Binding &) const = default;
};

// Works for textures, images and blocks alike, since it only needs items with set, binding and
// name; other fields are left out of the comparison.
template <typename List>
std::vector<Binding> bindingsOf(const List &list) {
    std::vector<Binding> out;
    for (const auto &item : list) out.push_back({item.set, item.binding, item.name});
    return out;
}

// Each test calls start once, which initializes the device and prepares compute on it. TearDown
// destroys compute before the device is shut down, because its objects were made on that device.
// The call also runs after a test that has already destroyed compute, so destroy must bear being
// called twice.
class PlanarReflectionOnADevice : public testing::Test {
protected:
    void SetUp() override { device = new gfx::test::RecordingDevice(); }
    void TearDown() override {
        compute.destroy();
        gfx::test::shutDown(device);
    }
    // The feature list is set before initialize. A failed ASSERT_TRUE leaves only this function,
    // so the calling test would still run on.
    void start(bool withCompute) {
        if (withCompute) device->chosenFeatures = {gfx::Feature::COMPUTE_SHADER};
        ASSERT_TRUE(device->initialize(gfx::DeviceInfo{}));
        log = gfx::test::captureLog([&]() { compute.prepare(device, 8, 8); });
    }

    // Made in SetUp and handed to shutDown in TearDown.
    gfx::test::RecordingDevice *device{nullptr};
    PlanarReflectionCompute compute{8, 8};
    std::string log;
};

TEST_F(PlanarReflectionOnADevice, BothProgramsOfEachKindAreMadeWithTheirInterfacesAndComputePipelines) {
    start(true);
    EXPECT_EQ(compute.getDevice(), device);
    // Indexed by e: without the environment map the denoise program samples one texture, with it
    // two more at bindings 2 and 3.
    const std::vector<std::vector<Binding>> denoiseTextures = {
        {{0, 1, "reflectionTex"}},
        {{0, 1, "reflectionTex"}, {0, 2, "envMap"}, {0, 3, "depth"}},
    };
    for (uint32_t e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        gfx::Shader *reflection = compute.getReflectionShader(e);
        gfx::Shader *denoise = compute.getDenoiseShader(e);
        ASSERT_NE(reflection, nullptr);
        ASSERT_NE(denoise, nullptr);
        EXPECT_EQ(denoise->getName(), "Compute ");
        ASSERT_EQ(denoise->getStages().size(), 1U);
        EXPECT_EQ(denoise->getStages()[0].stage, gfx::ShaderStageFlagBit::COMPUTE);
        // The sizes 8 and 8 must match those passed to prepare in start, as they are written into
        // the text.
        EXPECT_EQ(denoise->getStages()[0].source, PlanarReflectionCompute::denoiseSource(device->getGfxAPI(), e, 8, 8));
        EXPECT_EQ(bindingsOf(denoise->getSamplerTextures()), denoiseTextures[e]);
        EXPECT_EQ(bindingsOf(denoise->getImages()), (std::vector<Binding>{{1, 12, "denoiseTex"}}));
        // Only the program with the environment map declares the block, so for e = 0 the list must
        // be empty.
        const std::vector<Binding> blocks = e == 0 ? std::vector<Binding>{} : std::vector<Binding>{{0, 0, "Constants"}};
        EXPECT_EQ(bindingsOf(denoise->getBlocks()), blocks);
        // Each pipeline is paired with its own shader, so a denoise pipeline built on the
        // reflection shader would fail.
        for (auto [pipeline, shader] : {std::pair{compute.getReflectionPipeline(e), reflection},
                                        std::pair{compute.getDenoisePipeline(e), denoise}}) {
            ASSERT_NE(pipeline, nullptr);
            EXPECT_EQ(pipeline->getShader(), shader);
            EXPECT_EQ(pipeline->getBindPoint(), gfx::PipelineBindPoint::COMPUTE);
        }
    }
    EXPECT_NE(compute.getDenoiseDescriptorSet(), nullptr);
    EXPECT_NE(compute.getReflectionDescriptorSet(), nullptr);
    compute.destroy();
    EXPECT_EQ(compute.getDenoiseShader(0), nullptr);
    EXPECT_EQ(compute.getDenoisePipeline(1), nullptr);
}

TEST_F(PlanarReflectionOnADevice, NothingIsMadeOrLoggedWithoutComputeShaders) {
    start(false);
    // A device without compute shaders is an ordinary case, so prepare must stay silent and, as
    // the next check shows, not even keep the device.
    EXPECT_EQ(log, "");
    EXPECT_EQ(compute.getDevice(), nullptr);
    for (uint32_t e = 0; e < 2; ++e) {
        EXPECT_EQ(compute.getReflectionShader(e), nullptr);
        EXPECT_EQ(compute.getReflectionPipeline(e), nullptr);
        EXPECT_EQ(compute.getDenoiseShader(e), nullptr);
        EXPECT_EQ(compute.getDenoisePipeline(e), nullptr);
    }
    EXPECT_EQ(compute.getDenoiseDescriptorSet(), nullptr);
    EXPECT_EQ(compute.getConstantsBuffer(), nullptr);
    EXPECT_EQ(compute.getLocalLayout(), nullptr);
}

class PlanarReflectionGLES3 : public gfx::testing_gles3::GLES3DeviceTest {};

// The machine's GL compiles and links all four programs.
TEST_F(PlanarReflectionGLES3, AllFourProgramsCompile) {
    // The skip returns from the test, so nothing below runs on such a GL.
    if (!device->hasFeature(gfx::Feature::COMPUTE_SHADER)) GTEST_SKIP() << "this GL has no compute shaders";
    PlanarReflectionCompute compute(8, 8);
    const std::string log = gfx::test::captureLog([&]() { compute.prepare(device, 8, 8); });
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    size_t built = 0;
    // Counts the success lines by searching on from one character past the last hit. The shader
    // name ends in a space, which the searched text has to repeat.
    for (size_t at = log.find("Shader 'Compute ' compilation succeeded."); at != std::string::npos;
         at = log.find("Shader 'Compute ' compilation succeeded.", at + 1)) {
        ++built;
    }
    // Two programs, each with the environment map off and on.
    EXPECT_EQ(built, 4U) << log;
    compute.destroy();
}

} // namespace
} // namespace qz::pipeline
