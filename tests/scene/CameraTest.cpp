/*
 * Places scene cameras in windows and checks the size, aspect, viewport, projection, exposure and
 * picking ray that result, as well as what stays untouched when there is no window. A test first
 * makes the device, then usually a window and a camera initialized on it, and reads the camera
 * back after its setters or update. The fixture holds the windows and swapchains for the whole
 * test, so its helpers can hand out bare pointers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "math/Quaternion.h"
#include "scene/Camera.h"
#include "scene/FrameTestSupport.h"
#include "scene/Node.h"
#include "scene/RenderWindow.h"

namespace qz::scene {
namespace {

using test::FrameDevice;
using test::RotatableSwapchain;

class CameraTest : public testing::Test {
protected:
    void TearDown() override {
        // A window is initialized with a pointer to its swapchain, so windows go first and
        // swapchains second. Both were made with the device, which is shut down last.
        for (auto &window : windows) window->destroy();
        windows.clear();
        swapchains.clear();
        gfx::test::shutDown(device);
    }

    // Has to run before the other helpers, since they pass the device on and it is null until
    // then.
    void makeDevice(float screenSpaceSignY = 1.0F) { device = test::makeFrameDevice(screenSpaceSignY); }

    RenderWindow *offscreenWindow(uint32_t width, uint32_t height) {
        IRenderWindowInfo info;
        info.width = width;
        info.height = height;
        info.renderPassInfo.colorAttachments.push_back({gfx::Format::RGBA8});
        auto *window = new RenderWindow();
        windows.emplace_back(window);
        window->initialize(device, info);
        return window;
    }

    RenderWindow *swapchainWindow(uint32_t width, uint32_t height, gfx::SurfaceTransform transform) {
        gfx::SwapchainInfo swapchainInfo;
        swapchainInfo.width = width;
        swapchainInfo.height = height;
        swapchainInfo.windowId = 7;
        // The cast holds only while the device's surfacesFail is false, its default; otherwise the
        // device makes a SurfacelessSwapchain, which has no rotate.
        auto *swapchain = static_cast<RotatableSwapchain *>(device->createSwapchain(swapchainInfo));
        // Rotated before the window is initialized, so the window and its cameras start out with
        // this transform.
        swapchain->rotate(transform);
        swapchains.emplace_back(swapchain);
        IRenderWindowInfo info;
        info.width = width;
        info.height = height;
        info.swapchain = swapchain;
        auto *window = new RenderWindow();
        windows.emplace_back(window);
        window->initialize(device, info);
        return window;
    }

    // The returned handle ends with the test body, so the camera is released before TearDown
    // destroys its window. The default projection, 1, differs from the 2 a fresh camera starts
    // with.
    IntrusivePtr<Camera> camera(RenderWindow *window, Node *node = nullptr, int32_t projection = 1) {
        IntrusivePtr<Camera> cam(new Camera(device));
        ICameraInfo info;
        info.window = window;
        info.node = node;
        info.projection = projection;
        cam->initialize(info);
        return cam;
    }

    FrameDevice *device = nullptr;
    std::vector<IntrusivePtr<RenderWindow>> windows;
    std::vector<std::unique_ptr<gfx::Swapchain>> swapchains;
};

// m[5] is 1 / tan(22.5 degrees) = 2.4142, and m[0] is that over the aspect: 2.4142 / (4 / 3) =
// 1.8107. The depth terms fit near 1 and far 1000 with clip depth from -1: -1001 / 999 and -2000 /
// 999.
TEST_F(CameraTest, PerspectiveProjectionOfAFourByThreeWindow) {
    makeDevice();
    IntrusivePtr<Node> node(new Node("eye"));
    auto cam = camera(offscreenWindow(400, 300), node);
    EXPECT_FLOAT_EQ(cam->getAspect(), 4.0F / 3.0F);
    cam->update(true);
    const Mat4 &proj = cam->getMatProj();
    EXPECT_NEAR(proj.m[0], 1.8107, 1e-4);
    EXPECT_NEAR(proj.m[5], 2.4142, 1e-4);
    EXPECT_NEAR(proj.m[10], -1.002, 1e-4);
    EXPECT_NEAR(proj.m[14], -2.002, 1e-4);
    EXPECT_FALSE(cam->isProjectionDirty());
}

TEST_F(CameraTest, ExposureFollowsTheTables) {
    makeDevice();
    auto cam = camera(offscreenWindow(4, 4));
    EXPECT_FLOAT_EQ(cam->getExposure(), 0.833333F / 32000.0F);
    cam->setAperture(13);
    EXPECT_FLOAT_EQ(cam->getApertureValue(), 8.0F);
    // The divisor drops from 32000 to 8000, a factor of four, because exposure goes with the
    // square of the aperture value.
    EXPECT_NEAR(cam->getExposure(), 0.833333F / 8000.0F, 1e-9);

    // Indices from scripts outside their tables are clamped to the nearest entry.
    struct Case {
        const char *what;
        int32_t index;
        int32_t expectedIndex;
        float expectedValue;
    };
    // Shutter 13 and iso 4 lie just one past the last entry, which catches an off-by-one in the
    // clamp.
    const Case cases[] = {{"aperture", 99, 22, 22.0F},        {"aperture", -1, 0, 1.8F},
                          {"shutter", 13, 12, 1.0F / 4000.0F}, {"shutter", -5, 0, 1.0F},
                          {"iso", 4, 3, 800.0F},               {"iso", INT32_MIN, 0, 100.0F}};
    for (const Case &c : cases) {
        const std::string what = c.what;
        int32_t index = 0;
        float value = 0.0F;
        const std::string log = gfx::test::captureLog([&] {
            // The comma operator keeps the getters behind the setter under one if, so index and
            // value are read after clamping.
            if (what == "aperture") cam->setAperture(c.index), index = cam->getAperture(), value = cam->getApertureValue();
            if (what == "shutter") cam->setShutter(c.index), index = cam->getShutter(), value = cam->getShutterValue();
            if (what == "iso") cam->setIso(c.index), index = cam->getIso(), value = cam->getIsoValue();
        });
        EXPECT_NE(log.find("Camera " + what + " index"), std::string::npos) << what << " " << c.index;
        EXPECT_EQ(index, c.expectedIndex) << what << " " << c.index;
        EXPECT_FLOAT_EQ(value, c.expectedValue) << what << " " << c.index;
        EXPECT_TRUE(std::isfinite(cam->getExposure()));
    }
}

TEST_F(CameraTest, RotatedSwapchainSwapsTheSizeAndViewport) {
    makeDevice();
    RenderWindow *window = swapchainWindow(1280, 720, gfx::SurfaceTransform::ROTATE_90);
    auto cam = camera(window);
    EXPECT_EQ(cam->getWidth(), 720U);
    EXPECT_EQ(cam->getHeight(), 1280U);
    EXPECT_FLOAT_EQ(cam->getAspect(), 0.5625F);
    EXPECT_EQ(cam->getSystemWindowId(), 7U);

    cam->setViewportInOrientedSpace(Vec4(0.0F, 0.0F, 0.5F, 1.0F));
    // The surface is turned by a quarter, so the left half in oriented space becomes a half in
    // height: 0.5 x 1 is stored as 1 x 0.5.
    EXPECT_EQ(cam->getViewport(), Vec4(0.0F, 0.0F, 1.0F, 0.5F));
    EXPECT_EQ(cam->getOrientedViewport(), Vec4(0.0F, 0.0F, 0.5F, 1.0F));
}

TEST_F(CameraTest, NegativeScreenSpaceSignFlipsTheViewport) {
    makeDevice(-1.0F);
    auto cam = camera(offscreenWindow(100, 100));
    cam->setViewportInOrientedSpace(Vec4(0.0F, 0.0F, 1.0F, 0.5F));
    // The y origin is mirrored around the rectangle's height: 1 - 0 - 0.5 = 0.5.
    EXPECT_EQ(cam->getViewport(), Vec4(0.0F, 0.5F, 1.0F, 0.5F));
    EXPECT_EQ(cam->getOrientedViewport(), Vec4(0.0F, 0.5F, 1.0F, 0.5F));
}

// The window is square and the turn is 180 degrees, so size and aspect stay equal and only the
// transform can trigger the rebuild.
TEST_F(CameraTest, SurfaceRotationAloneRebuildsTheProjection) {
    makeDevice();
    RenderWindow *window = swapchainWindow(64, 64, gfx::SurfaceTransform::IDENTITY);
    IntrusivePtr<Node> node(new Node("eye"));
    auto cam = camera(window, node);
    cam->update(true);
    // A copy, so that the comparison below still has the matrix from before the rotation.
    const Mat4 upright = cam->getMatProj();
    static_cast<RotatableSwapchain *>(window->getSwapchain())->rotate(gfx::SurfaceTransform::ROTATE_180);
    cam->update(false);
    EXPECT_EQ(cam->getSurfaceTransform(), 2);
    EXPECT_FALSE(upright == cam->getMatProj());
}

TEST_F(CameraTest, CentreRayRunsFromTheNodeAlongForward) {
    makeDevice();
    IntrusivePtr<Node> node(new Node("eye"));
    node->setPosition(Vec3(1.0F, 2.0F, 3.0F));
    Quaternion rotation;
    Quaternion::fromEuler(20.0F, 35.0F, 0.0F, &rotation);
    node->setRotation(rotation);
    auto cam = camera(offscreenWindow(200, 100), node);
    cam->update(true);
    // (100, 50) is the middle of the 200 x 100 window, where the ray has to coincide with the view
    // direction.
    const geometry::Ray ray = cam->screenPointToRay(100.0F, 50.0F);
    EXPECT_NEAR(ray.o.x, 1.0F, 1e-4);
    EXPECT_NEAR(ray.o.y, 2.0F, 1e-4);
    EXPECT_NEAR(ray.o.z, 3.0F, 1e-4);
    const Vec3 &forward = cam->getForward();
    EXPECT_NEAR(ray.d.x, forward.x, 1e-3);
    EXPECT_NEAR(ray.d.y, forward.y, 1e-3);
    EXPECT_NEAR(ray.d.z, forward.z, 1e-3);
    // Guards against a rotation that never took effect: an unrotated forward has no x or y part.
    EXPECT_GT(std::abs(forward.x) + std::abs(forward.y), 0.1F);
}

// A camera whose window is unknown keeps its state through every call that places it in a window.
TEST_F(CameraTest, WithoutAWindowSizingAndUpdatesDoNothing) {
    makeDevice();
    IntrusivePtr<Node> node(new Node("eye"));
    IntrusivePtr<Camera> cam(new Camera(device));
    ICameraInfo info;
    info.node = node;
    cam->initialize(info); // no window given and no root: the camera stays outside every window
    ASSERT_EQ(cam->getWindow(), nullptr);
    cam->resize(300, 200);
    cam->setFixedSize(300, 200);
    cam->setViewportInOrientedSpace(Vec4(0.5F, 0.5F, 0.5F, 0.5F));
    cam->update(true);
    EXPECT_EQ(cam->getWidth(), 1U);
    EXPECT_EQ(cam->getHeight(), 1U);
    EXPECT_TRUE(cam->isWindowSize());
    EXPECT_EQ(cam->getViewport(), Vec4(0.0F, 0.0F, 1.0F, 1.0F));
    EXPECT_TRUE(cam->getMatProj() == Mat4::IDENTITY);
    EXPECT_TRUE(cam->isProjectionDirty());
}

TEST_F(CameraTest, IdsCountUpAndInitializeResetsClearSettings) {
    makeDevice();
    IntrusivePtr<Camera> first(new Camera(device));
    IntrusivePtr<Camera> second(new Camera(device));
    // Compared relative to the first camera, so the check does not depend on how many cameras were
    // made earlier.
    EXPECT_EQ(second->getCameraId(), first->getCameraId() + 1);
    EXPECT_EQ(first->getProjectionType(), 2);
    EXPECT_EQ(first->getFrustum()->getType(), 256);
    first->setClearFlag(7);
    first->setClearDepth(0.5F);
    first->setVisibility(1);
    first->initialize(ICameraInfo{});
    EXPECT_EQ(first->getClearFlag(), 0U);
    EXPECT_FLOAT_EQ(first->getClearDepth(), 1.0F);
    EXPECT_EQ(first->getVisibility(), 0xEDFFFFFFU);
}

} // namespace
} // namespace qz::scene
