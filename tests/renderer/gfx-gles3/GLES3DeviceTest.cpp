// The GLES3 device on the machine's own GL (headless: EGL's surfaceless platform), with uploads, clears and draws
// read back from GL.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RefCounted.h"
#include "network/ChildProcess.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Objects.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using testing::HasSubstr;
using namespace testing_gles3;

// The checks up to the skip hold on whatever driver the machine has. Those after it describe one
// software renderer, so on other drivers the test ends as skipped unless an earlier check has
// already failed.
TEST_F(GLES3DeviceTest, StartsAndReportsItself) {
    EXPECT_TRUE(hasLine(startLog, "GLES3 device initialized.")) << startLog;
    EXPECT_TRUE(hasLine(startLog, "RENDERER: " + device->getRenderer()));
    EXPECT_TRUE(hasLine(startLog, "VERSION: " + device->getVersion()));
    EXPECT_THAT(startLog, HasSubstr("Setup EGLConfig: depth [24] stencil [8] sampleBuffer [0] sampleCount [0]"));
    EXPECT_EQ(device->getGfxAPI(), API::GLES3);
    EXPECT_EQ(device->getDeviceName(), "GLES3");
    EXPECT_EQ(Device::getInstance(), device);
    EXPECT_NE(device->getQueue(), nullptr);
    EXPECT_NE(device->getCommandBuffer(), nullptr);
    EXPECT_NE(device->getQueryPool(), nullptr);
    EXPECT_GT(device->getCapabilities().maxTextureUnits, 0U);
    EXPECT_GT(device->getCapabilities().maxVertexAttributes, 0U);
    std::printf("%s", startLog.c_str());

    if (device->getRenderer().find("llvmpipe") == std::string::npos) GTEST_SKIP() << "facts below are llvmpipe's";
    // llvmpipe: ES 3.2, ETC1/ETC2/ASTC but no PVRTC, both EXT fetch extensions and the ARM depth-stencil one, no
    // QCOM fetch and no debug markers.
    EXPECT_TRUE(hasLine(startLog, "COMPRESSED_FORMATS: etc1 etc2 astc ")) << startLog;
    EXPECT_TRUE(hasLine(startLog, "FRAMEBUFFER_FETCH: NON_COHERENT_EXT_DEPTH_STENCIL")) << startLog;
    EXPECT_TRUE(device->hasFeature(Feature::SUBPASS_DEPTH_STENCIL_INPUT));
    EXPECT_FALSE(device->hasExtension("GL_QCOM_shader_framebuffer_fetch"));
    EXPECT_TRUE(hasLine(startLog, "MULTI_SAMPLE_RENDER_TO_TEXTURE: NONE"));
    EXPECT_EQ(device->constants()->glMinorVersion, 2);
    EXPECT_EQ(device->constants()->fbfLevel, 2);
    EXPECT_FALSE(device->constants()->debugMarker);
    EXPECT_EQ(static_cast<uint32_t>(device->getFormatFeatures(Format::PVRTC_RGBA4)), 0U);
    EXPECT_EQ(static_cast<uint32_t>(device->getFormatFeatures(Format::ASTC_RGBA_4X4)), 6U);
    EXPECT_TRUE(device->hasFeature(Feature::COMPUTE_SHADER));
    EXPECT_TRUE(device->getCapabilities().supportQuery);
    EXPECT_GT(device->getCapabilities().maxComputeWorkGroupSize.x, 0U);
}

