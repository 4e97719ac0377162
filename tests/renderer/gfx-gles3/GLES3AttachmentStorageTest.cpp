// GL storage of the texture kinds, and framebuffers built from render-pass slot tables: resolve attachments,
// framebuffers without attachments, and the report of an incomplete one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using testing::HasSubstr;
using namespace testing_gles3;

// Adds nothing to GLES3DeviceTest; the type of its own gives these tests their own suite name.
class GLES3AttachmentStorageTest : public GLES3DeviceTest {};

// Looks the entry point up at run time and asks about whatever texture is bound to `target` on the
// active unit, so the texture under test must still be bound. The start value -1 survives a failed
// lookup or a GL error, and as no expectation here is -1, such a failure fails the comparison.
GLint texParameter(GLenum target, GLenum name) {
    auto fn = reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(gles3GetProcAddress("glGetTexParameteriv"));
    GLint value = -1;
    if (fn) fn(target, name, &value);
    return value;
}

// Reads level 0 only, by the same rules as texParameter. The query entered OpenGL ES with 3.1, so
// callers skip when the minor version is 0.
GLint levelParameter(GLenum target, GLenum name) {
    auto fn = reinterpret_cast<PFNGLGETTEXLEVELPARAMETERIVPROC>(gles3GetProcAddress("glGetTexLevelParameteriv"));
    GLint value = -1;
    if (fn) fn(target, 0, name, &value);
    return value;
}

// The storage call follows the type: immutable levels for the 2D, 3D and array kinds, one mutable level with
// MUTABLE_STORAGE; depth and layer counts reach GL.
TEST_F(GLES3AttachmentStorageTest, StorageOfEachTextureKind) {
    if (device->constants()->glMinorVersion == 0) GTEST_SKIP() << "level queries need ES 3.1";
    // One row per storage path: `type` and `flags` go in, `target` is where GL is asked, and the
    // last three are what it must answer.
    struct Case {
        TextureType type;
        TextureFlagBit flags;
        GLenum target;
        GLint immutable, levels, depth;
    };
    const Case cases[] = {
        {TextureType::TEX2D, TextureFlagBit::NONE, GL_TEXTURE_2D, GL_TRUE, 3, 1},
        {TextureType::TEX2D, TextureFlagBit::MUTABLE_STORAGE, GL_TEXTURE_2D, GL_FALSE, 0, 1},
        {TextureType::TEX3D, TextureFlagBit::NONE, GL_TEXTURE_3D, GL_TRUE, 3, 2},
        {TextureType::TEX2D_ARRAY, TextureFlagBit::NONE, GL_TEXTURE_2D_ARRAY, GL_TRUE, 3, 5},
    };
    for (const Case &c : cases) {
        // Folds type and flags into one number, so that a failure names its row.
        SCOPED_TRACE(static_cast<uint32_t>(c.type) * 1000 + static_cast<uint32_t>(c.flags));
        GLES3GPUTexture t;
        t.info.type = c.type;
        t.info.flags = c.flags;
        t.info.format = Format::RGBA8;
        t.info.usage = TextureUsageBit::SAMPLED;
        t.info.width = t.info.height = 8;
        // Depth and layer count are separate fields here, but GL reports both as GL_TEXTURE_DEPTH:
        // 2 for the 3D row, 5 for the array row, 1 for the plain 2D rows.
        t.info.depth = c.type == TextureType::TEX3D ? 2 : 1;
        t.info.layerCount = c.type == TextureType::TEX2D_ARRAY ? 5 : 1;
        t.info.levelCount = 3;
        // 1280 bytes, level 0 of the largest row (8 x 8 texels, 4 bytes each, 5 layers); the other
        // rows use the same figure.
        t.size = 8 * 8 * 4 * 5;
        gles3CreateTexture(device, &t);
        ASSERT_NE(t.glTexture, 0U);
        // Storage leaves the texture bound on the active unit, and the cache says so.
        EXPECT_EQ(device->stateCache()->glTextures[device->stateCache()->texUnit], t.glTexture);
        EXPECT_EQ(texParameter(c.target, GL_TEXTURE_IMMUTABLE_FORMAT), c.immutable);
        // The mutable row's 0 levels is a filler that is not compared.
        if (c.immutable) {
            EXPECT_EQ(texParameter(c.target, GL_TEXTURE_IMMUTABLE_LEVELS), c.levels);
        }
        EXPECT_EQ(levelParameter(c.target, GL_TEXTURE_WIDTH), 8);
        EXPECT_EQ(levelParameter(c.target, GL_TEXTURE_DEPTH), c.depth);
        // The struct lives on the stack and was created by hand, so it is destroyed by hand in
        // each round; the handle must go back to 0 so that it no longer names a deleted texture.
        gles3DestroyTexture(device, &t);
        EXPECT_EQ(t.glTexture, 0U);
    }
}

