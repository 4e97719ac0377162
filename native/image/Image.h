#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Formats.h"

namespace qz {

// Pixels for a texture, from the bytes of an image file: uncompressed pixels decoded from PNG, JPEG or WebP, or the
// still-compressed blocks of a GPU texture container (PVR 2 and 3, ETC1/ETC2 in PKM files, ASTC, and the "CMIP"
// package of one image per mip level). Gzip and the engine's compressed container are unwrapped first.
//
// An image belongs to one thread at a time: the script-side loader decodes on a worker and hands the finished
// image to the main thread. Every failure is a false result; the fields of an image whose initialisation failed
// are not meaningful.
class Image final : public RefCounted {
public:
    Image() = default;
    ~Image() override;
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // Reads the whole file through the file utilities (search paths apply); an empty or missing file gives false.
    bool initWithImageFile(const std::string &path);
    // Recognises the kind from the bytes and decodes them; the bytes stay the caller's.
    bool initWithImageData(const uint8_t *data, uint32_t length);
    // RGBA8 pixels, width x height x 4 bytes copied from `data`; false for a zero size or when `length` is
    // shorter than that (nothing is read beyond it). A false result leaves the image as it was.
    bool initWithRawData(const uint8_t *data, uint32_t length, uint32_t width, uint32_t height);

    // The decoders and parsers of each kind. initWithImageData calls the one the bytes ask for.
    bool initWithPngData(const uint8_t *data, uint32_t length);
    bool initWithJpgData(const uint8_t *data, uint32_t length);
    bool initWithWebpData(const uint8_t *data, uint32_t length);
    bool initWithPVRv2Data(const uint8_t *data, uint32_t length);
    bool initWithPVRv3Data(const uint8_t *data, uint32_t length);
    bool initWithETCData(const uint8_t *data, uint32_t length);
    bool initWithETC2Data(const uint8_t *data, uint32_t length);
    bool initWithASTCData(const uint8_t *data, uint32_t length);
    // A "CMIP" package; its levels may be any other kind, but not a package again.
    bool initWithCompressedMipsData(const uint8_t *data, uint32_t length);

    // Writes uncompressed RGB8 or RGBA8 pixels to a ".png" or ".jpg" file (extension compared in lower case).
    // convertToRGB drops the alpha channel of a PNG; a JPEG never has one.
    bool saveToFile(const std::string &path, bool convertToRGB = true) const;
    bool saveImageToPNG(const std::string &path, bool convertToRGB) const;
    bool saveImageToJPG(const std::string &path) const;

    const uint8_t *getData() const { return _data; }
    uint32_t getDataLen() const { return _dataLen; }
    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }
    gfx::Format getRenderFormat() const { return _renderFormat; }
    bool isCompressed() const { return _isCompressed; }
    const std::vector<uint32_t> &getMipmapLevelDataSize() const { return _mipmapLevelDataSize; }
    const std::string &getFilePath() const { return _filePath; }

    // Hands the pixel block to the caller, who frees it with free(); the image then holds no data.
    uint8_t *takeData();

    // Whether the PNG, JPEG and WebP decoders write RGBA8 pixels whatever the file's channels, straight into the
    // one block: grey as (v, v, v, 255), grey with alpha as (v, v, v, a), RGB as (r, g, b, 255). Off by default,
    // when pixels keep the file's channels; a caller that needs RGBA8 then never holds the pixels twice.
    void setDecodeToRgba8(bool wanted) { _decodeToRgba8 = wanted; }
    bool getDecodeToRgba8() const { return _decodeToRgba8; }

    // Decoded images larger than this many bytes are refused before any pixel memory is taken. The data length is
    // 32-bit, so the default is the largest block it can describe; a fuzzing harness lowers it. Any thread.
    static void setMaxDecodedBytes(uint64_t bytes) { maxDecodedBytes.store(bytes, std::memory_order_relaxed); }
    static uint64_t getMaxDecodedBytes() { return maxDecodedBytes.load(std::memory_order_relaxed); }

    // Files and containers declaring a side longer than this many pixels are refused from their header, with an
    // error line, before anything is decoded or allocated for them: a file of a few hundred bytes may declare
    // billions of pixels. The default is GL ES's common largest texture side. Any thread.
    static constexpr uint32_t DEFAULT_MAX_DIMENSION = 16384;
    static void setMaxDimension(uint32_t pixels) { maxDimension.store(pixels, std::memory_order_relaxed); }
    static uint32_t getMaxDimension() { return maxDimension.load(std::memory_order_relaxed); }

private:
    bool decode(const uint8_t *data, uint32_t length, bool allowMipPackage);
    bool decodeMipPackage(const uint8_t *data, uint32_t length);
    // Frees the current block and forgets every field but the file path.
    void clear();
    // Takes over a malloc'ed block as the image's data.
    void adopt(uint8_t *block, uint32_t length);
    // A malloc'ed copy of `length` bytes as the data of a compressed container image.
    bool copyPayload(const uint8_t *from, uint64_t length);
    // The fields of decoded, uncompressed pixels; takes over the malloc'ed block. Always true.
    bool takePixels(uint8_t *block, uint32_t length, uint32_t width, uint32_t height, gfx::Format format);
    // The fields of a block-compressed container of a non-zero size, and its payload.
    bool takeContainer(uint32_t width, uint32_t height, gfx::Format format, const uint8_t *payload, uint64_t length);
    // Width x height x bytes per pixel, when that is within the decode budget.
    static bool decodedSize(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t &bytes);
    // Whether neither side is longer than the largest image; an error line naming the size when one is.
    static bool withinMaxDimension(uint32_t width, uint32_t height);

    uint8_t *_data{nullptr};
    uint32_t _dataLen{0};
    uint32_t _width{0};
    uint32_t _height{0};
    gfx::Format _renderFormat{gfx::Format::UNKNOWN};
    std::string _filePath;
    bool _isCompressed{false};
    bool _decodeToRgba8{false};
    std::vector<uint32_t> _mipmapLevelDataSize;

    static inline std::atomic<uint64_t> maxDecodedBytes{gfx::MAX_IMAGE_BYTES};
    static inline std::atomic<uint32_t> maxDimension{DEFAULT_MAX_DIMENSION};
};

} // namespace qz
