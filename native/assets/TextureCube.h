#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/SimpleTexture.h"
#include "assets/Texture2D.h"

namespace qz {

// One set of six faces.
struct ITextureCubeMipmap {
    IntrusivePtr<ImageAsset> front;
    IntrusivePtr<ImageAsset> back;
    IntrusivePtr<ImageAsset> left;
    IntrusivePtr<ImageAsset> right;
    IntrusivePtr<ImageAsset> top;
    IntrusivePtr<ImageAsset> bottom;
};

// Where one level lies in a face's atlas image.
struct MipmapAtlasLayoutInfo {
    uint32_t left{0};
    uint32_t top{0};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t level{0};
};

struct TextureCubeMipmapAtlasInfo {
    ITextureCubeMipmap atlas; // one atlas image per face
    std::vector<MipmapAtlasLayoutInfo> layout; // one per level, level 0 first
};

struct ITextureCubeSerializeMipmapData {
    std::string front;
    std::string back;
    std::string left;
    std::string right;
    std::string top;
    std::string bottom;
};

struct TextureCubeSerializeData {
    std::string base;
    bool rgbe{false};
    uint32_t mipmapMode{0};
    std::vector<ITextureCubeSerializeMipmapData> mipmaps;
    TextureCubeMipmapAtlasInfo mipmapAtlas; // the atlas form of the faces, for the atlas mipmap mode
};

// A cube map: six faces per level, uploaded as the six layers of one device cube texture. The faces come as one
// set (each face possibly a whole mip chain), one set per level, or, for pre-filtered environment maps, as a
// mipmap atlas per face, cut apart at load time.
class TextureCube final : public SimpleTexture {
public:
    // The layer of each face.
    enum class FaceIndex : uint32_t { RIGHT = 0, LEFT = 1, TOP = 2, BOTTOM = 3, FRONT = 4, BACK = 5 };
    static constexpr uint32_t MIPMAP_MODE_ATLAS = 2;

    TextureCube() = default;
    ~TextureCube() override = default;

    bool _destroy() override;
    void onLoaded() override;
    void initDefault(const std::optional<std::string> &uuid) override;
    using Asset::initDefault;
    bool validate() const override;
    boost::any serialize(const boost::any &context) override;
    // A value holding a TextureCubeSerializeData; anything else is ignored.
    void deserialize(const boost::any &data, const boost::any &handle) override;
    void updateMipmaps(uint32_t firstLevel, uint32_t count) override;
    bool isUsingOfflineMipmaps() const override { return _mipmapMode == MIPMAP_MODE_ATLAS; }
    gfx::TextureInfo getGfxTextureCreateInfo(gfx::TextureUsageBit usage, gfx::Format format, uint32_t levelCount,
                                             gfx::TextureFlagBit flags) const override;
    gfx::TextureViewInfo getGfxTextureViewCreateInfo(gfx::Texture *texture, gfx::Format format, uint32_t baseLevel,
                                                     uint32_t levelCount) const override;

    void setMipmaps(const std::vector<ITextureCubeMipmap> &sets);
    void setImage(const std::optional<ITextureCubeMipmap> &set);
    std::optional<ITextureCubeMipmap> getImage() const;
    const std::vector<ITextureCubeMipmap> &getMipmaps() const { return _mipmaps; }
    void setMipmapsForJS(const std::vector<ITextureCubeMipmap> &sets) { _mipmaps = sets; }
    // Cuts each level of each face out of its atlas image and uploads it. Compressed atlases are refused, and a
    // level whose rectangle does not lie inside its atlas image is skipped; both with an ERROR line.
    void setMipmapAtlas(const TextureCubeMipmapAtlasInfo &info);
    const TextureCubeMipmapAtlasInfo &getMipmapAtlas() const { return _mipmapAtlas; }
    void setMipmapAtlasForJS(const TextureCubeMipmapAtlasInfo &info) { _mipmapAtlas = info; }
    void reset(const ITexture2DCreateInfo &info);
    void releaseTexture() { _destroy(); }

    // Groups of six textures, one group per level, in layer order; a trailing incomplete group is ignored.
    static TextureCube *fromTexture2DArray(const std::vector<Texture2D *> &textures);

    uint32_t _mipmapMode{0};
    bool isRGBE{false};

private:
    void setMipmapParams(const std::vector<ITextureCubeMipmap> &levels);
    void uploadFaces(const ITextureCubeMipmap &faces, uint32_t level);

    std::vector<ITextureCubeMipmap> _mipmaps;
    std::vector<ITextureCubeMipmap> _generatedMipmaps;
    TextureCubeMipmapAtlasInfo _mipmapAtlas;
};

} // namespace qz
