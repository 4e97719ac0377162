// The classic program library on the machine's GL: the global descriptor set of a GLES3 device, and variants of a
// test effect compiled by the driver with the device's constant header and their "#define" lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/core/ProgramLibFixtures.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz {
namespace {

using gfx::testing_gles3::hasLine;
using testing::HasSubstr;
using testing::StartsWith;

// Gives each test a real GL device with an active global descriptor set, and a pipeline whose
// layout and constant header come from that device.
class ProgramLibGLES3Test : public gfx::testing_gles3::GLES3DeviceTest {
protected:
    void SetUp() override {
        GLES3DeviceTest::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so without this check
        // the lines below would run on a device that may not exist.
        if (HasFatalFailure()) return;
        // The manager has to be activated first, since the pipeline takes its global layout from
        // it.
        dsManager.activate(device);
        pipeline.layout = dsManager.getDescriptorSetLayout();
        pipeline.constants = test::deviceConstantHeader(device);
    }
    void TearDown() override {
        // The library goes first because its pipeline layouts refer to the global layout. The
        // pipeline's reference, the manager and the device follow, so nothing made on the device
        // outlives it.
        library.reset();
        pipeline.layout = nullptr;
        dsManager.destroy();
        GLES3DeviceTest::TearDown();
    }

    // The test effect without the resource kinds its GLSL does not declare, and with a built-in the local layout
    // lacks.
    static IShaderInfo glShader() {
        IShaderInfo shader = test::tintedShader();
        shader.samplers.clear();
        shader.textures.clear();
        shader.buffers.clear();
        shader.images.clear();
        shader.subpassInputs.clear();
        // Registration warns about this name and leaves it out, so the shader still compiles
        // although its GLSL never mentions it.
        shader.builtins.locals.samplerTextures.push_back({"qz_reflectionProbeBlendCubemap", {}});
        return shader;
    }

