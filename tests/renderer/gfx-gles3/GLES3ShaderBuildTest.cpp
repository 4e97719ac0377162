// Building GL programs from shader objects: the version line, stages GL cannot take, link reports with their info
// log, texture units from the default binding mapping, destroying the program in use, and the program built when
// the shader is made, which its first pipeline state takes unless that state's render pass rewrites the outputs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using testing::HasSubstr;
using namespace testing_gles3;

constexpr const char *kPlainVS = "void main() { gl_Position = vec4(0.0); }";

// Text of the n-th log line after the first line holding `message` (1 = the next line).
std::string nthLineAfter(const std::string &log, const std::string &message, int n) {
    size_t at = log.find("]: " + message + "\n");
    if (at == std::string::npos) return {};
    at = log.find('\n', at) + 1;
    for (int i = 1; i < n; ++i) {
        at = log.find('\n', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    const size_t end = log.find('\n', at);
    std::string line = log.substr(at, end - at);
    const size_t text = line.find("]: ");
    return text == std::string::npos ? line : line.substr(text + 3);
}

class GLES3ShaderBuildTest : public GLES3DeviceTest {};

// The version line follows the context: 3.00 has no binding qualifier on samplers, 3.10 has.
TEST_F(GLES3ShaderBuildTest, VersionLineFollowsTheContextVersion) {
    if (device->constants()->glMinorVersion == 0) GTEST_SKIP() << "an ES 3.0 context";
    const char *fs = "precision mediump float; layout(binding = 0) uniform sampler2D t; out vec4 c;"
                     "void main() { c = texture(t, vec2(0.0)); }";
    const int32_t minor = device->constants()->glMinorVersion;
    device->constants()->glMinorVersion = 0;
    testing::internal::CaptureStdout();
    GLES3GPUShader *asES30 = build(shader("bindingOn300", kPlainVS, fs));
    std::string log = testing::internal::GetCapturedStdout();
    device->constants()->glMinorVersion = minor;
    EXPECT_EQ(asES30->glProgram, 0U);
    EXPECT_TRUE(hasLine(log, "Fragment Shader in bindingOn300 compilation failed.")) << log;

    testing::internal::CaptureStdout();
    GLES3GPUShader *asES31 = build(shader("bindingOn310", kPlainVS, fs));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(asES31->glProgram, 0U) << log;
    EXPECT_TRUE(hasLine(log, "Shader 'bindingOn310' compilation succeeded.")) << log;
}

TEST_F(GLES3ShaderBuildTest, AStageGLCannotTakeBuildsNoProgramAndLogsNothing) {
    ShaderInfo info;
    info.name = "withGeometry";
    info.stages = {{ShaderStageFlagBit::VERTEX, kPlainVS}, {ShaderStageFlagBit::GEOMETRY, "void main() {}"}};
    Shader *s = keep(device->createShader(info));
    testing::internal::CaptureStdout();
    GLES3GPUShader *gpu = build(s);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gpu->glProgram, 0U);
    EXPECT_THAT(log, testing::Not(HasSubstr("withGeometry"))) << log;
}

TEST_F(GLES3ShaderBuildTest, LinkFailureIsFollowedByTheProgramInfoLog) {
    testing::internal::CaptureStdout();
    GLES3GPUShader *s = build(shader("unlinked", "out vec4 v; void main() { v = vec4(1.0); gl_Position = v; }",
                                     "precision mediump float; in vec3 v; out vec4 c; void main() { c = vec4(v, 1.0); }"));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(hasLine(log, "Failed to link Shader [unlinked].")) << log;
    EXPECT_THAT(nthLineAfter(log, "Failed to link Shader [unlinked].", 1), HasSubstr("[ERROR] file ")) << log;
    EXPECT_THAT(nthLineAfter(log, "Failed to link Shader [unlinked].", 2), HasSubstr("error")) << log; // GL's own words
    EXPECT_NE(s->glProgram, 0U);
}

// Default mapping: set 0 samplers start after its 4 blocks (offset -4), the flexible set 3 at 13 less its own blocks.
// An array moves the units of every later new name up by its extra elements.
TEST_F(GLES3ShaderBuildTest, UnitsOfTheDefaultMappingWithAnArrayAndTheFlexibleSet) {
    if (device->maxTextureUnits() < 16) GTEST_SKIP() << "fewer than 16 texture units";
    ASSERT_EQ(device->flexibleSet(), 3U);
    ShaderInfo info;
    info.name = "units";
    info.stages = {{ShaderStageFlagBit::VERTEX, kPlainVS},
                   {ShaderStageFlagBit::FRAGMENT,
                    "precision mediump float; uniform sampler2D arr[3]; uniform sampler2D next; uniform sampler2D flex;"
                    "out vec4 c; void main() { c = texture(arr[0], vec2(0.0)) + texture(arr[1], vec2(0.0)) +"
                    " texture(arr[2], vec2(0.0)) + texture(next, vec2(0.0)) + texture(flex, vec2(0.0)); }"}};
    info.blocks = {{3, 0, "FlexibleBlock", {}, 1, 0}}; // described but unused: it still counts for set 3
    info.samplerTextures = {{0, 4, "arr", Type::SAMPLER2D, 3, 0},
                            {0, 5, "next", Type::SAMPLER2D, 1, 0},
                            {3, 1, "flex", Type::SAMPLER2D, 1, 0}};
    GLES3GPUShader *gpu = build(keep(device->createShader(info)));
    ASSERT_NE(gpu->glProgram, 0U);

    const auto &units = device->stateCache()->texUnitCacheMap;
    EXPECT_EQ(units.at("arr"), 0U);   // -4 + 4
    EXPECT_EQ(units.at("next"), 3U);  // -4 + 5 + 2 extra elements of arr
    EXPECT_EQ(units.at("flex"), 15U); // 13 + 1 + 2 - 1 block of set 3
    for (const auto &entry : gpu->glSamplerTextures) {
        GLint unit = -1;
        glGetUniformiv(gpu->glProgram, entry.glLoc, &unit);
        EXPECT_EQ(static_cast<uint32_t>(unit), entry.units.at(0)) << entry.name;
    }
}

TEST_F(GLES3ShaderBuildTest, DestroyingTheProgramInUseClearsItFromGLAndTheCache) {
    GLES3GPUShader *gpu = build(shader("inUse", kPlainVS, "precision mediump float; out vec4 c; void main() { c = vec4(1.0); }"));
    ASSERT_NE(gpu->glProgram, 0U);
    auto *cache = device->stateCache();
    glUseProgram(gpu->glProgram);
    cache->glProgram = gpu->glProgram;

    gles3DestroyShader(device, gpu);
    EXPECT_EQ(gpu->glProgram, 0U);
    EXPECT_EQ(cache->glProgram, 0U);
    EXPECT_EQ(cache->gpuPipelineState, nullptr);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}


// GL entry points the backend never calls, for looking at what it built. Asked for at every call: each test's
// device loads the GL libraries again, so an address kept from an earlier test may point anywhere.
GLboolean isProgram(uint32_t program) {
    auto *is = reinterpret_cast<PFNGLISPROGRAMPROC>(gles3GetProcAddress("glIsProgram"));
    return is(program);
}

GLint fragDataLocation(uint32_t program, const char *name) {
    auto *location = reinterpret_cast<PFNGLGETFRAGDATALOCATIONPROC>(gles3GetProcAddress("glGetFragDataLocation"));
    return location(program, name);
}

constexpr const char *kOutputAt0FS = "precision mediump float; layout(location = 0) out vec4 c; void main() { c = vec4(1.0); }";

TEST_F(GLES3ShaderBuildTest, TheProgramBuiltWithTheShaderIsTheOneItsFirstPipelineStateUses) {
    Shader *s = shader("early", kPlainVS, kOutputAt0FS);
    GLES3GPUShader *gpu = static_cast<GLES3Shader *>(s)->gpuShader();
    const uint32_t early = gpu->glEarlyProgram;
    ASSERT_NE(early, 0U);
    EXPECT_EQ(gpu->glProgram, 0U) << "no program of the shader's own before a pipeline state";
    GLint linked = GL_FALSE;
    glGetProgramiv(early, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);

    build(s);
    EXPECT_EQ(gpu->glProgram, early);
    EXPECT_EQ(gpu->glEarlyProgram, 0U);
    EXPECT_EQ(fragDataLocation(gpu->glProgram, "c"), 0);
}

// In the second subpass of a pass whose subpasses write attachments 0 and 1, output 0 goes to slot 1: the early
// program, built with the output at 0, does not serve.
TEST_F(GLES3ShaderBuildTest, AFirstPipelineStateThatRewritesTheOutputsBuildsItsOwnProgram) {
    RenderPassInfo passInfo;
    passInfo.colorAttachments.resize(2);
    for (ColorAttachment &color : passInfo.colorAttachments) color.format = Format::RGBA8;
    SubpassInfo first, second;
    first.colors = {0};
    second.colors = {1};
    passInfo.subpasses = {first, second};
    RenderPass *pass = keep(device->createRenderPass(passInfo));

    Shader *s = shader("rewritten", kPlainVS, kOutputAt0FS);
    GLES3GPUShader *gpu = static_cast<GLES3Shader *>(s)->gpuShader();
    ASSERT_NE(gpu->glEarlyProgram, 0U);
    PipelineStateInfo info;
    info.shader = s;
    info.renderPass = pass;
    info.subpass = 1;
    keep(device->createPipelineState(info));
    ASSERT_NE(gpu->glProgram, 0U);
    EXPECT_EQ(gpu->glEarlyProgram, 0U);
    EXPECT_EQ(fragDataLocation(gpu->glProgram, "c"), 1);
}

TEST_F(GLES3ShaderBuildTest, AShaderThatDoesNotCompileIsReportedAtItsPipelineStateOnly) {
    testing::internal::CaptureStdout();
    Shader *s = shader("broken", kPlainVS, "precision mediump float; out vec4 c; void main() { c = undeclared; }");
    const std::string atCreation = testing::internal::GetCapturedStdout();
    GLES3GPUShader *gpu = static_cast<GLES3Shader *>(s)->gpuShader();
    EXPECT_EQ(gpu->glEarlyProgram, 0U);
    EXPECT_THAT(atCreation, testing::Not(HasSubstr("broken"))) << atCreation;

    testing::internal::CaptureStdout();
    build(s);
    const std::string atPipelineState = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(atPipelineState, "Fragment Shader in broken compilation failed.")) << atPipelineState;
    EXPECT_EQ(gpu->glProgram, 0U);
}

TEST_F(GLES3ShaderBuildTest, AShaderDestroyedBeforeAnyPipelineStateTakesItsEarlyProgramAlong) {
    Shader *s = shader("unused", kPlainVS, kOutputAt0FS);
    GLES3GPUShader *gpu = static_cast<GLES3Shader *>(s)->gpuShader();
    const uint32_t early = gpu->glEarlyProgram;
    ASSERT_NE(early, 0U);
    ASSERT_EQ(isProgram(early), GL_TRUE);
    gles3DestroyShader(device, gpu);
    EXPECT_EQ(gpu->glEarlyProgram, 0U);
    EXPECT_EQ(isProgram(early), GL_FALSE);
}

} // namespace
} // namespace qz::gfx
