/*
 * Every builder returns a finished file as a byte vector, so calls nest: an astc() result can be
 * one level of mipPackage(), and gzipped() or qzzWrapped() can go round whatever the others made.
 * Pixel input is tightly packed, row after row, without padding. The container builders write the
 * dimensions and sizes they are given without comparing them with the payload, so a test can also
 * describe a file whose header and data disagree.
 */
#pragma once

// Image files made in memory for the tests: PNG, JPEG and WebP through the libraries' own encoders, and the texture
// containers from hand-written headers.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qz::test {

using Bytes = std::vector<uint8_t>;

// The height must not be zero and `pixels` must hold exactly that many equal rows, because
// encodePng finds the row size by dividing one by the other. The defaults describe 4 x 4 RGBA8,
// which needs 64 bytes.
struct PngSpec {
    uint32_t width{4};
    uint32_t height{4};
    int bitDepth{8};
    int colorType{PNG_COLOR_TYPE_RGB_ALPHA};
    Bytes pixels; // packed rows as the format stores them (16-bit samples big-endian)
    std::vector<png_color> palette;
    Bytes transparency; // tRNS entries of a palette image
    bool interlaced{false};
};

// libpng's write callback. It is called repeatedly with consecutive pieces of the file, so it must
// append; the I/O pointer is the output vector that encodePng registered.
inline void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline Bytes encodePng(const PngSpec &spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value, so the jump target is
    // set before the writing calls. The test is then marked failed but goes on, with an empty
    // file.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "PNG encoding failed";
        return {};
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and its transparency have to be set before png_write_info, which writes the
    // chunks that precede the image data.
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.transparency.empty()) {
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    // Taken from the buffer and not from the format, so one line serves every colour type and bit
    // depth: 64 bytes over 4 rows give 16. libpng reads as many bytes per row as the header
    // implies, so both must agree.
    const size_t rowBytes = spec.pixels.size() / spec.height;
    std::vector<png_bytep> rows(spec.height);
    for (uint32_t y = 0; y < spec.height; ++y) rows[y] = const_cast<png_bytep>(spec.pixels.data() + y * rowBytes);
    // Takes all row pointers at once because an interlaced image is written in several passes over
    // the same rows.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A width x height RGBA8 picture in which neighbouring pixels differ in every channel.
inline Bytes patternRgba(uint32_t width, uint32_t height) {
    // Rows run from the top, and each sum is cut to its low byte: at x = 7, y = 0 the red value
    // 259 becomes 3. The result depends on the size alone, so a test can call this again for the
    // expected pixels.
    Bytes pixels;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(x * 37 + y * 11));
            pixels.push_back(static_cast<uint8_t>(y * 53 + 7));
            pixels.push_back(static_cast<uint8_t>((x ^ y) * 29));
            pixels.push_back(static_cast<uint8_t>(255 - x * 5 - y * 3));
        }
    }
    return pixels;
}

// A plain PNG of packed rows.
inline Bytes png(uint32_t width, uint32_t height, int colorType, const Bytes &pixels, int bitDepth = 8) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.pixels = pixels;
    return encodePng(spec);
}

inline Bytes rgbaPng(uint32_t width, uint32_t height, const Bytes &pixels) {
    return png(width, height, PNG_COLOR_TYPE_RGB_ALPHA, pixels);
}

// `pixels` needs width x height x components bytes, 192 for the default 8 x 8 RGB; the encoder
// reads that many without checking the vector's size.
struct JpegSpec {
    uint32_t width{8};
    uint32_t height{8};
    J_COLOR_SPACE colorSpace{JCS_RGB}; // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    bool adobeMarker{true};            // CMYK files: written with the Adobe marker (inverted channels)
    Bytes pixels;                      // interleaved samples of the colour space
};

