/*
 * Builds the two format tables from the shared row list and answers size and alignment queries
 * from them. A query turns the format into an index, rejects one outside the table, then takes
 * either the per-pixel or the whole-block path depending on isCompressed. Size arithmetic runs in
 * 64 bits with overflow checks, and formatSizeChecked narrows the result last.
 */
#include "renderer/gfx-device/Formats.h"

#include "base/Log.h"

namespace qz::gfx {

#define QZ_GFX_FORMAT_INFO_(name, value, size, count, type, alpha, depth, stencil, compressed, bw, bh, bytes)         \
    FormatInfo{#name, size, count, FormatType::type, alpha != 0, depth != 0, stencil != 0, compressed != 0},
#define QZ_GFX_FORMAT_BLOCK_(name, value, size, count, type, alpha, depth, stencil, compressed, bw, bh, bytes)        \
    FormatBlock{bw, bh, bytes},

// Elements are placed by position, so a row's value must equal its place in the list. Too few rows
// would still compile and leave default entries at the end.
const FormatInfo formatInfos[FORMAT_COUNT] = {QZ_GFX_FORMATS(QZ_GFX_FORMAT_INFO_)};
const FormatBlock formatBlocks[FORMAT_COUNT] = {QZ_GFX_FORMATS(QZ_GFX_FORMAT_BLOCK_)};

#undef QZ_GFX_FORMAT_INFO_
#undef QZ_GFX_FORMAT_BLOCK_

namespace {

// Checked product: false when a * b does not fit in 64 bits.
bool multiply(uint64_t a, uint64_t b, uint64_t &out) { return !__builtin_mul_overflow(a, b, &out); }

// Whole blocks covering `pixels`. Every block side in the table is one of these, so each division has a constant
// divisor; this runs on every upload and staging step.
uint64_t blockCount(uint32_t pixels, uint32_t side) {
    // Widened before rounding up, so the addition cannot wrap near the 32-bit maximum. With side
    // 4, 0 pixels give 0 blocks and 5 pixels give (5 + 3) / 4 = 2.
    const uint64_t p = pixels;
    switch (side) {
        case 4: return (p + 3) / 4;
        case 5: return (p + 4) / 5;
        case 6: return (p + 5) / 6;
        case 8: return (p + 7) / 8;
        case 10: return (p + 9) / 10;
        case 12: return (p + 11) / 12;
        default: return (p + side - 1) / side;
    }
}

constexpr uint32_t TYPE_SIZES[] = {
    0,                                            // UNKNOWN
    4,  8,  12, 16,                               // BOOL..BOOL4
    4,  8,  12, 16,                               // INT..INT4
    4,  8,  12, 16,                               // UINT..UINT4
    4,  8,  12, 16,                               // FLOAT..FLOAT4
    16, 24, 32, 24, 36, 48, 32, 48, 64,           // MAT2..MAT4
    4,  4,  4,  4,  4,  4,                        // the six sampler kinds
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, // SAMPLER..SUBPASS_INPUT
};
// Catches a missing or extra entry, but not two entries in the wrong order.
static_assert(sizeof(TYPE_SIZES) / sizeof(TYPE_SIZES[0]) == static_cast<uint32_t>(Type::COUNT));

} // namespace

uint64_t formatSize(Format format, uint32_t width, uint32_t height, uint32_t depth) {
    const auto index = static_cast<uint32_t>(format);
    if (index >= FORMAT_COUNT) return 0;
    const FormatInfo &info = formatInfos[index];
    uint64_t bytes = 0;
    if (!info.isCompressed) {
        uint64_t pixels = 0;
        // The product of two 32-bit values fits in 64 bits, so only the later factors need a
        // check.
        if (!multiply(uint64_t{width} * height, depth, pixels) || !multiply(pixels, info.size, bytes)) {
            return FORMAT_SIZE_OVERFLOW;
        }
        return bytes;
    }
    const FormatBlock &block = formatBlocks[index];
    // Keeps a zero side away from the division in blockCount.
    if (block.width == 0 || block.height == 0) return 0;
    const uint64_t blocksX = blockCount(width, block.width);
    const uint64_t blocksY = blockCount(height, block.height);
    uint64_t blocks = 0;
    if (!multiply(blocksX * blocksY, depth, blocks) || !multiply(blocks, block.bytes, bytes)) {
        return FORMAT_SIZE_OVERFLOW;
    }
    return bytes;
}

bool formatSizeChecked(Format format, uint32_t width, uint32_t height, uint32_t depth, uint32_t &bytes) {
    const uint64_t size = formatSize(format, width, height, depth);
    // FORMAT_SIZE_OVERFLOW is the largest 64-bit value, so this one test rejects it too. A size
    // equal to the limit passes, and the cast below then loses nothing.
    if (size > MAX_IMAGE_BYTES) {
        bytes = 0;
        QZ_LOGE("Image of format %s at %u x %u x %u exceeds the device's %llu-byte limit.",
                getFormatInfo(format).name, width, height, depth, static_cast<unsigned long long>(MAX_IMAGE_BYTES));
        return false;
    }
    bytes = static_cast<uint32_t>(size);
    return true;
}

FormatAlignment formatAlignment(Format format) {
    const auto index = static_cast<uint32_t>(format);
    if (index >= FORMAT_COUNT || !formatInfos[index].isCompressed) return {1, 1};
    return {formatBlocks[index].width, formatBlocks[index].height};
}

uint32_t getTypeSize(Type type) {
    const auto index = static_cast<uint32_t>(type);
    return index < static_cast<uint32_t>(Type::COUNT) ? TYPE_SIZES[index] : 0;
}

} // namespace qz::gfx
