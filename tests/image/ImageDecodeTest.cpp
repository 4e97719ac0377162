/*
 * Decodes image files built in memory and compares the format, size and bytes that Image reports
 * with values worked out by hand. Small builders at the top make the PNG and JPEG inputs; a table
 * of cases combines them with the compressed containers and with damaged files, and one test walks
 * that table. The later tests look at pixel values, mostly through a helper that decodes a file
 * and returns a copy of its bytes. The limit on decoded bytes is static state of Image, so the
 * test that lowers it has to put it back for the tests that follow in the same process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageFixtures.h"
#include "image/Image.h"

namespace qz::test {
namespace {

using gfx::Format;

// What a successful decode must report. The compressed flag goes with the container rather than
// the pixels: in the table it is true for PVR, PKM and ASTC files, even for a PVR that holds plain
// RGBA8.
struct Expected {
    Format format;
    uint32_t width;
    uint32_t height;
    bool compressed;
    uint32_t length;
    // Byte sizes of the mip levels, which add up to length, as in 64 + 16 + 16 = 96. Empty for a
    // file with a single image.
    std::vector<uint32_t> levelSizes;
};

struct Case {
    std::string name;
    Bytes file;
    std::optional<Expected> expected; // none: initWithImageData gives false
    Bytes data{};                    // when not empty, the exact bytes the image must hold
};

// A PVR v3 pixel format in its channel form: four channel letters, then the bits of each channel
// in the same order.
constexpr uint8_t kPvr3Bgra8[8] = {'b', 'g', 'r', 'a', 8, 8, 8, 8};
constexpr uint8_t kPvr3Pvrtc4Rgba[8] = {3, 0, 0, 0, 0, 0, 0, 0};
// The same well-formed layout, but with 16 bits a channel, which must be refused.
constexpr uint8_t kPvr3Unknown[8] = {'r', 'g', 'b', 'a', 16, 16, 16, 16};

// The transparency list has two entries for three colours, so the file also covers a palette entry
// without an alpha of its own. The 16 indices fill a 4 x 4 image.
Bytes palettePngWithTransparency() {
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_PALETTE;
    spec.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    spec.transparency = {0, 128};
    for (uint32_t i = 0; i < 16; ++i) spec.pixels.push_back(static_cast<uint8_t>(i % 3));
    return encodePng(spec);
}

// Eighteen samples, high byte first, with high bytes 0, 10, ... 170. The low byte 0xFF tells
// dropping it from rounding: 0x0AFF scaled to 8 bits would round to 11, while stripping gives 10.
Bytes rgb16Png() {
    Bytes samples;
    for (uint32_t i = 0; i < 3 * 2 * 3; ++i) samples.insert(samples.end(), {static_cast<uint8_t>(i * 10), 0xFF});
    return png(3, 2, PNG_COLOR_TYPE_RGB, samples, 16); // the low bytes (0xFF) are stripped
}

// 9 x 3 one-bit grey: rows of 2 bytes, bits MSB first.
Bytes oneBitGreyPng() { return png(9, 3, PNG_COLOR_TYPE_GRAY, {0b10100000, 0b10000000, 0b01010101, 0, 0xFF, 0x80}, 1); }

// An 8 x 8 image of one CMYK colour. With no detail to lose, the lossy compression shifts the
// samples very little, which is why the pixel tests can use a tolerance of 3.
Bytes cmykJpeg(bool adobe, const Bytes &sample) {
    JpegSpec spec;
    spec.colorSpace = JCS_CMYK;
    spec.adobeMarker = adobe;
    spec.pixels = filledSamples(64, sample);
    return encodeJpeg(spec);
}

Bytes greyJpeg() {
    JpegSpec spec;
    spec.colorSpace = JCS_GRAYSCALE;
    spec.pixels = filledSamples(64, {90});
    return encodeJpeg(spec);
}

Bytes rgbJpeg() {
    JpegSpec spec;
    spec.width = 16;
    spec.height = 16;
    const Bytes rgba = patternRgba(16, 16);
    // Copies three bytes of each four and leaves out the alpha: 16 x 16 x 3 = 768 samples.
    for (size_t i = 0; i < rgba.size(); i += 4) spec.pixels.insert(spec.pixels.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return encodeJpeg(spec);
}

// Keeps the first bytes of a file. keep must not exceed the file's size, or the end iterator would
// lie past the data.
Bytes truncated(const Bytes &file, size_t keep) { return Bytes(file.begin(), file.begin() + static_cast<long>(keep)); }

// Builds the table of inputs. The local named png hides the builder function of the same name, so
// PNG rows that need that function get their file from a helper above.
std::vector<Case> cases() {
    const Bytes png = palettePngWithTransparency();
    // ASTC stores 16 bytes a block whatever the block size: 12 x 10 pixels in 6 x 5 blocks make 2
    // x 2 blocks, hence 64 bytes.
    const Bytes astc6x5 = astc(6, 5, 1, 12, 10, payloadOf(64, 1));
    const Bytes level0 = astc(4, 4, 1, 8, 8, payloadOf(64, 10));
    const Bytes level1 = astc(4, 4, 1, 4, 4, payloadOf(16, 20));
    // A 2 x 2 level still takes one whole 4 x 4 block, so its payload is 16 bytes, the same as the
    // 4 x 4 level above it.
    const Bytes level2 = astc(4, 4, 1, 2, 2, payloadOf(16, 30));
    const Bytes jpeg = rgbJpeg();
    const Bytes webp = encodeWebp(4, 2, filledSamples(8, {255, 0, 0, 128}));
    const Bytes metadata = payloadOf(16, 99);
    const Bytes bgra = payloadOf(2 * 2 * 4, 5);

    Bytes package = mipPackage({level0, level1, level2});
    // The first two levels are good and the last has a block size that is refused on its own too.
    // One bad level must fail the whole package.
    Bytes packageWithBadLevel = mipPackage({level0, level1, astc(7, 7, 1, 2, 2, payloadOf(16, 30))});
    // The bytes expected from the three-level package: the payloads of its levels back to back,
    // without the ASTC header of each.
    Bytes concatenated = payloadOf(64, 10);
    for (const Bytes &p : {payloadOf(16, 20), payloadOf(16, 30)}) concatenated.insert(concatenated.end(), p.begin(), p.end());

    // Lengths of compressed rows follow from bits a pixel or whole blocks. PVRTC at 4 bits gives 8
    // x 8 x 4 / 8 = 32 bytes, and at 2 bits 16 x 8 x 2 / 8 = 32. ETC of 5 x 5 pixels rounds up to
    // 2 x 2 blocks of 8 bytes, again 32. A JPEG cut by 2 bytes loses only its end marker and still
    // decodes, while a PNG cut by 12 loses its whole empty last chunk (length, type and checksum,
    // 4 bytes each) and is refused.
    return {
        {"palette PNG with tRNS", png, Expected{Format::RGBA8, 4, 4, false, 64, {}}},
        {"16-bit RGB PNG", rgb16Png(), Expected{Format::RGB8, 3, 2, false, 18, {}}},
        {"1-bit grey PNG", oneBitGreyPng(), Expected{Format::L8, 9, 3, false, 27, {}}},
        {"gzip-wrapped PNG", gzipped(png), Expected{Format::RGBA8, 4, 4, false, 64, {}}},
        {"grey JPEG", greyJpeg(), Expected{Format::L8, 8, 8, false, 64, {}}},
        {"RGB JPEG", jpeg, Expected{Format::RGB8, 16, 16, false, 768, {}}},
        {"CMYK JPEG (Adobe)", cmykJpeg(true, {255, 0, 0, 255}), Expected{Format::RGB8, 8, 8, false, 192, {}}},
        {"CMYK JPEG (no Adobe marker)", cmykJpeg(false, {0, 255, 255, 0}), Expected{Format::RGB8, 8, 8, false, 192, {}}},
        {"JPEG lacking only its end marker", truncated(jpeg, jpeg.size() - 2), Expected{Format::RGB8, 16, 16, false, 768, {}}},
        {"WebP with alpha", webp, Expected{Format::RGBA8, 4, 2, false, 32, {}}},
        {"WebP without alpha", encodeWebp(3, 3, filledSamples(9, {1, 2, 3}), false), Expected{Format::RGB8, 3, 3, false, 27, {}}},
        {"PVR v2 RGBA8", pvr2(2, 2, 0x12, payloadOf(16, 3)), Expected{Format::RGBA8, 2, 2, true, 16, {}}, payloadOf(16, 3)},
        {"PVR v2 flipped L8", pvr2(4, 1, 0x10016, payloadOf(4, 3)), Expected{Format::L8, 4, 1, true, 4, {}}},
        {"PVR v3 BGRA8 with 16 metadata bytes", pvr3(2, 2, kPvr3Bgra8, metadata, bgra), Expected{Format::BGRA8, 2, 2, true, 16, {}}, bgra},
        {"PVR v3 PVRTC 4 bpp RGBA", pvr3(8, 8, kPvr3Pvrtc4Rgba, {}, payloadOf(32, 6)), Expected{Format::PVRTC_RGBA4, 8, 8, true, 32, {}}},
        {"PVR v2 PVRTC 2 bpp RGBA", pvr2(16, 8, 0x18, payloadOf(32, 6)), Expected{Format::PVRTC_RGBA2, 16, 8, true, 32, {}}},
        {"PVR v2 pixel type 0x14", pvr2(2, 2, 0x14, payloadOf(16, 3)), std::nullopt},
        {"PVR v3 unknown pixel format", pvr3(2, 2, kPvr3Unknown, {}, payloadOf(16, 3)), std::nullopt},
        {"PVR v3 metadata past the end", truncated(pvr3(2, 2, kPvr3Bgra8, metadata, {}), 60), std::nullopt},
        {"PKM 10", pkm("10", 0, 8, 4, payloadOf(16, 4)), Expected{Format::ETC_RGB8, 8, 4, true, 16, {}}},
        {"PKM 20 format 1", pkm("20", 1, 5, 5, payloadOf(32, 4)), Expected{Format::ETC2_RGB8, 5, 5, true, 32, {}}},
        {"PKM 20 format 3", pkm("20", 3, 4, 4, payloadOf(16, 4)), Expected{Format::ETC2_RGBA8, 4, 4, true, 16, {}}},
        {"PKM 20 format 2", pkm("20", 2, 4, 4, payloadOf(16, 4)), std::nullopt},
        {"PKM 10 format 1", pkm("10", 1, 4, 4, payloadOf(16, 4)), std::nullopt},
        {"PKM extended width of width + 4", pkm("10", 0, 4, 4, payloadOf(16, 4), 8, 4), std::nullopt},
        {"PKM of width 0", pkm("10", 0, 0, 4, payloadOf(16, 4), 0, 4), std::nullopt},
        {"ASTC 6x5", astc6x5, Expected{Format::ASTC_RGBA_6X5, 12, 10, true, 64, {}}, payloadOf(64, 1)},
        {"ASTC 7x7", astc(7, 7, 1, 14, 14, payloadOf(64, 1)), std::nullopt},
        {"ASTC 4x4x4", astc(4, 4, 4, 8, 8, payloadOf(64, 1)), Expected{Format::ASTC_RGBA_4X4, 8, 8, true, 64, {}}},
        {"ASTC 12x10", astc(12, 10, 1, 12, 10, payloadOf(16, 1)), Expected{Format::ASTC_RGBA_12X10, 12, 10, true, 16, {}}},
        {"engine container around ASTC", qzzWrapped(astc6x5), Expected{Format::ASTC_RGBA_6X5, 12, 10, true, 64, {}}},
        {"FF D8 FF E0", Bytes{0xFF, 0xD8, 0xFF, 0xE0}, std::nullopt},
        {"RIFF without WEBP, 20 bytes", withPayload({'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E'}, Bytes(8, 0)), std::nullopt},
        {"three-level CMIP", package, Expected{Format::ASTC_RGBA_4X4, 8, 8, true, 96, {64, 16, 16}}, concatenated},
        {"CMIP whose level 2 fails", packageWithBadLevel, std::nullopt},
        {"CMIP of no levels", mipPackage({}), std::nullopt},
        {"CMIP inside CMIP", mipPackage({mipPackage({level0})}), std::nullopt},
        {"CMIP gzip-wrapped inside CMIP", mipPackage({gzipped(mipPackage({level0}))}), std::nullopt},
        {"CMIP sizes past the end", mipPackage({level0, level1}, {64 + 16, 0xFFFFFFF0u}), std::nullopt},
        {"CMIP count past the end", withPayload({'C', 'M', 'I', 'P', 0xFF, 0xFF, 0xFF, 0x3F}, Bytes(16, 0)), std::nullopt},
        {"truncated PNG", truncated(png, png.size() / 2), std::nullopt},
        {"PNG without its last chunk", truncated(png, png.size() - 12), std::nullopt},
        {"truncated JPEG", truncated(jpeg, jpeg.size() - 40), std::nullopt},
        {"truncated WebP", truncated(webp, webp.size() - 6), std::nullopt},
        {"truncated gzip", truncated(gzipped(png), 30), std::nullopt},
    };
}

// Every kind of input the recogniser meets: what each gives (format, size, compressed, data length, level sizes),
// and which ones must be refused.
TEST(ImageDecode, FixtureTable) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        // A new Image for each row, so that no result can be left over from the row before.
        Image image;
        const bool ok = image.initWithImageData(c.file.data(), static_cast<uint32_t>(c.file.size()));
        if (!c.expected) {
            // Some refused rows aim at size arithmetic. In "CMIP sizes past the end" the first
            // level is 64 + 16 = 80 bytes and the second claims 0xFFFFFFF0; added in 32 bits they
            // wrap to 64, which would look as if it fitted.
            EXPECT_FALSE(ok);
            continue;
        }
        // A failure here ends the whole test, not just this row, so later rows are not run. The
        // trace above names the row.
        ASSERT_TRUE(ok);
        EXPECT_EQ(image.getRenderFormat(), c.expected->format);
        EXPECT_EQ(image.getWidth(), c.expected->width);
        EXPECT_EQ(image.getHeight(), c.expected->height);
        EXPECT_EQ(image.isCompressed(), c.expected->compressed);
        EXPECT_EQ(image.getDataLen(), c.expected->length);
        EXPECT_EQ(image.getMipmapLevelDataSize(), c.expected->levelSizes);
        ASSERT_NE(image.getData(), nullptr);
        if (!c.data.empty()) {
            EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), c.data);
        }
    }
}

// Uses EXPECT because the ASSERT macros need a function returning void; after a failure it carries
// on and returns whatever the image holds. The bytes are copied because the Image ends with this
// call.
Bytes decoded(const Bytes &file, Format expectedFormat) {
    Image image;
    EXPECT_TRUE(image.initWithImageData(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(image.getRenderFormat(), expectedFormat);
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

TEST(ImageDecode, PngTransformationsGiveEightBitSamples) {
    // Palette indices 0, 1, 2, 0, ...: red with alpha 0, green with alpha 128, blue opaque (no tRNS entry).
    const Bytes rgba = decoded(palettePngWithTransparency(), Format::RGBA8);
    // Four pixels: the fourth is palette index 0 again. Green keeps 255 beside alpha 128, so PNG
    // colours are not premultiplied.
    EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 16), (Bytes{255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255, 255, 0, 0, 0}));

    // 16-bit samples keep their high byte.
    const Bytes rgb = decoded(rgb16Png(), Format::RGB8);
    for (size_t i = 0; i < rgb.size(); ++i) EXPECT_EQ(rgb[i], static_cast<uint8_t>(i * 10)) << i;

    // One bit per pixel, MSB first: 1 becomes 255.
    const Bytes grey = decoded(oneBitGreyPng(), Format::L8);
    // The first row is 10100000 1: nine pixels taken from two bytes, with the last seven bits as
    // padding that must not become pixels.
    const Bytes row0 = {255, 0, 255, 0, 0, 0, 0, 0, 255};
    const Bytes row2 = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(Bytes(grey.begin(), grey.begin() + 9), row0);
    // Row 2 starts at 2 x 9 = 18, which also shows that decoded rows follow each other without
    // padding.
    EXPECT_EQ(Bytes(grey.begin() + 18, grey.end()), row2);
}

TEST(ImageDecode, InterlacedPngGivesTheSamePixelsAsAPlainOne) {
    // PNG interlacing works in 8 x 8 tiles. At 13 x 11 the right and bottom tiles are partial, so
    // the passes have rows of uneven length.
    const Bytes pixels = patternRgba(13, 11);
    PngSpec spec;
    spec.width = 13;
    spec.height = 11;
    spec.pixels = pixels;
    const Bytes plain = decoded(encodePng(spec), Format::RGBA8);
    spec.interlaced = true;
    const Bytes interlaced = decoded(encodePng(spec), Format::RGBA8);
    EXPECT_EQ(plain, pixels);
    EXPECT_EQ(interlaced, pixels);
}

// CMYK is converted here, not by the library: Adobe files hold inverted channels (255 = no ink).
TEST(ImageDecode, CmykJpegBecomesRgb) {
    struct Sample {
        bool adobe;
        Bytes cmyk;
        Bytes rgb;
    };
    // The expected values fit channel * black / 255 for inverted files: 255 * 128 / 255 = 128. For
    // plain ones, both are first subtracted from 255: cyan 0 and black 0 give 255 * 255 / 255 =
    // 255.
    const Sample samples[] = {
        {true, {255, 0, 0, 255}, {255, 0, 0}},      // no cyan, full magenta and yellow, no black: red
        {true, {255, 255, 255, 128}, {128, 128, 128}}, // half black
        {false, {0, 255, 255, 0}, {255, 0, 0}},     // the same red, stored plainly
        {false, {0, 0, 0, 255}, {0, 0, 0}},         // full black
    };
    for (const Sample &s : samples) {
        const Bytes rgb = decoded(cmykJpeg(s.adobe, s.cmyk), Format::RGB8);
        // 64 pixels of three samples. As one colour fills the image, the loop can compare each
        // byte with the sample at i % 3.
        ASSERT_EQ(rgb.size(), 192U);
        for (size_t i = 0; i < rgb.size(); ++i) EXPECT_NEAR(rgb[i], s.rgb[i % 3], 3) << "adobe " << s.adobe << " byte " << i;
    }
}

// Decoding straight into RGBA8 gives every kind of file the RGBA pixels its samples mean: grey (v, v, v, 255), grey
// with alpha (v, v, v, a), RGB (r, g, b, 255), and alpha kept where the file has one. JPEG is lossy: near.
TEST(ImageDecode, StraightToRgba8GivesWhatTheSamplesMean) {
    JpegSpec solidRgb;
    solidRgb.pixels = filledSamples(64, {200, 100, 50});
    struct Case {
        const char *name;
        Bytes file;
        Bytes rgba; // the first pixels
        // Largest difference allowed per byte: 0 for lossless files, up to 3 for JPEG, and 1 for
        // the rounding of premultiplied WebP.
        int tolerance;
    };
    // This array and its type hide the table function and the struct of the same names above. The
    // WebP row expects red 255 * 128 / 255 = 128, whereas the palette PNG keeps green at 255 with
    // the same alpha.
    const Case cases[] = {
        {"PNG grey", png(2, 1, PNG_COLOR_TYPE_GRAY, {7, 200}), {7, 7, 7, 255, 200, 200, 200, 255}, 0},
        {"PNG grey and alpha", png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {10, 20, 30, 40}), {10, 10, 10, 20, 30, 30, 30, 40}, 0},
        {"PNG RGB", png(2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}, 0},
        {"PNG RGBA", rgbaPng(2, 1, {9, 8, 7, 6, 5, 4, 3, 2}), {9, 8, 7, 6, 5, 4, 3, 2}, 0},
        {"PNG palette with tRNS", palettePngWithTransparency(), {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255}, 0},
        {"PNG 16-bit RGB", rgb16Png(), {0, 10, 20, 255, 30, 40, 50, 255}, 0},
        {"PNG one-bit grey", oneBitGreyPng(), {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}, 0},
        {"JPEG grey", greyJpeg(), {90, 90, 90, 255}, 2},
        {"JPEG RGB", encodeJpeg(solidRgb), {200, 100, 50, 255, 200, 100, 50, 255}, 3},
        {"JPEG CMYK", cmykJpeg(true, {255, 0, 0, 255}), {255, 0, 0, 255, 255, 0, 0, 255}, 3},
        {"WebP RGB", encodeWebp(2, 1, {1, 2, 3, 4, 5, 6}, false), {1, 2, 3, 255, 4, 5, 6, 255}, 0},
        {"WebP RGBA, premultiplied", encodeWebp(1, 1, {255, 0, 0, 128}), {128, 0, 0, 128}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        // Has to come before the decode, which happens inside initWithImageData. Without it the
        // grey files in this list would give L8 and the opaque colour ones RGB8.
        image.setDecodeToRgba8(true);
        ASSERT_TRUE(image.initWithImageData(c.file.data(), static_cast<uint32_t>(c.file.size())));
        EXPECT_EQ(image.getRenderFormat(), Format::RGBA8);
        EXPECT_FALSE(image.isCompressed());
        ASSERT_EQ(image.getDataLen(), image.getWidth() * image.getHeight() * 4);
        // Guards the loop below, which reads as many bytes as the case lists.
        ASSERT_GE(image.getDataLen(), c.rgba.size());
        for (size_t i = 0; i < c.rgba.size(); ++i) EXPECT_NEAR(image.getData()[i], c.rgba[i], c.tolerance) << "byte " << i;
    }
}

TEST(ImageDecode, WebpWithAlphaIsPremultiplied) {
    const Bytes rgba = decoded(encodeWebp(4, 2, filledSamples(8, {255, 0, 0, 128})), Format::RGBA8);
    // Red is scaled by alpha, 255 * 128 / 255 = 128, with 1 allowed for rounding. Zero channels
    // stay zero and alpha itself is unchanged, so those are compared exactly.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_NEAR(rgba[i], 128, 1);
        EXPECT_EQ(rgba[i + 1], 0);
        EXPECT_EQ(rgba[i + 2], 0);
        EXPECT_EQ(rgba[i + 3], 128);
    }
}

TEST(ImageDecode, DecodedSizesBeyondTheLimitAreRefused) {
    const Bytes file = rgbaPng(64, 64, patternRgba(64, 64));
    // The image needs 64 x 64 x 4 = 16384 bytes. A limit of 16383 refuses it and 16384 accepts it,
    // so the limit itself is still allowed.
    Image::setMaxDecodedBytes(64 * 64 * 4 - 1);
    Image refused;
    EXPECT_FALSE(refused.initWithImageData(file.data(), static_cast<uint32_t>(file.size())));
    Image::setMaxDecodedBytes(64 * 64 * 4);
    Image accepted;
    EXPECT_TRUE(accepted.initWithImageData(file.data(), static_cast<uint32_t>(file.size())));
    // Restores the static limit; otherwise later tests in this process could decode no more than
    // 16384 bytes. The checks above are EXPECTs, so a failing one does not return before this
    // line.
    Image::setMaxDecodedBytes(gfx::MAX_IMAGE_BYTES);
}

TEST(ImageDecode, RawDataAndTakingTheBlock) {
    const Bytes pixels = patternRgba(3, 2);
    Image image;
    // 24 bytes are right for 3 x 2 RGBA pixels, but a width of 0 is refused and no block is left
    // behind.
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 24, 0, 2));
    EXPECT_EQ(image.getData(), nullptr);
    // Fewer bytes than the size asks for are refused, not read past.
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 23, 3, 2));
    ASSERT_TRUE(image.initWithRawData(pixels.data(), 24, 3, 2));
    EXPECT_EQ(image.getRenderFormat(), Format::RGBA8);
    EXPECT_FALSE(image.isCompressed());
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), pixels);
    // A later failing call with width 0 leaves the data untouched.
    const uint8_t *before = image.getData();
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 24, 0, 0));
    // The same pointer, not merely equal bytes: the refused call must neither free nor replace the
    // block.
    EXPECT_EQ(image.getData(), before);

    // Ownership passes to the caller, and the image drops its pointer and length so that it no
    // longer refers to the block.
    uint8_t *block = image.takeData();
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0U);
    EXPECT_EQ(Bytes(block, block + 24), pixels);
    // The block is released with free, so Image has to allocate its data with the malloc family
    // and not with new[].
    free(block);
}

TEST(ImageDecode, EmptyInputIsRefused) {
    Image image;
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    // The first byte of a PNG signature, passed with length 0: the length decides, even though the
    // pointer is valid.
    const uint8_t byte = 0x89;
    EXPECT_FALSE(image.initWithImageData(&byte, 0));
    EXPECT_FALSE(image.initWithImageFile("no-such-image.png"));
    // The path is kept even when the file could not be loaded.
    EXPECT_EQ(image.getFilePath(), "no-such-image.png");
}

} // namespace
} // namespace qz::test
