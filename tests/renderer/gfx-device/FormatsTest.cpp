/*
 * Pins down the format and type tables: image sizes in bytes, block dimensions, the per-format
 * rows and the numeric values of enumerations. formatSize counts in 64 bits, while
 * formatSizeChecked narrows the result to 32 bits and fails when it does not fit. Numeric indices
 * such as 56 and 117 tie the tests to the order of the Format enumerators, so inserting a format
 * means updating them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz::gfx {
namespace {

struct SizeCase {
    Format format;
    uint32_t width, height, depth;
    uint64_t bytes;
};

// Compressed sizes round each side up to whole blocks. ASTC 12x10 at 13 x 11 needs 2 x 2 blocks of
// 16 bytes, so 64, and three slices make 192. Uncompressed sizes are plain products: RGB32F at 3 x
// 2 x 4 is 24 pixels of 12 bytes, 288. A zero side or UNKNOWN gives 0.
TEST(FormatSize, PlainCompressedAndVolumeImages) {
    const SizeCase cases[] = {
        {Format::RGBA8, 4, 4, 1, 64},
        {Format::RGB10A2, 2, 2, 1, 16},
        {Format::DEPTH_STENCIL, 1, 1, 1, 5},
        {Format::LA8, 3, 1, 1, 3},                 // one byte per pixel for two components
        {Format::RGB32F, 3, 2, 4, 288},            // volumes multiply by depth
        {Format::ETC_RGB8, 5, 5, 1, 32},           // 2 x 2 blocks of 8 bytes
        {Format::ETC_RGB8, 1, 1, 1, 8},            // a partial block is a whole block
        {Format::ETC_RGB8, 7, 1, 1, 16},           // one row of blocks, as row-wise staging relies on
        {Format::PVRTC_RGBA2, 8, 8, 1, 16},        // 8 x 4 blocks, no minimum image size
        {Format::PVRTC_RGBA4, 8, 8, 1, 32},
        {Format::ASTC_RGBA_12X10, 13, 11, 1, 64},
        {Format::ASTC_RGBA_12X10, 13, 11, 3, 192}, // depth counts whole slices
        {Format::BC4, 4, 4, 1, 16},
        {Format::BC5_SNORM, 4, 4, 1, 32},
        {Format::ETC2_RGBA8, 4, 8, 1, 32},
        {Format::BC1, 0, 16, 1, 0},
        {Format::ASTC_SRGBA_8X8, 16, 0, 1, 0},
        {Format::UNKNOWN, 16, 16, 1, 0},
    };
    for (const SizeCase &c : cases) {
        EXPECT_EQ(formatSize(c.format, c.width, c.height, c.depth), c.bytes)
            << getFormatInfo(c.format).name << " " << c.width << "x" << c.height << "x" << c.depth;
    }
}

// Sizes that used to wrap around in 32 bits are exact now, and images too large for the device's u32 sizes are
// refused with a logged error instead of handing a 0 size to the copy paths.
TEST(FormatSize, LargeImagesAreExactAndRefusedWhenTooLarge) {
    // 2^32 pixels of 16 bytes are 2^36 bytes, which 32 bits cannot hold.
    EXPECT_EQ(formatSize(Format::RGBA32F, 65536, 65536, 1), uint64_t{1} << 36);
    // About 2^96 pixels overflow even 64 bits, so FORMAT_SIZE_OVERFLOW comes back instead of a
    // wrapped product.
    EXPECT_EQ(formatSize(Format::RGBA8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), FORMAT_SIZE_OVERFLOW);
    EXPECT_EQ(formatSize(Format::ASTC_RGBA_4X4, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), FORMAT_SIZE_OVERFLOW);

    // Starts at a nonzero value so that the check below proves the failing call wrote 0.
    uint32_t bytes = 7;
    const std::string log = test::captureLog([&] { EXPECT_FALSE(formatSizeChecked(Format::RGBA32F, 65536, 65536, 1, bytes)); });
    EXPECT_EQ(bytes, 0U);
    EXPECT_NE(log.find("[ERROR]: Image of format RGBA32F at 65536 x 65536 x 1 exceeds"), std::string::npos) << log;

    // 65535 squared is 4294836225, below the 32-bit maximum of 4294967295.
    EXPECT_TRUE(formatSizeChecked(Format::R8, 65535, 65535, 1, bytes)); // just under the limit
    EXPECT_EQ(bytes, 65535U * 65535U);
}

TEST(FormatTable, EveryRowMatchesItsEnumerator) {
    ASSERT_EQ(static_cast<uint32_t>(Format::COUNT), 117U);
    // The tables and the enum traits are indexed by the enumerator's value, so a missing or
    // swapped row puts names out of step and fails here. Formats from 56 on are the compressed
    // ones, and exactly those have a block size in formatBlocks.
    for (uint32_t v = 0; v < FORMAT_COUNT; ++v) {
        EXPECT_STREQ(formatInfos[v].name, EnumTraits<Format>::entries[v].name);
        EXPECT_EQ(EnumTraits<Format>::entries[v].value, v);
        EXPECT_EQ(formatInfos[v].isCompressed, v >= 56) << formatInfos[v].name;
        EXPECT_EQ(formatBlocks[v].bytes != 0, formatInfos[v].isCompressed) << formatInfos[v].name;
    }
    const FormatInfo &rgb9e5 = formatInfos[53];
    EXPECT_EQ(rgb9e5.size, 4U);
    EXPECT_EQ(rgb9e5.count, 4U);
    EXPECT_TRUE(rgb9e5.hasAlpha);
    const FormatInfo &ds = getFormatInfo(Format::DEPTH_STENCIL);
    EXPECT_TRUE(ds.hasDepth && ds.hasStencil);
    EXPECT_EQ(getFormatInfo(Format::EAC_RG11).size, 2U);
    EXPECT_EQ(getFormatInfo(Format::BC6H_UF16).type, FormatType::UFLOAT);
}

// Uncompressed formats and the out-of-range COUNT both report a 1 x 1 block, so callers can align
// to the result without a special case.
TEST(FormatAlignment, BlockSizesOfCompressedFormats) {
    const struct {
        Format format;
        uint32_t width, height;
    } cases[] = {
        {Format::R8, 1, 1},           {Format::DEPTH_STENCIL, 1, 1},   {Format::PVRTC2_2BPP, 8, 4},
        {Format::PVRTC_RGB4, 4, 4},   {Format::ASTC_SRGBA_10X6, 10, 6}, {Format::BC1, 4, 4},
        {Format::ETC2_SRGB8_A8, 4, 4}, {Format::COUNT, 1, 1},
    };
    for (const auto &c : cases) {
        const FormatAlignment a = formatAlignment(c.format);
        EXPECT_EQ(a.width, c.width) << toNumber(c.format);
        EXPECT_EQ(a.height, c.height) << toNumber(c.format);
    }
}

// Type 21 takes 36 bytes, nine 4-byte values with no padding to 16-byte columns. The sampled
// values from 32 on, COUNT (46) and 1000 included, give 0.
TEST(TypeSize, TightlyPackedShaderTypes) {
    const struct {
        uint32_t type, bytes;
    } cases[] = {{0, 0}, {1, 4}, {4, 16}, {8, 16}, {12, 16}, {16, 16}, {17, 16}, {18, 24}, {20, 24}, {21, 36},
                 {22, 48}, {24, 48}, {25, 64}, {26, 4}, {31, 4}, {32, 0}, {45, 0}, {46, 0}, {1000, 0}};
    for (const auto &c : cases) EXPECT_EQ(getTypeSize(static_cast<Type>(c.type)), c.bytes) << c.type;
}

TEST(Enumerations, ValuesSharedWithScriptsAndBackends) {
    EXPECT_EQ(toNumber(TextureType::TEX2D_ARRAY), 5U);
    EXPECT_EQ(toNumber(PrimitiveMode::TRIANGLE_FAN), 9U);
    EXPECT_EQ(toNumber(BlendFactor::ONE_MINUS_CONSTANT_ALPHA), 14U);
    EXPECT_EQ(toNumber(VsyncMode::HALF), 4U);
    EXPECT_EQ(toNumber(Feature::COUNT), 10U);
    EXPECT_EQ(toNumber(Type::COUNT), 46U);
    EXPECT_EQ(toNumber(AccessFlagBit::SHADING_RATE), 0x8000000U);
    EXPECT_EQ(toNumber(TextureUsageBit::SAMPLED | TextureUsageBit::COLOR_ATTACHMENT), 0x14U);
    EXPECT_STREQ(enumName(ComparisonFunc::GREATER_EQUAL), "GREATER_EQUAL");
    EXPECT_STREQ(enumName(Format::ASTC_SRGBA_12X12), "ASTC_SRGBA_12X12");
    EXPECT_EQ(enumName(static_cast<BufferUsageBit>(0x3)), nullptr); // a set of two bits has no single name
}

} // namespace
} // namespace qz::gfx
