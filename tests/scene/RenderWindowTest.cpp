/*
 * Checks how a render window keeps its cameras, its textures and its size in step, both offscreen
 * and on top of a swapchain. Cameras are attached, ordered, extracted and released; resizes are
 * followed from the window into its textures, its cameras or its swapchain. The fixture supplies a
 * fresh frame device for each test and shuts it down afterwards. Swapchains stay owned by the
 * test, so a window has to be destroyed before the swapchain it uses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene/Camera.h"
#include "scene/FrameTestSupport.h"
#include "scene/RenderWindow.h"

namespace qz::scene {
namespace {

class RenderWindowTest : public testing::Test {
protected:
    void SetUp() override { device = test::makeFrameDevice(); }
    void TearDown() override { gfx::test::shutDown(device); }

    // The camera is not initialized, so it has no window until a test attaches it or sets one.
    IntrusivePtr<Camera> cameraOfPriority(uint32_t priority) {
        IntrusivePtr<Camera> cam(new Camera(device));
        cam->setPriority(priority);
        return cam;
    }

    test::FrameDevice *device = nullptr;
};

// Ids, names, camera order and extraction share one window: the id counter is process-wide, so the first
// window's id is checked only when it is the first window this process made.
TEST_F(RenderWindowTest, IdsNamesAndCameraOrder) {
    IntrusivePtr<RenderWindow> first(new RenderWindow());
    IntrusivePtr<RenderWindow> second(new RenderWindow());
    EXPECT_EQ(second->getRenderWindowId(), first->getRenderWindowId() + 1);
    EXPECT_EQ(first->getColorName(), "Color" + std::to_string(first->getRenderWindowId()));
    EXPECT_EQ(first->getDepthStencilName(), "DepthStencil" + std::to_string(first->getRenderWindowId()));
    if (first->getRenderWindowId() == 0) {
        EXPECT_EQ(first->getColorName(), "Color0");
        EXPECT_EQ(first->getDepthStencilName(), "DepthStencil0");
    }

    auto two = cameraOfPriority(2);
    auto zero = cameraOfPriority(0);
    auto one = cameraOfPriority(1);
    auto otherOne = cameraOfPriority(1);
    // Clears the resized flag first, so the check after the loop proves that attaching a camera
    // sets it.
    first->setRenderWindowResizeHandled();
    // The camera two is passed twice but must be listed once. Priorities 2, 0, 1, 2, 1 end as 0,
    // 1, 1, 2, and the equal ones keep their attach order: one before otherOne.
    for (Camera *cam : {two.get(), zero.get(), one.get(), two.get(), otherOne.get()}) first->attachCamera(cam);
    EXPECT_TRUE(first->isRenderWindowResized());
    const std::vector<Camera *> expected = {zero.get(), one.get(), otherOne.get(), two.get()};
    std::vector<Camera *> listed;
    for (const auto &cam : first->getCameras()) listed.push_back(cam.get());
    EXPECT_EQ(listed, expected);

    // Extraction appends the enabled cameras after what the list holds.
    zero->setEnabled(true);
    two->setEnabled(true);
    // The list starts with one, which is not enabled, to show that extraction neither clears nor
    // filters what is already there. Of the window's own cameras only zero and two are added, in
    // priority order.
    std::vector<Camera *> extracted = {one.get()};
    first->extractRenderCameras(extracted);
    EXPECT_EQ(extracted, (std::vector<Camera *>{one.get(), zero.get(), two.get()}));

    // Detaching goes by identity, not priority: otherOne has the same priority and must stay.
    first->detachCamera(one.get());
    EXPECT_EQ(first->getCameras().size(), 3U);
    EXPECT_EQ(first->getCameras()[1].get(), otherOne.get());
    zero->setWindow(first);
    // otherOne is still listed by first but points at second, so destroying first must leave that
    // pointer alone.
    otherOne->setWindow(second);
    first->destroy();
    EXPECT_TRUE(first->getCameras().empty());
    // The cameras it let go of no longer point at it; others keep their window.
    EXPECT_EQ(zero->getWindow(), nullptr);
    EXPECT_EQ(otherOne->getWindow(), second.get());
    first = nullptr;
    zero->destroy(); // must not reach the freed window
}

TEST_F(RenderWindowTest, OffscreenTexturesAndResize) {
    IRenderWindowInfo info;
    info.title = "off";
    info.width = 64;
    info.height = 32;
    // Two colour formats and no depth format: the window makes one texture per colour attachment
    // and no depth texture.
    info.renderPassInfo.colorAttachments = {{gfx::Format::RGBA8}, {gfx::Format::RGBA16F}};
    IntrusivePtr<RenderWindow> window(new RenderWindow());
    ASSERT_TRUE(window->initialize(device, info));
    EXPECT_EQ(window->getTitle(), "off");
    ASSERT_EQ(window->getColorTextures().size(), 2U);
    EXPECT_EQ(window->getColorTextures()[1]->getFormat(), gfx::Format::RGBA16F);
    EXPECT_EQ(window->getColorTextures()[0]->getWidth(), 64U);
    EXPECT_EQ(window->getDepthStencilTexture(), nullptr);
    ASSERT_NE(window->getFramebuffer(), nullptr);
    EXPECT_EQ(window->getFramebuffer()->getColorTextures().size(), 2U);

    IntrusivePtr<Camera> cam(new Camera(device));
    ICameraInfo camInfo;
    // Initializing the camera with the window links the two, which is how the resize below reaches
    // the camera's own size.
    camInfo.window = window;
    cam->initialize(camInfo);
    window->setRenderWindowResizeHandled();
    // A window takes a size of zero as it is, where a render texture raises it to 1.
    window->resize(0, 0);
    EXPECT_TRUE(window->isRenderWindowResized());
    EXPECT_EQ(window->getWidth(), 0U);
    EXPECT_EQ(window->getColorTextures()[0]->getWidth(), 0U);
    EXPECT_EQ(cam->getWidth(), 0U);
    EXPECT_EQ(cam->getHeight(), 0U);
    window->destroy();
}

TEST_F(RenderWindowTest, SwapchainWindowTakesTheSwapchainsTexturesAndSize) {
    gfx::SwapchainInfo swapchainInfo;
    swapchainInfo.windowId = 3;
    swapchainInfo.width = 100;
    swapchainInfo.height = 50;
    // The test owns the swapchain and the window gets a raw pointer, so the swapchain is reset
    // only after the window's destroy.
    std::unique_ptr<gfx::Swapchain> swapchain(device->createSwapchain(swapchainInfo));
    IRenderWindowInfo info;
    info.width = 100;
    info.height = 50;
    info.swapchain = swapchain.get();
    info.renderPassInfo.colorAttachments = {{gfx::Format::RGBA8}};
    IntrusivePtr<RenderWindow> window(new RenderWindow());
    window->initialize(device, info);
    ASSERT_EQ(window->getColorTextures().size(), 1U);
    EXPECT_EQ(window->getColorTextures()[0].get(), swapchain->getColorTexture());
    EXPECT_EQ(window->getDepthStencilTexture(), swapchain->getDepthStencilTexture());

    window->resize(40, 30);
    // The cast relies on the frame device making its swapchains as RotatableSwapchain, which logs
    // resizes and lost surfaces.
    auto *rotatable = static_cast<test::RotatableSwapchain *>(swapchain.get());
    ASSERT_EQ(rotatable->resizes.size(), 1U);
    EXPECT_EQ(rotatable->resizes[0].width, 40U);
    EXPECT_EQ(window->getWidth(), 40U);
    EXPECT_EQ(window->getHeight(), 30U);

    // The id is compared with the swapchain's windowId of 3, so 4 is ignored and only the second
    // call destroys the surface.
    window->onNativeWindowDestroy(4);
    EXPECT_EQ(rotatable->surfacesDestroyed, 0);
    window->onNativeWindowDestroy(3);
    EXPECT_EQ(rotatable->surfacesDestroyed, 1);
    window->destroy();
    swapchain.reset();
}

// Null from script: a window takes no null camera, and a camera made without a device places and projects with
// the default capabilities.
TEST_F(RenderWindowTest, NullCamerasAreRefusedAndDevicelessCamerasUseDefaultCapabilities) {
    IntrusivePtr<RenderWindow> window(new RenderWindow());
    auto kept = cameraOfPriority(1);
    window->attachCamera(kept);
    // Were the null stored, the extraction below would run into it while looking for enabled
    // cameras.
    window->attachCamera(nullptr);
    ASSERT_EQ(window->getCameras().size(), 1U);
    std::vector<Camera *> extracted;
    kept->setEnabled(true);
    window->extractRenderCameras(extracted);
    EXPECT_EQ(extracted, (std::vector<Camera *>{kept.get()}));

    IntrusivePtr<Camera> bare(new Camera(nullptr));
    const gfx::DeviceCaps defaults;
    EXPECT_EQ(bare->getClipSpaceMinz(), defaults.clipSpaceMinZ);
    IRenderWindowInfo info;
    info.width = 64;
    info.height = 32;
    IntrusivePtr<RenderWindow> target(new RenderWindow());
    ASSERT_TRUE(target->initialize(device, info));
    bare->changeTargetWindow(target);
    bare->setViewportInOrientedSpace(Vec4(0.0F, 0.0F, 0.5F, 1.0F));
    bare->update(true);
    // The viewport is held as fractions of the window, so half the width reads back as 0.5 and not
    // as 32 of the 64 pixels.
    EXPECT_FLOAT_EQ(bare->getViewport().z, 0.5F);

    IntrusivePtr<RenderWindow> devless(new RenderWindow());
    // Without a device initialize fails before it takes the size from info: the width stays 1, not
    // 64, and no render pass is made.
    EXPECT_FALSE(devless->initialize(nullptr, info));
    EXPECT_EQ(devless->getWidth(), 1U);
    EXPECT_EQ(devless->getRenderPass(), nullptr);
    // target is declared after bare and so is released first at the end of the scope; detaching
    // here breaks the link while both still exist.
    bare->detachCamera();
}

} // namespace
} // namespace qz::scene
