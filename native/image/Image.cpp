// Recognising image bytes, the GPU texture containers and the mip-level package.
#include "image/Image.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/Data.h"
#include "base/Log.h"
#include "image/ByteReader.h"
#include "platform/FileUtils.h"
#include "platform/ZipUtils.h"

namespace qz {

namespace {

constexpr uint32_t kPvrHeaderSize = 52;
constexpr uint32_t kPkmHeaderSize = 16;
constexpr uint32_t kAstcHeaderSize = 16;
constexpr uint32_t kMipPackageHeaderSize = 8;
constexpr uint32_t kPvr3Version = 0x03525650; // 'P' 'V' 'R' 3
// Only raises a log line in initWithPVRv2Data; the rows stay in the order the file has them.
constexpr uint32_t kPvr2Flipped = 0x10000;

using gfx::Format;

struct Pvr2Entry {
    uint8_t key;
    Format format;
};
// Keyed by the low byte of the version 2 flags word.
constexpr Pvr2Entry kPvr2Formats[] = {
    {0x10, Format::RGBA4},       {0x11, Format::RGB5A1},      {0x12, Format::RGBA8}, {0x13, Format::R5G6B5},
    {0x15, Format::RGB8},        {0x16, Format::L8},          {0x17, Format::LA8},   {0x18, Format::PVRTC_RGBA2},
    {0x19, Format::PVRTC_RGBA4}, {0x1A, Format::BGRA8},       {0x1B, Format::A8},
};

struct Pvr3Entry {
    uint8_t key[8]; // the header's pixel format as it lies in the file
    Format format;
};
// Uncompressed entries hold up to four channel letters followed by their bit widths, so {'r', 'g',
// 'b', 0, 5, 6, 5, 0} is R5G6B5. The block-compressed ones have a small number in the first byte
// and zeros after it. All eight bytes must match.
constexpr Pvr3Entry kPvr3Formats[] = {
    {{'b', 'g', 'r', 'a', 8, 8, 8, 8}, Format::BGRA8},  {{'r', 'g', 'b', 'a', 8, 8, 8, 8}, Format::RGBA8},
    {{'r', 'g', 'b', 'a', 4, 4, 4, 4}, Format::RGBA4},  {{'r', 'g', 'b', 'a', 5, 5, 5, 1}, Format::RGB5A1},
    {{'r', 'g', 'b', 0, 5, 6, 5, 0}, Format::R5G6B5},   {{'r', 'g', 'b', 0, 8, 8, 8, 0}, Format::RGB8},
    {{'a', 0, 0, 0, 8, 0, 0, 0}, Format::A8},           {{'l', 0, 0, 0, 8, 0, 0, 0}, Format::L8},
    {{'l', 'a', 0, 0, 8, 8, 0, 0}, Format::LA8},        {{0, 0, 0, 0, 0, 0, 0, 0}, Format::PVRTC_RGB2},
    {{1, 0, 0, 0, 0, 0, 0, 0}, Format::PVRTC_RGBA2},    {{2, 0, 0, 0, 0, 0, 0, 0}, Format::PVRTC_RGB4},
    {{3, 0, 0, 0, 0, 0, 0, 0}, Format::PVRTC_RGBA4},    {{6, 0, 0, 0, 0, 0, 0, 0}, Format::ETC_RGB8},
};

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kAstcMagic[] = {0x13, 0xAB, 0xA1, 0x5C};

// What readPkmHeader found. format keeps the low byte of the data format, which initWithETC2Data
// needs to tell RGB from RGBA.
struct PkmHeader {
    uint8_t format{0};
    uint32_t width{0};
    uint32_t height{0};
};

// A PKM header of version "10" (ETC1: data format 0) or "20" (ETC2: data format 1, RGB, or 3, RGBA), whose stored
// extended size is the image size rounded up to whole 4 x 4 blocks.
bool readPkmHeader(const uint8_t *data, uint32_t length, char versionDigit, PkmHeader &out) {
    ByteReader r(data, length);
    if (length < kPkmHeaderSize || !r.matches(0, "PKM ", 4) || r.u8(4) != versionDigit || r.u8(5) != '0') return false;
    const uint8_t formatHigh = r.u8(6);
    const uint8_t formatLow = r.u8(7);
    if (formatHigh != 0) return false;
    if (versionDigit == '1' ? formatLow != 0 : formatLow != 1 && formatLow != 3) return false;
    const uint32_t extendedWidth = r.u16be(8);
    const uint32_t extendedHeight = r.u16be(10);
    out.width = r.u16be(12);
    out.height = r.u16be(14);
    out.format = formatLow;
    // The stored extended size may exceed the image size by 0 to 3 texels: width 10 goes with 12,
    // since 12 >= 10 and 12 < 14, while 14 is refused. out is already filled in here, so its
    // values count only when the result is true.
    return r.ok() && extendedWidth >= out.width && extendedWidth < out.width + 4 && extendedHeight >= out.height &&
           extendedHeight < out.height + 4;
}

struct AstcHeader {
    Format format{Format::UNKNOWN};
    uint32_t width{0};
    uint32_t height{0};
};

// Never fails: a height that is not tested for falls to the last choice for its width, so 8 x 8
// ends at ASTC_RGBA_8X8. readAstcHeader therefore checks the block size before calling this.
Format astcFormat(uint32_t blockWidth, uint32_t blockHeight) {
    switch (blockWidth) {
        case 4: return Format::ASTC_RGBA_4X4;
        case 5: return blockHeight == 4 ? Format::ASTC_RGBA_5X4 : Format::ASTC_RGBA_5X5;
        case 6: return blockHeight == 5 ? Format::ASTC_RGBA_6X5 : Format::ASTC_RGBA_6X6;
        case 8:
            return blockHeight == 5 ? Format::ASTC_RGBA_8X5
                                    : (blockHeight == 6 ? Format::ASTC_RGBA_8X6 : Format::ASTC_RGBA_8X8);
        case 10:
            switch (blockHeight) {
                case 5: return Format::ASTC_RGBA_10X5;
                case 6: return Format::ASTC_RGBA_10X6;
                case 8: return Format::ASTC_RGBA_10X8;
                default: return Format::ASTC_RGBA_10X10;
            }
        default: return blockHeight == 10 ? Format::ASTC_RGBA_12X10 : Format::ASTC_RGBA_12X12;
    }
}

// Block sizes are either a 3D block of 3 to 6 texels per side or one of the 2D footprints.
bool readAstcHeader(const uint8_t *data, uint32_t length, AstcHeader &out) {
    ByteReader r(data, length);
    if (length < kAstcHeaderSize || !r.matches(0, kAstcMagic, sizeof kAstcMagic)) return false;
    const uint32_t bw = r.u8(4);
    const uint32_t bh = r.u8(5);
    const uint32_t bd = r.u8(6);
    auto in3to6 = [](uint32_t v) { return v >= 3 && v <= 6; };
    auto footprint = [](uint32_t v) { return v == 4 || v == 5 || v == 6 || v == 8 || v == 10 || v == 12; };
    // A 6 x 5 x 1 block fails the first test, because a depth of 1 is below 3, and passes as a 2D
    // footprint. 7 x 7 x 1 fails both and is refused.
    if (!(in3to6(bw) && in3to6(bh) && in3to6(bd)) && !(footprint(bw) && footprint(bh) && bd == 1)) return false;
    out.format = astcFormat(bw, bh);
    out.width = r.u24le(7);
    out.height = r.u24le(10);
    return r.ok();
}

// Pvr3 pixel formats print as the little-endian value of their eight bytes.
uint64_t littleEndian64(const uint8_t *bytes) {
    uint64_t value = 0;
    // Starts at the last byte so that the first ends up lowest: the key {6, 0, 0, 0, 0, 0, 0, 0}
    // gives 6.
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

} // namespace

Image::~Image() { free(_data); }

// _decodeToRgba8 stays as well, so a choice made before initWithImageFile or initWithImageData
// still holds when the decoder runs. Dropping the level sizes matters when an image that held a
// mip package is loaded again with a single picture.
void Image::clear() {
    free(_data);
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _renderFormat = Format::UNKNOWN;
    _isCompressed = false;
    _mipmapLevelDataSize.clear();
}

void Image::adopt(uint8_t *block, uint32_t length) {
    // Handing in the block already held must not free it, since it is kept as the data.
    if (block != _data) free(_data);
    _data = block;
    _dataLen = block != nullptr ? length : 0;
}

// Only the block and its length go. Width, height, format and the compressed flag stay readable,
// and makeImageInfo and decodeMipPackage both read the format after this call.
uint8_t *Image::takeData() {
    uint8_t *block = _data;
    _data = nullptr;
    _dataLen = 0;
    return block;
}

bool Image::decodedSize(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t &bytes) {
    const uint64_t size = uint64_t{width} * height * bytesPerPixel;
    // The second bound holds even when setMaxDecodedBytes has raised the first, and keeps the cast
    // to 32 bits below from losing anything. bytes is written only on success.
    if (size > getMaxDecodedBytes() || size > gfx::MAX_IMAGE_BYTES) {
        QZ_LOGD("Image: %u x %u pixels of %u bytes exceed the decode limit", width, height, bytesPerPixel);
        return false;
    }
    bytes = static_cast<uint32_t>(size);
    return true;
}

bool Image::withinMaxDimension(uint32_t width, uint32_t height) {
    const uint32_t largest = getMaxDimension();
    if (width <= largest && height <= largest) return true;
    QZ_LOGE("Image: %u x %u pixels exceed the largest image of %u x %u; refused before decoding", width, height,
            largest, largest);
    return false;
}

bool Image::copyPayload(const uint8_t *from, uint64_t length) {
    if (length > getMaxDecodedBytes() || length > gfx::MAX_IMAGE_BYTES) return false;
    // A container with nothing after its header succeeds with null data. Taking this case out
    // first also avoids malloc(0), whose result may be null and would look like a lack of memory.
    if (length == 0) {
        adopt(nullptr, 0);
        return true;
    }
    auto *block = static_cast<uint8_t *>(malloc(static_cast<size_t>(length)));
    if (block == nullptr) return false;
    std::memcpy(block, from, static_cast<size_t>(length));
    adopt(block, static_cast<uint32_t>(length));
    return true;
}

bool Image::initWithImageFile(const std::string &path) {
    // Stored before the read, so the path is known even when the load fails; clear leaves it
    // alone.
    _filePath = path;
    auto *files = FileUtils::getInstance();
    if (files == nullptr) return false;
    Data bytes = files->getDataFromFile(path);
    if (bytes.isNull()) return false;
    return initWithImageData(bytes.getBytes(), bytes.getSize());
}

// data must not point into this image's own block: clear frees that before decode reads anything.
bool Image::initWithImageData(const uint8_t *data, uint32_t length) {
    clear();
    return decode(data, length, true);
}

// Shared by initWithImageData and decodeMipPackage. It does not clear the image, so both do that
// before calling it. allowMipPackage is false for a level, which keeps packages from nesting.
bool Image::decode(const uint8_t *data, uint32_t length, bool allowMipPackage) {
    if (data == nullptr || length == 0) return false;

    // Unwrap one layer of the engine's container or of gzip; the unpacked block is ours to free.
    std::unique_ptr<unsigned char, decltype(&free)> unpacked(nullptr, &free);
    if (ZipUtils::isQZZBuffer(data, length)) {
        unsigned char *out = nullptr;
        const int32_t size = ZipUtils::inflateQZZBuffer(data, length, &out);
        // Taken over before the result is checked, so a block left by a failed unpacking is freed
        // too. data points into it from here on, so it has to live until decode returns.
        unpacked.reset(out);
        if (size <= 0 || out == nullptr) return false;
        data = out;
        length = static_cast<uint32_t>(size);
    } else if (ZipUtils::isGZipBuffer(data, length)) {
        unsigned char *out = nullptr;
        const uint32_t size = ZipUtils::inflateMemory(data, length, &out);
        unpacked.reset(out);
        if (size == 0 || out == nullptr) return false;
        data = out;
        length = size;
    }

    ByteReader r(data, length);
    if (length > 8 && r.matches(0, kPngSignature, sizeof kPngSignature)) return initWithPngData(data, length);
    if (length > 4 && data[0] == 0xFF && data[1] == 0xD8) return initWithJpgData(data, length);
    if (length > 12 && r.matches(0, "RIFF", 4) && r.matches(8, "WEBP", 4)) return initWithWebpData(data, length);
    if (length >= kPvrHeaderSize && (r.matches(44, "PVR!", 4) || r.matches(0, "PVR\3", 4))) {
        // Version 2 is told by "PVR!" at byte 44, version 3 by its first four bytes. The version 2
        // parser returns false at once without its mark, which lets the version 3 parser try.
        return initWithPVRv2Data(data, length) || initWithPVRv3Data(data, length);
    }
    PkmHeader pkm;
    AstcHeader astc;
    // pkm and astc serve only to recognise the kind; each parser reads its header again, as it can
    // also be called directly.
    if (readPkmHeader(data, length, '1', pkm)) return initWithETCData(data, length);
    if (readPkmHeader(data, length, '2', pkm)) return initWithETC2Data(data, length);
    if (readAstcHeader(data, length, astc)) return initWithASTCData(data, length);
    if (r.matches(0, "CMIP", 4)) {
        if (!allowMipPackage) {
            QZ_LOGD("initWithCompressedMipsData: a mip level may not be a mip package itself");
            return false;
        }
        return decodeMipPackage(data, length);
    }
    return false;
}

bool Image::initWithPVRv2Data(const uint8_t *data, uint32_t length) {
    ByteReader r(data, length);
    if (length < kPvrHeaderSize || !r.matches(44, "PVR!", 4)) return false;
    const uint32_t flags = r.u32le(16);
    if ((flags & kPvr2Flipped) != 0) {
        QZ_LOGD("initWithPVRv2Data: WARNING: Image is flipped. Regenerate it using PVRTexTool");
    }
    // Only the low byte chooses the format, so flags of 0x10012 have the flipped bit set and the
    // key 0x12, RGBA8.
    const auto key = static_cast<uint8_t>(flags & 0xFF);
    const Pvr2Entry *entry = nullptr;
    for (const auto &candidate : kPvr2Formats) {
        if (candidate.key == key) entry = &candidate;
    }
    if (entry == nullptr) {
        QZ_LOGD("initWithPVRv2Data: WARNING: Unsupported PVR Pixel Format: 0x%02X. Re-encode it with a OpenGL pixel "
                "format variant",
                key);
        return false;
    }
    _renderFormat = entry->format;
    _width = r.u32le(8);
    _height = r.u32le(4);
    // Set for every entry of the table, plain RGBA8 included, so makeImageInfo passes the payload
    // on as it is and saveToFile refuses it.
    _isCompressed = true;
    if (!withinMaxDimension(_width, _height)) return false;
    return copyPayload(data + kPvrHeaderSize, length - kPvrHeaderSize);
}

bool Image::initWithPVRv3Data(const uint8_t *data, uint32_t length) {
    ByteReader r(data, length);
    if (length < kPvrHeaderSize) return false;
    if (r.u32le(0) != kPvr3Version) {
        QZ_LOGD("initWithPVRv3Data: WARNING: pvr file version mismatch");
        return false;
    }
    const uint8_t *pixelFormat = r.at(8, 8);
    const Pvr3Entry *entry = nullptr;
    for (const auto &candidate : kPvr3Formats) {
        // Compared byte by byte as in the file, so the result does not depend on the byte order of
        // the machine.
        if (std::memcmp(candidate.key, pixelFormat, 8) == 0) entry = &candidate;
    }
    if (entry == nullptr) {
        QZ_LOGD("initWithPVRv3Data: WARNING: Unsupported PVR Pixel Format: 0x%016llX. Re-encode it with a OpenGL "
                "pixel format variant",
                static_cast<unsigned long long>(littleEndian64(pixelFormat)));
        return false;
    }
    const uint32_t metadataLength = r.u32le(48);
    // length is at least 52 here, so the subtraction cannot wrap, and passing the test keeps
    // offset within the data. In a file of 1000 bytes, 15 bytes of metadata put the payload at 67
    // with 933 bytes left; a claim of 949 is refused.
    if (metadataLength > length - kPvrHeaderSize) return false;
    _renderFormat = entry->format;
    _width = r.u32le(28);
    _height = r.u32le(24);
    _isCompressed = true;
    if (!withinMaxDimension(_width, _height)) return false;
    const uint32_t offset = kPvrHeaderSize + metadataLength;
    return copyPayload(data + offset, length - offset);
}

bool Image::takePixels(uint8_t *block, uint32_t length, uint32_t width, uint32_t height, gfx::Format format) {
    adopt(block, length);
    _width = width;
    _height = height;
    _renderFormat = format;
    _isCompressed = false;
    return true;
}

bool Image::takeContainer(uint32_t width, uint32_t height, gfx::Format format, const uint8_t *payload,
                          uint64_t length) {
    _width = width;
    _height = height;
    _isCompressed = true;
    // readPkmHeader lets a zero size through when the extended size is small enough, so zero is
    // turned away here.
    if (_width == 0 || _height == 0 || !withinMaxDimension(_width, _height)) return false;
    _renderFormat = format;
    return copyPayload(payload, length);
}

bool Image::initWithETCData(const uint8_t *data, uint32_t length) {
    PkmHeader header;
    if (!readPkmHeader(data, length, '1', header)) return false;
    return takeContainer(header.width, header.height, Format::ETC_RGB8, data + kPkmHeaderSize, length - kPkmHeaderSize);
}

bool Image::initWithETC2Data(const uint8_t *data, uint32_t length) {
    PkmHeader header;
    if (!readPkmHeader(data, length, '2', header)) return false;
    // readPkmHeader lets only 1 and 3 through for version '2', so anything but 1 is RGBA.
    const Format format = header.format == 1 ? Format::ETC2_RGB8 : Format::ETC2_RGBA8;
    return takeContainer(header.width, header.height, format, data + kPkmHeaderSize, length - kPkmHeaderSize);
}

bool Image::initWithASTCData(const uint8_t *data, uint32_t length) {
    AstcHeader header;
    if (!readAstcHeader(data, length, header)) return false;
    return takeContainer(header.width, header.height, header.format, data + kAstcHeaderSize, length - kAstcHeaderSize);
}

bool Image::initWithCompressedMipsData(const uint8_t *data, uint32_t length) {
    clear();
    return decodeMipPackage(data, length);
}

// Checks the whole size table first, then decodes each level into its own block, and last joins
// the blocks in level order. The image's width and height come from level 0.
bool Image::decodeMipPackage(const uint8_t *data, uint32_t length) {
    ByteReader r(data, length);
    if (!r.matches(0, "CMIP", 4)) return false;
    const uint32_t count = r.u32le(4);
    if (!r.ok() || count == 0) return false;
    // The size table and the blocks it names must lie inside the package; summed in 64 bits, so that neither a
    // huge count nor sizes adding up past 2^32 can wrap.
    const uint64_t tableEnd = kMipPackageHeaderSize + uint64_t{count} * 4;
    // With two levels of 100 and 50 bytes the table ends at 8 + 2 * 4 = 16 and the blocks at 166,
    // the shortest length accepted. The table is tested first so that the loop below reads sizes
    // only inside the package, and count is bounded before sizes is allocated.
    if (tableEnd > length) return false;
    uint64_t blocksEnd = tableEnd;
    for (uint32_t i = 0; i < count; ++i) blocksEnd += r.u32le(kMipPackageHeaderSize + size_t{i} * 4);
    if (blocksEnd > length) return false;

    std::vector<std::unique_ptr<uint8_t, decltype(&free)>> levels;
    std::vector<uint32_t> sizes(count, 0);
    uint64_t total = 0;
    uint64_t offset = tableEnd;
    Image level;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t blockSize = r.u32le(kMipPackageHeaderSize + size_t{i} * 4);
        level.clear();
        // A size of 0 in the table fails here, as decode refuses empty input, and one bad level
        // fails the package. The levels already decoded are freed by their unique_ptr.
        if (!level.decode(data + offset, blockSize, false)) return false;
        offset += blockSize;
        if (i == 0) {
            _width = level._width;
            _height = level._height;
        }
        sizes[i] = level._dataLen;
        total += level._dataLen;
        if (total > getMaxDecodedBytes() || total > gfx::MAX_IMAGE_BYTES) return false;
        levels.emplace_back(level.takeData(), &free);
    }

