#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::gfx {

// A window surface with its colour and depth-stencil textures, on which the swapchain holds one reference each.
// Owned by whoever created it; the device keeps a plain list of the swapchains it made.
class Device;

class Swapchain : public GFXObject {
public:
    Swapchain();
    ~Swapchain() override;

    void initialize(const SwapchainInfo &info);
    void destroy();
    // A resize and a new surface count the generation up: what was made for the old back buffers (render passes,
    // framebuffers cached by their users) knows by it that it is stale.
    void resize(uint32_t width, uint32_t height, SurfaceTransform transform) {
        doResize(width, height, transform);
        ++_generation;
    }
    void destroySurface() { doDestroySurface(); }
    void createSurface(void *windowHandle) {
        doCreateSurface(windowHandle);
        ++_generation;
    }

    uint32_t getWindowId() const { return _windowId; }
    void *getWindowHandle() const { return _windowHandle; }
    VsyncMode getVSyncMode() const { return _vsyncMode; }
    SurfaceTransform getSurfaceTransform() const { return _transform; }
    bool isPreRotationEnabled() const { return _preRotationEnabled; }
    uint32_t getGeneration() const { return _generation; }
    Texture *getColorTexture() const { return _colorTexture.get(); }
    Texture *getDepthStencilTexture() const { return _depthStencilTexture.get(); }
    uint32_t getWidth() const { return _colorTexture ? _colorTexture->getWidth() : 0; }
    uint32_t getHeight() const { return _colorTexture ? _colorTexture->getHeight() : 0; }

    // The device whose swapchain list holds this swapchain (its public create put it there): a deleted swapchain
    // leaves that list, so that the list never hands out a deleted one. Main thread only.
    void setListingDevice(Device *device) { _listingDevice = device; }

protected:
    virtual void doInit(const SwapchainInfo &info) = 0;
    virtual void doDestroy() = 0;
    virtual void doResize(uint32_t width, uint32_t height, SurfaceTransform transform) = 0;
    virtual void doDestroySurface() = 0;
    virtual void doCreateSurface(void *windowHandle) = 0;

    uint32_t _windowId{0};
    void *_windowHandle{nullptr};
    VsyncMode _vsyncMode{VsyncMode::RELAXED};
    SurfaceTransform _transform{SurfaceTransform::IDENTITY};
    bool _preRotationEnabled{false};
    uint32_t _generation{0};
    IntrusivePtr<Texture> _colorTexture;
    IntrusivePtr<Texture> _depthStencilTexture;

private:
    Device *_listingDevice{nullptr};
};

} // namespace qz::gfx
