/*
 * Records a swapchain's window settings around the backend's setup and teardown.
 */
#include "renderer/gfx-device/Swapchain.h"

#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

Swapchain::Swapchain() : GFXObject(ObjectType::SWAPCHAIN) {}

// Releases the references on both textures.
Swapchain::~Swapchain() {
    // Removes this swapchain from the device that lists it, so no dangling pointer stays there;
    // null means there is nothing to remove.
    if (_listingDevice) _listingDevice->forgetSwapchain(this);
}

void Swapchain::initialize(const SwapchainInfo &info) {
    _windowId = info.windowId;
    _windowHandle = info.windowHandle;
    _vsyncMode = info.vsyncMode;
    doInit(info);
}

void Swapchain::destroy() {
    doDestroy();
    _windowHandle = nullptr;
    _windowId = 0;
}

} // namespace qz::gfx
