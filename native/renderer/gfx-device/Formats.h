/*
 * Describes pixel formats by expanding one row list several times: here into the Format enum and
 * its EnumTraits entries, and in the source file into two constant tables indexed by the enum's
 * value. FormatInfo tells the size functions whether to count pixels or blocks, and FormatBlock
 * supplies the block dimensions for the second case. formatSize does the arithmetic and reports
 * overflow through a sentinel, while formatSizeChecked builds on it and turns any size too large
 * for 32 bits into a false return. getTypeSize stands apart and reads a table of its own. Nothing
 * here changes at run time, so the functions can be called in any order.
 */
#pragma once

// Pixel and vertex formats: the enumeration and its table come from one list, so a format's value, name, size and
// block rule cannot drift apart. Image byte sizes and shader value sizes are pure functions of constant data.

#include <cstdint>

#include "renderer/gfx-device/Enums.h"

namespace qz::gfx {

// X(name, value, size, count, type, hasAlpha, hasDepth, hasStencil, isCompressed, blockWidth, blockHeight, blockBytes)
// size is bytes per pixel; for compressed formats it is nominal and unused by formatSize, which uses the block rule.
#define QZ_GFX_FORMATS(X) \
    X(UNKNOWN, 0, 0, 0, NONE, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(A8, 1, 1, 1, UNORM, 1, 0, 0, 0, 0, 0, 0)                                                                      \
    X(L8, 2, 1, 1, UNORM, 0, 0, 0, 0, 0, 0, 0)                                                                      \
    X(LA8, 3, 1, 2, UNORM, 0, 0, 0, 0, 0, 0, 0)                                                                     \
    X(R8, 4, 1, 1, UNORM, 0, 0, 0, 0, 0, 0, 0)                                                                      \
    X(R8SN, 5, 1, 1, SNORM, 0, 0, 0, 0, 0, 0, 0)                                                                    \
    X(R8UI, 6, 1, 1, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                     \
    X(R8I, 7, 1, 1, INT, 0, 0, 0, 0, 0, 0, 0)                                                                       \
    X(R16F, 8, 2, 1, FLOAT, 0, 0, 0, 0, 0, 0, 0)                                                                    \
    X(R16UI, 9, 2, 1, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                    \
    X(R16I, 10, 2, 1, INT, 0, 0, 0, 0, 0, 0, 0)                                                                     \
    X(R32F, 11, 4, 1, FLOAT, 0, 0, 0, 0, 0, 0, 0)                                                                   \
    X(R32UI, 12, 4, 1, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                   \
    X(R32I, 13, 4, 1, INT, 0, 0, 0, 0, 0, 0, 0)                                                                     \
    X(RG8, 14, 2, 2, UNORM, 0, 0, 0, 0, 0, 0, 0)                                                                    \
    X(RG8SN, 15, 2, 2, SNORM, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RG8UI, 16, 2, 2, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                   \
    X(RG8I, 17, 2, 2, INT, 0, 0, 0, 0, 0, 0, 0)                                                                     \
    X(RG16F, 18, 4, 2, FLOAT, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RG16UI, 19, 4, 2, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RG16I, 20, 4, 2, INT, 0, 0, 0, 0, 0, 0, 0)                                                                    \
    X(RG32F, 21, 8, 2, FLOAT, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RG32UI, 22, 8, 2, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RG32I, 23, 8, 2, INT, 0, 0, 0, 0, 0, 0, 0)                                                                    \
    X(RGB8, 24, 3, 3, UNORM, 0, 0, 0, 0, 0, 0, 0)                                                                   \
    X(SRGB8, 25, 3, 3, UNORM, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RGB8SN, 26, 3, 3, SNORM, 0, 0, 0, 0, 0, 0, 0)                                                                 \
    X(RGB8UI, 27, 3, 3, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RGB8I, 28, 3, 3, INT, 0, 0, 0, 0, 0, 0, 0)                                                                    \
    X(RGB16F, 29, 6, 3, FLOAT, 0, 0, 0, 0, 0, 0, 0)                                                                 \
    X(RGB16UI, 30, 6, 3, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                 \
    X(RGB16I, 31, 6, 3, INT, 0, 0, 0, 0, 0, 0, 0)                                                                   \
    X(RGB32F, 32, 12, 3, FLOAT, 0, 0, 0, 0, 0, 0, 0)                                                                \
    X(RGB32UI, 33, 12, 3, UINT, 0, 0, 0, 0, 0, 0, 0)                                                                \
    X(RGB32I, 34, 12, 3, INT, 0, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RGBA8, 35, 4, 4, UNORM, 1, 0, 0, 0, 0, 0, 0)                                                                  \
    X(BGRA8, 36, 4, 4, UNORM, 1, 0, 0, 0, 0, 0, 0)                                                                  \
    X(SRGB8_A8, 37, 4, 4, UNORM, 1, 0, 0, 0, 0, 0, 0)                                                               \
    X(RGBA8SN, 38, 4, 4, SNORM, 1, 0, 0, 0, 0, 0, 0)                                                                \
    X(RGBA8UI, 39, 4, 4, UINT, 1, 0, 0, 0, 0, 0, 0)                                                                 \
    X(RGBA8I, 40, 4, 4, INT, 1, 0, 0, 0, 0, 0, 0)                                                                   \
    X(RGBA16F, 41, 8, 4, FLOAT, 1, 0, 0, 0, 0, 0, 0)                                                                \
    X(RGBA16UI, 42, 8, 4, UINT, 1, 0, 0, 0, 0, 0, 0)                                                                \
    X(RGBA16I, 43, 8, 4, INT, 1, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RGBA32F, 44, 16, 4, FLOAT, 1, 0, 0, 0, 0, 0, 0)                                                               \
    X(RGBA32UI, 45, 16, 4, UINT, 1, 0, 0, 0, 0, 0, 0)                                                               \
    X(RGBA32I, 46, 16, 4, INT, 1, 0, 0, 0, 0, 0, 0)                                                                 \
    X(R5G6B5, 47, 2, 3, UNORM, 0, 0, 0, 0, 0, 0, 0)                                                                 \
    X(R11G11B10F, 48, 4, 3, FLOAT, 0, 0, 0, 0, 0, 0, 0)                                                             \
    X(RGB5A1, 49, 2, 4, UNORM, 1, 0, 0, 0, 0, 0, 0)                                                                 \
    X(RGBA4, 50, 2, 4, UNORM, 1, 0, 0, 0, 0, 0, 0)                                                                  \
    X(RGB10A2, 51, 4, 4, UNORM, 1, 0, 0, 0, 0, 0, 0)                                                                \
    X(RGB10A2UI, 52, 4, 4, UINT, 1, 0, 0, 0, 0, 0, 0)                                                               \
    X(RGB9E5, 53, 4, 4, FLOAT, 1, 0, 0, 0, 0, 0, 0)                                                                 \
    X(DEPTH, 54, 4, 1, FLOAT, 0, 1, 0, 0, 0, 0, 0)                                                                  \
    X(DEPTH_STENCIL, 55, 5, 2, FLOAT, 0, 1, 1, 0, 0, 0, 0)                                                          \
    X(BC1, 56, 1, 3, UNORM, 0, 0, 0, 1, 4, 4, 8)                                                                    \
    X(BC1_ALPHA, 57, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 8)                                                              \
    X(BC1_SRGB, 58, 1, 3, UNORM, 0, 0, 0, 1, 4, 4, 8)                                                               \
    X(BC1_SRGB_ALPHA, 59, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 8)                                                         \
    X(BC2, 60, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                                   \
    X(BC2_SRGB, 61, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                              \
    X(BC3, 62, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                                   \
    X(BC3_SRGB, 63, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                              \
    X(BC4, 64, 1, 1, UNORM, 0, 0, 0, 1, 4, 4, 16)                                                                   \
    X(BC4_SNORM, 65, 1, 1, SNORM, 0, 0, 0, 1, 4, 4, 16)                                                             \
    X(BC5, 66, 1, 2, UNORM, 0, 0, 0, 1, 4, 4, 32)                                                                   \
    X(BC5_SNORM, 67, 1, 2, SNORM, 0, 0, 0, 1, 4, 4, 32)                                                             \
    X(BC6H_UF16, 68, 1, 3, UFLOAT, 0, 0, 0, 1, 4, 4, 16)                                                            \
    X(BC6H_SF16, 69, 1, 3, FLOAT, 0, 0, 0, 1, 4, 4, 16)                                                             \
    X(BC7, 70, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                                   \
    X(BC7_SRGB, 71, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                              \
    X(ETC_RGB8, 72, 1, 3, UNORM, 0, 0, 0, 1, 4, 4, 8)                                                               \
    X(ETC2_RGB8, 73, 1, 3, UNORM, 0, 0, 0, 1, 4, 4, 8)                                                              \
    X(ETC2_SRGB8, 74, 1, 3, UNORM, 0, 0, 0, 1, 4, 4, 8)                                                             \
    X(ETC2_RGB8_A1, 75, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 8)                                                           \
    X(ETC2_SRGB8_A1, 76, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 8)                                                          \
    X(ETC2_RGBA8, 77, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                            \
    X(ETC2_SRGB8_A8, 78, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                         \
    X(EAC_R11, 79, 1, 1, UNORM, 0, 0, 0, 1, 4, 4, 8)                                                                \
    X(EAC_R11SN, 80, 1, 1, SNORM, 0, 0, 0, 1, 4, 4, 8)                                                              \
    X(EAC_RG11, 81, 2, 2, UNORM, 0, 0, 0, 1, 4, 4, 16)                                                              \
    X(EAC_RG11SN, 82, 2, 2, SNORM, 0, 0, 0, 1, 4, 4, 16)                                                            \
    X(PVRTC_RGB2, 83, 2, 3, UNORM, 0, 0, 0, 1, 8, 4, 8)                                                             \
    X(PVRTC_RGBA2, 84, 2, 4, UNORM, 1, 0, 0, 1, 8, 4, 8)                                                            \
    X(PVRTC_RGB4, 85, 2, 3, UNORM, 0, 0, 0, 1, 4, 4, 8)                                                             \
    X(PVRTC_RGBA4, 86, 2, 4, UNORM, 1, 0, 0, 1, 4, 4, 8)                                                            \
    X(PVRTC2_2BPP, 87, 2, 4, UNORM, 1, 0, 0, 1, 8, 4, 8)                                                            \
    X(PVRTC2_4BPP, 88, 2, 4, UNORM, 1, 0, 0, 1, 4, 4, 8)                                                            \
    X(ASTC_RGBA_4X4, 89, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                         \
    X(ASTC_RGBA_5X4, 90, 1, 4, UNORM, 1, 0, 0, 1, 5, 4, 16)                                                         \
    X(ASTC_RGBA_5X5, 91, 1, 4, UNORM, 1, 0, 0, 1, 5, 5, 16)                                                         \
    X(ASTC_RGBA_6X5, 92, 1, 4, UNORM, 1, 0, 0, 1, 6, 5, 16)                                                         \
    X(ASTC_RGBA_6X6, 93, 1, 4, UNORM, 1, 0, 0, 1, 6, 6, 16)                                                         \
    X(ASTC_RGBA_8X5, 94, 1, 4, UNORM, 1, 0, 0, 1, 8, 5, 16)                                                         \
    X(ASTC_RGBA_8X6, 95, 1, 4, UNORM, 1, 0, 0, 1, 8, 6, 16)                                                         \
    X(ASTC_RGBA_8X8, 96, 1, 4, UNORM, 1, 0, 0, 1, 8, 8, 16)                                                         \
    X(ASTC_RGBA_10X5, 97, 1, 4, UNORM, 1, 0, 0, 1, 10, 5, 16)                                                       \
    X(ASTC_RGBA_10X6, 98, 1, 4, UNORM, 1, 0, 0, 1, 10, 6, 16)                                                       \
    X(ASTC_RGBA_10X8, 99, 1, 4, UNORM, 1, 0, 0, 1, 10, 8, 16)                                                       \
    X(ASTC_RGBA_10X10, 100, 1, 4, UNORM, 1, 0, 0, 1, 10, 10, 16)                                                    \
    X(ASTC_RGBA_12X10, 101, 1, 4, UNORM, 1, 0, 0, 1, 12, 10, 16)                                                    \
    X(ASTC_RGBA_12X12, 102, 1, 4, UNORM, 1, 0, 0, 1, 12, 12, 16)                                                    \
    X(ASTC_SRGBA_4X4, 103, 1, 4, UNORM, 1, 0, 0, 1, 4, 4, 16)                                                       \
    X(ASTC_SRGBA_5X4, 104, 1, 4, UNORM, 1, 0, 0, 1, 5, 4, 16)                                                       \
    X(ASTC_SRGBA_5X5, 105, 1, 4, UNORM, 1, 0, 0, 1, 5, 5, 16)                                                       \
    X(ASTC_SRGBA_6X5, 106, 1, 4, UNORM, 1, 0, 0, 1, 6, 5, 16)                                                       \
    X(ASTC_SRGBA_6X6, 107, 1, 4, UNORM, 1, 0, 0, 1, 6, 6, 16)                                                       \
    X(ASTC_SRGBA_8X5, 108, 1, 4, UNORM, 1, 0, 0, 1, 8, 5, 16)                                                       \
    X(ASTC_SRGBA_8X6, 109, 1, 4, UNORM, 1, 0, 0, 1, 8, 6, 16)                                                       \
    X(ASTC_SRGBA_8X8, 110, 1, 4, UNORM, 1, 0, 0, 1, 8, 8, 16)                                                       \
    X(ASTC_SRGBA_10X5, 111, 1, 4, UNORM, 1, 0, 0, 1, 10, 5, 16)                                                     \
    X(ASTC_SRGBA_10X6, 112, 1, 4, UNORM, 1, 0, 0, 1, 10, 6, 16)                                                     \
    X(ASTC_SRGBA_10X8, 113, 1, 4, UNORM, 1, 0, 0, 1, 10, 8, 16)                                                     \
    X(ASTC_SRGBA_10X10, 114, 1, 4, UNORM, 1, 0, 0, 1, 10, 10, 16)                                                   \
    X(ASTC_SRGBA_12X10, 115, 1, 4, UNORM, 1, 0, 0, 1, 12, 10, 16)                                                   \
    X(ASTC_SRGBA_12X12, 116, 1, 4, UNORM, 1, 0, 0, 1, 12, 12, 16)                                                   

// The variadic part swallows the ten columns the enum doesn't need. The comma ends each expansion,
// which lets COUNT follow the list directly in the enum below.
#define QZ_GFX_FORMAT_ENUMERATOR_(name, value, ...) name = (value),
// The string is made from the row's first column, so renaming a row changes the enumerator and its
// text together.
#define QZ_GFX_FORMAT_ENTRY_(name, value, ...) EnumEntry{#name, (value)},
// Values run from 0 to 116 without gaps because they serve directly as table indices. A new format
// therefore goes at the end with the value 117, and COUNT moves to 118. If COUNT stayed behind,
// the compiler would accept it as a second name for the new format, since enumerators may share a
// value. A zero-initialised Format is UNKNOWN. The fixed 32-bit underlying type lets a variable
// hold numbers outside the list, which is why the lookups check their range.
enum class Format : uint32_t { QZ_GFX_FORMATS(QZ_GFX_FORMAT_ENUMERATOR_) COUNT = 117 };
// A specialisation has to be declared before any code that would instantiate EnumTraits<Format>,
// so it sits right behind the enum.
template <>
struct EnumTraits<Format> {
    static constexpr const char *name = "Format";
    // Format values are consecutive numbers and not separate bits, so they cannot be combined: A8
    // | L8 would be 1 | 2 = 3, which is the value of LA8.
    static constexpr bool isBits = false;
    // Holds 118 entries, the 117 formats followed by COUNT, with each entry's position equal to
    // its value. Code that walks the array to list real formats has to leave out the last one.
    static constexpr EnumEntry entries[] = {QZ_GFX_FORMATS(QZ_GFX_FORMAT_ENTRY_) EnumEntry{"COUNT", 117}};
};
#undef QZ_GFX_FORMAT_ENUMERATOR_
#undef QZ_GFX_FORMAT_ENTRY_

// The number 117 is written three times: here, as the enum's COUNT and in the last traits entry.
// All three must change together when a row is added. If this one is too small, the tables in the
// source file get too many initialisers and the build fails; if it is too large, the build
// succeeds and the surplus entries keep their default values.
constexpr uint32_t FORMAT_COUNT = 117;

// The source file fills this by position, so the member order must match the argument order of its
// FormatInfo expansion. Swapping size with count, or two of the flags, would still compile and
// silently give every format wrong data.
struct FormatInfo {
    // Points to a string literal in the table entries, so it lives as long as the program and must
    // not be freed.
    const char *name{""};
    // Enough for plain formats: RGBA16F has 8, so 10 x 10 pixels take 800 bytes. It must not be
    // multiplied out for compressed ones: ETC2_RGB8 has 1 here, yet its 4 x 4 block of 8 bytes
    // works out at half a byte per pixel.
    uint32_t size{0};
    // Number of components. Dividing size by it does not give a component's width for packed
    // formats: R5G6B5 has 3 components in 2 bytes.
    uint32_t count{0};
    // One value for the whole format, so DEPTH_STENCIL reports FLOAT although it has two
    // components. Only UNKNOWN has NONE.
    FormatType type{FormatType::NONE};
    bool hasAlpha{false};
    // Set for both DEPTH and DEPTH_STENCIL, so testing this flag alone does not tell the two
    // apart; hasStencil does.
    bool hasDepth{false};
    bool hasStencil{false};
    // Selects the block rule in formatSize and formatAlignment. Each row that sets it must also
    // give non-zero block sides, because formatSize returns 0 for a compressed format without
    // them.
    bool isCompressed{false};
};

// Block rule of a compressed format: width x height pixels per block of `bytes` bytes; all 0 for plain formats.
struct FormatBlock {
    // Need not equal the height: PVRTC_RGB2 uses 8 x 4 blocks and ASTC_RGBA_10X6 uses 10 x 6. A
    // side not yet in the table would still be counted correctly, through the general division in
    // the source file.
    uint32_t width{0};
    uint32_t height{0};
    // Charged in full even if the image covers only part of the block, so a 1 x 1 image in
    // ETC2_RGB8 takes 8 bytes. The ASTC rows all have 16 whatever their block sides, which is why
    // larger blocks give smaller images.
    uint32_t bytes{0};
};

// Differs from FormatBlock in its neutral value: plain formats have sides of 0 there but 1 here,
// so a caller can divide or round by these numbers without first asking whether the format is
// compressed.
struct FormatAlignment {
    uint32_t width{1};
    uint32_t height{1};
};

// Indexed by Format value. Constant data: safe to read from any thread and from static initialisers.
extern const FormatInfo formatInfos[FORMAT_COUNT];
// Shares its index with formatInfos. Plain formats have zero sides here, so check isCompressed
// before dividing by one.
extern const FormatBlock formatBlocks[FORMAT_COUNT];

// Any value outside the table, COUNT included, falls back to entry 0, so the caller gets the
// UNKNOWN entry with size 0 and never an invalid reference. The index is unsigned, so one
// comparison covers the whole range. The reference stays valid for the life of the program.
inline const FormatInfo &getFormatInfo(Format format) {
    const auto index = static_cast<uint32_t>(format);
    return formatInfos[index < FORMAT_COUNT ? index : 0];
}

// Byte size of an image of the given extent, computed in 64 bits so that large extents cannot wrap around.
// Compressed formats count whole blocks (a 1-pixel row is one row of blocks); a zero extent gives 0.
// Returns FORMAT_SIZE_OVERFLOW when even 64 bits cannot hold it; values of unknown formats give 0.
constexpr uint64_t FORMAT_SIZE_OVERFLOW = ~uint64_t{0};
// Plain formats multiply width, height, depth and bytes per pixel, with no row padding. Compressed
// formats round width and height up to whole blocks separately and then multiply by depth, which
// is not grouped into blocks. ASTC_RGBA_8X5 at 20 x 12 x 2 needs 3 x 3 blocks per slice, 18 in
// all, and 18 x 16 = 288 bytes. The result covers one extent only, so a chain of mip levels needs
// one call per level. A result of 0 may mean an empty extent or an unknown format.
uint64_t formatSize(Format format, uint32_t width, uint32_t height, uint32_t depth);

// Byte sizes are kept and passed as u32 across the device interface (texture sizes, copy offsets, memory
// statistics), so an image must not be larger than this.
constexpr uint64_t MAX_IMAGE_BYTES = 0xFFFFFFFFu;

// formatSize narrowed for storage: true with the size in `bytes`, or false (bytes 0, and an ERROR line naming the
// format and extent) when the image is larger than MAX_IMAGE_BYTES. Callers that allocate or copy image data
// must refuse the operation on false.
bool formatSizeChecked(Format format, uint32_t width, uint32_t height, uint32_t depth, uint32_t &bytes);

// Gives the block sides of a compressed format, such as 8 x 5 for ASTC_RGBA_8X5, and 1 x 1 for
// plain and out-of-range formats. Blocks cannot be split, so offsets into compressed image data
// fall on multiples of these sides: with 8 x 5 blocks, x = 16 and y = 10 start a block, while x =
// 12 lies inside one.
FormatAlignment formatAlignment(Format format);

// Byte size of a shader value type (tightly packed: MAT3 is 36); 0 for unknown or out-of-range values.
uint32_t getTypeSize(Type type);

} // namespace qz::gfx
