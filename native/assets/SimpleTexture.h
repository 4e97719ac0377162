#pragma once

#include <cstdint>
#include <span>

#include "assets/ImageAsset.h"
#include "assets/TextureBase.h"
#include "renderer/gfx-device/Texture.h"

namespace qz {

// A texture that owns one device texture with a mip chain and a view over a range of its levels, and uploads its
// pixels level by level and layer by layer. TextureUpdated announces every new (or released) device texture,
// AfterAssignImage every uploaded image. The 2D and cube textures supply the device descriptions and the images.
class SimpleTexture : public TextureBase {
public:
    QZ_DECLARE_TARGET_EVENT(TextureUpdated, SimpleTexture, "TextureUpdated", 1, gfx::Texture *);
    QZ_DECLARE_TARGET_EVENT(AfterAssignImage, SimpleTexture, "AfterAssignImage", 2, ImageAsset *);

    SimpleTexture() = default;
    ~SimpleTexture() override;

    gfx::Texture *getGFXTexture() const override { return _gfxTextureView.get(); }
    bool _destroy() override;

    virtual void updateMipmaps(uint32_t /*firstLevel*/, uint32_t /*count*/) {}
    virtual bool isUsingOfflineMipmaps() const { return false; }
    virtual gfx::TextureInfo getGfxTextureCreateInfo(gfx::TextureUsageBit usage, gfx::Format format,
                                                     uint32_t levelCount, gfx::TextureFlagBit flags) const = 0;
    virtual gfx::TextureViewInfo getGfxTextureViewCreateInfo(gfx::Texture *texture, gfx::Format format,
                                                             uint32_t baseLevel, uint32_t levelCount) const = 0;

    // Uploads one level of one layer from `source`, which must hold the whole level in the texture's format: a
    // shorter source is refused with an ERROR line. Levels outside the texture, and uploads without a device or a
    // device texture, are skipped.
    void uploadData(std::span<const uint8_t> source, uint32_t level = 0, uint32_t arrayIndex = 0);
    // Uploads the image's data (skipped when it has none, refused when it is short), marks the texture loaded and
    // announces the image.
    void assignImage(ImageAsset *image, uint32_t level, uint32_t arrayIndex = 0);
    void checkTextureLoaded() { setLoaded(true); }
    void setMipmapLevel(uint32_t count) { _mipmapLevel = count == 0 ? 1 : count; }
    // Stores the range (reporting 3124 when max is below base) and makes a new view over it.
    void setMipRange(uint32_t baseLevel, uint32_t maxLevel);
    // The field part of setMipRange: no message, no new view. A stored max level of 0 stays 0.
    void setMipRangeInternal(uint32_t baseLevel, uint32_t maxLevel);
    void updateImage() { updateMipmaps(0, 0); }
    // Rebuilds the device texture and its view from the current size, format, filters and level count.
    void tryReset();
    // A view over [base level, max level] of the device texture, kept inside its levels; none without one.
    gfx::Texture *createTextureView(gfx::Device *device);

    uint32_t mipmapLevel() const { return _mipmapLevel; }
    uint32_t getBaseLevel() const { return _baseLevel; }
    uint32_t getMaxLevel() const { return _maxLevel; }
    // The device texture with every level (getGFXTexture gives the view).
    gfx::Texture *getGFXTextureWithAllLevels() const { return _gfxTexture.get(); }

protected:
    void releaseDeviceTexture();
    // The device descriptions of this texture's size for a kind and layer count, as the subclasses hand them out.
    gfx::TextureInfo textureInfoOf(gfx::TextureType type, uint32_t layerCount, gfx::TextureUsageBit usage,
                                   gfx::Format format, uint32_t levelCount, gfx::TextureFlagBit flags) const;
    static gfx::TextureViewInfo viewInfoOf(gfx::TextureType type, uint32_t layerCount, gfx::Texture *texture,
                                           gfx::Format format, uint32_t baseLevel, uint32_t levelCount);

private:
    enum class Upload { Done, Skipped, Refused };
    Upload upload(std::span<const uint8_t> source, uint32_t level, uint32_t arrayIndex);

    IntrusivePtr<gfx::Texture> _gfxTexture;
    IntrusivePtr<gfx::Texture> _gfxTextureView;
    uint32_t _mipmapLevel{1};
    uint32_t _textureWidth{0};
    uint32_t _textureHeight{0};
    uint32_t _baseLevel{0};
    uint32_t _maxLevel{1000};
};

} // namespace qz