// The sRGB formats take immutable storage (which wants sized formats) and keep their bytes.
TEST_F(GLES3AttachmentStorageTest, SrgbTexturesGetStorageAndKeepTheirBytes) {
    if (device->constants()->glMinorVersion == 0) GTEST_SKIP() << "level queries need ES 3.1";
    for (Format format : {Format::SRGB8, Format::SRGB8_A8}) {
        SCOPED_TRACE(static_cast<uint32_t>(format));
        GLES3GPUTexture t;
        t.info.format = format;
        t.info.usage = TextureUsageBit::SAMPLED;
        t.info.width = t.info.height = 4;
        t.size = 4 * 4 * 4;
        gles3CreateTexture(device, &t);
        ASSERT_NE(t.glTexture, 0U);
        // glTexStorage2D refuses unsized formats, so an immutable texture shows that the format
        // was mapped to a sized one.
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT), GL_TRUE);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 4);
        gles3DestroyTexture(device, &t);
    }
    Texture *t = texture(Format::SRGB8_A8, 2, 2, TextureUsageBit::SAMPLED | TextureUsageBit::TRANSFER_DST);
    // Values from the low, middle and high parts of the range. A decode to linear would show most
    // clearly in the middle: a colour byte of 128 would come back as about 55.
    const std::vector<uint8_t> pixels = {0, 1, 2, 3, 60, 70, 80, 90, 128, 129, 130, 131, 252, 253, 254, 255};
    upload(t, pixels, 2, 2);
    EXPECT_EQ(readBack(t, 2, 2), pixels); // stored as given: no conversion on the way in or out
}