TEST_F(GLES3DeviceTest, BindingOffsetsOfTheDefaultMapping) {
    EXPECT_EQ(device->blockOffsets(), (std::vector<uint32_t>{0, 11, 4, 11}));
    EXPECT_EQ(device->samplerOffsets(), (std::vector<uint32_t>{0xFFFFFFFCu, 13, 0xFFFFFFFDu, 13}));
    EXPECT_EQ(device->flexibleSet(), 3U);

    BindingMappingInfo mapping;
    mapping.maxBlockCounts = {2, 3};
    mapping.maxSamplerTextureCounts = {5, 1};
    // setIndices gives the order in which the sets are laid out, so set 1 takes its slots before
    // set 0 although its index is higher. The order differs from the index order so that a
    // computation ignoring setIndices gives other numbers.
    mapping.setIndices = {1, 0};
    std::vector<uint32_t> blocks, samplers;
    uint32_t flexible = 0;
    GLES3Device::computeBindingOffsets(mapping, blocks, samplers, flexible);
    // Set 1 comes first and starts at 0. Its 3 blocks push set 0 to offset 3.
    EXPECT_EQ(blocks, (std::vector<uint32_t>{3, 0}));
    // Each offset is the number of samplers in the sets laid out before, minus the set's own block
    // count, because a set's sampler bindings are numbered after its blocks. For set 0 the first
    // sampler is binding 2, and 2 + 0xFFFFFFFF wraps round to unit 1, just behind the single
    // sampler of set 1. The unsigned wrap is therefore part of the result and must not be clamped.
    EXPECT_EQ(samplers, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFDu})); // 1 - 2 and 0 - 3, wrapped
    EXPECT_EQ(flexible, 0U);
}

TEST_F(GLES3DeviceTest, UploadsAndReadsBackRGBA8ByteForByte) {
    Texture *t = texture(Format::RGBA8, 2, 2, TextureUsageBit::SAMPLED | TextureUsageBit::TRANSFER_DST);
    ASSERT_NE(t->getGLTextureHandle(), 0U);
    // The four pixels all differ, and so do the channels within each, so a swapped channel, a
    // flipped row or a premultiplied alpha would change the bytes. The values 0 and 255 cover both
    // ends of the range.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 250, 251, 252, 253, 0, 128, 255, 7, 9, 99, 199, 0};
    upload(t, pixels, 2, 2);
    EXPECT_EQ(readBack(t, 2, 2), pixels);
}

// Colour attachments without other usage are renderbuffers; the sRGB one used to be rejected by GL as unsized.
TEST_F(GLES3DeviceTest, ClearsAnOffscreenTargetAndReadsItBack) {
    for (Format format : {Format::RGBA8, Format::SRGB8_A8}) {
        SCOPED_TRACE(static_cast<uint32_t>(format));
        Texture *color = texture(format, 4, 4, TextureUsageBit::COLOR_ATTACHMENT);
        auto *gpuTexture = static_cast<GLES3Texture *>(color)->gpuTexture();
        EXPECT_TRUE(gpuTexture->useRenderbuffer);
        // Framebuffer creation is what would print an incomplete status, so the capture encloses
        // that call and the log is tested for the absence of the message.
        testing::internal::CaptureStdout();
        Framebuffer *fb = framebuffer(colorPass(format), color);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, testing::Not(HasSubstr("checkFramebufferStatus"))) << log;

        drawInto(fb, 4, 4);
        // GL reports on the framebuffer bound for drawing at this moment, so drawInto has to come
        // first. The clear below relies on the same binding.
        EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Only 0.0 and 1.0 are used because sRGB encoding leaves both unchanged. One expected
        // value, 255, 0, 255, 255, then serves the linear and the sRGB format alike.
        glClearColor(1.0F, 0.0F, 1.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        const std::vector<uint8_t> pixels = readBack(color, 4, 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            ASSERT_EQ((std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4)),
                      (std::vector<uint8_t>{255, 0, 255, 255}))
                << "pixel " << i / 4;
        }
    }
}

// Vertex ids 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), a triangle that contains the whole
// clip square. The positions come from the id alone, so no vertex buffer is needed, but the draw
// must start at vertex 0 and have 3 vertices.
constexpr const char *kFullscreenVS = R"(
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
})";

