/*
 * Keeps the backend-independent state of a texture (description, view description, byte size and
 * hash) and leaves the graphics work to the hooks doInit, doResize and doDestroy. For plain
 * textures, views and resizes the byte size is checked first, and a refusal returns before a field
 * changes or a hook runs. Swapchain textures take another path, in which prepareForSwapchain fills
 * the fields and initForSwapchain then calls the hook.
 */
#include "renderer/gfx-device/Texture.h"

#include <algorithm>
#include <bit>

#include "base/Log.h"
#include "renderer/gfx-device/Hash.h"
#include "renderer/gfx-device/Swapchain.h"

namespace qz::gfx {

namespace {

// Levels of a full mip chain for the larger side; a 0 x 0 texture counts as one level.
uint32_t fullLevelCount(uint32_t width, uint32_t height) {
    // The bit width of the larger side equals the halvings down to 1 plus one: 800 x 600 gives 10
    // levels, 1024 x 1024 gives 11.
    const uint32_t side = std::max(width, height);
    return side == 0 ? 1 : static_cast<uint32_t>(std::bit_width(side));
}

} // namespace

Texture::Texture() : GFXObject(ObjectType::TEXTURE) {}

Texture::~Texture() = default;

uint32_t Texture::computeHash(const TextureInfo &info) { return hashRecord(info); }
uint32_t Texture::computeHash(const TextureViewInfo &info) { return hashRecord(info); }

void Texture::initialize(const TextureInfo &info) {
    uint32_t size = 0;
    if (!formatSizeChecked(info.format, info.width, info.height, info.depth, size)) return; // refused, stays empty

    _info = info;
    _size = size;
    _hash = hashRecord(_info);

    // A plain texture is described as a view of itself over its layers and levels, so getViewInfo
    // is filled for it as well.
    _viewInfo.texture = this;
    _viewInfo.format = _info.format;
    _viewInfo.type = _info.type;
    _viewInfo.baseLayer = 0;
    _viewInfo.layerCount = _info.layerCount;
    _viewInfo.baseLevel = 0;
    _viewInfo.levelCount = _info.levelCount;

    doInit(info);
}

void Texture::initialize(const TextureViewInfo &info) {
    if (info.texture == nullptr) {
        QZ_LOGE("Texture::initialize: a texture view needs a source texture.");
        return;
    }
    const TextureInfo &source = info.texture->getInfo();
    uint32_t size = 0;
    if (!formatSizeChecked(source.format, source.width, source.height, source.depth, size)) return;

    // The source's description is copied here, so a later resize of the source does not reach the
    // extent or size this view reports.
    _info = source;
    _viewInfo = info;
    _isTextureView = true;
    _size = size; // the whole source texture, not the viewed part
    _hash = hashRecord(_viewInfo);

    doInit(info);
}

void Texture::prepareForSwapchain(const SwapchainTextureInfo &info) {
    const bool depth = getFormatInfo(info.format).hasDepth;
    _info = TextureInfo{};
    _info.type = TextureType::TEX2D;
    _info.format = info.format;
    _info.width = info.width;
    _info.height = info.height;
    _info.usage = depth ? TextureUsageBit::SAMPLED | TextureUsageBit::DEPTH_STENCIL_ATTACHMENT
                        : TextureUsageBit::SAMPLED | TextureUsageBit::COLOR_ATTACHMENT;
    _swapchain = info.swapchain;

    uint32_t size = 0;
    formatSizeChecked(info.format, info.width, info.height, 1, size); // refused sizes are kept as 0
    _size = size;

    _viewInfo = TextureViewInfo{};
    _viewInfo.texture = this;
    _viewInfo.format = _info.format;
    _viewInfo.type = _info.type;
    _viewInfo.layerCount = _info.layerCount;
    _viewInfo.levelCount = _info.levelCount;
    _viewInfo.basePlane = 0;
    // DEPTH_STENCIL has a depth and a stencil plane, and the view spans both.
    _viewInfo.planeCount = info.format == Format::DEPTH_STENCIL ? 2 : 1;

    updateTextureHash();
}

void Texture::initForSwapchain(const SwapchainTextureInfo &info) {
    prepareForSwapchain(info);
    doInitForSwapchain(info);
}

void Texture::resize(uint32_t width, uint32_t height) {
    if (_info.width == width && _info.height == height) return;

    uint32_t size = 0;
    if (!formatSizeChecked(_info.format, width, height, _info.depth, size)) return; // refused: keeps its extent

    // A full mip chain stays full: 256 x 256 with 9 levels becomes 1024 x 1024 with 11. A partial
    // chain is only cut: 4 levels shrunk to 4 x 4 become 3.
    const uint32_t oldFull = fullLevelCount(_info.width, _info.height);
    const uint32_t newFull = fullLevelCount(width, height);
    if (_info.levelCount == oldFull) {
        _info.levelCount = newFull;
    } else if (_info.levelCount > 1) {
        _info.levelCount = std::min(_info.levelCount, newFull);
    }

    // The level count is already the new one when the hook runs, unlike the extent and size.
    doResize(width, height, size);

    _info.width = width;
    _info.height = height;
    _size = size;
    updateTextureHash();
}

void Texture::destroy() {
    doDestroy();
    _info = TextureInfo{};
    _viewInfo = TextureViewInfo{};
    _isTextureView = false;
    _size = 0;
    _hash = 0;
}

// Mixing in the swapchain's id and current generation keeps equally described textures of
// different swapchains apart.
void Texture::updateTextureHash() {
    _hash = _isTextureView ? hashRecord(_viewInfo) : hashRecord(_info);
    if (_swapchain) {
        _hash = hashCombine(_hash, _swapchain->getObjectID());
        _hash = hashCombine(_hash, _swapchain->getGeneration());
    }
}

} // namespace qz::gfx