// Four colour attachments, one subpass writing 0 and 1 with attachment 2 resolving attachment 0 (4 samples).
TEST_F(GLES3AttachmentStorageTest, ResolvedColourGoesToTheResolveFramebuffer) {
    std::vector<GLES3GPUTextureView *> views;
    for (int i = 0; i < 4; ++i) {
        Texture *t = texture(Format::RGBA8, 4, 4, TextureUsageBit::COLOR_ATTACHMENT);
        views.push_back(static_cast<GLES3Texture *>(t)->gpuTextureView());
    }
    // Only the recorded sample count changes, on a texture that already exists. It is set back to
    // 1 at the end, since the texture outlives this test's local structs.
    views[0]->gpuTexture->glSamples = 4; // as a multisampled colour target describes itself

    GLES3GPURenderPass rp;
    rp.info.colorAttachments.resize(4);
    for (auto &c : rp.info.colorAttachments) c.format = Format::RGBA8;
    SubpassInfo sub;
    sub.colors = {0, 1};
    // Entry i names the attachment that resolves colors[i], so attachment 2 takes the result of
    // attachment 0, and INVALID_INDEX leaves attachment 1 without a resolve. The subpass does not
    // mention attachment 3, so it must turn up in neither framebuffer below.
    sub.resolves = {2, INVALID_INDEX};
    rp.info.subpasses = {sub};
    // Has to run before the framebuffer is created, because it fills the `colors` and `resolves`
    // tables that decide which view goes into which slot.
    gles3CreateRenderPass(device, &rp);
    EXPECT_EQ(rp.colors, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(rp.resolves, (std::vector<uint32_t>{2, INVALID_INDEX}));

    GLES3GPUFramebuffer fb;
    fb.gpuRenderPass = &rp;
    fb.gpuColorViews = views;
    testing::internal::CaptureStdout();
    gles3CreateFramebuffer(device, &fb);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, testing::Not(HasSubstr("checkFramebufferStatus"))) << log;

    // The pair holds slot positions, not attachment indices: attachment 0 sits in slot 0 of the
    // drawing framebuffer and attachment 2 in slot 0 of the resolve framebuffer, hence {0, 0} and
    // not {0, 2}.
    EXPECT_EQ(fb.colorBlitPairs, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
    ASSERT_EQ(fb.framebuffer.slots.size(), 2U);
    EXPECT_EQ(fb.framebuffer.slots[0].first, views[0]);
    EXPECT_EQ(fb.framebuffer.slots[1].first, views[1]);
    ASSERT_EQ(fb.resolveFramebuffer.slots.size(), 1U);
    EXPECT_EQ(fb.resolveFramebuffer.slots[0].first, views[2]);
    EXPECT_NE(fb.framebuffer.glFramebuffer, 0U);
    EXPECT_NE(fb.resolveFramebuffer.glFramebuffer, 0U);
    EXPECT_NE(fb.framebuffer.glFramebuffer, fb.resolveFramebuffer.glFramebuffer);
    EXPECT_EQ(fb.width, 4U);

    gles3DestroyFramebuffer(device, &fb);
    EXPECT_EQ(fb.framebuffer.glFramebuffer, 0U);
    EXPECT_EQ(fb.resolveFramebuffer.glFramebuffer, 0U);
    // Deleting a bound framebuffer makes GL fall back to binding 0. The cache has to follow, or a
    // later bind could be skipped as already done, above all when GL hands out the same name
    // again.
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(device->stateCache()->glDrawFramebuffer, static_cast<uint32_t>(bound));
    views[0]->gpuTexture->glSamples = 1;
}

// One empty subpass and no views: nothing supplies a size, so width and height hold the largest
// 32-bit value. Destroying must also cope with both GL names being 0.
TEST_F(GLES3AttachmentStorageTest, FramebufferWithoutAttachmentsMakesNoGLObject) {
    GLES3GPURenderPass rp;
    rp.info.subpasses.resize(1);
    gles3CreateRenderPass(device, &rp);
    GLES3GPUFramebuffer fb;
    fb.gpuRenderPass = &rp;
    gles3CreateFramebuffer(device, &fb);
    EXPECT_EQ(fb.width, 0xFFFFFFFFu);
    EXPECT_EQ(fb.height, 0xFFFFFFFFu);
    EXPECT_EQ(fb.framebuffer.glFramebuffer, 0U);
    EXPECT_EQ(fb.resolveFramebuffer.glFramebuffer, 0U);
    gles3DestroyFramebuffer(device, &fb);
}

// A depth texture in a colour slot is an incomplete attachment: reported, and the framebuffer is kept.
TEST_F(GLES3AttachmentStorageTest, IncompleteFramebufferIsReportedAndKept) {
    Texture *depth = texture(Format::DEPTH, 4, 4, TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::SAMPLED);
    // The case needs a real depth texture in the colour slot, so the test stops if the device
    // chose a renderbuffer for it.
    ASSERT_FALSE(static_cast<GLES3Texture *>(depth)->gpuTexture()->useRenderbuffer);
    testing::internal::CaptureStdout();
    // The pass declares RGBA8 while the view holds depth. A depth format is not colour-renderable,
    // which is why GL calls the attachment incomplete.
    Framebuffer *fb = framebuffer(colorPass(Format::RGBA8), depth);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "checkFramebufferStatus() - FRAMEBUFFER_INCOMPLETE_ATTACHMENT")) << log;
    EXPECT_THAT(log, HasSubstr("[ERROR] file ")) << log;
    EXPECT_NE(static_cast<GLES3Framebuffer *>(fb)->gpuFramebuffer()->framebuffer.glFramebuffer, 0U);
}

} // namespace
} // namespace qz::gfx
