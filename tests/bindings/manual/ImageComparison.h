#pragma once

// Comparing a frame a game drew with the image a test computed: at most `tolerance` per channel, in all but a
// fraction of the pixels. A failing comparison leaves the actual, the expected and a difference image as PNG files
// beside the test log (the build's Testing/Temporary folder, where CTest writes LastTest.log) and names them in its
// report, so that a failure can be looked at.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/PngImage.h"

namespace qztest {

using qz::test::RgbaImage;

// An image of 8-bit RGBA pixels, the top row first, from `channels` (3 or 4) bytes a pixel in either row order.
inline RgbaImage imageFrom(const std::string &bytes, int width, int height, int channels, bool bottomRowFirst) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
    if (bytes.size() < static_cast<size_t>(width) * height * channels) return image;
    for (int row = 0; row < height; ++row) {
        const int from = bottomRowFirst ? height - 1 - row : row;
        for (int column = 0; column < width; ++column) {
            const size_t in = (static_cast<size_t>(from) * width + column) * channels;
            const size_t out = (static_cast<size_t>(row) * width + column) * 4;
            for (int c = 0; c < channels; ++c) image.pixels[out + c] = static_cast<uint8_t>(bytes[in + c]);
        }
    }
    return image;
}

// A computed width x height image, the top row first: each pixel the four 8-bit channels `rgbaAt(column, row)`
// gives, the row counted from the top.
template <typename RgbaAt>
RgbaImage paintedImage(int width, int height, RgbaAt &&rgbaAt) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::array<uint8_t, 4> c = rgbaAt(column, row);
            const auto at = (static_cast<std::ptrdiff_t>(row) * width + column) * 4;
            std::copy(c.begin(), c.end(), image.pixels.begin() + at);
        }
    }
    return image;
}

// The rectangle (x, y from the bottom, width, height) of an image.
inline RgbaImage cropFromBottom(const RgbaImage &image, int x, int yFromBottom, int width, int height) {
    RgbaImage out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    const int top = image.height - yFromBottom - height;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int r = top + row;
            const int c = x + column;
            if (r < 0 || r >= image.height || c < 0 || c >= image.width) continue;
            std::copy_n(image.pixels.begin() + (static_cast<std::ptrdiff_t>(r) * image.width + c) * 4, 4,
                        out.pixels.begin() + (static_cast<std::ptrdiff_t>(row) * width + column) * 4);
        }
    }
    return out;
}

struct ImageComparison {
    bool matches{false};
    size_t differing{0};
    size_t total{0};
    std::string report; // what differed, and where the images were left; empty when they match
};

// Compares the first `channels` channels of every pixel. Alpha is left out of the PNG files when it is not
// compared, so that they show.
inline ImageComparison compareImages(const std::string &name, const RgbaImage &actual, const RgbaImage &expected,
                                     int channels = 3, int tolerance = 5, double fraction = 0.001) {
    ImageComparison result;
    result.total = static_cast<size_t>(expected.width) * expected.height;
    RgbaImage difference = expected;
    std::string first;
    const bool sameSize = actual.width == expected.width && actual.height == expected.height &&
                          actual.pixels.size() == expected.pixels.size();
    for (size_t i = 0; i < result.total; ++i) {
        int worst = 0;
        for (int c = 0; c < channels; ++c) {
            const int a = sameSize ? actual.pixels[i * 4 + c] : 0;
            worst = std::max(worst, std::abs(a - int{expected.pixels[i * 4 + c]}));
        }
        const bool off = !sameSize || worst > tolerance;
        for (int c = 0; c < 3; ++c) difference.pixels[i * 4 + c] = off ? 255 : static_cast<uint8_t>(worst * 16);
        difference.pixels[i * 4 + 3] = 255;
        if (!off) continue;
        if (result.differing++ == 0 && sameSize) {
            std::ostringstream text;
            const size_t column = i % static_cast<size_t>(expected.width);
            const size_t row = i / static_cast<size_t>(expected.width);
            text << "(" << column << ", " << row << " from the top) is";
            for (int c = 0; c < channels; ++c) text << " " << int{actual.pixels[i * 4 + c]};
            text << ", computed";
            for (int c = 0; c < channels; ++c) text << " " << int{expected.pixels[i * 4 + c]};
            first = text.str();
        }
    }
    // An empty expected image compares nothing: it never matches.
    result.matches = result.total > 0 &&
                     static_cast<double>(result.differing) <= fraction * static_cast<double>(result.total);
    if (result.matches) return result;

    const std::filesystem::path folder = std::filesystem::path(QZ_BINARY_DIR) / "Testing" / "Temporary";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    auto opaque = [channels](RgbaImage image) {
        if (channels < 4) {
            for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
        }
        return image;
    };
    std::ostringstream report;
    if (result.total == 0) report << name << ": nothing to compare (an empty image)\n";
    report << name << ": " << result.differing << " of " << result.total << " pixels differ by more than " << tolerance
           << "/255";
    if (!first.empty()) report << "; the first " << first;
    for (const auto &[suffix, image] : {std::pair<const char *, RgbaImage>{"actual", opaque(actual)},
                                        {"expected", opaque(expected)}, {"difference", difference}}) {
        const std::filesystem::path path = folder / (name + "-" + suffix + ".png");
        if (image.width > 0 && qz::test::writePng(path.string(), image)) report << "\n  " << suffix << ": " << path.string();
    }
    result.report = report.str();
    return result;
}

} // namespace qztest
