#pragma once

// A frame read back from the device against the image a test computes: every channel within 5/255, except in at
// most 0.1 % of the pixels (those whose centres lie on an edge). A frame that fails leaves its actual, expected and
// difference images as PNG files beside the test log (build/Testing/Temporary), named after the frame.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "image/Image.h"

namespace qztest {

using Rgb = std::array<int, 3>;
// The computed colour of the pixel at (column, row from the bottom), 0..255 per channel.
using PixelRule = std::function<Rgb(int column, int rowFromBottom)>;

struct GoldenResult {
    size_t wrong{0};
    size_t total{0};
    std::string firstWrong;
    std::vector<std::string> written; // the PNG files left behind
};

namespace detail {
inline void writePng(const std::filesystem::path &path, const std::vector<uint8_t> &bottomUpRgba, int width,
                     int height) {
    std::vector<uint8_t> topDown(bottomUpRgba.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int r = 0; r < height; ++r) {
        std::copy_n(bottomUpRgba.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - r)), row,
                    topDown.begin() + static_cast<std::ptrdiff_t>(row * r));
    }
    qz::IntrusivePtr<qz::Image> image(new qz::Image());
    if (image->initWithRawData(topDown.data(), static_cast<uint32_t>(topDown.size()), width, height)) {
        image->saveImageToPNG(path.string(), false);
    }
}
} // namespace detail

// `pixels` holds width x height RGBA8 pixels, the bottom row first (as the device reads a render target back).
inline GoldenResult compareWithComputed(const std::string &name, const std::string &pixels, int width, int height,
                                        const PixelRule &rule) {
    GoldenResult result;
    result.total = static_cast<size_t>(width) * height;
    if (pixels.size() != result.total * 4) {
        result.wrong = result.total;
        result.firstWrong = "the frame holds " + std::to_string(pixels.size()) + " bytes";
        return result;
    }
    std::vector<uint8_t> actual(pixels.begin(), pixels.end());
    std::vector<uint8_t> expected(actual.size());
    std::vector<uint8_t> difference(actual.size());
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Rgb want = rule(column, row);
            const size_t at = (static_cast<size_t>(row) * width + column) * 4;
            bool off = false;
            for (int c = 0; c < 3; ++c) {
                const int delta = std::abs(actual[at + c] - want[c]);
                off = off || delta > 5;
                expected[at + c] = static_cast<uint8_t>(want[c]);
                difference[at + c] = static_cast<uint8_t>(std::min(255, delta * 8));
            }
            expected[at + 3] = difference[at + 3] = 255;
            actual[at + 3] = 255;
            if (off && result.wrong++ == 0) {
                std::ostringstream text;
                text << "(" << column << ", " << row << " from the bottom) is " << +actual[at] << " " << +actual[at + 1]
                     << " " << +actual[at + 2] << ", computed " << want[0] << " " << want[1] << " " << want[2];
                result.firstWrong = text.str();
            }
        }
    }
    if (result.wrong * 1000 > result.total) {
        const std::filesystem::path folder = std::filesystem::path(QZ_BINARY_DIR) / "Testing" / "Temporary";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        for (const auto &[kind, image] : {std::pair{"actual", &actual}, {"expected", &expected}, {"difference", &difference}}) {
            const std::filesystem::path path = folder / (name + "-" + kind + ".png");
            detail::writePng(path, *image, width, height);
            result.written.push_back(path.string());
        }
    }
    return result;
}

// The expectation on a comparison: at most 0.1 % of the pixels off, naming the first and the files written.
inline void expectCloseToComputed(const std::string &name, const std::string &pixels, int width, int height,
                                  const PixelRule &rule) {
    const GoldenResult r = compareWithComputed(name, pixels, width, height, rule);
    std::string files;
    for (const std::string &path : r.written) files += " " + path;
    EXPECT_LE(r.wrong * 1000, r.total) << name << ": " << r.wrong << " of " << r.total << " pixels differ; the first "
                                       << r.firstWrong << "; images:" << files;
}

} // namespace qztest
