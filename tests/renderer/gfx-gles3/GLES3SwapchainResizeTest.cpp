// Resizing a headless swapchain on the GLES3 device, directly and through the device agent: the swapchain, both
// of its textures and its surface take the new size, and a frame cleared afterwards covers all of it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3Objects.h"
#include "renderer/gfx-gles3/GLES3Swapchain.h"

namespace qz::gfx {
namespace {

using Rgba = std::vector<uint8_t>;

class GLES3SwapchainResizeTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        DeviceInfo info;
        info.bindingMappingInfo = defaultBindingMappingInfo;
        backend = new GLES3Device();
        device = GetParam() ? static_cast<Device *>(new DeviceAgent(backend)) : backend;
        testing::internal::CaptureStdout();
        const bool ok = device->initialize(info);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << log;
    }

    void TearDown() override {
        objects.clear();
        swapchains.clear();
        testing::internal::CaptureStdout();
        device->destroy();
        delete device;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Device::getInstance(), nullptr);
    }

    template <typename T>
    T *keep(T *object) {
        objects.emplace_back(object);
        return object;
    }

    Swapchain *swapchain(uint32_t w, uint32_t h) {
        SwapchainInfo info;
        info.width = w;
        info.height = h;
        swapchains.emplace_back(device->createSwapchain(info));
        return swapchains.back().get();
    }

    // The backend's own swapchain behind `s` (the agent's actor, or `s` itself).
    GLES3Swapchain *backendOf(Swapchain *s) {
        if (auto *agent = dynamic_cast<SwapchainAgent *>(s)) return static_cast<GLES3Swapchain *>(agent->getActor());
        return static_cast<GLES3Swapchain *>(s);
    }

    // Size of the EGL surface as EGL itself reports it; {0, 0} when the query is unavailable.
    std::pair<EGLint, EGLint> surfaceSize(Swapchain *s) {
        using QuerySurface = EGLBoolean (*)(EGLDisplay, EGLSurface, EGLint, EGLint *);
        auto query = reinterpret_cast<QuerySurface>(eglGetProcAddress("eglQuerySurface"));
        EGLint w = 0;
        EGLint h = 0;
        if (!query) return {0, 0};
        if (GetParam()) static_cast<DeviceAgent *>(device)->getMessageQueue()->kickAndWait();
        EGLSurface surface = backendOf(s)->gpuSwapchain()->eglSurface;
        query(backend->context()->eglDisplay, surface, EGL_WIDTH, &w);
        query(backend->context()->eglDisplay, surface, EGL_HEIGHT, &h);
        return {w, h};
    }

    // One frame that clears the whole swapchain: acquire, a pass over its two textures, present.
    void clearFrame(Swapchain *s, const Color &color) {
        RenderPassInfo passInfo;
        ColorAttachment attachment;
        attachment.format = Format::RGBA8;
        passInfo.colorAttachments.push_back(attachment);
        passInfo.depthStencilAttachment.format = Format::DEPTH_STENCIL;
        RenderPass *rp = keep(device->createRenderPass(passInfo));
        FramebufferInfo fbInfo;
        fbInfo.renderPass = rp;
        fbInfo.colorTextures.push_back(s->getColorTexture());
        fbInfo.depthStencilTexture = s->getDepthStencilTexture();
        Framebuffer *frame = keep(device->createFramebuffer(fbInfo));

        Swapchain *list[] = {s};
        device->acquire(list, 1);
        CommandBuffer *cmd = device->getCommandBuffer();
        cmd->begin();
        cmd->beginRenderPass(rp, frame, Rect{0, 0, s->getWidth(), s->getHeight()}, &color, 1.0F, 0);
        cmd->endRenderPass();
        cmd->end();
        device->flushCommands(&cmd, 1);
        device->getQueue()->submit(&cmd, 1);
        device->present();
    }

    // Pixels of the swapchain's colour texture over w x h that are not `expected` (unread pixels keep 0xCD).
    uint32_t pixelsOtherThan(Swapchain *s, uint32_t w, uint32_t h, const Rgba &expected) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0xCD);
        BufferTextureCopy region;
        region.texExtent = {w, h, 1};
        uint8_t *buffers[] = {pixels.data()};
        device->copyTextureToBuffers(s->getColorTexture(), buffers, &region, 1);
        uint32_t off = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) off += Rgba(pixels.begin() + i, pixels.begin() + i + 4) != expected;
        return off;
    }

    void expectSize(Swapchain *s, uint32_t w, uint32_t h) {
        EXPECT_EQ(s->getWidth(), w);
        EXPECT_EQ(s->getHeight(), h);
        for (Texture *t : {s->getColorTexture(), s->getDepthStencilTexture()}) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getWidth(), w);
            EXPECT_EQ(t->getHeight(), h);
        }
        if (GetParam()) static_cast<DeviceAgent *>(device)->getMessageQueue()->kickAndWait();
        GLES3Swapchain *own = backendOf(s);
        for (Texture *t : {own->getColorTexture(), own->getDepthStencilTexture()}) {
            const GLES3GPUTexture *gpu = static_cast<GLES3Texture *>(t)->gpuTexture();
            EXPECT_EQ(gpu->info.width, w);
            EXPECT_EQ(gpu->info.height, h);
        }
        const auto [sw, sh] = surfaceSize(s);
        if (sw != 0) {
            EXPECT_EQ(sw, static_cast<EGLint>(w));
            EXPECT_EQ(sh, static_cast<EGLint>(h));
        }
    }

    GLES3Device *backend{nullptr};
    Device *device{nullptr};
    std::vector<IntrusivePtr<RefCounted>> objects;
    std::vector<std::unique_ptr<Swapchain>> swapchains;
};

// Growing, keeping and shrinking the size: a frame cleared after each resize covers exactly the new area, which
// reading the grown area of a surface that kept its old size would not show.
TEST_P(GLES3SwapchainResizeTest, TakesTheNewSizeAndFramesCoverIt) {
    Swapchain *s = swapchain(16, 8);
    expectSize(s, 16, 8);
    clearFrame(s, Color{0.0F, 1.0F, 0.0F, 1.0F});
    EXPECT_EQ(pixelsOtherThan(s, 16, 8, {0, 255, 0, 255}), 0U);

    s->resize(40, 20, SurfaceTransform::IDENTITY);
    expectSize(s, 40, 20);
    clearFrame(s, Color{1.0F, 0.0F, 0.0F, 1.0F});
    EXPECT_EQ(pixelsOtherThan(s, 40, 20, {255, 0, 0, 255}), 0U);

    // The same size again keeps the surface.
    EGLSurface before = backendOf(s)->gpuSwapchain()->eglSurface;
    s->resize(40, 20, SurfaceTransform::IDENTITY);
    expectSize(s, 40, 20);
    EXPECT_EQ(backendOf(s)->gpuSwapchain()->eglSurface, before);

    s->resize(6, 30, SurfaceTransform::IDENTITY);
    expectSize(s, 6, 30);
    clearFrame(s, Color{0.0F, 0.0F, 1.0F, 1.0F});
    EXPECT_EQ(pixelsOtherThan(s, 6, 30, {0, 0, 255, 255}), 0U);
}

INSTANTIATE_TEST_SUITE_P(DirectAndThroughTheAgent, GLES3SwapchainResizeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "Agent" : "Direct"; });

} // namespace
} // namespace qz::gfx