    pipeline::GlobalDSManager dsManager;
    test::StandInPipeline pipeline;
    // Construction needs no device; each compile is given one.
    std::unique_ptr<ProgramLib> library = std::make_unique<ProgramLib>();
};

TEST_F(ProgramLibGLES3Test, TheDeviceGetsItsGlobalSetAndJointCapacity) {
    const gfx::DeviceCaps &caps = device->getCapabilities();
    EXPECT_EQ(caps.maxVertexUniformVectors, 4096U);
    EXPECT_EQ(caps.maxFragmentUniformVectors, 4096U);
    EXPECT_EQ(caps.uboOffsetAlignment, 16U);
    EXPECT_EQ(pipeline::SkinningJointCapacity::jointUniformCapacity, 256U);
    // 12288 bytes for 256 joints is 48 bytes per joint, so this size and the capacity above have
    // to change together.
    EXPECT_EQ(pipeline::UBOSkinning::size, 12288U);
    EXPECT_STREQ(shaderLanguageOf(device), "glsl3");

    ASSERT_NE(dsManager.getGlobalDescriptorSet(), nullptr);
    EXPECT_EQ(dsManager.getDescriptorSetLayout()->getBindings().size(), 8U);
    ASSERT_NE(dsManager.getLinearSampler(), nullptr);
    ASSERT_NE(dsManager.getDefaultTexture(), nullptr);
    // Binding a null texture must not leave the slot empty: after update() the set is expected to
    // hold the manager's default texture there.
    dsManager.bindTexture(pipeline::ENVIRONMENT::BINDING, nullptr);
    dsManager.bindSampler(pipeline::ENVIRONMENT::BINDING, dsManager.getLinearSampler());
    dsManager.update();
    EXPECT_EQ(dsManager.getGlobalDescriptorSet()->getTexture(5, 0), dsManager.getDefaultTexture());
}

TEST_F(ProgramLibGLES3Test, AVariantCompilesWithTheConstantHeaderAndItsDefines) {
    // The missing built-in is reported while defining, not while compiling, so only this call is
    // captured.
    const std::string registerLog = gfx::test::captureLog([&] { library->define(glShader()); });
    EXPECT_TRUE(hasLine(registerLog, "builtin samplerTexture 'qz_reflectionProbeBlendCubemap' not available !"))
        << registerLog;

    // MODE is left unset on purpose of the checks below: it appears as "lo" in the define lines
    // but not in the variant's name. COUNT 2 also compiles the params[1] branch.
    MacroRecord defines{{"USE_TINT", true}, {"COUNT", 2}, {"USE_COLOR", true}};
    gfx::Shader *shader = library->getGFXShader(device, "tinted", defines, &pipeline);
    ASSERT_NE(shader, nullptr);

    // The backend holds the stage texts until the first pipeline state compiles them behind its version line.
    const std::string header = pipeline.constants;
    EXPECT_THAT(header, HasSubstr("#define QZ_DEVICE_MAX_VERTEX_UNIFORM_VECTORS 4096\n"));
    EXPECT_THAT(header, HasSubstr("#define QZ_JOINT_UNIFORM_CAPACITY 256\n"));
    // The blank line separates the effect's statistics from its defines. The comparison is exact,
    // so order and spacing count.
    const std::string defineLines = "#define QZ_EFFECT_STAT 3\n\n#define USE_TINT 1\n#define COUNT 2\n"
                                    "#define MODE lo\n#define USE_COLOR 1\n";
    const auto &stages = static_cast<gfx::GLES3Shader *>(shader)->gpuShader()->gpuStages;
    ASSERT_EQ(stages.size(), 2U);
    for (const auto &stage : stages) EXPECT_THAT(stage.source, StartsWith(header + defineLines));

    // Compilation is put off until build() needs the program, so the driver's message falls inside
    // this capture. GetCapturedStdout also ends the capture, which must happen before another one
    // starts.
    testing::internal::CaptureStdout();
    gfx::GLES3GPUShader *gpu = build(shader);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Shader 'tinted|USE_TINT1|COUNT2|USE_COLOR1' compilation succeeded.")) << log;
    EXPECT_NE(gpu->glProgram, 0U);


    // The blocks reach GL under their sets: global, local and material.
    const auto blockSet = [&](const std::string &name) {
        for (const auto &entry : gpu->glBuffers) {
            if (entry.name == name) return entry.set;
        }
        return gfx::INVALID_BINDING;
    };
    EXPECT_EQ(blockSet("QZGlobal"), pipeline::globalSet);
    EXPECT_EQ(blockSet("QZLocal"), pipeline::localSet);
    EXPECT_EQ(blockSet("Material"), pipeline::materialSet);
}

TEST_F(ProgramLibGLES3Test, EqualKeysGiveOneShaderAndOtherVariantsCompileToo) {
    library->define(glShader());
    MacroRecord first{{"USE_TINT", true}};
    // 1 and true encode alike, and the pipeline macro is no define of this effect, so this record
    // leads to the same key as the first.
    MacroRecord same{{"USE_TINT", 1}, {"QZ_PIPELINE_TYPE", 0}};
    // With nothing set, the name gets no suffix, which is why the log below says just 'tinted'.
    MacroRecord plain;
    gfx::Shader *a = library->getGFXShader(device, "tinted", first, &pipeline);
    EXPECT_EQ(library->getGFXShader(device, "tinted", same, &pipeline), a);
    gfx::Shader *b = library->getGFXShader(device, "tinted", plain, &pipeline);
    ASSERT_NE(b, a);
    // Both variants are built inside one capture, so the log must hold a success line for each.
    testing::internal::CaptureStdout();
    EXPECT_NE(build(a)->glProgram, 0U);
    EXPECT_NE(build(b)->glProgram, 0U);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Shader 'tinted|USE_TINT1' compilation succeeded.")) << log;
    EXPECT_TRUE(hasLine(log, "Shader 'tinted' compilation succeeded.")) << log;
}

} // namespace
} // namespace qz
