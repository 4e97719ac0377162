#pragma once

// RGBA images to and from PNG files, for tests that compare what they drew with a reviewed picture.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qz::test {

struct RgbaImage {
    int32_t width{0};
    int32_t height{0};
    std::vector<uint8_t> pixels;
};

inline bool writePng(const std::string &path, const RgbaImage &image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

inline bool readPng(const std::string &path, RgbaImage &image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// Pixels of `actual` whose channels differ from `expected` by more than `tolerance` in any channel; every
// pixel counts when the sizes differ.
inline int64_t pixelsOff(const RgbaImage &actual, const RgbaImage &expected, int tolerance) {
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.pixels.size() != expected.pixels.size()) {
        return int64_t{actual.width} * actual.height + 1;
    }
    int64_t off = 0;
    for (size_t i = 0; i < actual.pixels.size(); i += 4) {
        bool bad = false;
        for (size_t c = 0; c < 4; ++c) bad = bad || std::abs(int{actual.pixels[i + c]} - int{expected.pixels[i + c]}) > tolerance;
        off += bad ? 1 : 0;
    }
    return off;
}

} // namespace qz::test