inline Bytes encodeJpeg(const JpegSpec &spec) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a fatal error, so there is no failure return here
    // as there is in encodePng.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and may replace it as the file grows. Both variables are
    // final only after jpeg_finish_compress, and the block is then ours to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = spec.width;
    info.image_height = spec.height;
    info.input_components = spec.colorSpace == JCS_GRAYSCALE ? 1 : (spec.colorSpace == JCS_CMYK ? 4 : 3);
    info.in_color_space = spec.colorSpace;
    // Derives its settings from in_color_space, which must therefore be set already.
    jpeg_set_defaults(&info);
    if (spec.colorSpace == JCS_CMYK) {
        jpeg_set_colorspace(&info, JCS_CMYK);
        // Must follow jpeg_set_colorspace, which sets the marker flag itself and would overwrite
        // this choice.
        info.write_Adobe_marker = spec.adobeMarker ? TRUE : FALSE;
    }
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t{spec.width} * static_cast<size_t>(info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.pixels.data() + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// `count` is in pixels, not bytes: 64 times a three-byte sample gives the 192 bytes of an 8 x 8
// RGB image.
inline Bytes filledSamples(uint32_t count, const Bytes &sample) {
    Bytes out;
    for (uint32_t i = 0; i < count; ++i) out.insert(out.end(), sample.begin(), sample.end());
    return out;
}

// Lossless, so the stored colours and alpha are exactly the given ones: RGBA pixels, or RGB when `alpha` is false.
inline Bytes encodeWebp(uint32_t width, uint32_t height, const Bytes &pixels, bool alpha = true) {
    uint8_t *output = nullptr;
    const int stride = static_cast<int>(width * (alpha ? 4 : 3));
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    // The encoder allocates `output` and returns its size, or 0 on failure, which gives an empty
    // vector here.
    const size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), w, h, stride, &output)
                              : WebPEncodeLosslessRGB(pixels.data(), w, h, stride, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// Overwrites four existing bytes, lowest first, and never grows the vector, so the caller must
// have made room. 52 is stored as 34 00 00 00 in hex.
inline void putLE32(Bytes &out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Highest byte first: 300 is stored as 01 2C. Bits above the low 16 are dropped.
inline void putBE16(Bytes &out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

// A repeatable sequence: seed 1 gives 1, 14, 27 and so on, modulo 256. Different seeds tell the
// levels of one file apart.
inline Bytes payloadOf(size_t size, uint8_t seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 13);
    return out;
}

inline Bytes withPayload(Bytes header, const Bytes &payload) {
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

// PVR version 2: the pixel type in the low byte of the flags word, "PVR!" at 44.
inline Bytes pvr2(uint32_t width, uint32_t height, uint32_t flags, const Bytes &payload) {
    // The first field repeats the header's own length, and height comes before width. Fields not
    // written stay zero.
    Bytes header(52, 0);
    putLE32(header, 0, 52);
    putLE32(header, 4, height);
    putLE32(header, 8, width);
    putLE32(header, 16, flags);
    putLE32(header, 20, static_cast<uint32_t>(payload.size()));
    std::memcpy(header.data() + 44, "PVR!", 4);
    return withPayload(header, payload);
}

// PVR version 3 with `metadata` bytes between the header and the data.
inline Bytes pvr3(uint32_t width, uint32_t height, const uint8_t (&pixelFormat)[8], const Bytes &metadata,
                  const Bytes &payload) {
    Bytes header(52, 0);
    // Stored lowest byte first, so the file begins with the letters PVR and a byte of 3.
    putLE32(header, 0, 0x03525650);
    std::memcpy(header.data() + 8, pixelFormat, 8);
    putLE32(header, 24, height);
    putLE32(header, 28, width);
    putLE32(header, 32, 1);
    putLE32(header, 36, 1);
    putLE32(header, 40, 1);
    putLE32(header, 44, 1);
    // Tells a reader where the data starts: with 12 bytes of metadata, at 52 + 12 = 64.
    putLE32(header, 48, static_cast<uint32_t>(metadata.size()));
    return withPayload(withPayload(header, metadata), payload);
}

inline Bytes pkm(const char version[2], uint32_t format, uint32_t width, uint32_t height, const Bytes &payload,
                 uint32_t extendedWidth = 0, uint32_t extendedHeight = 0) {
    Bytes header(16, 0);
    std::memcpy(header.data(), "PKM ", 4);
    header[4] = static_cast<uint8_t>(version[0]);
    header[5] = static_cast<uint8_t>(version[1]);
    putBE16(header, 6, format);
    // The extended size defaults to the size rounded up to whole blocks of 4, so 5 becomes 8 and 4
    // stays 4. Zero means "work it out", so an extended size of zero cannot be asked for.
    putBE16(header, 8, extendedWidth != 0 ? extendedWidth : (width + 3) / 4 * 4);
    putBE16(header, 10, extendedHeight != 0 ? extendedHeight : (height + 3) / 4 * 4);
    putBE16(header, 12, width);
    putBE16(header, 14, height);
    return withPayload(header, payload);
}

inline Bytes astc(uint8_t blockWidth, uint8_t blockHeight, uint8_t blockDepth, uint32_t width, uint32_t height,
                  const Bytes &payload) {
    // Width and height take three bytes each, lowest first: 300 becomes 2C 01 00.
    Bytes header = {0x13, 0xAB, 0xA1, 0x5C, blockWidth, blockHeight, blockDepth,
                    static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width >> 16),
                    static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height >> 16),
                    1, 0, 0};
    return withPayload(header, payload);
}

// A "CMIP" package of the given level files; `sizes` overrides the size table when not empty.
inline Bytes mipPackage(const std::vector<Bytes> &levels, std::vector<uint32_t> sizes = {}) {
    Bytes out = {'C', 'M', 'I', 'P', 0, 0, 0, 0};
    // The count comes from `levels` even when `sizes` is given, so an override of another length
    // makes a table that disagrees with the count. With two levels and two sizes the first file
    // starts at 8 + 2 x 4 = 16.
    putLE32(out, 4, static_cast<uint32_t>(levels.size()));
    if (sizes.empty()) {
        for (const Bytes &level : levels) sizes.push_back(static_cast<uint32_t>(level.size()));
    }
    for (uint32_t size : sizes) {
        out.resize(out.size() + 4);
        putLE32(out, out.size() - 4, size);
    }
    for (const Bytes &level : levels) out.insert(out.end(), level.begin(), level.end());
    return out;
}

inline Bytes gzipped(const Bytes &data) {
    z_stream stream{};
    // Window bits of 31 are 15, the largest window, plus 16, which makes zlib write a gzip
    // wrapper.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after the initialisation.
    // With that much room a single deflate call can finish.
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<Bytef *>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The engine's plain compressed container around a zlib stream.
inline Bytes qzzWrapped(const Bytes &data) {
    // Goes in as the room available and comes back as the bytes used, to which `packed` is then
    // cut.
    uLongf packedSize = compressBound(data.size());
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, data.data(), data.size(), 9);
    packed.resize(packedSize);
    const auto size = static_cast<uint32_t>(data.size());
    // The unpacked size closes the 16-byte header, highest byte first, unlike the putLE32 fields:
    // 300 becomes 00 00 01 2C.
    Bytes out = {'Q', 'Z', 'Z', '!', 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(size >> 24),
                 static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
    return withPayload(out, packed);
}

} // namespace qz::test