// Each fragment reads the texture's centre, so the target ends up in one colour. With
// single-colour blocks it makes no difference which texels the filter mixes there.
constexpr const char *kSampleFS = R"(
precision mediump float;
uniform sampler2D mainTexture;
out vec4 fragColor;
void main() { fragColor = texture(mainTexture, vec2(0.5)); })";

// Hand-encoded 4 x 4 single-colour blocks.
// ETC2 RGB8, individual mode: base colours 0xF, 0x8, 0x0 (255, 136, 0), table 0, every index 0 (+2).
const std::vector<uint8_t> kEtc2Block = {0xFF, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// ASTC void-extent block (LDR, no extent), RGBA as 16-bit UNORM: (0xFFFF, 0x8080, 0x0000, 0xFFFF).
const std::vector<uint8_t> kAstcBlock = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF};

// Each compressed block is uploaded, sampled by a fullscreen triangle into an RGBA8 target and
// read back from there, so the driver's own decoder is what gets compared with the expected
// colour.
TEST_F(GLES3DeviceTest, CompressedUploadsSampleTheirColours) {
    struct Case {
        Format format;
        const std::vector<uint8_t> *block;
        uint8_t expected[4];
    };
    // ETC2 adds 2 to each base channel: 255 + 2 clamps to 255, 136 + 2 is 138 and 0 + 2 is 2; the
    // format has no alpha, which reads as 255. For ASTC the 16-bit 0x8080 equals 128 * 257 and so
    // becomes 128 in 8 bits.
    const Case cases[] = {
        {Format::ETC2_RGB8, &kEtc2Block, {255, 138, 2, 255}},
        {Format::ASTC_RGBA_4X4, &kAstcBlock, {255, 128, 0, 255}},
    };
    GLES3GPUShader *program = build(shader("sampleTexture", kFullscreenVS, kSampleFS,
                                           {{0, 0, "mainTexture", Type::SAMPLER2D, 1, 0}}));
    ASSERT_NE(program->glProgram, 0U);
    ASSERT_EQ(program->glSamplerTextures.size(), 1U);
    // The unit was chosen while the program was built. The texture has to be bound to this very
    // unit below, or the sampler reads something else.
    const uint32_t unit = program->glSamplerTextures[0].units.at(0);

    Texture *target = texture(Format::RGBA8, 4, 4, TextureUsageBit::COLOR_ATTACHMENT);
    Framebuffer *fb = framebuffer(colorPass(Format::RGBA8), target);
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.format));
        // An unsupported format is passed over with a printed note and not failed, so the output
        // shows which of the cases really ran.
        if (static_cast<uint32_t>(device->getFormatFeatures(c.format) & FormatFeatureBit::SAMPLED_TEXTURE) == 0) {
            std::printf("format %u not supported here, skipped\n", static_cast<uint32_t>(c.format));
            continue;
        }
        Texture *t = texture(c.format, 4, 4, TextureUsageBit::SAMPLED | TextureUsageBit::TRANSFER_DST);
        // 4 x 4 texels are exactly one block in both formats: 8 bytes for ETC2 and 16 for ASTC.
        upload(t, *c.block, 4, 4);

        drawInto(fb, 4, 4);
        glUseProgram(program->glProgram);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, t->getGLTextureHandle());
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // These calls go straight to GL and do not pass through the device's state cache. Texture,
        // active unit and program are put back to GL's initial values before the device's own code
        // runs again.
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);

        const std::vector<uint8_t> pixels = readBack(target, 4, 4);
        // A difference of 1 is allowed for rounding, as the colour passes through a mediump shader
        // on its way to 8 bits.
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(pixels[ch], c.expected[ch], 1) << "channel " << ch;
        // The first and last pixels lie in opposite corners, so their equality shows that the
        // triangle reached across the target.
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
                  std::vector<uint8_t>(pixels.end() - 4, pixels.end()));
    }
}

