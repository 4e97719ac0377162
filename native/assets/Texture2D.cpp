/*
 * Turns a list of images into the levels of one 2D device texture. setImage, onLoaded and
 * initDefault go through setMipmaps, which keeps the source images and hands the split-out level
 * images to setMipmapParams; that one sets size, format and level count, rebuilds the device
 * texture and uploads each level. create and reset take the same rebuild step without any images.
 * updateMipmaps uploads kept level images again with no rebuild.
 */
#include "assets/Texture2D.h"

#include <algorithm>

#include "base/Log.h"

namespace qz {

bool Texture2D::_destroy() {
    _mipmaps.clear();
    _generatedMipmaps.clear();
    return SimpleTexture::_destroy();
}

std::string Texture2D::toString() const { return _mipmaps.empty() ? std::string() : _mipmaps[0]->getUrl(); }

void Texture2D::initDefault(const std::optional<std::string> &uuid) {
    Asset::initDefault(uuid);
    IntrusivePtr<ImageAsset> image = new ImageAsset();
    image->initDefault();
    setMipmaps({image});
}

boost::any Texture2D::serialize(const boost::any & /*context*/) { return static_cast<void *>(nullptr); }

void Texture2D::deserialize(const boost::any &data, const boost::any &handle) {
    const auto *serialized = boost::any_cast<ITexture2DSerializeData>(&data);
    if (serialized == nullptr) {
        QZ_LOGW("serializedData is not ITexture2DSerializeData");
        return;
    }
    TextureBase::deserialize(serialized->base, handle);
    _mipmaps.resize(serialized->mipmaps.size());
    // Placeholders, one per serialized uuid; nothing reaches the device until setMipmaps runs, for
    // example through onLoaded.
    for (auto &image : _mipmaps) image = new ImageAsset();
}

void Texture2D::create(uint32_t width, uint32_t height, uint32_t format, uint32_t mipmapLevel, uint32_t baseLevel,
                       uint32_t maxLevel) {
    _width = width;
    _height = height;
    _format = format;
    setMipmapLevel(mipmapLevel);
    // Only the fields are set, because tryReset builds the view from them together with the new
    // device texture.
    setMipRangeInternal(baseLevel, maxLevel);
    tryReset();
}

void Texture2D::reset(const ITexture2DCreateInfo &info) {
    create(info.width, info.height, info.format.value_or(PixelFormat::RGBA8888), info.mipmapLevel.value_or(1),
           info.baseLevel.value_or(0), info.maxLevel.value_or(1000));
}

void Texture2D::setImage(ImageAsset *image) {
    if (image == nullptr) {
        setMipmaps({});
    } else {
        setMipmaps({IntrusivePtr<ImageAsset>(image)});
    }
}

void Texture2D::setMipmaps(const std::vector<IntrusivePtr<ImageAsset>> &images) {
    _mipmaps = images;
    // A missing image stands for one without pixels.
    for (auto &image : _mipmaps) {
        if (!image) image = new ImageAsset();
    }
    std::vector<IntrusivePtr<ImageAsset>> levels;
    // A lone image may hold a whole mip chain and is split into one image per level. Several
    // images are one level each, so three images make levels 0, 1 and 2.
    if (_mipmaps.size() == 1) {
        levels = _mipmaps[0]->extractMipmaps();
    } else {
        for (const auto &image : _mipmaps) levels.push_back(image->extractMipmap0());
    }
    setMipmapParams(levels);
}

void Texture2D::syncMipmapsForJS(const std::vector<IntrusivePtr<ImageAsset>> &images) {
    _mipmaps = images;
    for (auto &image : _mipmaps) {
        if (!image) image = new ImageAsset();
    }
}

void Texture2D::setMipmapParams(const std::vector<IntrusivePtr<ImageAsset>> &levels) {
    _generatedMipmaps = levels;
    setMipmapLevel(static_cast<uint32_t>(levels.size()));
    // For an empty list setMipmapLevel has already turned the count 0 into 1, so only size and
    // format need a fallback.
    if (levels.empty()) {
        _format = PixelFormat::RGBA8888;
        _width = 0;
        _height = 0;
    } else {
        _width = levels[0]->getWidth();
        _height = levels[0]->getHeight();
        _format = levels[0]->getFormat();
    }
    setMipmapLevel(static_cast<uint32_t>(levels.size()));
    setMipRangeInternal(getBaseLevel(), getMaxLevel());
    tryReset();
    // The uploads need the device texture that tryReset has just built, in the size and format of
    // level 0.
    for (size_t i = 0; i < levels.size(); ++i) assignImage(levels[i].get(), static_cast<uint32_t>(i), 0);
}

void Texture2D::updateMipmaps(uint32_t firstLevel, uint32_t count) {
    // Also keeps the unsigned subtraction below from wrapping around.
    if (firstLevel >= _generatedMipmaps.size()) return;
    const size_t available = _generatedMipmaps.size() - firstLevel;
    // A count of 0 means up to the last level. With 5 levels kept, firstLevel 3 and count 4 give
    // available 2, so levels 3 and 4 are uploaded.
    const size_t n = count == 0 ? available : std::min<size_t>(count, available);
    for (size_t i = 0; i < n; ++i) {
        assignImage(_generatedMipmaps[firstLevel + i].get(), static_cast<uint32_t>(firstLevel + i), 0);
    }
}

gfx::TextureInfo Texture2D::getGfxTextureCreateInfo(gfx::TextureUsageBit usage, gfx::Format format, uint32_t levelCount,
                                             gfx::TextureFlagBit flags) const {
    return textureInfoOf(gfx::TextureType::TEX2D, 1, usage, format, levelCount, flags);
}

gfx::TextureViewInfo Texture2D::getGfxTextureViewCreateInfo(gfx::Texture *texture, gfx::Format format, uint32_t baseLevel,
                                                     uint32_t levelCount) const {
    return viewInfoOf(gfx::TextureType::TEX2D, 1, texture, format, baseLevel, levelCount);
}

std::string Texture2D::description() const {
    const std::string url = _mipmaps.empty() ? std::string() : _mipmaps[0]->getUrl();
    return "<qz.Texture2D | Name = " + url + " | Dimension" + std::to_string(_width) + " x " + std::to_string(_height) +
           ">";
}

} // namespace qz
