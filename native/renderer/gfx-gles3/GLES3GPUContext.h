#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/gfx-gles3/GLES3Loader.h"

namespace qz::gfx {

class GLES3GPUStateCache;
struct GLES3GPUSwapchain;

// Answers of the device that the command functions read.
struct GLES3GPUConstants {
    uint64_t currentThread{0};   // hashed id of the thread that last bound the context
    int32_t glMinorVersion{0};   // the context is OpenGL ES 3.glMinorVersion
    int32_t fbfLevel{0};         // framebuffer fetch: 0 none, 1 coherent, 2 non-coherent, 3 non-coherent (QCOM)
    bool debugMarker{false};
};

// FNV-1a 64 over the four bytes of a 32-bit thread id, lowest byte first.
uint64_t gles3HashThreadId(uint32_t threadId);
// The hashed id of the calling thread.
uint64_t gles3CurrentThreadHash();

// Everything EGL: display, config, the main context, a 1 x 1 pbuffer that keeps the context current when no
// window surface is bound, and what was last made current. One thread uses it at a time.
class GLES3GPUContext final {
public:
    bool initialize(GLES3GPUStateCache *stateCache, GLES3GPUConstants *constants);
    void destroy();

    void bindSurfaces(GLES3GPUSwapchain *drawSwapchain, GLES3GPUSwapchain *readSwapchain);
    void makeCurrent(bool bound);
    void present(const GLES3GPUSwapchain *swapchain);
    // Puts GL in its default state and resets the state cache: the context has just become current here.
    void bindContextToThread();

    // Chooses among configs by distance from RGBA8 / D24S8 without multisampling; exposed for tests.
    struct ConfigAttribs {
        EGLint red, green, blue, alpha, depth, stencil, sampleBuffers, samples;
    };
    static uint64_t scoreConfig(const ConfigAttribs &attribs);
    // Index of the winner: the lowest score among single-sampled configs, the first on a tie; the last config
    // when none is single-sampled.
    static size_t chooseConfig(const std::vector<ConfigAttribs> &configs);

    int32_t eglMajorVersion{0};
    int32_t eglMinorVersion{0};
    EGLDisplay eglDisplay{EGL_NO_DISPLAY};
    EGLConfig eglConfig{nullptr};
    std::vector<EGLint> eglContextAttributes;
    EGLSurface eglDefaultSurface{EGL_NO_SURFACE};
    EGLContext eglDefaultContext{EGL_NO_CONTEXT};
    EGLSurface eglCurrentDrawSurface{EGL_NO_SURFACE};
    EGLSurface eglCurrentReadSurface{EGL_NO_SURFACE};
    EGLContext eglCurrentContext{EGL_NO_CONTEXT};
    int32_t eglCurrentInterval{0};
    GLES3GPUStateCache *stateCache{nullptr};
    GLES3GPUConstants *constants{nullptr};
    std::unordered_map<uint64_t, EGLContext> sharedContexts;
    std::vector<std::string> eglExtensions;
    // True when the display has no window system (the surfaceless platform): only pbuffers exist there, and a
    // swapchain is a pbuffer of its size.
    bool surfaceless{false};

private:
    bool openDisplay();
};

} // namespace qz::gfx