// Three builds follow one another: a stage that does not compile, two stages that compile but do
// not link, and a sound program. Each has its own capture, so a message cannot be taken from an
// earlier build.
TEST_F(GLES3DeviceTest, ShaderCompileAndLinkFailuresAreReported) {
    testing::internal::CaptureStdout();
    // The vertex shader is a valid one, which is why the report must name the fragment stage.
    GLES3GPUShader *broken = build(shader("broken", kFullscreenVS, "out vec4 c; void main() { c = undefinedThing; }"));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(broken->glProgram, 0U);
    EXPECT_TRUE(hasLine(log, "Fragment Shader in broken compilation failed.")) << log;
    // After the location line comes GL's info log.
    const std::string infoLog = lineAfter(log, "Fragment Shader in broken compilation failed.");
    EXPECT_THAT(infoLog, HasSubstr("[ERROR] file ")) << log;
    EXPECT_THAT(log, HasSubstr("undefinedThing")) << log;

    testing::internal::CaptureStdout();
    // Each stage is valid by itself, but v leaves the vertex shader as vec4 and enters the
    // fragment shader as vec3. Such a mismatch comes to light only at link time.
    GLES3GPUShader *mismatch = build(shader("mismatch", "out vec4 v; void main() { v = vec4(1.0); gl_Position = v; }",
                                            "precision mediump float; in vec3 v; out vec4 c; void main() { c = vec4(v, 1.0); }"));
    log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Failed to link Shader [mismatch].")) << log;
    EXPECT_NE(mismatch->glProgram, 0U); // a failed link keeps its program, so it is not retried
    EXPECT_THAT(log, testing::Not(HasSubstr("Shader 'mismatch' compilation succeeded.")));

    testing::internal::CaptureStdout();
    build(shader("fine", kFullscreenVS, kSampleFS, {{0, 0, "mainTexture", Type::SAMPLER2D, 1, 0}}));
    log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Shader 'fine' compilation succeeded.")) << log;
}

// A program that needs more texture units than the device has gets every unit once and a report, instead of
// searching for a free unit for ever.
TEST_F(GLES3DeviceTest, TextureUnitsRunningOutIsReported) {
    const uint32_t units = device->maxTextureUnits();
    GLint vertexUnits = 0, combined = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined);
    // With 32 units this gives 20 samplers a stage and 40 together, 8 more than there are.
    const uint32_t perStage = units / 2 + 4; // together more than the device's units
    // GL's own limits must lie above what the device hands out. Otherwise linking itself would
    // fail and the assignment of units would not be reached.
    if (static_cast<uint32_t>(vertexUnits) < perStage || static_cast<uint32_t>(combined) < 2 * perStage) {
        GTEST_SKIP() << "GL cannot link a program with " << 2 * perStage << " samplers";
    }
    // Every element is read, so the linker cannot drop part of the array as unused and shrink the
    // demand. The indices are written out as literals because ES 3.0 accepts only constant
    // expressions as sampler array indices.
    auto sum = [perStage](const char *array) {
        std::string s = "vec4(0.0)";
        for (uint32_t i = 0; i < perStage; ++i) s += " + texture(" + std::string(array) + "[" + std::to_string(i) + "], vec2(0.5))";
        return s;
    };
    const std::string n = std::to_string(perStage);
    const std::string vs = "uniform highp sampler2D vtex[" + n + "]; void main() { gl_Position = " + sum("vtex") + "; }";
    const std::string fs = "precision mediump float; uniform sampler2D ftex[" + n + "]; out vec4 c; void main() { c = " +
                           sum("ftex") + "; }";
    testing::internal::CaptureStdout();
    GLES3GPUShader *s = build(shader("manyTextures", vs.c_str(), fs.c_str(),
                                     {{0, 0, "vtex", Type::SAMPLER2D, perStage, 0}, {0, 1, "ftex", Type::SAMPLER2D, perStage, 0}}));
    const std::string log = testing::internal::GetCapturedStdout();
    // Running out of units does not fail the build: the program still links and keeps its handle.
    ASSERT_NE(s->glProgram, 0U) << log;
    EXPECT_THAT(log, HasSubstr("Shader [manyTextures] needs more texture units than the device has")) << log;
    std::vector<bool> seen(units, false);
    uint32_t assigned = 0;
    for (const auto &entry : s->glSamplerTextures) {
        for (uint32_t u : entry.units) {
            // The range check has to stop the test before u is used as an index into seen.
            ASSERT_LT(u, units);
            EXPECT_FALSE(seen[u]) << "unit " << u << " given twice";
            seen[u] = true;
            ++assigned;
        }
    }
    // Taken together, no unit out of range, none given twice and a count equal to units mean that
    // each unit was given exactly once. The samplers left over have no entry in units.
    EXPECT_EQ(assigned, units);
}

