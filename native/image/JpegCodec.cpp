// JPEG decoding from memory and JPEG writing, on libjpeg (the machine's library speaks API 62, so its objects are
// made with the jpeg_create_* macros). Library errors jump back to the function that called the library; those
// functions hold only plain values across library calls and reach their blocks through volatile pointers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "image/CodecSupport.h"
#include "image/Image.h"

namespace qz {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager; // first, so the library's pointer to it is a pointer to the whole record
    jmp_buf jump;
    bool dataEndedEarly;
};

void onJpegError(j_common_ptr info) {
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    char message[JMSG_LENGTH_MAX];
    errors->manager.format_message(info, message);
    QZ_LOGD("jpeg error: %s", message);
    longjmp(errors->jump, 1);
}

// Warnings go nowhere, except that a scan whose data ran out is remembered: the library fills the missing part of
// the picture with grey and carries on, which must not pass for a decoded image. (A file that lacks only its end
// marker decodes completely and is accepted.)
void onJpegMessage(j_common_ptr info, int level) {
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    if (level < 0) {
        if (errors->manager.msg_code == JWRN_HIT_MARKER) errors->dataEndedEarly = true;
        ++errors->manager.num_warnings;
    }
}

// The library's standard manager with our two handlers.
jpeg_error_mgr *withOurHandlers(JpegErrors &errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegMessage;
    return &errors.manager;
}

inline uint8_t scaleByInk(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Four-channel JPEGs are read as CMYK and turned into RGB here (RGB and an opaque alpha for pixels of 4 bytes).
// Files with an Adobe marker (all CMYK files the common tools write) store the channels inverted: 255 means no
// ink.
void cmykRowToRgb(const uint8_t *cmyk, uint8_t *rgb, uint32_t width, bool inverted, uint32_t pixelBytes) {
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += pixelBytes) {
        const uint32_t c = inverted ? cmyk[0] : 255U - cmyk[0];
        const uint32_t m = inverted ? cmyk[1] : 255U - cmyk[1];
        const uint32_t y = inverted ? cmyk[2] : 255U - cmyk[2];
        const uint32_t k = inverted ? cmyk[3] : 255U - cmyk[3];
        rgb[0] = scaleByInk(c, k);
        rgb[1] = scaleByInk(m, k);
        rgb[2] = scaleByInk(y, k);
        if (pixelBytes == 4) rgb[3] = 255;
    }
}

} // namespace

bool Image::initWithJpgData(const uint8_t *data, uint32_t length) {
    if (data == nullptr || length == 0) return false;
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = withOurHandlers(errors);

    uint8_t *volatile pixels = nullptr;
    uint8_t *volatile cmykRow = nullptr;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        free(pixels);
        free(cmykRow);
        return false;
    }

    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, length);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) ERREXIT(&info, JERR_NO_IMAGE);

    // Refused before the library sets up its buffers, which for progressive files cover the whole image.
    if (!withinMaxDimension(info.image_width, info.image_height)) ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    uint32_t total = 0;
    const uint32_t outputChannels = _decodeToRgba8 ? 4 : (info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3);
    if (!decodedSize(info.image_width, info.image_height, outputChannels, total) || total == 0) {
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    }

    bool cmyk = false;
    gfx::Format format = _decodeToRgba8 ? gfx::Format::RGBA8 : gfx::Format::RGB8;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            // The library widens grey to RGBA itself.
            if (_decodeToRgba8) {
                info.out_color_space = JCS_EXT_RGBA;
            } else {
                format = gfx::Format::L8;
            }
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default: info.out_color_space = _decodeToRgba8 ? JCS_EXT_RGBA : JCS_RGB; break;
    }
    jpeg_start_decompress(&info);

    const uint32_t width = info.output_width;
    const uint32_t height = info.output_height;
    const uint32_t channels = cmyk ? outputChannels : static_cast<uint32_t>(info.output_components);
    if (channels != outputChannels || !decodedSize(width, height, channels, total) || total == 0) {
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    }
    pixels = static_cast<uint8_t *>(malloc(total));
    if (pixels == nullptr) ERREXIT1(&info, JERR_OUT_OF_MEMORY, 0);
    if (cmyk) {
        cmykRow = static_cast<uint8_t *>(malloc(size_t{width} * 4));
        if (cmykRow == nullptr) ERREXIT1(&info, JERR_OUT_OF_MEMORY, 1);
    }
    const size_t rowBytes = size_t{width} * channels;
    while (info.output_scanline < info.output_height) {
        uint8_t *row = pixels + rowBytes * info.output_scanline;
        JSAMPROW target = cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(&info, &target, 1) != 1) ERREXIT(&info, JERR_INPUT_EMPTY);
        if (cmyk) cmykRowToRgb(cmykRow, row, width, info.saw_Adobe_marker != 0, channels);
    }
    if (errors.dataEndedEarly) {
        QZ_LOGD("jpeg error: the image data ends before the picture does");
        longjmp(errors.jump, 1);
    }
    jpeg_destroy_decompress(&info);
    free(cmykRow);
    return takePixels(pixels, total, width, height, format);
}

// Errors of the writer (a full disk, a bad size) come back here as false instead of ending the process.
bool Image::saveImageToJPG(const std::string &path) const {
    const bool hasAlpha = gfx::getFormatInfo(_renderFormat).hasAlpha;
    const size_t pixelCount = size_t{_width} * _height;
    if (_data == nullptr || pixelCount == 0 || _dataLen < pixelCount * (hasAlpha ? 4 : 3)) return false;

    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = withOurHandlers(errors);
    FILE *volatile file = nullptr;
    uint8_t *volatile rgb = nullptr;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        if (file != nullptr) fclose(file);
        free(rgb);
        return false;
    }

    jpeg_create_compress(&info);
    file = openImageFileForWriting(path);
    if (file == nullptr) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_stdio_dest(&info, file);
    info.image_width = _width;
    info.image_height = _height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);

    const uint8_t *source = _data;
    if (hasAlpha) {
        rgb = copyWithoutAlpha(_data, pixelCount);
        if (rgb == nullptr) ERREXIT1(&info, JERR_OUT_OF_MEMORY, 2);
        source = rgb;
    }
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t{_width} * 3;
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(source + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(rgb);
    FILE *written = file;
    file = nullptr;
    return closeWrittenImageFile(written);
}

} // namespace qz
