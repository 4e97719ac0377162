#include "renderer/gfx-device/Swapchain.h"

namespace qz::gfx {

Swapchain::Swapchain() : GFXObject(ObjectType::SWAPCHAIN) {}

Swapchain::~Swapchain() = default; // releases the references on both textures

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
