// A swapchain on a real SDL window under a virtual X server: the device clears the window, directly or through the
// device agent (the render thread then creates the surface, clears and presents), and a screenshot of the window
// shows the colour. Each outer test starts the X server (xvfb-run) and runs its inner test in it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3Swapchain.h"

namespace qz::gfx {
namespace {

std::string run(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[1024];
    while (size_t n = fread(chunk, 1, sizeof(chunk), pipe)) out.append(chunk, n);
    pclose(pipe);
    return out;
}

// Runs the inner test `filter` of this executable under a virtual X server, with `childVariable` set.
void runUnderVirtualDisplay(const char *childVariable, const char *filter) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs xvfb-run and import";
    }
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::string out = run(std::string(childVariable) + "=1 xvfb-run -a -s '-screen 0 640x480x24' '" + self +
                                "' --gtest_filter=" + filter + " 2>&1");
    EXPECT_THAT(out, testing::HasSubstr("[  PASSED  ] 1 test")) << out;
}

// Clears a 64 x 48 SDL window to `colour` for three frames and checks one screenshot pixel against the two
// spellings 8-bit rounding may give it.
void presentToWindow(bool throughAgent, const Color &colour, const char *expected, const char *alsoAccepted) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window =
        SDL_CreateWindow(throughAgent ? "agent swapchain" : "swapchain", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &wm));
    ASSERT_EQ(wm.subsystem, SDL_SYSWM_X11);
    const auto xwindow = static_cast<uintptr_t>(wm.info.x11.window);
    for (int i = 0; i < 10; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }

    auto *gles3 = new GLES3Device();
    auto *agent = throughAgent ? new DeviceAgent(gles3) : nullptr;
    Device *device = agent ? static_cast<Device *>(agent) : gles3;
    ASSERT_TRUE(device->initialize(DeviceInfo{}));
    if (!agent) {
        EXPECT_FALSE(gles3->context()->surfaceless); // the window system's display
    }
    SwapchainInfo swapchainInfo;
    swapchainInfo.windowHandle = reinterpret_cast<void *>(xwindow);
    swapchainInfo.width = 64;
    swapchainInfo.height = 48;
    Swapchain *swapchain = device->createSwapchain(swapchainInfo);
    if (agent) {
        // Initialisation waited for the render thread: the texture agents already describe the surface.
        ASSERT_NE(dynamic_cast<TextureAgent *>(swapchain->getColorTexture()), nullptr);
        EXPECT_EQ(swapchain->getWidth(), 64U);
        EXPECT_EQ(swapchain->getHeight(), 48U);
    } else {
        ASSERT_NE(static_cast<GLES3Swapchain *>(swapchain)->gpuSwapchain()->eglSurface, EGL_NO_SURFACE);
    }

    RenderPassInfo passInfo;
    ColorAttachment attachment;
    attachment.format = Format::RGBA8;
    passInfo.colorAttachments.push_back(attachment);
    passInfo.depthStencilAttachment.format = Format::DEPTH_STENCIL;
    IntrusivePtr<RenderPass> pass = device->createRenderPass(passInfo);
    FramebufferInfo fbInfo;
    fbInfo.renderPass = pass;
    fbInfo.colorTextures.push_back(swapchain->getColorTexture());
    fbInfo.depthStencilTexture = swapchain->getDepthStencilTexture();
    IntrusivePtr<Framebuffer> framebuffer = device->createFramebuffer(fbInfo);

    for (int frame = 0; frame < 3; ++frame) {
        device->acquire({swapchain});
        CommandBuffer *cmd = device->getCommandBuffer();
        cmd->begin();
        cmd->beginRenderPass(pass, framebuffer, Rect{0, 0, 64, 48}, &colour, 1.0F, 0);
        cmd->endRenderPass();
        cmd->end();
        if (agent) device->flushCommands(&cmd, 1);
        device->getQueue()->submit(&cmd, 1);
        device->present();
        SDL_PumpEvents();
    }
    if (agent) agent->getMessageQueue()->kickAndWait(); // the last frame has been presented

    char id[32];
    std::snprintf(id, sizeof(id), "0x%lx", static_cast<unsigned long>(xwindow));
    const std::string pixel = run(std::string("import -window ") + id + " -crop 1x1+32+24 -depth 8 txt:- 2>&1");
    std::printf("screenshot pixel: %s\n", pixel.c_str());
    EXPECT_THAT(pixel, testing::AnyOf(testing::HasSubstr(expected), testing::HasSubstr(alsoAccepted))) << pixel;

    framebuffer = nullptr;
    pass = nullptr;
    if (agent) swapchain->destroy();
    delete swapchain;
    device->destroy();
    delete device;
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(GLES3Window, ClearedWindowShowsTheColour) {
    runUnderVirtualDisplay("QZ_GLES3_WINDOW_CHILD", "GLES3Window.ChildPresentsToWindow");
}

TEST(GLES3Window, ChildPresentsToWindow) {
    if (!std::getenv("QZ_GLES3_WINDOW_CHILD")) GTEST_SKIP() << "run by ClearedWindowShowsTheColour";
    presentToWindow(false, Color{1.0F, 0.5F, 0.0F, 1.0F}, "#FF8000", "#FF7F00");
}

TEST(GLES3AgentWindow, ClearedThroughTheRenderThreadTheWindowShowsTheColour) {
    runUnderVirtualDisplay("QZ_GLES3_AGENT_WINDOW_CHILD", "GLES3AgentWindow.ChildPresentsThroughTheAgent");
}

TEST(GLES3AgentWindow, ChildPresentsThroughTheAgent) {
    if (!std::getenv("QZ_GLES3_AGENT_WINDOW_CHILD")) GTEST_SKIP() << "run by ClearedThroughTheRenderThread...";
    presentToWindow(true, Color{0.0F, 0.5F, 1.0F, 1.0F}, "#0080FF", "#007FFF");
}

} // namespace
} // namespace qz::gfx