    uint8_t *block = nullptr;
    if (total > 0) {
        block = static_cast<uint8_t *>(malloc(static_cast<size_t>(total)));
        if (block == nullptr) return false;
        size_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // A level without pixels has a null block, which memcpy must not be given even for 0
            // bytes.
            if (sizes[i] > 0) std::memcpy(block + at, levels[i].get(), sizes[i]);
            at += sizes[i];
        }
    }
    adopt(block, static_cast<uint32_t>(total));
    _mipmapLevelDataSize = std::move(sizes);
    // level still has the fields of the last level decoded, so the format and the compressed flag
    // are taken from that one.
    _renderFormat = level._renderFormat;
    _isCompressed = level._isCompressed;
    return true;
}

bool Image::initWithRawData(const uint8_t *data, uint32_t length, uint32_t width, uint32_t height) {
    uint32_t bytes = 0;
    if (data == nullptr || width == 0 || height == 0 || !decodedSize(width, height, 4, bytes)) return false;
    if (length < bytes) {
        QZ_LOGD("initWithRawData: %u bytes given for %u x %u RGBA8 pixels", length, width, height);
        return false;
    }
    clear();
    // Copies the bytes the size needs, not length: 2 x 2 pixels take 16, so of 20 given bytes the
    // last 4 are ignored, and 15 are refused above.
    if (!copyPayload(data, bytes)) return false;
    _width = width;
    _height = height;
    _renderFormat = Format::RGBA8;
    _isCompressed = false;
    return true;
}

bool Image::saveToFile(const std::string &path, bool convertToRGB) const {
    if (_isCompressed || (_renderFormat != Format::RGB8 && _renderFormat != Format::RGBA8) || _data == nullptr) {
        QZ_LOGD("saveToFile: Image: saveToFile is only support for gfx::Format::RGB8 or gfx::Format::RGBA8 "
                "uncompressed data for now");
        return false;
    }
    auto *files = FileUtils::getInstance();
    // Without file utilities the extension is empty, so the call ends in the message below and
    // false.
    const std::string extension = files != nullptr ? files->getFileExtension(path) : std::string();
    if (extension == ".png") return saveImageToPNG(path, convertToRGB);
    if (extension == ".jpg") return saveImageToJPG(path);
    QZ_LOGD("saveToFile: Image: saveToFile no support file extension(only .png or .jpg) for file: %s", path.c_str());
    return false;
}

} // namespace qz
