/*
 * Binds a render pass, colour and depth-stencil textures and a framebuffer together, and feeds the
 * frame with the cameras that draw into them. initialize picks the textures from a swapchain or
 * creates them, and generateFrameBuffer then joins them; resizing and resuming a native window end
 * in the same step, since the framebuffer is built over the current textures. The camera list is
 * kept sorted on attaching, and extractRenderCameras hands out its enabled members each frame.
 */
#include "scene/RenderWindow.h"

#include <algorithm>
#include <atomic>

#include "platform/BasePlatform.h"
#include "platform/Device.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "renderer/gfx-device/Gfx.h"
#include "scene/Camera.h"

namespace qz::scene {

namespace {

std::atomic<uint32_t> nextRenderWindowId{0};

// Device orientation in degrees to the swapchain's surface transform; any other angle is taken as upright.
gfx::SurfaceTransform surfaceTransformOf(int32_t orientation) {
    switch (orientation) {
        case 90: return gfx::SurfaceTransform::ROTATE_90;
        case 180: return gfx::SurfaceTransform::ROTATE_180;
        case -90: return gfx::SurfaceTransform::ROTATE_270;
        default: return gfx::SurfaceTransform::IDENTITY;
    }
}

bool byPriority(const IntrusivePtr<Camera> &a, const IntrusivePtr<Camera> &b) {
    return a->getPriority() < b->getPriority();
}

} // namespace

// fetch_add returns the value before the addition, so the first window gets id 0 and the names
// Color0 and DepthStencil0. The atomic counter keeps ids distinct even when windows are made on
// several threads.
RenderWindow::RenderWindow() : _renderWindowId(nextRenderWindowId.fetch_add(1)) {
    _colorName = "Color" + std::to_string(_renderWindowId);
    _depthStencilName = "DepthStencil" + std::to_string(_renderWindowId);
}

RenderWindow::~RenderWindow() { clearCameras(); }

bool RenderWindow::initialize(gfx::Device *device, const IRenderWindowInfo &info) {
    // Without a device there are no attachments to make: the window stays as it was.
    if (device == nullptr) return false;
    // An empty title or a null swapchain in the record leaves the earlier one in place, so a
    // window once bound to a swapchain stays on it when initialized again without one.
    if (info.title && !info.title->empty()) _title = *info.title;
    if (info.swapchain) _swapchain = info.swapchain;
    _width = info.width;
    _height = info.height;
    _renderPass = device->createRenderPass(info.renderPassInfo);

    if (_swapchain) {
        _colorTextures.clear();
        _colorTextures.emplace_back(_swapchain->getColorTexture());
        _depthStencilTexture = _swapchain->getDepthStencilTexture();
    } else {
        // One texture per colour attachment, in the pass's order, appended to the list. A window
        // that already has textures must go through destroy first.
        for (const gfx::ColorAttachment &attachment : info.renderPassInfo.colorAttachments) {
            gfx::TextureInfo textureInfo;
            textureInfo.type = gfx::TextureType::TEX2D;
            textureInfo.usage = static_cast<gfx::TextureUsageBit>(0x15);
            textureInfo.format = attachment.format;
            textureInfo.width = _width;
            textureInfo.height = _height;
            if (info.externalFlag && (*info.externalFlag & 0x8U) != 0) {
                textureInfo.flags = static_cast<gfx::TextureFlagBit>(*info.externalFlag);
                if (info.externalResLow) {
                    // The resource handle arrives as two 32-bit halves: low 0x10 and high 0x1 make
                    // 0x100000010. The high half is widened before the shift, as shifting a 32-bit
                    // value by 32 is undefined.
                    uint64_t resource = *info.externalResLow;
                    if (info.externalResHigh) resource |= static_cast<uint64_t>(*info.externalResHigh) << 32U;
                    textureInfo.externalRes = reinterpret_cast<void *>(static_cast<uintptr_t>(resource));
                }
            }
            _colorTextures.emplace_back(device->createTexture(textureInfo));
        }
        const gfx::Format depthFormat = info.renderPassInfo.depthStencilAttachment.format;
        if (depthFormat != gfx::Format::UNKNOWN) {
            gfx::TextureInfo textureInfo;
            textureInfo.type = gfx::TextureType::TEX2D;
            textureInfo.usage = static_cast<gfx::TextureUsageBit>(0x24);
            textureInfo.format = depthFormat;
            textureInfo.width = _width;
            textureInfo.height = _height;
            _depthStencilTexture = device->createTexture(textureInfo);
        }
    }
    generateFrameBuffer();
    return true;
}

void RenderWindow::destroy() {
    clearCameras();
    // Only the graphics objects and cameras go. Title, size and swapchain stay, so the window can
    // be initialized again.
    _framebuffer = nullptr;
    _renderPass = nullptr;
    _depthStencilTexture = nullptr;
    _colorTextures.clear();
}

void RenderWindow::generateFrameBuffer() {
    gfx::Device *device = gfx::Device::getInstance();
    // With no device the earlier framebuffer, if there is one, stays in use.
    if (device == nullptr) return;
    gfx::FramebufferInfo info;
    info.renderPass = _renderPass.get();
    for (const auto &texture : _colorTextures) info.colorTextures.push_back(texture.get());
    info.depthStencilTexture = _depthStencilTexture.get();
    _framebuffer = device->createFramebuffer(info);
}

void RenderWindow::resize(uint32_t width, uint32_t height) {
    if (_swapchain) {
        _swapchain->resize(width, height, surfaceTransformOf(Device::getDeviceOrientation()));
        // The swapchain decides its final size, so it is read back instead of taking the requested
        // one.
        _width = _swapchain->getWidth();
        _height = _swapchain->getHeight();
    } else {
        for (const auto &texture : _colorTextures) texture->resize(width, height);
        if (_depthStencilTexture) _depthStencilTexture->resize(width, height);
        _width = width;
        _height = height;
    }
    // Has to follow the texture resizing, so that the framebuffer is made over textures of the new
    // size.
    generateFrameBuffer();
    for (const auto &camera : _cameras) camera->resize(width, height);
    _resized = true;
}

void RenderWindow::attachCamera(Camera *camera) {
    // A null camera could be neither sorted nor collected by the frame.
    if (camera == nullptr) return;
    // Attaching a camera twice changes nothing, so it is collected once per frame. The camera's
    // own window pointer is not set here.
    for (const auto &existing : _cameras) {
        if (existing.get() == camera) return;
    }
    _cameras.emplace_back(camera);
    sortCameras();
    _resized = true;
}

void RenderWindow::detachCamera(Camera *camera) {
    auto it = std::find_if(_cameras.begin(), _cameras.end(), [camera](const auto &c) { return c.get() == camera; });
    if (it != _cameras.end()) _cameras.erase(it);
}

// Cameras keep a plain pointer to their window; one the window lets go of no longer points at it, so a camera
// that outlives its window never reaches the freed window.
void RenderWindow::clearCameras() {
    for (const auto &camera : _cameras) {
        // A camera that has since moved to another window keeps that one.
        if (camera->getWindow() == this) camera->setWindow(nullptr);
    }
    _cameras.clear();
}

// The sort is stable, so cameras of equal priority stay in the order they were attached. A
// priority changed later takes effect in this list at the next sort.
void RenderWindow::sortCameras() { std::stable_sort(_cameras.begin(), _cameras.end(), byPriority); }

// Appends to the caller's list without clearing it, so one list can gather several windows. Each
// enabled camera is updated before it is added; the pointers are plain and this window's list
// holds the references.
void RenderWindow::extractRenderCameras(std::vector<Camera *> &cameras) const {
    for (const auto &camera : _cameras) {
        if (camera->isEnabled()) {
            camera->update(false);
            cameras.push_back(camera.get());
        }
    }
}

void RenderWindow::onNativeWindowDestroy(uint32_t windowId) {
    // The root tells all its windows, so the id picks out the one concerned. The swapchain object
    // itself stays, ready for onNativeWindowResume to give it a new surface.
    if (_swapchain && _swapchain->getWindowId() == windowId) _swapchain->destroySurface();
}

void RenderWindow::onNativeWindowResume(uint32_t windowId) {
    if (_swapchain == nullptr || _swapchain->getWindowId() != windowId) return;
    auto *manager = BasePlatform::getInstance() ? BasePlatform::getInstance()->getInterface<ISystemWindowManager>()
                                                : nullptr;
    ISystemWindow *window = manager ? manager->getWindow(windowId) : nullptr;
    // Without the platform's window there is no surface to make.
    if (window == nullptr) return;
    _swapchain->createSurface(reinterpret_cast<void *>(window->getWindowHandle()));
    generateFrameBuffer();
}

} // namespace qz::scene