// GL forgets the read binding of a deleted framebuffer; so must the cache, or a new framebuffer that gets the same
// name would be taken for bound.
TEST_F(GLES3DeviceTest, DeletedFramebufferLeavesNoCachedBinding) {
    auto *cache = device->stateCache();
    Texture *color = texture(Format::RGBA8, 4, 4, TextureUsageBit::COLOR_ATTACHMENT);
    RenderPass *pass = colorPass(Format::RGBA8);
    Framebuffer *first = framebuffer(pass, color);
    const uint32_t name = static_cast<GLES3Framebuffer *>(first)->gpuFramebuffer()->framebuffer.glFramebuffer;
    ASSERT_NE(name, 0U);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, name); // as a blit or resolve leaves it
    // The bind above bypassed the cache, so its field is set by hand. Cache and GL must agree
    // before the destruction for the comparison after it to mean anything.
    cache->glReadFramebuffer = name;

    first->destroy();
    GLint bound = -1;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    // The cache is compared with GL's answer and not with a fixed 0, so the check stays valid
    // whatever the destruction leaves bound.
    EXPECT_EQ(cache->glReadFramebuffer, static_cast<uint32_t>(bound));
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(cache->glDrawFramebuffer, static_cast<uint32_t>(bound));

    Framebuffer *second = framebuffer(pass, color);
    // GL is free to hand out the old name again or not. The check below holds in both cases, and
    // the name appears only in the failure message.
    const uint32_t reused = static_cast<GLES3Framebuffer *>(second)->gpuFramebuffer()->framebuffer.glFramebuffer;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(cache->glReadFramebuffer, static_cast<uint32_t>(bound)) << "new framebuffer " << reused;
}

// An external texture names a GL texture made elsewhere; without one there is nothing to wrap.
TEST_F(GLES3DeviceTest, ExternalTextureWithoutHandleIsRefused) {
    Texture *plain = texture(Format::RGBA8, 2, 2, TextureUsageBit::SAMPLED | TextureUsageBit::TRANSFER_DST);
    const std::vector<uint8_t> pixels(16, 77);
    upload(plain, pixels, 2, 2);

    TextureInfo info;
    info.format = Format::RGBA8;
    info.width = info.height = 8;
    info.usage = TextureUsageBit::SAMPLED;
    info.flags = TextureFlagBit::EXTERNAL_NORMAL;
    testing::internal::CaptureStdout();
    Texture *external = keep(device->createTexture(info));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "External texture without a native handle.")) << log;
    EXPECT_EQ(external->getGLTextureHandle(), 0U);
    EXPECT_EQ(static_cast<GLES3Texture *>(external)->gpuTexture(), nullptr);
    // The refused texture asked for 8 x 8. Had its creation defined storage on a texture that was
    // still bound, these 2 x 2 pixels would no longer match.
    EXPECT_EQ(readBack(plain, 2, 2), pixels);

    // With a handle the texture is wrapped and never deleted by the device.
    info.externalRes = reinterpret_cast<void *>(static_cast<uintptr_t>(plain->getGLTextureHandle()));
    // The pointer in externalRes carries the GL name itself as a number; it is not an address to
    // read from.
    Texture *wrapped = keep(device->createTexture(info));
    EXPECT_EQ(wrapped->getGLTextureHandle(), plain->getGLTextureHandle());
    wrapped->destroy();
    // Reading through plain after the wrapper is destroyed shows that the GL texture is still
    // alive.
    EXPECT_EQ(readBack(plain, 2, 2), pixels);
}

