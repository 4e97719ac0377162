/*
 * Translates the renderer's enums into OpenGL ES values, and GL uniform types back into the
 * renderer's Type. Pixel formats go through one table built at compile time, uniform types through
 * one list expanded in both directions, and the simpler enums through arrays indexed by the enum's
 * numeric value; filters and barriers are worked out in code. Nothing here calls GL or changes
 * shared state, so the functions need no current context, no loaded entry points and no order of
 * calls. Input without a mapping mostly gives 0, but some mappings have a fallback of their own.
 */
#include "renderer/gfx-gles3/GLES3Mappings.h"

#include <array>

#include "renderer/gfx-gles3/GLES3Loader.h"

namespace qz::gfx {

namespace {

// X(format, internal format, pixel format, component type). Formats not listed map to 0, 0, 0.
#define QZ_GLES3_FORMAT_MAP(X)                                                                                 \
    X(A8, GL_ALPHA, GL_ALPHA, 0)                                                                               \
    X(L8, GL_LUMINANCE, GL_LUMINANCE, 0)                                                                       \
    X(LA8, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, 0)                                                          \
    X(R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE)                                                                     \
    X(RG8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE)                                                                    \
    X(RGB8, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE)                                                                 \
    X(RGBA8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)                                                              \
    X(R8SN, GL_R8_SNORM, GL_RED, GL_BYTE)                                                                      \
    X(RG8SN, GL_RG8_SNORM, GL_RG, GL_BYTE)                                                                     \
    X(RGB8SN, GL_RGB8_SNORM, GL_RGB, GL_BYTE)                                                                  \
    X(RGBA8SN, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE)                                                               \
    X(R8UI, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE)                                                         \
    X(RG8UI, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE)                                                        \
    X(RGB8UI, GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE)                                                     \
    X(RGBA8UI, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE)                                                  \
    X(R8I, GL_R8I, GL_RED_INTEGER, GL_BYTE)                                                                    \
    X(RG8I, GL_RG8I, GL_RG_INTEGER, GL_BYTE)                                                                   \
    X(RGB8I, GL_RGB8I, GL_RGB_INTEGER, GL_BYTE)                                                                \
    X(RGBA8I, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE)                                                             \
    X(R16F, GL_R16F, GL_RED, GL_HALF_FLOAT)                                                                    \
    X(RG16F, GL_RG16F, GL_RG, GL_HALF_FLOAT)                                                                   \
    X(RGB16F, GL_RGB16F, GL_RGB, GL_HALF_FLOAT)                                                                \
    X(RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT)                                                             \
    X(R16UI, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT)                                                      \
    X(RG16UI, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT)                                                     \
    X(RGB16UI, GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT)                                                  \
    X(RGBA16UI, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT)                                               \
    X(R16I, GL_R16I, GL_RED_INTEGER, GL_SHORT)                                                                 \
    X(RG16I, GL_RG16I, GL_RG_INTEGER, GL_SHORT)                                                                \
    X(RGB16I, GL_RGB16I, GL_RGB_INTEGER, GL_SHORT)                                                             \
    X(RGBA16I, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT)                                                          \
    X(R32F, GL_R32F, GL_RED, GL_FLOAT)                                                                         \
    X(RG32F, GL_RG32F, GL_RG, GL_FLOAT)                                                                        \
    X(RGB32F, GL_RGB32F, GL_RGB, GL_FLOAT)                                                                     \
    X(RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT)                                                                  \
    X(R32UI, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT)                                                        \
    X(RG32UI, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT)                                                       \
    X(RGB32UI, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT)                                                    \
    X(RGBA32UI, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT)                                                 \
    X(R32I, GL_R32I, GL_RED_INTEGER, GL_INT)                                                                   \
    X(RG32I, GL_RG32I, GL_RG_INTEGER, GL_INT)                                                                  \
    X(RGB32I, GL_RGB32I, GL_RGB_INTEGER, GL_INT)                                                               \
    X(RGBA32I, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT)                                                            \
    X(SRGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE)                                                               \
    X(SRGB8_A8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE)                                                    \
    X(R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5)                                                      \
    X(R11G11B10F, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV)                                  \
    X(RGB5A1, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1)                                                  \
    X(RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4)                                                     \
    X(RGB10A2, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV)                                           \
    X(RGB10A2UI, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV)                               \
    X(RGB9E5, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV)                                                 \
    X(DEPTH, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT)                                              \
    X(DEPTH_STENCIL, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8)                              \
    X(BC1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE)                 \
    X(BC1_ALPHA, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0)                        \
    X(BC1_SRGB, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE)          \
    X(BC1_SRGB_ALPHA, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0)       \
    X(BC2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_UNSIGNED_BYTE)               \
    X(BC2_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_UNSIGNED_BYTE) \
    X(BC3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_UNSIGNED_BYTE)               \
    X(BC3_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_UNSIGNED_BYTE) \
    X(BC4, 0, 0, GL_UNSIGNED_BYTE)                                                                             \
    X(BC5, 0, 0, GL_UNSIGNED_BYTE)                                                                             \
    X(BC7, 0, 0, GL_UNSIGNED_BYTE)                                                                             \
    X(BC7_SRGB, 0, 0, GL_UNSIGNED_BYTE)                                                                        \
    X(BC4_SNORM, 0, 0, GL_BYTE)                                                                                \
    X(BC5_SNORM, 0, 0, GL_BYTE)                                                                                \
    X(BC6H_UF16, 0, 0, GL_FLOAT)                                                                               \
    X(BC6H_SF16, 0, 0, GL_FLOAT)                                                                               \
    X(ETC_RGB8, GL_ETC1_RGB8_OES, GL_ETC1_RGB8_OES, GL_UNSIGNED_BYTE)                                          \
    X(ETC2_RGB8, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, GL_UNSIGNED_BYTE)                           \
    X(ETC2_SRGB8, GL_COMPRESSED_SRGB8_ETC2, GL_COMPRESSED_SRGB8_ETC2, GL_UNSIGNED_BYTE)                        \
    X(ETC2_RGB8_A1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,  \
      GL_UNSIGNED_BYTE)                                                                                        \
    X(ETC2_SRGB8_A1, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, \
      GL_UNSIGNED_BYTE)                                                                                        \
    X(ETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_UNSIGNED_BYTE)                \
    X(ETC2_SRGB8_A8, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0)              \
    X(EAC_R11, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_R11_EAC, GL_UNSIGNED_BYTE)                                 \
    X(EAC_R11SN, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, GL_BYTE)                          \
    X(EAC_RG11, GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_RG11_EAC, GL_UNSIGNED_BYTE)                              \
    X(EAC_RG11SN, GL_COMPRESSED_SIGNED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC, GL_BYTE)                       \
    X(PVRTC_RGB2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_UNSIGNED_BYTE)    \
    X(PVRTC_RGBA2, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_UNSIGNED_BYTE) \
    X(PVRTC_RGB4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_UNSIGNED_BYTE)    \
    X(PVRTC_RGBA4, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_UNSIGNED_BYTE) \
    X(PVRTC2_2BPP, 0, 0, GL_UNSIGNED_BYTE)                                                                     \
    X(PVRTC2_4BPP, 0, 0, GL_UNSIGNED_BYTE)

// ASTC block sizes in Format order; the GL enums of each family run consecutively in the same order.
#define QZ_GLES3_ASTC_SIZES(X) \
    X(4X4) X(5X4) X(5X5) X(6X5) X(6X6) X(8X5) X(8X6) X(8X8) X(10X5) X(10X6) X(10X8) X(10X10) X(12X10) X(12X12)

// One row of the format table. A zero has to be read per field: A8 has formats but type 0, while
// BC7 has a type but both formats 0, so a single zero field does not prove that a format is absent
// from the table.
struct GLFormatTriple {
    uint32_t internalFormat{0};
    // For the block-compressed rows that have a mapping this repeats internalFormat, because GL's
    // compressed upload calls take the compressed enum itself as their format argument.
    uint32_t format{0};
    uint32_t type{0};
};

// Starts from all-zero rows and then writes two groups: the formats spelled out in the map, and
// the ASTC formats, whose GL values are computed. A format that is in neither group keeps its
// zeros.
constexpr std::array<GLFormatTriple, FORMAT_COUNT> buildFormatTable() {
    std::array<GLFormatTriple, FORMAT_COUNT> table{};
// The row is placed by the enumerator's value, so the order of the map is free and Format may be
// renumbered without touching it. Were a format listed twice, the later row would win.
#define QZ_GLES3_FORMAT_ROW(name, internalFormat, pixelFormat, componentType) \
    table[static_cast<uint32_t>(Format::name)] = {internalFormat, pixelFormat, componentType};
    QZ_GLES3_FORMAT_MAP(QZ_GLES3_FORMAT_ROW)
#undef QZ_GLES3_FORMAT_ROW
    uint32_t i = 0;
// Writes the linear and the sRGB row of one block size, then advances i once, so both families
// stay at the same offset. 5X5 is third in the list, so i is 2 and the rows hold 0x93B2 and
// 0x93D2.
#define QZ_GLES3_ASTC_ROW(size)                                                                                \
    table[static_cast<uint32_t>(Format::ASTC_RGBA_##size)] = {GL_COMPRESSED_RGBA_ASTC_4x4 + i,                 \
                                                              GL_COMPRESSED_RGBA_ASTC_4x4 + i, GL_UNSIGNED_BYTE}; \
    table[static_cast<uint32_t>(Format::ASTC_SRGBA_##size)] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4 + i,        \
                                                               GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4 + i,        \
                                                               GL_UNSIGNED_BYTE};                              \
    ++i;
    // Here the order of the list does matter: the offset is the position in the list, not the size
    // in the name. A size moved or left out would shift the GL value of those after it.
    QZ_GLES3_ASTC_SIZES(QZ_GLES3_ASTC_ROW)
#undef QZ_GLES3_ASTC_ROW
    return table;
}

// Being constexpr, the table exists before any dynamic initialization runs, so static objects
// elsewhere may already use the mappings. An enumerator at or past FORMAT_COUNT in the lists would
// stop the build, since the write would fall outside the array during constant evaluation.
constexpr std::array<GLFormatTriple, FORMAT_COUNT> formatTable = buildFormatTable();

// Checks the end of the computed run: 12X12 is the fourteenth size, so its offset is 13 and 0x93B0
// + 13 = 0x93BD. A size added or dropped before it breaks the build; two middle sizes swapped
// would not.
static_assert(formatTable[static_cast<uint32_t>(Format::ASTC_RGBA_12X12)].internalFormat == 0x93BD);
// The same check for the sRGB family: 0x93D0 + 13 = 0x93DD.
static_assert(formatTable[static_cast<uint32_t>(Format::ASTC_SRGBA_12X12)].internalFormat == 0x93DD);

// The shared lookup behind the three format mappings. It returns a reference to static storage in
// both cases, so the result stays valid after the call.
const GLFormatTriple &formatRow(Format format) {
    // The row of zeros for values outside the table, which makes an out-of-range format look the
    // same as one that has no mapping.
    static const GLFormatTriple none{};
    auto index = static_cast<uint32_t>(format);
    // Valid indices end at FORMAT_COUNT - 1, so FORMAT_COUNT itself also gets the empty row. The
    // index is unsigned, so this one comparison covers both ends of the range.
    return index < FORMAT_COUNT ? formatTable[index] : none;
}

// N is deduced from the array, so the bound follows the table when entries are added or removed.
// Taking the table by reference is what keeps its length; a pointer parameter would lose it.
template <size_t N>
uint32_t lookUp(const uint32_t (&table)[N], uint32_t index) {
    // An index past the end gives 0, which is not an error code in every table: GL_ZERO and
    // GL_POINTS are 0 too.
    return index < N ? table[index] : 0;
}

// Indexed by the numeric value of ComparisonFunc, so the entries must stay in that enum's order:
// value 3 gives GL_LEQUAL. The arrays below depend on their own enums in the same way, and the
// compiler does not check it.
constexpr uint32_t comparisonFuncs[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Indexed by StencilOp. Value 0 is GL_ZERO and value 1 is GL_KEEP, so a zero-valued operation
// clears the stencil value rather than keeping it.
constexpr uint32_t stencilOps[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Indexed by BlendOp; five entries, so values from 5 up give 0.
constexpr uint32_t blendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
// Indexed by BlendFactor, fifteen entries. The order is not that of the GL values: the alpha
// factors come before the color ones, so 2 is GL_SRC_ALPHA and 6 is GL_SRC_COLOR.
constexpr uint32_t blendFactors[] = {
    GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_COLOR,
    GL_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
    GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA,
};
// Indexed by PrimitiveMode. The zeros hold the places of modes without a GL primitive here:
// removing the three at 4 to 6 would move GL_TRIANGLES from 7 to 4 and mistranslate the modes
// after it.
constexpr uint32_t primitives[] = {
    GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, 0, 0, 0, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, 0, 0, 0, 0,
};
// Indexed by Address. Values 2 and 3 both clamp to the edge, so the two modes cannot be told apart
// once mapped.
constexpr uint32_t wraps[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};

// X(GL uniform type, Type value)
#define QZ_GLES3_UNIFORM_TYPES(X)                                                                              \
    X(GL_BOOL, BOOL) X(GL_BOOL_VEC2, BOOL2) X(GL_BOOL_VEC3, BOOL3) X(GL_BOOL_VEC4, BOOL4) X(GL_INT, INT)        \
    X(GL_INT_VEC2, INT2) X(GL_INT_VEC3, INT3) X(GL_INT_VEC4, INT4) X(GL_UNSIGNED_INT, UINT)                    \
    X(GL_UNSIGNED_INT_VEC2, UINT2) X(GL_UNSIGNED_INT_VEC3, UINT3) X(GL_UNSIGNED_INT_VEC4, UINT4)              \
    X(GL_FLOAT, FLOAT) X(GL_FLOAT_VEC2, FLOAT2) X(GL_FLOAT_VEC3, FLOAT3) X(GL_FLOAT_VEC4, FLOAT4)              \
    X(GL_FLOAT_MAT2, MAT2) X(GL_FLOAT_MAT2x3, MAT2X3) X(GL_FLOAT_MAT2x4, MAT2X4) X(GL_FLOAT_MAT3x2, MAT3X2)    \
    X(GL_FLOAT_MAT3, MAT3) X(GL_FLOAT_MAT3x4, MAT3X4) X(GL_FLOAT_MAT4x2, MAT4X2) X(GL_FLOAT_MAT4x3, MAT4X3)    \
    X(GL_FLOAT_MAT4, MAT4) X(GL_SAMPLER_2D, SAMPLER2D) X(GL_SAMPLER_2D_ARRAY, SAMPLER2D_ARRAY)                 \
    X(GL_SAMPLER_3D, SAMPLER3D) X(GL_SAMPLER_CUBE, SAMPLER_CUBE)

} // namespace

// The three format mappings read different fields of the same row, so for one format their results
// belong together.
uint32_t mapGLInternalFormat(Format format) { return formatRow(format).internalFormat; }
// For an uncompressed format this is the layout of the client's pixels, not of the storage:
// RGBA8UI gives GL_RGBA_INTEGER, since GL does not accept GL_RGBA for integer textures.
uint32_t mapGLFormat(Format format) { return formatRow(format).format; }
// Packed formats give one type for the whole pixel, so the result is not always the type of a
// single component: R5G6B5 gives GL_UNSIGNED_SHORT_5_6_5, two bytes for all three channels.
uint32_t mapGLType(Format format) { return formatRow(format).type; }

// Counts the columns of a matrix type, not its scalars: GL_FLOAT_MAT2x4 is two columns of four
// floats and gives 2. Vectors count as one column, so GL_FLOAT_VEC4 gives 1, like a scalar. For a
// vertex attribute this is the number of consecutive locations it takes.
uint32_t glComponentCount(uint32_t glType) {
    switch (glType) {
        case GL_FLOAT_MAT2:
        case GL_FLOAT_MAT2x3:
        case GL_FLOAT_MAT2x4: return 2;
        case GL_FLOAT_MAT3:
        case GL_FLOAT_MAT3x2:
        case GL_FLOAT_MAT3x4: return 3;
        case GL_FLOAT_MAT4:
        case GL_FLOAT_MAT4x2:
        case GL_FLOAT_MAT4x3: return 4;
        // Also reached by samplers and by values that are no GL type at all, so a result of 1 does
        // not confirm that the type was recognized.
        default: return 1;
    }
}

// Expands the shared uniform list into case labels. A GL type listed twice would be a duplicate
// label and fail to compile; one not listed, such as GL_SAMPLER_2D_SHADOW, gives Type::UNKNOWN.
Type mapType(uint32_t glType) {
    switch (glType) {
#define QZ_GLES3_TO_TYPE(gl, type) \
    case gl: return Type::type;
        QZ_GLES3_UNIFORM_TYPES(QZ_GLES3_TO_TYPE)
#undef QZ_GLES3_TO_TYPE
        default: return Type::UNKNOWN;
    }
}

// The reverse of mapType, expanded from the same list, so a listed type survives the round trip:
// MAT3X4 gives GL_FLOAT_MAT3x4 and mapType turns that back into MAT3X4. A pair added to the list
// reaches both functions at once.
uint32_t mapGLTypeOfType(Type type) {
    switch (type) {
#define QZ_GLES3_TO_GL(gl, type) \
    case Type::type: return gl;
        QZ_GLES3_UNIFORM_TYPES(QZ_GLES3_TO_GL)
#undef QZ_GLES3_TO_GL
        default: return 0;
    }
}

// Matches the whole value instead of testing bits, because GL has a separate enum for read-write
// access and its access enums cannot be combined with OR. Anything else gives 0, which is none of
// the three.
uint32_t mapGLMemoryAccess(MemoryAccessBit access) {
    switch (access) {
        case MemoryAccessBit::READ_ONLY: return GL_READ_ONLY;
        case MemoryAccessBit::WRITE_ONLY: return GL_WRITE_ONLY;
        case MemoryAccessBit::READ_WRITE: return GL_READ_WRITE;
        default: return 0;
    }
}

// GL packs two choices into one minification enum: the filter within a level and the filter
// between levels. LINEAR with a POINT mip filter gives GL_LINEAR_MIPMAP_NEAREST; POINT with a
// LINEAR one gives GL_NEAREST_MIPMAP_LINEAR.
uint32_t mapGLMinFilter(Filter minFilter, Filter mipFilter) {
    // ANISOTROPIC counts as linear because GL has no such filter enum; the degree of anisotropy is
    // a separate sampler parameter. Every other value counts as nearest.
    const bool linear = minFilter == Filter::LINEAR || minFilter == Filter::ANISOTROPIC;
    switch (mipFilter) {
        case Filter::LINEAR:
        case Filter::ANISOTROPIC: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        case Filter::POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        // Any other mip filter selects the enums without a mipmap part, so sampling stays on the
        // base level and the texture needs no full mip chain.
        default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// Magnification never uses mip levels, so there is no mip filter to combine. The result is a valid
// GL filter for any input, with nearest as the fallback.
uint32_t mapGLMagFilter(Filter magFilter) {
    return (magFilter == Filter::LINEAR || magFilter == Filter::ANISOTROPIC) ? GL_LINEAR : GL_NEAREST;
}

uint32_t mapGLWrap(Address address) { return lookUp(wraps, static_cast<uint32_t>(address)); }

// Stricter than mapGLMagFilter: ANISOTROPIC is not folded into linear but gives 0, as does every
// value other than POINT and LINEAR.
uint32_t mapGLBlitFilter(Filter filter) {
    switch (filter) {
        case Filter::POINT: return GL_NEAREST;
        case Filter::LINEAR: return GL_LINEAR;
        default: return 0;
    }
}

// A result of 0 means the value was out of range, since GL_NEVER, the first entry, is not 0.
uint32_t mapGLComparisonFunc(ComparisonFunc func) { return lookUp(comparisonFuncs, static_cast<uint32_t>(func)); }
// Out-of-range operations come out as 0, which GL reads as GL_ZERO.
uint32_t mapGLStencilOp(StencilOp op) { return lookUp(stencilOps, static_cast<uint32_t>(op)); }
uint32_t mapGLBlendOp(BlendOp op) { return lookUp(blendOps, static_cast<uint32_t>(op)); }
// As with stencil operations, 0 is both the factor GL_ZERO and the result for a value past the
// table.
uint32_t mapGLBlendFactor(BlendFactor factor) { return lookUp(blendFactors, static_cast<uint32_t>(factor)); }
// GL_POINTS is 0, so a point list, a placeholder mode and an out-of-range mode give the same
// result.
uint32_t mapGLPrimitive(PrimitiveMode mode) { return lookUp(primitives, static_cast<uint32_t>(mode)); }

// Collects the GL barriers needed before the given accesses. Only the coming accesses are looked
// at, because GL barrier bits name how the data will be used afterwards, not how it was written.
GLES3BarrierMasks mapGLBarriers(AccessFlagBit nextAccesses) {
    struct Row {
        // Access flags that share this row; any one of them is enough to select it.
        uint32_t bits;
        // Bits that only the full glMemoryBarrier accepts, such as those for index data, vertex
        // data and buffer updates.
        uint32_t barriers;
        // Bits from the smaller set that glMemoryBarrierByRegion accepts too. A bit outside that
        // set must stay in the other column, or the by-region call would raise GL_INVALID_VALUE.
        uint32_t byRegion;
    };
    // The flags are written as raw numbers, so a change to the values of AccessFlagBit has to be
    // repeated here by hand. Flags in no row, such as 0x20000, add no barrier.
    static constexpr Row rows[] = {
        {0x1, GL_COMMAND_BARRIER_BIT, 0},
        {0x2, GL_ELEMENT_ARRAY_BARRIER_BIT, 0},
        {0x4, GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, 0},
        {0x8 | 0x40 | 0x2000, 0, GL_UNIFORM_BARRIER_BIT},
        {0x10 | 0x80 | 0x100 | 0x200 | 0x4000, 0, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT},
        {0x20 | 0x400 | 0x8000, 0, GL_SHADER_STORAGE_BARRIER_BIT},
        {0x800 | 0x1000, 0, GL_FRAMEBUFFER_BARRIER_BIT},
        {0x10000 | 0x1000000, GL_PIXEL_BUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT,
         GL_FRAMEBUFFER_BARRIER_BIT},
        {0x80000 | 0x100000 | 0x800000, 0, GL_SHADER_STORAGE_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT},
        {0x200000 | 0x400000, 0, GL_FRAMEBUFFER_BARRIER_BIT},
    };
    // The loop only adds bits, so the result builds on the default member values of this struct.
    GLES3BarrierMasks masks;
    const auto next = static_cast<uint32_t>(nextAccesses);
    for (const Row &row : rows) {
        // There is no early exit, because one mask may select several rows: 0xA is 0x2 | 0x8,
        // which adds GL_ELEMENT_ARRAY_BARRIER_BIT to the first mask and GL_UNIFORM_BARRIER_BIT to
        // the second. Rows may repeat a barrier, since OR makes repeats and row order irrelevant.
        if (next & row.bits) {
            masks.glBarriers |= row.barriers;
            masks.glBarriersByRegion |= row.byRegion;
        }
    }
    return masks;
}

} // namespace qz::gfx
