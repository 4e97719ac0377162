#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/SimpleTexture.h"

namespace qz {

struct ITexture2DCreateInfo {
    uint32_t width{0};
    uint32_t height{0};
    std::optional<uint32_t> format;      // RGBA8 when absent
    std::optional<uint32_t> mipmapLevel; // 1
    std::optional<uint32_t> baseLevel;   // 0
    std::optional<uint32_t> maxLevel;    // 1000
};

// The serialised form deserialize takes: the sampler string and one uuid per level image.
struct ITexture2DSerializeData {
    std::string base;
    std::vector<std::string> mipmaps;
};

// The ordinary 2D texture: either one image holding a whole mip chain or one image per level. onLoaded splits the
// images into one image asset per device level, takes size and format from level 0, rebuilds the device texture
// and uploads every level.
class Texture2D final : public SimpleTexture {
public:
    Texture2D() = default;
    ~Texture2D() override = default;

    bool _destroy() override;
    std::string toString() const override;
    void onLoaded() override { setMipmaps(_mipmaps); }
    void initDefault(const std::optional<std::string> &uuid) override;
    using Asset::initDefault;
    bool validate() const override { return !_mipmaps.empty(); }
    boost::any serialize(const boost::any &context) override;
    // A value holding an ITexture2DSerializeData; anything else is logged and ignored.
    void deserialize(const boost::any &data, const boost::any &handle) override;
    void updateMipmaps(uint32_t firstLevel, uint32_t count) override;
    gfx::TextureInfo getGfxTextureCreateInfo(gfx::TextureUsageBit usage, gfx::Format format, uint32_t levelCount,
                                             gfx::TextureFlagBit flags) const override;
    gfx::TextureViewInfo getGfxTextureViewCreateInfo(gfx::Texture *texture, gfx::Format format, uint32_t baseLevel,
                                                     uint32_t levelCount) const override;

    // An empty texture of the given size and format, to be filled with uploadData.
    void create(uint32_t width, uint32_t height, uint32_t format = PixelFormat::RGBA8888, uint32_t mipmapLevel = 1,
                uint32_t baseLevel = 0, uint32_t maxLevel = 1000);
    void reset(const ITexture2DCreateInfo &info);
    void setMipmaps(const std::vector<IntrusivePtr<ImageAsset>> &images);
    void setImage(ImageAsset *image);
    ImageAsset *getImage() const { return _mipmaps.empty() ? nullptr : _mipmaps[0].get(); }
    const std::vector<IntrusivePtr<ImageAsset>> &getMipmaps() const { return _mipmaps; }
    const std::vector<std::string> &getMipmapsUuids() const { return _mipmapsUuids; }
    // Replaces the images only, with no other effect.
    // A missing image stands for one without pixels, as in setMipmaps: every reader takes each entry for an image.
    void syncMipmapsForJS(const std::vector<IntrusivePtr<ImageAsset>> &images);
    // "<qz.Texture2D | Name = <url of the first image> | Dimension<width> x <height>>"
    std::string description() const;
    void releaseTexture() { _destroy(); }

private:
    void setMipmapParams(const std::vector<IntrusivePtr<ImageAsset>> &levels);

    std::vector<IntrusivePtr<ImageAsset>> _mipmaps;
    std::vector<IntrusivePtr<ImageAsset>> _generatedMipmaps;
    std::vector<std::string> _mipmapsUuids;
};

} // namespace qz
