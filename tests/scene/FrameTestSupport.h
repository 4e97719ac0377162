#pragma once

// Fixtures of the frame tests: a device whose capabilities a test chooses and whose acquire and present calls
// land in a shared log, swapchains whose rotation a test sets, and a camera helper.

#include <string>
#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::test {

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

// The recording device with rotatable swapchains; acquire and present append to `log`.
class FrameDevice final : public gfx::test::RecordingDevice {
public:
    std::vector<std::string> *log = nullptr;
    std::vector<uint32_t> acquiredCounts;

    using RecordingDevice::acquire;
    using RecordingDevice::createSwapchain;
    gfx::Swapchain *createSwapchain() override { return new RotatableSwapchain(); }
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
