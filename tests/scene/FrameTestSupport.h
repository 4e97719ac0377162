#pragma once

// Fixtures of the frame tests: a device whose capabilities a test chooses and whose acquire and present calls
// land in a shared log, swapchains whose rotation a test sets, the system windows a root makes its render windows
// for, and a camera helper.

#include <memory>
#include <string>
#include <vector>

#include "platform/BasePlatform.h"
#include "platform/FixedWindows.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::test {

// The platform's window manager is process-wide: the first suite that needs one registers it for all.
inline void ensureTwoWindows() {
    if (!BasePlatform::getInstance()->getInterface<ISystemWindowManager>()) {
        // Two system windows: 1 (the main one, 320 x 200) and 2 (64 x 48).
        BasePlatform::getInstance()->registerInterface(std::make_shared<FixedWindowManager>(
            std::vector<std::shared_ptr<FixedWindow>>{std::make_shared<FixedWindow>(2, 64.0F, 48.0F),
                                                      std::make_shared<FixedWindow>(1, 320.0F, 200.0F)}));
    }
}

// A swapchain of the empty backend whose surface transform the test sets; resizes are recorded.
class RotatableSwapchain final : public gfx::Swapchain {
public:
    void rotate(gfx::SurfaceTransform transform) { _transform = transform; }

    struct Resize {
        uint32_t width;
        uint32_t height;
        gfx::SurfaceTransform transform;
    };
    std::vector<Resize> resizes;
    int surfacesDestroyed = 0;

protected:
    void doInit(const gfx::SwapchainInfo &info) override {
        _colorTexture = new gfx::EmptyTexture();
        _depthStencilTexture = new gfx::EmptyTexture();
        _colorTexture->initForSwapchain({this, gfx::Format::RGBA8, info.width, info.height});
        _depthStencilTexture->initForSwapchain({this, gfx::Format::DEPTH_STENCIL, info.width, info.height});
    }
    void doDestroy() override {
        _colorTexture = nullptr;
        _depthStencilTexture = nullptr;
    }
    void doResize(uint32_t width, uint32_t height, gfx::SurfaceTransform transform) override {
        resizes.push_back({width, height, transform});
        _colorTexture->resize(width, height);
        _depthStencilTexture->resize(width, height);
    }
    void doDestroySurface() override { ++surfacesDestroyed; }
    void doCreateSurface(void * /*windowHandle*/) override {}
};

// A swapchain whose window gave the backend no surface: it has no textures, as a backend leaves it.
class SurfacelessSwapchain final : public gfx::Swapchain {
protected:
    void doInit(const gfx::SwapchainInfo & /*info*/) override {}
    void doDestroy() override {}
    void doResize(uint32_t, uint32_t, gfx::SurfaceTransform) override {}
    void doDestroySurface() override {}
    void doCreateSurface(void * /*windowHandle*/) override {}
};

// The recording device with rotatable swapchains (surfaceless ones while `surfacesFail`); acquire and present
// append to `log`.
class FrameDevice final : public gfx::test::RecordingDevice {
public:
    std::vector<std::string> *log = nullptr;
    std::vector<uint32_t> acquiredCounts;
    bool surfacesFail = false;

    using RecordingDevice::acquire;
    using RecordingDevice::createSwapchain;
    gfx::Swapchain *createSwapchain() override {
        if (surfacesFail) return new SurfacelessSwapchain();
        return new RotatableSwapchain();
    }
    void acquire(gfx::Swapchain *const * /*swapchains*/, uint32_t count) override {
        acquiredCounts.push_back(count);
        if (log) log->push_back("acquire");
    }
    void present() override {
        if (log) log->push_back("present");
    }
};

// A device with the given clip-space and screen-space signs, initialised.
inline FrameDevice *makeFrameDevice(float screenSpaceSignY = 1.0F, float clipSpaceMinZ = -1.0F,
                                    uint32_t maxVertexUniformVectors = 256) {
    auto *device = new FrameDevice();
    device->chosenCaps.screenSpaceSignY = screenSpaceSignY;
    device->chosenCaps.clipSpaceSignY = 1.0F;
    device->chosenCaps.clipSpaceMinZ = clipSpaceMinZ;
    device->chosenCaps.maxVertexUniformVectors = maxVertexUniformVectors;
    device->initialize(gfx::DeviceInfo{});
    return device;
}

} // namespace qz::test
