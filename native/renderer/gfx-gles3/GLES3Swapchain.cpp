#include "renderer/gfx-gles3/GLES3Swapchain.h"

#include "renderer/gfx-gles3/GLES3Device.h"

namespace qz::gfx {

// Surfaces and the swapchain's textures come with presentation; the record exists so that acquire and present
// can already walk the swapchains.
void GLES3Swapchain::doInit(const SwapchainInfo &info) {
    _gpuSwapchain = std::make_unique<GLES3GPUSwapchain>();
    _gpuSwapchain->swapInterval = info.vsyncMode == VsyncMode::OFF ? 0 : 1;
}

void GLES3Swapchain::doDestroy() { _gpuSwapchain.reset(); }
void GLES3Swapchain::doResize(uint32_t, uint32_t, SurfaceTransform) {}
void GLES3Swapchain::doDestroySurface() {}
void GLES3Swapchain::doCreateSurface(void *) {}

} // namespace qz::gfx
