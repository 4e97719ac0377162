/*
 * Keeps a texture asset's size and its render window in step. Default set-up, set-up from a record
 * and loading all end in initWindow, which fills one window record and then has the root make a
 * window or rebuilds the one already held. The texture lives in that window's framebuffer, so
 * getGFXTexture and readPixels look it up through the window on each call.
 */
#include "scene/RenderTexture.h"

#include <algorithm>
#include <cmath>

#include "core/platform/Debug.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz {

namespace {

// Brings a side into 1 to MAX_SIDE: 0 gives 1, 300 stays 300 and 5000 gives 2048. After resize,
// validate therefore holds.
uint32_t clampSide(uint32_t side) {
    const float value = std::clamp(static_cast<float>(side), 1.0F, static_cast<float>(RenderTexture::MAX_SIDE));
    return static_cast<uint32_t>(std::floor(value));
}

} // namespace

gfx::RenderPassInfo RenderTexture::defaultPassInfo(gfx::Device *device) {
    gfx::RenderPassInfo info;
    gfx::ColorAttachment color;
    color.format = gfx::Format::RGBA8;
    color.sampleCount = gfx::SampleCount::X1;
    color.loadOp = gfx::LoadOp::CLEAR;
    color.storeOp = gfx::StoreOp::STORE;
    if (device) {
        gfx::GeneralBarrierInfo barrier;
        barrier.prevAccesses = static_cast<gfx::AccessFlagBit>(0x80);
        barrier.nextAccesses = static_cast<gfx::AccessFlagBit>(0x80);
        barrier.type = static_cast<gfx::BarrierType>(0);
        color.barrier = device->getGeneralBarrier(barrier);
    }
    info.colorAttachments.push_back(color);
    info.depthStencilAttachment.format = gfx::Format::DEPTH_STENCIL;
    info.depthStencilResolveAttachment.format = gfx::Format::UNKNOWN;
    return info;
}

bool RenderTexture::_destroy() {
    if (_window) {
        // The root's list holds the window, so the root has to let go of it; without a root the
        // pointer is just dropped.
        if (Root *root = Root::getInstance()) root->destroyWindow(_window);
        _window = nullptr;
    }
    return TextureBase::_destroy();
}

void RenderTexture::initDefault(const std::optional<std::string> &uuid) {
    Asset::initDefault(uuid);
    _width = 1;
    _height = 1;
    initWindow();
}

bool RenderTexture::validate() const {
    return _width >= 1 && _width <= MAX_SIDE && _height >= 1 && _height <= MAX_SIDE;
}

gfx::Texture *RenderTexture::getGFXTexture() const {
    if (_window == nullptr || _window->getFramebuffer() == nullptr) return nullptr;
    const auto &colors = _window->getFramebuffer()->getColorTextures();
    return colors.empty() ? nullptr : colors[0];
}

void RenderTexture::initialize(const IRenderTextureCreateInfo &info) {
    // The name is set first because initWindow hands it on as the window's title. The sides are
    // stored as given; the clamping is done in resize, and validate reports whether they are in
    // range.
    setName(info.name.value_or(std::string()));
    _width = info.width;
    _height = info.height;
    initWindow(info);
}

void RenderTexture::initWindow() { initWindow(IRenderTextureCreateInfo{}); }

void RenderTexture::initWindow(const IRenderTextureCreateInfo &info) {
    Root *root = Root::getInstance();
    // Windows are made by the root on its device; without a root there is nothing to render into.
    if (root == nullptr) return;
    gfx::Device *device = root->getDevice();
    scene::IRenderWindowInfo windowInfo;
    windowInfo.title = getName();
    windowInfo.width = _width;
    windowInfo.height = _height;
    windowInfo.renderPassInfo = info.passInfo ? *info.passInfo : defaultPassInfo(device);
    windowInfo.externalResLow = info.externalResLow.value_or(0);
    windowInfo.externalResHigh = info.externalResHigh.value_or(0);
    windowInfo.externalFlag = info.externalFlag.value_or(0);
    if (_window) {
        // Rebuilding in place keeps the window's address the same. destroy has to come first:
        // initialize appends off-screen colour textures, so old ones would stay at index 0, where
        // getGFXTexture looks. It also drops the window's cameras, which must be attached again.
        _window->destroy();
        _window->initialize(device, windowInfo);
    } else {
        _window = root->createWindow(windowInfo);
    }
}

void RenderTexture::resize(uint32_t width, uint32_t height) {
    _width = clampSide(width);
    _height = clampSide(height);
    // Before a window exists only the sides are stored, and a later initWindow uses them.
    if (_window) _window->resize(_width, _height);
}

std::vector<uint8_t> RenderTexture::readPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
    gfx::Texture *texture = getGFXTexture();
    Root *root = Root::getInstance();
    if (texture == nullptr || root == nullptr || root->getDevice() == nullptr) {
        debug::printById(debug::KIND_ERROR, debug::makeDetailsHint(debug::KIND_ERROR, 7606), nullptr, 0);
        return {};
    }
    // The device writes the rectangle's pixels in the attachment's own format, and only inside the texture.
    const uint32_t texWidth = texture->getWidth();
    const uint32_t texHeight = texture->getHeight();
    const uint32_t left = std::min(x, texWidth);
    const uint32_t top = std::min(y, texHeight);
    // left is at most texWidth, so the subtraction cannot wrap. In a texture 256 wide, x 200 with
    // width 100 gives w 56, while x 300 gives left 256, w 0 and an empty result.
    const uint32_t w = std::min(width, texWidth - left);
    const uint32_t h = std::min(height, texHeight - top);
    if (w == 0 || h == 0) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(gfx::formatSize(texture->getFormat(), w, h, 1)), 0);
    gfx::BufferTextureCopy region;
    region.texOffset = {static_cast<int32_t>(left), static_cast<int32_t>(top), 0};
    region.texExtent = {w, h, 1};
    region.texSubres = {0, 0, 1};
    uint8_t *buffer = pixels.data();
    root->getDevice()->copyTextureToBuffers(texture, &buffer, &region, 1);
    return pixels;
}

} // namespace qz
