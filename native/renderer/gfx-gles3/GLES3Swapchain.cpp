/*
 * Gives a swapchain its EGL surface, either a window surface or a pbuffer, and keeps it in step
 * with window changes and resizes. doInit allocates the `_gpuSwapchain` record that holds the
 * surface, so it has to run before a surface is created or a resize happens. Creation and
 * destruction both test the surface handle in that record, where EGL_NO_SURFACE means there is
 * none. A surface is therefore replaced by destroying it first and then creating it again.
 */
#include "renderer/gfx-gles3/GLES3Swapchain.h"

#include "base/Log.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3Objects.h"

namespace qz::gfx {

namespace {

GLES3GPUContext *context() { return GLES3Device::getInstance()->context(); }

// EGL knows just an interval, the number of display refreshes per swap, so RELAXED ends up the
// same as ON and MAILBOX the same as OFF. HALF gives 2, which is 30 frames a second on a 60 Hz
// display.
int32_t swapIntervalOf(VsyncMode mode) {
    switch (mode) {
        case VsyncMode::OFF: return 0;
        case VsyncMode::ON: return 1;
        case VsyncMode::RELAXED: return 1;
        case VsyncMode::MAILBOX: return 0;
        case VsyncMode::HALF: return 2;
        default: return 0;
    }
}

// A window surface on the window system's display; without a window system (or without a window) a pbuffer of
// the swapchain's size stands in, so that frames render and read back the same way.
EGLSurface makeSurface(void *windowHandle, uint32_t width, uint32_t height) {
    GLES3GPUContext *ctx = context();
    if (ctx->surfaceless || !windowHandle) {
        const EGLint attributes[] = {EGL_WIDTH, static_cast<EGLint>(width ? width : 1),
                                     EGL_HEIGHT, static_cast<EGLint>(height ? height : 1), EGL_NONE};
        return eglCreatePbufferSurface(ctx->eglDisplay, ctx->eglConfig, attributes);
    }
    auto window = static_cast<EGLNativeWindowType>(reinterpret_cast<uintptr_t>(windowHandle));
    return eglCreateWindowSurface(ctx->eglDisplay, ctx->eglConfig, window, nullptr);
}

} // namespace

// Once the base destructor runs, virtual calls no longer reach this class's overrides, so the
// teardown starts here.
GLES3Swapchain::~GLES3Swapchain() { destroy(); }

void GLES3Swapchain::doInit(const SwapchainInfo &info) {
    _gpuSwapchain = std::make_unique<GLES3GPUSwapchain>();
    _width = info.width;
    _height = info.height;
    _gpuSwapchain->eglSurface = makeSurface(info.windowHandle, info.width, info.height);
    // After a failure the record stays, without a surface, and the textures are not made. The null
    // tests in doResize and doDestroy allow for that.
    if (_gpuSwapchain->eglSurface == EGL_NO_SURFACE) {
        QZ_LOGE_AT_SOURCE("Create window surface failed.");
        return;
    }
    _gpuSwapchain->swapInterval = swapIntervalOf(info.vsyncMode);

    auto makeTexture = [this, &info](Format format) {
        auto *texture = new GLES3Texture();
        SwapchainTextureInfo textureInfo;
        textureInfo.swapchain = this;
        textureInfo.format = format;
        textureInfo.width = info.width;
        textureInfo.height = info.height;
        texture->initForSwapchain(textureInfo);
        return texture;
    };
    _colorTexture = makeTexture(Format::RGBA8);
    _depthStencilTexture = makeTexture(Format::DEPTH_STENCIL);
    // The cast holds because makeTexture creates a GLES3Texture.
    _gpuSwapchain->gpuColorTexture = static_cast<GLES3Texture *>(_colorTexture.get())->gpuTexture();
}

void GLES3Swapchain::doCreateSurface(void *windowHandle) {
    GLES3GPUContext *ctx = context();
    EGLint visual = 0;
    if (!ctx->surfaceless && windowHandle && !eglGetConfigAttrib(ctx->eglDisplay, ctx->eglConfig, EGL_NATIVE_VISUAL_ID, &visual)) {
        QZ_LOGE_AT_SOURCE("Getting configuration attributes failed.");
        return;
    }
    // A surface that already exists is kept and just bound again below.
    if (_gpuSwapchain->eglSurface == EGL_NO_SURFACE) {
        _gpuSwapchain->eglSurface = makeSurface(windowHandle, _width, _height);
        if (_gpuSwapchain->eglSurface == EGL_NO_SURFACE) {
            QZ_LOGE_AT_SOURCE("Recreate window surface failed.");
            return;
        }
    }
    ctx->bindSurfaces(_gpuSwapchain.get(), _gpuSwapchain.get());
}

void GLES3Swapchain::doDestroySurface() {
    if (!_gpuSwapchain || _gpuSwapchain->eglSurface == EGL_NO_SURFACE) return;
    // context() dereferences the device without a test, so the device and its context are checked
    // before it is used.
    GLES3Device *device = GLES3Device::getInstance();
    if (!device || !device->context()) { // the display, and every surface on it, went with the device
        _gpuSwapchain->eglSurface = EGL_NO_SURFACE;
        return;
    }
    GLES3GPUContext *ctx = context();
    eglDestroySurface(ctx->eglDisplay, _gpuSwapchain->eglSurface);
    _gpuSwapchain->eglSurface = EGL_NO_SURFACE;
    ctx->makeCurrent(true);
}

void GLES3Swapchain::doResize(uint32_t width, uint32_t height, SurfaceTransform /*transform*/) {
    if (_colorTexture) _colorTexture->resize(width, height);
    if (_depthStencilTexture) _depthStencilTexture->resize(width, height);
    // Has to agree with the test in makeSurface, otherwise a pbuffer would keep its old size.
    const bool pbuffer = context()->surfaceless || !_windowHandle;
    if (pbuffer && (width != _width || height != _height)) {
        // A pbuffer has a fixed size: a new one stands for the resized window.
        _width = width;
        _height = height;
        // The new size is stored before this, because doCreateSurface builds the pbuffer from
        // `_width` and `_height`.
        doDestroySurface();
        doCreateSurface(_windowHandle);
        return;
    }
    _width = width;
    _height = height;
    if (_windowHandle) doCreateSurface(_windowHandle);
}

// The record goes last, since doDestroySurface reads the surface from it. A second call finds no
// record and returns.
void GLES3Swapchain::doDestroy() {
    if (!_gpuSwapchain) return;
    if (_depthStencilTexture) _depthStencilTexture->destroy();
    if (_colorTexture) _colorTexture->destroy();
    doDestroySurface();
    _gpuSwapchain.reset();
}

} // namespace qz::gfx
