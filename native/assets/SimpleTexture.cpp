/*
 * Keeps a device texture, and a view on a range of its mip levels, in step with the asset's size,
 * format and mip settings. tryReset releases the old pair and makes a new one; setMipRange
 * replaces the view alone. Images reach the texture through upload, which skips silently until
 * tryReset has made a texture. Listeners get TextureUpdated with null when the texture goes and
 * with the new texture once it exists.
 */
#include "assets/SimpleTexture.h"

#include <algorithm>
#include <bit>

#include "base/Log.h"
#include "core/platform/Debug.h"
#include "renderer/gfx-device/Device.h"

namespace qz {

namespace {

constexpr int32_t kMaxLevelBelowBase = 3124;

// Zero needs its own test, since 0 & anything is 0. 8 & 7 is 0 and passes; 12 & 11 is 8 and does
// not.
bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

SimpleTexture::~SimpleTexture() = default;

void SimpleTexture::releaseDeviceTexture() {
    // The view refers to the texture, so it goes first. Listeners are told after the pointer is
    // cleared and can no longer find the destroyed texture here.
    if (_gfxTextureView) {
        _gfxTextureView->destroy();
        _gfxTextureView = nullptr;
    }
    if (_gfxTexture) {
        _gfxTexture->destroy();
        _gfxTexture = nullptr;
        getEventTarget().dispatch<TextureUpdated>(this, nullptr);
    }
}

bool SimpleTexture::_destroy() {
    releaseDeviceTexture();
    return TextureBase::_destroy();
}

SimpleTexture::Upload SimpleTexture::upload(std::span<const uint8_t> source, uint32_t level, uint32_t arrayIndex) {
    if (!_gfxTexture || level >= _mipmapLevel || _textureWidth == 0 || _textureHeight == 0) return Upload::Skipped;
    gfx::Device *device = gfx::Device::getInstance();
    if (device == nullptr) return Upload::Skipped;

    // The smaller side of a non-square chain stops at one texel while the other keeps halving.
    const uint32_t width = std::max(1U, _textureWidth >> std::min(level, 31U));
    // Level 7 of 256 x 64 is 2 x 1. The shift is capped at 31 because shifting a 32-bit value by
    // 32 or more is undefined.
    const uint32_t height = std::max(1U, _textureHeight >> std::min(level, 31U));
    const gfx::Format format = _gfxTexture->getFormat();
    const uint64_t needed = gfx::formatSize(format, width, height, 1);
    // The device call gets a bare pointer without a length, so a source that is too short has to
    // be caught here, before the copy reads past its end.
    if (source.data() == nullptr || source.size() < needed) {
        QZ_LOGE("Texture upload refused: level %u of %u x %u needs %llu bytes of %s, the image holds %zu", level, width,
                height, static_cast<unsigned long long>(needed), gfx::getFormatInfo(format).name, source.size());
        return Upload::Refused;
    }

    gfx::BufferTextureCopy region;
    region.texExtent = {width, height, 1};
    region.texSubres.mipLevel = level;
    region.texSubres.baseArrayLayer = arrayIndex;
    region.texSubres.layerCount = 1;
    const uint8_t *buffers[] = {source.data()};
    device->copyBuffersToTexture(buffers, _gfxTexture.get(), &region, 1);
    return Upload::Done;
}

void SimpleTexture::uploadData(std::span<const uint8_t> source, uint32_t level, uint32_t arrayIndex) {
    upload(source, level, arrayIndex);
}

void SimpleTexture::assignImage(ImageAsset *image, uint32_t level, uint32_t arrayIndex) {
    if (image == nullptr || image->getData() == nullptr) return;
    // Only a refusal stops here: a skipped upload, as when no texture exists yet, still runs the
    // loaded check and notifies listeners.
    if (upload({image->getData(), image->getDataLength()}, level, arrayIndex) == Upload::Refused) return;
    checkTextureLoaded();
    getEventTarget().dispatch<AfterAssignImage>(this, image);
}

void SimpleTexture::setMipRangeInternal(uint32_t baseLevel, uint32_t maxLevel) {
    _baseLevel = baseLevel;
    _maxLevel = _maxLevel != 0 ? maxLevel : 0;
}

void SimpleTexture::setMipRange(uint32_t baseLevel, uint32_t maxLevel) {
    if (maxLevel < baseLevel) {
        // A reversed range is reported but still stored; createTextureView reduces it to a single
        // level.
        debug::printById(debug::KIND_ASSERT, debug::makeDetailsHint(debug::KIND_ASSERT, kMaxLevelBelowBase), nullptr, 0);
    }
    setMipRangeInternal(baseLevel, maxLevel);
    gfx::Device *device = gfx::Device::getInstance();
    if (device == nullptr) return;
    IntrusivePtr<gfx::Texture> view = createTextureView(device);
    if (_gfxTextureView) _gfxTextureView->destroy();
    _gfxTextureView = view;
}

gfx::Texture *SimpleTexture::createTextureView(gfx::Device *device) {
    if (!_gfxTexture || device == nullptr) return nullptr;
    // The stored range may lie outside the texture or be reversed: the view covers the part of it that exists,
    // and at least one level.
    const uint32_t lastLevel = std::max(_mipmapLevel, 1U) - 1;
    // With 5 levels, a range of 2 to 9 gives base 2, top 4 and 3 levels; a range of 6 to 1 gives
    // level 4 alone.
    const uint32_t base = std::min(_baseLevel, lastLevel);
    const uint32_t top = std::max(std::min(_maxLevel, lastLevel), base);
    return device->createTexture(getGfxTextureViewCreateInfo(_gfxTexture.get(), getGFXFormat(), base, top - base + 1));
}

gfx::TextureInfo SimpleTexture::textureInfoOf(gfx::TextureType type, uint32_t layerCount, gfx::TextureUsageBit usage,
                                              gfx::Format format, uint32_t levelCount, gfx::TextureFlagBit flags) const {
    // The rest keeps the record's defaults: one sample, a depth of 1 and no external resource.
    return {type, usage, format, _width, _height, flags, layerCount, levelCount};
}

gfx::TextureViewInfo SimpleTexture::viewInfoOf(gfx::TextureType type, uint32_t layerCount, gfx::Texture *texture,
                                               gfx::Format format, uint32_t baseLevel, uint32_t levelCount) {
    // From the first layer, over the single plane (the record's defaults).
    return {texture, type, format, baseLevel, levelCount, 0, layerCount};
}

void SimpleTexture::tryReset() {
    releaseDeviceTexture();
    gfx::Device *device = gfx::Device::getInstance();
    if (_mipmapLevel == 0 || device == nullptr) return;

    if (_width != 0 && _height != 0) {
        bool generateMipmaps = false;
        if (_mipFilter != gfx::Filter::NONE && isPowerOfTwo(_width) && isPowerOfTwo(_height)) {
            // One level per halving of the longer side down to 1: 256 x 64 has bit_width(256) = 9
            // levels. Sizes that are not powers of two keep the level count they had.
            _mipmapLevel = static_cast<uint32_t>(std::bit_width(std::max(_width, _height)));
            generateMipmaps = !isUsingOfflineMipmaps() && !isCompressed();
        }
        const gfx::Format format = getGFXFormat();
        auto usage = gfx::TextureUsageBit::TRANSFER_DST | gfx::TextureUsageBit::SAMPLED;
        if (gfx::hasFlag(device->getFormatFeatures(format), gfx::FormatFeatureBit::RENDER_TARGET)) {
            usage |= gfx::TextureUsageBit::COLOR_ATTACHMENT;
        }
        const gfx::TextureInfo info = getGfxTextureCreateInfo(
            usage, format, _mipmapLevel, generateMipmaps ? gfx::TextureFlagBit::GEN_MIPMAP : gfx::TextureFlagBit::NONE);
        _gfxTexture = device->createTexture(info);
        // upload works out level sizes from these, so they come from the info the texture was made
        // with, not from _width and _height.
        _textureWidth = info.width;
        _textureHeight = info.height;
        // Listeners run before the view below is made.
        getEventTarget().dispatch<TextureUpdated>(this, _gfxTexture.get());
    }
    if (_gfxTexture) _gfxTextureView = createTextureView(device);
}

} // namespace qz
