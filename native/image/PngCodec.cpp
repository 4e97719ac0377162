// PNG decoding from memory and PNG writing, on libpng. libpng reports errors by jumping back to the setjmp of the
// function that called it, so these functions hold only plain values across library calls (nothing with a
// destructor), and the blocks they allocate are reached through volatile pointers.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "image/CodecSupport.h"
#include "image/Image.h"

namespace qz {

namespace {

// A read position in the caller's bytes, which are not copied. offset must stay at or below
// length, or the subtraction in readFromMemory would wrap.
struct PngSource {
    const uint8_t *bytes;
    size_t length;
    size_t offset;
};

// libpng calls this for each piece of the file it wants; it must deliver exactly count bytes or
// not return.
void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    // Comparing against what is left avoids an overflowing sum. With length 100 and offset 96, a
    // request for 8 exceeds the remaining 4, and png_error jumps away before the copy.
    if (count > source->length - source->offset) png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->bytes + source->offset, count);
    source->offset += count;
}

// The library's messages go to the log at debug level instead of standard error.
void onPngError(png_structp png, png_const_charp message) {
    QZ_LOGD("libpng error: %s", message);
    // An error handler must not return to libpng. The jump lands in the setjmp block of the
    // running decoder or writer, which frees its blocks and returns false.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp /*png*/, png_const_charp message) { QZ_LOGD("libpng warning: %s", message); }

} // namespace

// Reads the header, asks libpng to reduce the many PNG layouts to 8-bit channels, then decodes
// into one tightly packed block and passes it to takePixels. The length test comes first because
// the signature check reads 8 bytes.
bool Image::initWithPngData(const uint8_t *data, uint32_t length) {
    if (data == nullptr || length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }

    PngSource source{data, length, 0};
    // Both pointers change after setjmp; without volatile their values would be indeterminate
    // after the jump. They start null so that the cleanup may free them however early the error
    // comes.
    uint8_t *volatile pixels = nullptr;
    png_bytep *volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        free(pixels);
        free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    // The source starts at offset 0, so libpng reads the signature again itself and needs no
    // notice of skipped bytes.
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Checked before any block is sized from these header values.
    if (!withinMaxDimension(width, height)) png_error(png, "image size out of range");
    int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);

    // The transformations from here on are only requests; libpng applies them while reading rows.
    // Their effect on the layout shows after png_read_update_info.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        // Keeps the local depth in step with the expansion, so the packing request below is not
        // made for grey images.
        bitDepth = 8;
    }
    // A transparent colour or palette alpha becomes a real alpha channel, so an RGB file may come
    // out as RGBA8.
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    if (_decodeToRgba8) {
        // Grey becomes RGB, and images without alpha get an opaque one (one with alpha keeps its own).
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Interlaced images are de-interlaced by reading all passes into the same rows.
    png_set_interlace_handling(png);
    // Must follow all the requests above: the colour type and row size read below then describe
    // the output rows, not the file.
    png_read_update_info(png, info);

    gfx::Format format = gfx::Format::UNKNOWN;
    uint32_t channels = 0;
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY: format = gfx::Format::L8, channels = 1; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: format = gfx::Format::LA8, channels = 2; break;
        case PNG_COLOR_TYPE_RGB: format = gfx::Format::RGB8, channels = 3; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: format = gfx::Format::RGBA8, channels = 4; break;
        default: png_error(png, "unexpected colour type after the transformations");
    }
    const size_t rowBytes = png_get_rowbytes(png, info);
    uint32_t total = 0;
    // The rows must be exactly width x channels, since total is computed from that. A width of 5
    // in RGB8 must give 15 bytes; a longer row would run past the block.
    if (rowBytes != size_t{width} * channels || !decodedSize(width, height, channels, total) || total == 0) {
        png_error(png, "image size out of range");
    }
    pixels = static_cast<uint8_t *>(malloc(total));
    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr) png_error(png, "out of memory");
    // Rows lie back to back without padding, so libpng fills the final block directly.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + size_t{y} * rowBytes;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its last pixel row still fails through
    // the error jump.
    png_read_end(png, nullptr);

    // The pixels stay allocated, as they now go to takePixels; the row table was needed only for
    // reading.
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    return takePixels(pixels, total, width, height, format);
}

// Writes 8-bit RGBA, or RGB when asked to or when the format has no alpha. The block must hold 4
// or 3 bytes per pixel: 2 x 2 pixels need 16 bytes with alpha and 12 without, so a 4-byte L8 image
// of that size gives false.
bool Image::saveImageToPNG(const std::string &path, bool convertToRGB) const {
    const bool hasAlpha = gfx::getFormatInfo(_renderFormat).hasAlpha;
    const bool writeRGB = convertToRGB || !hasAlpha;
    const size_t pixelCount = size_t{_width} * _height;
    if (_data == nullptr || pixelCount == 0 || _dataLen < pixelCount * (hasAlpha ? 4 : 3)) return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Opened before setjmp, so the error block can close it without a null test.
    FILE *volatile file = openImageFileForWriting(path);
    if (file == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_bytep *volatile rows = nullptr;
    uint8_t *volatile rgb = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        free(rows);
        free(rgb);
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }

    png_init_io(png, file);
    png_set_IHDR(png, info, _width, _height, 8, writeRGB ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_packing(png);

    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * _height));
    if (rows == nullptr) png_error(png, "out of memory");
    const uint8_t *source = _data;
    size_t rowBytes = size_t{_width} * (hasAlpha ? 4 : 3);
    if (hasAlpha && convertToRGB) {
        // Drops every fourth byte into a separate block, leaving the image's own pixels as they
        // are; the row length shrinks to match.
        rgb = copyWithoutAlpha(_data, pixelCount);
        if (rgb == nullptr) png_error(png, "out of memory");
        source = rgb;
        rowBytes = size_t{_width} * 3;
    }
    for (uint32_t y = 0; y < _height; ++y) rows[y] = const_cast<png_bytep>(source + y * rowBytes);
    png_write_image(png, rows);
    png_write_end(png, info);

    png_destroy_write_struct(&png, &info);
    free(rows);
    free(rgb);
    // The result of closing decides the answer, so a save counts as done only once the file has
    // closed properly.
    return closeWrittenImageFile(file);
}

} // namespace qz
