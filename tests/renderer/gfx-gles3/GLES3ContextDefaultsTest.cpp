// The EGL context's default GL state and thread hand-over, the loader's library handling, the device's start-up
// lines and its sample-count query, on the machine's own GL (headless).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "renderer/gfx-gles3/GLES3GPUContext.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;

// Pushes GL and the device's state cache away from their defaults, releases the context and binds
// it again, then reads both back to see that they agree on the defaults. One test does this on a
// single thread; another binds the context on a worker thread first and then brings it home. The
// small query helpers here read GL directly, so the cache is compared with real state and not with
// itself. The remaining tests cover the thread hash, loading and unloading the GL libraries, the
// order of the start-up log and the sample-count query.
GLboolean isEnabled(GLenum capability) {
    auto fn = reinterpret_cast<PFNGLISENABLEDPROC>(gles3GetProcAddress("glIsEnabled"));
    return fn ? fn(capability) : GL_FALSE;
}

// A failed query leaves the variable untouched, so starting at -1 keeps an unsupported name from
// reading as 0, which several checks expect as a proper answer.
GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

class GLES3ContextDefaultsTest : public GLES3DeviceTest {
protected:
    // Leaves GL and the cache far from the defaults, the way a frame of drawing does.
    void disturb() {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glFrontFace(GL_CW);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_ALWAYS);
        glEnable(GL_STENCIL_TEST);
        // Only the back face is changed, and the checks read the back face too, so a reset that
        // handled just the front would be noticed.
        glStencilFuncSeparate(GL_BACK, GL_NEVER, 7, 0x0F);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glActiveTexture(GL_TEXTURE3);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        auto *cache = device->stateCache();
        cache->glArrayBuffer = buffer;
        cache->texUnit = 3;
        // 1234, 77 and 55 go into the cache alone and are not bound in GL. They show that the
        // rebind clears the cache itself; the buffer above is a real one, so its binding changes
        // on both sides.
        cache->glProgram = 1234;
        cache->glDrawFramebuffer = 77;
        cache->glBindUBOs[0] = 55;
        cache->isCullFaceEnabled = false;
    }

    void expectDefaults() {
        // Several of these values are not GL's initial ones: scissor test, culling and depth test
        // start disabled in GL, the stencil reference starts at 0 and the pixel alignments at 4.
        // They hold only if the context sets them when it is bound.
        EXPECT_TRUE(isEnabled(GL_SCISSOR_TEST));
        EXPECT_TRUE(isEnabled(GL_CULL_FACE));
        EXPECT_TRUE(isEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(isEnabled(GL_STENCIL_TEST));
        EXPECT_FALSE(isEnabled(GL_BLEND));
        EXPECT_FALSE(isEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
        EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
        EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
        EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
        EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
        EXPECT_EQ(integer(GL_STENCIL_BACK_FUNC), GL_ALWAYS);
        EXPECT_EQ(integer(GL_STENCIL_BACK_REF), 1);
        EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
        EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
        EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_ZERO);
        // This query writes four values, one per channel, so it needs an array and can't go
        // through the single-value helper.
        GLint mask[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_COLOR_WRITEMASK, mask);
        EXPECT_EQ(std::vector<GLint>(mask, mask + 4), (std::vector<GLint>{1, 1, 1, 1}));
        EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 1);
        EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 1);
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);

        const auto *cache = device->stateCache();
        EXPECT_EQ(cache->glArrayBuffer, 0U);
        EXPECT_EQ(cache->texUnit, 0U);
        EXPECT_EQ(cache->glProgram, 0U);
        EXPECT_EQ(cache->glDrawFramebuffer, 0U);
        EXPECT_EQ(cache->glBindUBOs[0], 0U);
        EXPECT_TRUE(cache->isCullFaceEnabled);
    }

    // Deleting needs a current context, so it comes before the base class's TearDown, and the
    // tests that disturb the state bind the context again before they end. The name is still 0 in
    // tests that didn't call disturb.
    void TearDown() override {
        if (buffer) glDeleteBuffers(1, &buffer);
        GLES3DeviceTest::TearDown();
    }

    GLuint buffer{0};
};

TEST_F(GLES3ContextDefaultsTest, RebindingTheContextRestoresTheDefaultsAndTheCache) {
    GLES3GPUContext *context = device->context();
    ASSERT_NE(context, nullptr);
    disturb();

    device->makeCurrent(false);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(context->eglCurrentDrawSurface, EGL_NO_SURFACE);
    EXPECT_EQ(context->eglCurrentReadSurface, EGL_NO_SURFACE);
    EXPECT_EQ(context->eglCurrentContext, context->eglDefaultContext); // kept for the next bind

    device->makeCurrent(true);
    EXPECT_EQ(eglGetCurrentContext(), context->eglDefaultContext);
    EXPECT_EQ(context->eglCurrentDrawSurface, context->eglDefaultSurface);
    EXPECT_EQ(device->constants()->currentThread, gles3CurrentThreadHash());
    expectDefaults();
}