// Makes a single entry point look absent, as if the driver lacked it, and passes the other
// resolved addresses through unchanged.
void *withholdBindSampler(const char *name, void *resolved) {
    return std::strcmp(name, "glBindSampler") == 0 ? nullptr : resolved;
}

// Uses no fixture, because it must start with no device in existence and creates and deletes its
// own.
TEST(GLES3DeviceStart, MissingEntryPointFailsInitialisation) {
    ASSERT_EQ(Device::getInstance(), nullptr);
    // The filter stays in place over both the direct start and DeviceManager::create, so both meet
    // the same missing function.
    gles3SetProcFilter(withholdBindSampler);
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    auto *device = new GLES3Device();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(device->initialize(info));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "GLES3 entry point glBindSampler not found.")) << log;
    EXPECT_EQ(device->context(), nullptr); // destroyed at once
    delete device;

    // The engine's device choice then falls back to the empty device.
    DeviceManager::resetRegistrations();
    registerGLES3Device();
    registerEmptyDeviceFallback();
    testing::internal::CaptureStdout();
    Device *chosen = DeviceManager::create();
    log = testing::internal::GetCapturedStdout();
    // Removed before the next ASSERT, which may leave the test early; a filter left behind would
    // make later device starts in this process fail too.
    gles3SetProcFilter(nullptr);
    ASSERT_NE(chosen, nullptr);
    // The cast yields null for a device of another class, so this checks which device was chosen
    // and not merely that there is one.
    EXPECT_NE(dynamic_cast<EmptyDevice *>(chosen), nullptr) << log;
    EXPECT_FALSE(DeviceManager::agentEnabled);
    chosen->destroy();
    delete chosen;
    // Registrations outlive the test, so they are cleared again for the tests that follow.
    DeviceManager::resetRegistrations();

    // Nothing was left loaded or filtered: a device starts normally afterwards.
    device = new GLES3Device();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(device->initialize(info));
    testing::internal::GetCapturedStdout();
    device->destroy();
    delete device;
}

// EGL itself cannot start: a vendor list that names no driver. Run in a child process, since the EGL library reads
// that list once per process.
TEST(GLES3DeviceStart, FallsBackWhenEGLCannotStart) {
    const qz::test::ChildOutcome child = qz::test::runChildTest("GLES3DeviceStart.ChildWithoutEGLVendor",
                                                                {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"});
    const std::string &out = child.output;
    EXPECT_TRUE(child.exitedWith(0)) << out;
    EXPECT_TRUE(hasLine(out, "eglGetDisplay() - FAILED.")) << out;
    // The exit code alone is not enough, since a child whose test was skipped also exits with 0.
    // GoogleTest then counts 0 passed tests, so this line proves that the child's body ran.
    EXPECT_THAT(out, HasSubstr("[  PASSED  ] 1 test")) << out;
}

// The body of the child process. In an ordinary run of the suite the variable is not set and the
// test skips itself, because EGL would start normally there.
TEST(GLES3DeviceStart, ChildWithoutEGLVendor) {
    if (!std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES")) GTEST_SKIP() << "run by FallsBackWhenEGLCannotStart";
    DeviceManager::resetRegistrations();
    registerGLES3Device();
    registerEmptyDeviceFallback();
    Device *chosen = DeviceManager::create();
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(dynamic_cast<EmptyDevice *>(chosen), nullptr);
    chosen->destroy();
    delete chosen;
    DeviceManager::resetRegistrations();
}

} // namespace
} // namespace qz::gfx
