#pragma once

#include <cstdint>

#include "renderer/gfx-gles3/GLES3Loader.h"

namespace qz::gfx {

struct GLES3GPUTexture;

// The EGL side of a swapchain: its surface (a window surface, or a pbuffer of the swapchain's size where the
// display has no window system) and its swap interval.
struct GLES3GPUSwapchain {
    EGLSurface eglSurface{EGL_NO_SURFACE};
    int32_t swapInterval{0};
    uint32_t glFramebuffer{0}; // always the surface's default framebuffer
    GLES3GPUTexture *gpuColorTexture{nullptr};
    bool isXR{false};
};

} // namespace qz::gfx
