#pragma once

#include <memory>

#include "renderer/gfx-device/Swapchain.h"
#include "renderer/gfx-gles3/GLES3GPUSwapchain.h"

namespace qz::gfx {

// A window surface, or a pbuffer of the swapchain's size where the display has no window system (or the
// swapchain no window). Its colour and depth-stencil textures stand for the surface's own framebuffer.
class GLES3Swapchain final : public Swapchain {
public:
    GLES3Swapchain() = default;
    ~GLES3Swapchain() override;
    GLES3GPUSwapchain *gpuSwapchain() const { return _gpuSwapchain.get(); }

protected:
    void doInit(const SwapchainInfo &info) override;
    void doDestroy() override;
    void doResize(uint32_t width, uint32_t height, SurfaceTransform transform) override;
    void doDestroySurface() override;
    void doCreateSurface(void *windowHandle) override;

private:
    std::unique_ptr<GLES3GPUSwapchain> _gpuSwapchain;
    uint32_t _width{0};
    uint32_t _height{0};
};

} // namespace qz::gfx
