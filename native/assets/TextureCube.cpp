/*
 * Builds the six-layer device texture of a cube, either from images per face and level or from one
 * atlas image per face; onLoaded picks the path by _mipmapMode. setMipmaps regroups the face
 * images into one set per level, and setMipmapParams rebuilds the texture and uploads the sets
 * through uploadFaces. setMipmapAtlas does its own rebuild, then cuts each level out of the atlas
 * rows. Both paths set size, format and level count before tryReset and upload only after it. Face
 * loops go through kFaces, which ties a face's member to its layer.
 */
#include "assets/TextureCube.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Log.h"
#include "renderer/gfx-device/Device.h"

namespace qz {

namespace {

using FaceMember = IntrusivePtr<ImageAsset> ITextureCubeMipmap::*;

// Ties a face's image member to its device layer, so that a loop reaches the image as
// set.*face.member; the name serves the log line.
struct Face {
    FaceMember member;
    uint32_t layer;
    const char *name;
};

// The order faces are visited in, with the layer each one is uploaded to.
constexpr Face kFaces[] = {
    {&ITextureCubeMipmap::front, static_cast<uint32_t>(TextureCube::FaceIndex::FRONT), "front"},
    {&ITextureCubeMipmap::back, static_cast<uint32_t>(TextureCube::FaceIndex::BACK), "back"},
    {&ITextureCubeMipmap::left, static_cast<uint32_t>(TextureCube::FaceIndex::LEFT), "left"},
    {&ITextureCubeMipmap::right, static_cast<uint32_t>(TextureCube::FaceIndex::RIGHT), "right"},
    {&ITextureCubeMipmap::top, static_cast<uint32_t>(TextureCube::FaceIndex::TOP), "top"},
    {&ITextureCubeMipmap::bottom, static_cast<uint32_t>(TextureCube::FaceIndex::BOTTOM), "bottom"},
};

bool allFacesSet(const ITextureCubeMipmap &set) {
    return std::all_of(std::begin(kFaces), std::end(kFaces), [&](const Face &face) { return set.*face.member != nullptr; });
}

// Whether the rectangle of `level` lies inside an atlas image of `length` bytes. Level 0 is the first
// W0 x H0 pixels; smaller levels lie side by side in a band below it, with a row pitch of W0 pixels.
bool atlasRectInside(const std::vector<MipmapAtlasLayoutInfo> &layout, uint32_t level, uint64_t pixelBytes,
                     uint64_t length) {
    const uint64_t w0 = layout[0].width;
    const uint64_t h0 = layout[0].height;
    const MipmapAtlasLayoutInfo &rect = layout[level];
    // An empty rectangle reads no bytes, and returning here keeps the height minus 1 below from
    // wrapping around.
    if (rect.width == 0 || rect.height == 0) return true;
    if (level == 0) return w0 * h0 * pixelBytes <= length;
    // Past the right edge a row would run on into the next row of the band.
    if (uint64_t{rect.left} + rect.width > w0) return false;
    // The last row need only reach the rectangle's right edge, not the full pitch. With a 4 x 4
    // level 0, 4-byte pixels and a 2 x 2 level at left 0, this is (16 + 4 + 0 + 2) * 4 = 88 bytes.
    const uint64_t lastByte = (w0 * h0 + (uint64_t{rect.height} - 1) * w0 + rect.left + rect.width) * pixelBytes;
    return lastByte <= length;
}

} // namespace

bool TextureCube::_destroy() {
    _mipmaps.clear();
    _generatedMipmaps.clear();
    _mipmapAtlas.layout.clear();
    return SimpleTexture::_destroy();
}

void TextureCube::onLoaded() {
    if (_mipmapMode == MIPMAP_MODE_ATLAS) {
        setMipmapAtlas(_mipmapAtlas);
    } else {
        setMipmaps(_mipmaps);
    }
}

void TextureCube::initDefault(const std::optional<std::string> &uuid) {
    Asset::initDefault(uuid);
    IntrusivePtr<ImageAsset> image = new ImageAsset();
    image->initDefault();
    setMipmaps({ITextureCubeMipmap{image, image, image, image, image, image}});
}

bool TextureCube::validate() const {
    if (_mipmapMode == MIPMAP_MODE_ATLAS) return !_mipmapAtlas.layout.empty() && allFacesSet(_mipmapAtlas.atlas);
    return !_mipmaps.empty() && std::all_of(_mipmaps.begin(), _mipmaps.end(), allFacesSet);
}

boost::any TextureCube::serialize(const boost::any & /*context*/) { return static_cast<void *>(nullptr); }

void TextureCube::deserialize(const boost::any &data, const boost::any &handle) {
    const auto *serialized = boost::any_cast<TextureCubeSerializeData>(&data);
    if (serialized == nullptr) return;
    TextureBase::deserialize(serialized->base, handle);
    isRGBE = serialized->rgbe;
    _mipmapMode = serialized->mipmapMode;
    _mipmaps.resize(serialized->mipmaps.size());
    for (auto &set : _mipmaps) {
        // Placeholders on all six faces, so that allFacesSet accepts each set before the real
        // images arrive.
        for (const Face &face : kFaces) set.*face.member = new ImageAsset();
    }
}

gfx::TextureInfo TextureCube::getGfxTextureCreateInfo(gfx::TextureUsageBit usage, gfx::Format format, uint32_t levelCount,
                                             gfx::TextureFlagBit flags) const {
    return textureInfoOf(gfx::TextureType::CUBE, 6, usage, format, levelCount, flags);
}

gfx::TextureViewInfo TextureCube::getGfxTextureViewCreateInfo(gfx::Texture *texture, gfx::Format format, uint32_t baseLevel,
                                                     uint32_t levelCount) const {
    return viewInfoOf(gfx::TextureType::CUBE, 6, texture, format, baseLevel, levelCount);
}

void TextureCube::setImage(const std::optional<ITextureCubeMipmap> &set) {
    if (set.has_value()) {
        setMipmaps({*set});
    } else {
        setMipmaps({});
    }
}

std::optional<ITextureCubeMipmap> TextureCube::getImage() const {
    if (_mipmaps.empty()) return std::nullopt;
    return _mipmaps[0];
}

void TextureCube::setMipmaps(const std::vector<ITextureCubeMipmap> &sets) {
    _mipmaps = sets;
    std::vector<ITextureCubeMipmap> levels;
    if (_mipmaps.size() == 1) {
        std::vector<IntrusivePtr<ImageAsset>> chains[6];
        for (size_t f = 0; f < 6; ++f) {
            if (const auto &image = _mipmaps[0].*kFaces[f].member) chains[f] = image->extractMipmaps();
        }
        // Faces with chains of different lengths cannot make one cube.
        for (const auto &chain : chains) {
            if (chain.size() != chains[0].size()) {
                // Leaves a cube of size 0 x 0 with nothing uploaded. A missing face counts as a
                // chain of length 0, so one absent face beside five filled ones ends here too.
                setMipmapParams({});
                return;
            }
        }
        levels.resize(chains[0].size());
        for (size_t i = 0; i < levels.size(); ++i) {
            // Turns one chain per face into one set per level; chains are indexed in kFaces order,
            // so f means the same face on both sides.
            for (size_t f = 0; f < 6; ++f) levels[i].*kFaces[f].member = chains[f][i];
        }
    } else {
        for (const auto &set : _mipmaps) {
            // Each set is one level here, so only level 0 of a face image is used, even if the
            // image holds more.
            ITextureCubeMipmap level;
            for (const Face &face : kFaces) {
                if (const auto &image = set.*face.member) level.*face.member = image->extractMipmap0();
            }
            levels.push_back(std::move(level));
        }
    }
    setMipmapParams(levels);
}

void TextureCube::setMipmapParams(const std::vector<ITextureCubeMipmap> &levels) {
    _generatedMipmaps = levels;
    setMipmapLevel(static_cast<uint32_t>(levels.size()));
    // The front face of level 0 speaks for the whole cube. The other faces must match its size and
    // format, since one device texture holds all six layers.
    const ImageAsset *front = levels.empty() ? nullptr : levels[0].front.get();
    _width = front != nullptr ? front->getWidth() : 0;
    _height = front != nullptr ? front->getHeight() : 0;
    _format = front != nullptr ? front->getFormat() : PixelFormat::RGBA8888;
    setMipmapLevel(static_cast<uint32_t>(levels.size()));
    setMipRange(getBaseLevel(), getMaxLevel());
    tryReset();
    for (size_t i = 0; i < levels.size(); ++i) uploadFaces(levels[i], static_cast<uint32_t>(i));
}

void TextureCube::uploadFaces(const ITextureCubeMipmap &faces, uint32_t level) {
    for (const Face &face : kFaces) assignImage((faces.*face.member).get(), level, face.layer);
}

void TextureCube::updateMipmaps(uint32_t firstLevel, uint32_t count) {
    if (firstLevel >= _generatedMipmaps.size()) return;
    const size_t available = _generatedMipmaps.size() - firstLevel;
    // A count of 0 means up to the last level: with 4 levels kept and firstLevel 1, levels 1 to 3
    // are uploaded, 18 images in all.
    const size_t n = count == 0 ? available : std::min<size_t>(count, available);
    for (size_t i = 0; i < n; ++i) uploadFaces(_generatedMipmaps[firstLevel + i], static_cast<uint32_t>(firstLevel + i));
}

void TextureCube::setMipmapAtlas(const TextureCubeMipmapAtlasInfo &info) {
    if (info.layout.empty() || !info.atlas.front) return;
    if (info.atlas.front->isCompressed()) {
        // Block formats cannot be cut per pixel.
        QZ_LOGE("TextureCube: the mipmap atlas is in the compressed format %u and cannot be cut into levels",
                info.atlas.front->getFormat());
        return;
    }
    // The loops below read this local copy, so an AfterAssignImage listener that replaces or
    // clears _mipmapAtlas does not disturb them.
    const TextureCubeMipmapAtlasInfo atlas = info; // info may be our own atlas
    _mipmapAtlas = atlas;
    const auto levelCount = static_cast<uint32_t>(atlas.layout.size());
    setMipmapLevel(levelCount);
    _width = atlas.layout[0].width;
    _height = atlas.layout[0].height;
    _format = atlas.atlas.front->getFormat();
    setMipmapLevel(levelCount);
    setMipRange(getBaseLevel(), getMaxLevel());
    tryReset();

    const uint32_t pixelBytes = gfx::getFormatInfo(getGFXFormat()).size;
    const uint32_t rowPitch = atlas.layout[0].width;
    const size_t bandStart = size_t{atlas.layout[0].width} * atlas.layout[0].height;
    for (uint32_t i = 0; i < levelCount; ++i) {
        const MipmapAtlasLayoutInfo &rect = atlas.layout[i];
        for (const Face &face : kFaces) {
            const ImageAsset *source = (atlas.atlas.*face.member).get();
            if (source == nullptr) continue;
            // This test must stay ahead of the copies, which do no checking themselves. A
            // rectangle that fails costs only this face of this level; the loop goes on with the
            // rest.
            if (source->getData() == nullptr || !atlasRectInside(atlas.layout, i, pixelBytes, source->getDataLength())) {
                QZ_LOGE("TextureCube: level %u (%u x %u at %u) lies outside the %u bytes of the %s atlas image", i,
                        rect.width, rect.height, rect.left, source->getDataLength(), face.name);
                continue;
            }
            const size_t rowBytes = size_t{rect.width} * pixelBytes;
            IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(static_cast<uint32_t>(rowBytes * rect.height));
            if (i == 0) {
                // Level 0 is as wide as the row pitch, so its rows are contiguous and one copy
                // takes them all.
                std::memcpy(buffer->getData(), source->getData(), buffer->byteLength());
            } else {
                for (uint32_t r = 0; r < rect.height; ++r) {
                    // Source rows lie a full pitch apart while the buffer is packed tightly. With
                    // an 8 x 8 level 0, 4-byte pixels and a level at left 4, row 1 starts at pixel
                    // 64 + 8 + 4 = 76, which is byte 304.
                    const size_t from = (bandStart + size_t{r} * rowPitch + rect.left) * pixelBytes;
                    std::memcpy(buffer->getData() + r * rowBytes, source->getData() + from, rowBytes);
                }
            }
            // Wrapping the cut pixels in an image asset lets them take the same assignImage path,
            // with its event, as whole face images.
            IMemoryImageSource pixels;
            pixels.data = buffer;
            pixels.compressed = source->isCompressed();
            pixels.width = rect.width;
            pixels.height = rect.height;
            pixels.format = source->getFormat();
            IntrusivePtr<ImageAsset> image = new ImageAsset();
            image->setNativeAsset(pixels);
            assignImage(image.get(), i, face.layer);
        }
    }
}

// Makes a texture without uploading anything; the stored image sets stay as they are. Absent
// fields fall back to RGBA8888, one level and the range 0 to 1000.
void TextureCube::reset(const ITexture2DCreateInfo &info) {
    _width = info.width;
    _height = info.height;
    _format = info.format.value_or(PixelFormat::RGBA8888);
    setMipmapLevel(info.mipmapLevel.value_or(1));
    setMipRange(info.baseLevel.value_or(0), info.maxLevel.value_or(1000));
    tryReset();
}

TextureCube *TextureCube::fromTexture2DArray(const std::vector<Texture2D *> &textures) {
    // Within a group the textures come in layer order: right, left, top, bottom, front, back.
    auto imageOf = [](Texture2D *texture) { return IntrusivePtr<ImageAsset>(texture ? texture->getImage() : nullptr); };
    std::vector<ITextureCubeMipmap> sets;
    // Only full groups of six count: 13 textures give groups at 0 and 6, and the last texture is
    // ignored.
    for (size_t g = 0; g + 6 <= textures.size(); g += 6) {
        ITextureCubeMipmap set;
        set.right = imageOf(textures[g]);
        set.left = imageOf(textures[g + 1]);
        set.top = imageOf(textures[g + 2]);
        set.bottom = imageOf(textures[g + 3]);
        set.front = imageOf(textures[g + 4]);
        set.back = imageOf(textures[g + 5]);
        sets.push_back(std::move(set));
    }
    auto *cube = new TextureCube();
    // A single group goes through the chain split of setMipmaps, so mip chains inside its images
    // are used. With two or more groups each group is one level, group 0 being the largest.
    cube->setMipmaps(sets);
    // No reference is taken here, so the caller has to take ownership of the new cube.
    return cube;
}

} // namespace qz