// A thread that holds no context binds surfaces (acquire on a render thread): the context moves there, and GL and
// the cache start from the defaults on that thread.
TEST_F(GLES3ContextDefaultsTest, BindingSurfacesOnAnotherThreadBringsTheContextThere) {
    GLES3GPUContext *context = device->context();
    const uint64_t mainThread = gles3CurrentThreadHash();
    disturb();
    // An EGL context can be current on one thread at a time, so this thread has to let go before
    // the worker can bind it.
    device->makeCurrent(false);

    EGLContext seen = EGL_NO_CONTEXT;
    uint64_t threadHash = 0, recorded = 0;
    bool scissor = false, cacheReset = false;
    // GL and EGL are asked on the worker, where the context is current. The answers go into locals
    // that are compared after the join, when the worker can no longer write them.
    std::thread worker([&] {
        context->bindSurfaces(nullptr, nullptr);
        seen = eglGetCurrentContext();
        threadHash = gles3CurrentThreadHash();
        recorded = device->constants()->currentThread;
        scissor = isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        cacheReset = device->stateCache()->glArrayBuffer == 0 && device->stateCache()->glProgram == 0;
        // Released before the thread ends, so that the main thread can take the context back
        // below.
        device->makeCurrent(false);
    });
    worker.join();

    EXPECT_EQ(seen, context->eglDefaultContext);
    EXPECT_NE(threadHash, mainThread);
    EXPECT_EQ(recorded, threadHash);
    EXPECT_TRUE(scissor);
    EXPECT_TRUE(cacheReset);

    device->makeCurrent(true);
    EXPECT_EQ(device->constants()->currentThread, mainThread);
    expectDefaults();
}

TEST(GLES3ThreadHash, IsFnv1aOverTheFourBytesLowestFirst) {
    // FNV-1a 64 of the bytes 00 00 00 00, and of 01 02 03 04 (thread id 0x04030201).
    EXPECT_EQ(gles3HashThreadId(0), 0x4D25767F9DCE13F5ULL);
    // Four different bytes make the order visible; the id 0 above gives the same hash whichever
    // end comes first.
    EXPECT_EQ(gles3HashThreadId(0x04030201U), 0xBE7A5E775165785DULL);
}

TEST(GLES3LoaderLibraries, LoadResolveAndUnloadTwice) {
    // Unloading would pull the libraries from under a live device, so the test runs only when
    // there is none.
    if (Device::getInstance() != nullptr) GTEST_SKIP() << "a device holds the libraries";
    ASSERT_TRUE(gles3LoadLibraries());
    EXPECT_EQ(gles3FirstMissingProc(), nullptr);
    EXPECT_NE(gles3GetProcAddress("glClear"), nullptr);
    EXPECT_NE(gles3GetProcAddress("eglGetProcAddress"), nullptr);
    EXPECT_EQ(gles3GetProcAddress("qzNoSuchEntryPoint"), nullptr);
    EXPECT_TRUE(gles3UnloadLibraries());
    EXPECT_TRUE(gles3UnloadLibraries()); // nothing left to free
    EXPECT_EQ(gles3GetProcAddress("qzNoSuchEntryPoint"), nullptr);
}

TEST_F(GLES3ContextDefaultsTest, StartUpLinesComeInOrderEachOnItsOwn) {
    const std::vector<std::string> lines = {
        "GLES3 device initialized.",
        "RENDERER: " + device->getRenderer(),
        "VENDOR: " + device->getVendor(),
        "VERSION: " + device->getVersion(),
        "COMPRESSED_FORMATS: ",
        "FRAMEBUFFER_FETCH: ",
        "MULTI_SAMPLE_RENDER_TO_TEXTURE: NONE",
    };
    // Each search starts where the last match ended, so a line out of order is not found. The "]:
    // " in front ties the text to the end of a log prefix, so it can't match in the middle of
    // another message.
    size_t at = 0;
    for (const std::string &line : lines) {
        const size_t next = startLog.find("]: " + line, at);
        ASSERT_NE(next, std::string::npos) << line << "\n" << startLog;
        at = next + line.size();
    }
    // With an empty vendor the search above would be satisfied by the bare label, so the value is
    // checked on its own.
    EXPECT_FALSE(device->getVendor().empty());
}

TEST_F(GLES3ContextDefaultsTest, MaxSampleCountAsksGLAndDefaultsToOne) {
    const auto colour = static_cast<uint32_t>(
        device->getMaxSampleCount(Format::RGBA8, TextureUsageBit::COLOR_ATTACHMENT, TextureFlagBit::NONE));
    GLint renderbufferSamples = 0;
    // GL lists the supported sample counts in descending order, so asking for one value gives the
    // largest.
    glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, 1, &renderbufferSamples);
    EXPECT_EQ(colour, static_cast<uint32_t>(renderbufferSamples));
    EXPECT_GE(colour, 1U);
    // No GL internal format: GL writes nothing.
    EXPECT_EQ(static_cast<uint32_t>(device->getMaxSampleCount(Format::BGRA8, TextureUsageBit::COLOR_ATTACHMENT,
                                                              TextureFlagBit::NONE)),
              1U);
}

} // namespace
} // namespace qz::gfx
