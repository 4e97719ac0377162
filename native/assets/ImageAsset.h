#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/misc/ArrayBuffer.h"
#include "assets/Asset.h"

namespace qz {

class Image;

// Pixel formats of assets: the device formats plus the alpha-atlas formats, which textures draw with
// PVRTC_RGB2, PVRTC_RGB4 and ETC_RGB8.
namespace PixelFormat {
constexpr uint32_t RGBA8888 = 35;
constexpr uint32_t RGB_A_PVRTC_2BPPV1 = 1024;
constexpr uint32_t RGB_A_PVRTC_4BPPV1 = 1025;
constexpr uint32_t RGB_A_ETC1 = 1026;
// Block-compressed: the ETC, PVRTC and linear ASTC device formats and the alpha-atlas formats.
constexpr bool isCompressed(uint32_t format) { return (format >= 72 && format <= 102) || (format >= 1024 && format <= 1026); }
} // namespace PixelFormat

// Pixels a script hands over in an ArrayBuffer, shared with the asset without a copy.
struct IMemoryImageSource {
    IntrusivePtr<ArrayBuffer> data;
    bool compressed{false}; // informational
    uint32_t width{0};
    uint32_t height{0};
    uint32_t format{PixelFormat::RGBA8888};
    std::vector<uint32_t> mipmapLevelDataSize; // empty for a single level
};

// The pixels of one image for the textures, possibly a whole mip chain one level after the other. They come from a
// decoded Image (whose block the asset takes over and frees) or from script memory (kept alive by a counted
// ArrayBuffer). Textures upload straight from getData() and never read past getDataLength().
class ImageAsset final : public Asset {
public:
    ImageAsset() = default;
    ~ImageAsset() override;

    // Takes pixels from a value holding an Image * or an IMemoryImageSource; anything else is logged and ignored.
    // The block the asset owned before is freed first.
    void setNativeAsset(const boost::any &value) override;

    // Points the asset at memory it does not own: freed earlier owned data first, need-free-data cleared. The
    // counted form keeps the buffer (a script's memory) alive while the asset points into it; the view must lie
    // inside the buffer, else the asset ends with no data.
    void setData(uint8_t *data, uint32_t length);
    void setData(const IntrusivePtr<ArrayBuffer> &buffer, uint32_t byteOffset, uint32_t byteLength);

    uint8_t *getData() const { return _data; }
    // Bytes readable at getData(): the decoded block's length, the buffer's, or the view's.
    uint32_t getDataLength() const { return _dataLength; }
    uint32_t getWidth() const { return _width; }
    void setWidth(uint32_t width) { _width = width; }
    uint32_t getHeight() const { return _height; }
    void setHeight(uint32_t height) { _height = height; }
    uint32_t getFormat() const { return _format; }
    void setFormat(uint32_t format) { _format = format; }
    void setFixedFormat(uint32_t format) {
        _format = format;
        _isFormatFixed = true;
    }
    bool isFormatFixed() const { return _isFormatFixed; }
    void setNeedFreeData(bool needFree) { _needFreeData = needFree; }
    bool getNeedFreeData() const { return _needFreeData; }
    const std::string &getUrl() const { return _url; }
    void setUrl(const std::string &url) { _url = url; }
    const std::vector<uint32_t> &getMipmapLevelDataSize() const { return _mipmapLevelDataSize; }
    void setMipmapLevelDataSize(const std::vector<uint32_t> &sizes) { _mipmapLevelDataSize = sizes; }
    ArrayBuffer *getArrayBuffer() const { return _arrayBuffer.get(); }
    bool isCompressed() const { return PixelFormat::isCompressed(_format); }

    // Views of level 0 and of every level of this asset's memory. Each holds a reference to this asset, so that
    // the memory it points into lives as long as the view. Without level sizes extractMipmaps gives this asset
    // itself.
    IntrusivePtr<ImageAsset> extractMipmap0();
    std::vector<IntrusivePtr<ImageAsset>> extractMipmaps();

private:
    void releaseData();
    IntrusivePtr<ImageAsset> makeView(uint64_t offset, uint32_t length, uint32_t width, uint32_t height) const;

    uint8_t *_data{nullptr};
    uint32_t _dataLength{0};
    uint32_t _format{PixelFormat::RGBA8888};
    uint32_t _width{0};
    uint32_t _height{0};
    bool _isFormatFixed{false};
    bool _needFreeData{false};
    IntrusivePtr<ArrayBuffer> _arrayBuffer;
    IntrusivePtr<ImageAsset> _viewOf; // the asset whose memory a level view points into
    std::string _url;
    std::vector<uint32_t> _mipmapLevelDataSize;
};

} // namespace qz
