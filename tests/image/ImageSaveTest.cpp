/*
 * Saves a small RGBA image through the extension-based call and the direct PNG and JPEG calls,
 * then checks the result from outside and inside. The fixture loads a 5 x 3 pattern before each
 * test. Successful saves are described by ImageMagick and decoded again with the same image class,
 * so a mistake shared by writer and reader still shows up. Refused saves must return false and
 * leave no file behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/ImageFixtures.h"
#include "image/Image.h"
#include "platform/FileUtilsTestSupport.h"

namespace qz::test {
namespace {

// What imagemagick makes of a file: "<format> <width> <height> <channels>".
std::string identify(const std::string &path) {
    // Error output is merged into the result, so a missing tool or unreadable file shows its
    // message in the failed comparison.
    const std::string command = "identify -format '%m %w %h %[channels]' '" + path + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    if (pipe != nullptr) pclose(pipe);
    return out;
}

Bytes readBack(const std::string &path, gfx::Format format) {
    const std::string bytes = readAll(path);
    Image image;
    EXPECT_TRUE(image.initWithImageData(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<uint32_t>(bytes.size())));
    // These checks are non-fatal because the fatal gtest macros need a function returning void.
    EXPECT_EQ(image.getRenderFormat(), format);
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

Bytes withoutAlpha(const Bytes &rgba) {
    Bytes rgb;
    // Copies three bytes of each four: the 60-byte pattern becomes 45 bytes.
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return rgb;
}

class ImageSave : public ::testing::Test {
protected:
    // 60 is 5 x 3 pixels of 4 bytes. A failure here skips the test body.
    void SetUp() override { ASSERT_TRUE(image.initWithRawData(pixels.data(), 60, 5, 3)); }

    FilesFixture files;
    const Bytes pixels = patternRgba(5, 3);
    Image image;
};

TEST_F(ImageSave, PngExtensionInAnyCaseWritesWhatOtherToolsRead) {
    const std::string rgba = files.root + "rgba.PNG";
    ASSERT_TRUE(image.saveToFile(rgba, false));
    EXPECT_EQ(identify(rgba), "PNG 5 3 srgba");
    EXPECT_EQ(readBack(rgba, gfx::Format::RGBA8), pixels);

    const std::string rgb = files.root + "rgb.png";
    ASSERT_TRUE(image.saveToFile(rgb, true));
    EXPECT_EQ(identify(rgb), "PNG 5 3 srgb");
    EXPECT_EQ(readBack(rgb, gfx::Format::RGB8), withoutAlpha(pixels));
}

TEST_F(ImageSave, JpegDropsAlphaAndOnlyTheThreeLetterExtensionIsTaken) {
    const std::string jpg = files.root + "photo.jpg";
    ASSERT_TRUE(image.saveToFile(jpg, false));
    EXPECT_EQ(identify(jpg), "JPEG 5 3 srgb");
    // JPEG is lossy, so the size is compared and not the pixels: 5 x 3 x 3 = 45.
    EXPECT_EQ(readBack(jpg, gfx::Format::RGB8).size(), 45U);

    for (const char *name : {"photo.jpeg", "photo.bmp", "no-extension"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(image.saveToFile(files.root + name));
        EXPECT_FALSE(fs::exists(files.root + name));
    }
}

TEST_F(ImageSave, OnlyUncompressedRgbAndRgbaAreSaved) {
    const Bytes greyPng = png(2, 2, PNG_COLOR_TYPE_GRAY, {0, 50, 100, 150});
    const Bytes etc = pkm("10", 0, 4, 4, payloadOf(8, 1));
    for (const Bytes *file : {&greyPng, &etc}) {
        Image other;
        // Both files must load, so that the refusal below comes from the pixel format.
        ASSERT_TRUE(other.initWithImageData(file->data(), static_cast<uint32_t>(file->size())));
        EXPECT_FALSE(other.saveToFile(files.root + "other.png"));
        EXPECT_FALSE(fs::exists(files.root + "other.png"));
    }
}

// A write that fails inside the library (here: a full device) is a false result, not the end of the process.
TEST_F(ImageSave, WriteErrorsAreFalse) {
    // Opening this device succeeds and writing to it fails, whereas the missing folder below
    // already fails at opening.
    EXPECT_FALSE(image.saveImageToJPG("/dev/full"));
    EXPECT_FALSE(image.saveImageToPNG("/dev/full", false));
    EXPECT_FALSE(image.saveToFile(files.root + "missing-folder/out.png"));
}

} // namespace
} // namespace qz::test
