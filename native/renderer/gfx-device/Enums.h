/*
 * Turns lists of names and numbers into scoped enumerations, lookup tables and set operators at
 * compile time. A list takes a macro X and applies it to its pairs; the declaring macros expand it
 * twice, first with the enumerator macro and then with the table-row macro, so names and values
 * agree between the two. Bit enumerations are also marked through IsBitEnum, which the operators
 * and flag tests check before they accept a type. enumName goes back from a value to its text
 * through the same table, and toNumber gives the bare number. The traits templates have to stand
 * before the expansions, since those specialise them.
 */
#pragma once

// Device enumerations. Their numeric values cross every border of the system: scripts pass them as plain numbers,
// records are hashed over them and the backends translate them through tables indexed by value. Each enumeration
// is declared once as a list of (name, value) pairs; the list gives the enum class and its name table.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qz::gfx {

// One row of an enumeration's table. The value is held as a plain uint32_t, not as the
// enumeration, so one row type serves all the tables.
struct EnumEntry {
    // Points at a string literal made by the preprocessor, so it stays valid for the whole run and
    // is not to be freed.
    const char *name;
    uint32_t value;
};

// The general template is declared without a body: asking for the traits of a type that was not
// put through the lists, by enumName for example, stops the compilation instead of finding an
// empty table.
template <typename E>
struct EnumTraits; // specialised for every device enumeration: entries (name/value table) and isBits

// False unless specialised. The operators below are templates that could otherwise match any type
// of this namespace; this trait takes them out of overload resolution for plain enumerations, so
// LoadOp::LOAD | LoadOp::CLEAR does not compile.
template <typename E>
struct IsBitEnum : std::false_type {};

// ---- plain enumerations --------------------------------------------------------------------------------------------

#define QZ_GFX_OBJECT_TYPE(X)                                                                                          \
    X(UNKNOWN, 0) X(SWAPCHAIN, 1) X(BUFFER, 2) X(TEXTURE, 3) X(RENDER_PASS, 4) X(FRAMEBUFFER, 5) X(SAMPLER, 6)        \
    X(SHADER, 7) X(DESCRIPTOR_SET_LAYOUT, 8) X(PIPELINE_LAYOUT, 9) X(PIPELINE_STATE, 10) X(DESCRIPTOR_SET, 11)        \
    X(INPUT_ASSEMBLER, 12) X(COMMAND_BUFFER, 13) X(QUEUE, 14) X(QUERY_POOL, 15) X(GENERAL_BARRIER, 16)                \
    X(TEXTURE_BARRIER, 17) X(BUFFER_BARRIER, 18) X(COUNT, 19)

// The values have a gap: 1 is not used. A table indexed by value therefore needs three slots for
// these two names, and the position in entries is not the value: entries[1] holds GLES3 with value
// 2.
#define QZ_GFX_API(X) X(UNKNOWN, 0) X(GLES3, 2)

// COUNT is one past the last feature, so it sizes an array with a slot per feature (0 to 9 gives
// 10). A feature added before it must take the number 10 and push COUNT to 11. COUNT is an
// ordinary enumerator too, so loops must stop before it, and enumName returns a name for it.
#define QZ_GFX_FEATURE(X)                                                                                              \
    X(ELEMENT_INDEX_UINT, 0) X(INSTANCED_ARRAYS, 1) X(MULTIPLE_RENDER_TARGETS, 2) X(BLEND_MINMAX, 3)                 \
    X(COMPUTE_SHADER, 4) X(INPUT_ATTACHMENT_BENEFIT, 5) X(SUBPASS_COLOR_INPUT, 6) X(SUBPASS_DEPTH_STENCIL_INPUT, 7)  \
    X(RASTERIZATION_ORDER_NONCOHERENT, 8) X(DEPTH_STENCIL_RESOLVE, 9) X(COUNT, 10)

// These numbers differ from those of SampleType although some names agree: FLOAT is 6 here and 0
// there, UINT is 3 here and 4 there. Converting between the two takes a mapping, not a cast.
#define QZ_GFX_FORMAT_TYPE(X) X(NONE, 0) X(UNORM, 1) X(SNORM, 2) X(UINT, 3) X(INT, 4) X(UFLOAT, 5) X(FLOAT, 6)

// Related types sit side by side: the vectors of a scalar follow it by size, so FLOAT3 is FLOAT +
// 2 = 15, and matrices run from 17 to 25, samplers from 26 to 32. Inserting a type in the middle
// shifts the numbers after it, and tables indexed by value must then move with them.
#define QZ_GFX_TYPE(X)                                                                                                 \
    X(UNKNOWN, 0) X(BOOL, 1) X(BOOL2, 2) X(BOOL3, 3) X(BOOL4, 4) X(INT, 5) X(INT2, 6) X(INT3, 7) X(INT4, 8)           \
    X(UINT, 9) X(UINT2, 10) X(UINT3, 11) X(UINT4, 12) X(FLOAT, 13) X(FLOAT2, 14) X(FLOAT3, 15) X(FLOAT4, 16)          \
    X(MAT2, 17) X(MAT2X3, 18) X(MAT2X4, 19) X(MAT3X2, 20) X(MAT3, 21) X(MAT3X4, 22) X(MAT4X2, 23) X(MAT4X3, 24)       \
    X(MAT4, 25) X(SAMPLER1D, 26) X(SAMPLER1D_ARRAY, 27) X(SAMPLER2D, 28) X(SAMPLER2D_ARRAY, 29) X(SAMPLER3D, 30)      \
    X(SAMPLER_CUBE, 31) X(SAMPLER, 32) X(TEXTURE1D, 33) X(TEXTURE1D_ARRAY, 34) X(TEXTURE2D, 35)                       \
    X(TEXTURE2D_ARRAY, 36) X(TEXTURE3D, 37) X(TEXTURE_CUBE, 38) X(IMAGE1D, 39) X(IMAGE1D_ARRAY, 40) X(IMAGE2D, 41)    \
    X(IMAGE2D_ARRAY, 42) X(IMAGE3D, 43) X(IMAGE_CUBE, 44) X(SUBPASS_INPUT, 45) X(COUNT, 46)

#define QZ_GFX_FILTER(X) X(NONE, 0) X(POINT, 1) X(LINEAR, 2) X(ANISOTROPIC, 3)
#define QZ_GFX_ADDRESS(X) X(WRAP, 0) X(MIRROR, 1) X(CLAMP, 2) X(BORDER, 3)
// The values combine like three bits, LESS 1, EQUAL 2 and GREATER 4: LESS_EQUAL is 1 + 2 = 3,
// NOT_EQUAL is 1 + 4 = 5 and ALWAYS is 7. It is still declared as a plain enumeration, so the set
// operators do not accept it.
#define QZ_GFX_COMPARISON_FUNC(X)                                                                                      \
    X(NEVER, 0) X(LESS, 1) X(EQUAL, 2) X(LESS_EQUAL, 3) X(GREATER, 4) X(NOT_EQUAL, 5) X(GREATER_EQUAL, 6) X(ALWAYS, 7)
// Zero means ZERO, not KEEP: a stencil operation left at numeric zero writes zero to the stencil
// value instead of leaving it alone.
#define QZ_GFX_STENCIL_OP(X)                                                                                           \
    X(ZERO, 0) X(KEEP, 1) X(REPLACE, 2) X(INCR, 3) X(DECR, 4) X(INVERT, 5) X(INCR_WRAP, 6) X(DECR_WRAP, 7)
#define QZ_GFX_BLEND_OP(X) X(ADD, 0) X(SUB, 1) X(REV_SUB, 2) X(MIN, 3) X(MAX, 4)
// The distance from a factor to its ONE_MINUS form is not uniform: 2 for the source and
// destination factors (SRC_ALPHA 2, ONE_MINUS_SRC_ALPHA 4) but 1 for the constant ones (11 and
// 12). The complement cannot be found by adding a fixed number.
#define QZ_GFX_BLEND_FACTOR(X)                                                                                         \
    X(ZERO, 0) X(ONE, 1) X(SRC_ALPHA, 2) X(DST_ALPHA, 3) X(ONE_MINUS_SRC_ALPHA, 4) X(ONE_MINUS_DST_ALPHA, 5)          \
    X(SRC_COLOR, 6) X(DST_COLOR, 7) X(ONE_MINUS_SRC_COLOR, 8) X(ONE_MINUS_DST_COLOR, 9) X(SRC_ALPHA_SATURATE, 10)     \
    X(CONSTANT_COLOR, 11) X(ONE_MINUS_CONSTANT_COLOR, 12) X(CONSTANT_ALPHA, 13) X(ONE_MINUS_CONSTANT_ALPHA, 14)
// Zero is POINT_LIST; triangle lists are 7, so a mode left at numeric zero draws points.
#define QZ_GFX_PRIMITIVE_MODE(X)                                                                                       \
    X(POINT_LIST, 0) X(LINE_LIST, 1) X(LINE_STRIP, 2) X(LINE_LOOP, 3) X(LINE_LIST_ADJACENCY, 4)                       \
    X(LINE_STRIP_ADJACENCY, 5) X(ISO_LINE_LIST, 6) X(TRIANGLE_LIST, 7) X(TRIANGLE_STRIP, 8) X(TRIANGLE_FAN, 9)        \
    X(TRIANGLE_LIST_ADJACENCY, 10) X(TRIANGLE_STRIP_ADJACENCY, 11) X(TRIANGLE_PATCH_ADJACENCY, 12)                    \
    X(QUAD_PATCH_LIST, 13)
#define QZ_GFX_CULL_MODE(X) X(NONE, 0) X(FRONT, 1) X(BACK, 2)
#define QZ_GFX_POLYGON_MODE(X) X(FILL, 0) X(POINT, 1) X(LINE, 2)
#define QZ_GFX_SHADE_MODEL(X) X(GOURAUD, 0) X(FLAT, 1)
// DISCARD is 2 here but 1 in StoreOp, where 1 would mean CLEAR in this list. Load and store
// operations passed as bare numbers must not be exchanged.
#define QZ_GFX_LOAD_OP(X) X(LOAD, 0) X(CLEAR, 1) X(DISCARD, 2)
#define QZ_GFX_STORE_OP(X) X(STORE, 0) X(DISCARD, 1)
// ViewDimension numbers the same shapes differently: TEX2D is 1 here and 4 there, TEX3D is 2 here
// and 8 there.
#define QZ_GFX_TEXTURE_TYPE(X) X(TEX1D, 0) X(TEX2D, 1) X(TEX3D, 2) X(CUBE, 3) X(TEX1D_ARRAY, 4) X(TEX2D_ARRAY, 5)
// The value is the number of samples itself, so X4 can be used as 4 directly. There is no entry
// for zero: a zeroed field is no valid count and enumName gives null for it. A table indexed by
// value would need 65 slots for seven names.
#define QZ_GFX_SAMPLE_COUNT(X) X(X1, 1) X(X2, 2) X(X4, 4) X(X8, 8) X(X16, 16) X(X32, 32) X(X64, 64)
#define QZ_GFX_VSYNC_MODE(X) X(OFF, 0) X(ON, 1) X(RELAXED, 2) X(MAILBOX, 3) X(HALF, 4)
#define QZ_GFX_QUEUE_TYPE(X) X(GRAPHICS, 0) X(COMPUTE, 1) X(TRANSFER, 2)
#define QZ_GFX_QUERY_TYPE(X) X(OCCLUSION, 0) X(PIPELINE_STATISTICS, 1) X(TIMESTAMP, 2)
#define QZ_GFX_COMMAND_BUFFER_TYPE(X) X(PRIMARY, 0) X(SECONDARY, 1)
// GRAPHICS and COMPUTE have the same numbers as in QueueType, but 2 is RAY_TRACING here and
// TRANSFER there, so a queue type does not convert to a bind point by value.
#define QZ_GFX_PIPELINE_BIND_POINT(X) X(GRAPHICS, 0) X(COMPUTE, 1) X(RAY_TRACING, 2)
#define QZ_GFX_BARRIER_TYPE(X) X(FULL, 0) X(SPLIT_BEGIN, 1) X(SPLIT_END, 2)
#define QZ_GFX_RESOLVE_MODE(X) X(NONE, 0) X(SAMPLE_ZERO, 1) X(AVERAGE, 2) X(MIN, 3) X(MAX, 4)
#define QZ_GFX_VIEW_DIMENSION(X)                                                                                       \
    X(UNKNOWN, 0) X(BUFFER, 1) X(TEX1D, 2) X(TEX1D_ARRAY, 3) X(TEX2D, 4) X(TEX2D_ARRAY, 5) X(TEX2D_MS, 6)            \
    X(TEX2D_MS_ARRAY, 7) X(TEX3D, 8) X(TEX_CUBE, 9) X(TEX_CUBE_ARRAY, 10)
#define QZ_GFX_SAMPLE_TYPE(X) X(FLOAT, 0) X(UNFILTERABLE_FLOAT, 1) X(DEPTH, 2) X(SINT, 3) X(UINT, 4)
// The value times 90 is the angle in degrees: ROTATE_270 is 3 * 90. Quarter turns can thus be
// added modulo 4.
#define QZ_GFX_SURFACE_TRANSFORM(X) X(IDENTITY, 0) X(ROTATE_90, 1) X(ROTATE_180, 2) X(ROTATE_270, 3)

// ---- bit enumerations (used as sets) -------------------------------------------------------------------------------

#define QZ_GFX_BUFFER_USAGE_BIT(X)                                                                                     \
    X(NONE, 0) X(TRANSFER_SRC, 0x1) X(TRANSFER_DST, 0x2) X(INDEX, 0x4) X(VERTEX, 0x8) X(UNIFORM, 0x10)               \
    X(STORAGE, 0x20) X(INDIRECT, 0x40)
#define QZ_GFX_MEMORY_USAGE_BIT(X) X(NONE, 0) X(DEVICE, 0x1) X(HOST, 0x2)
#define QZ_GFX_BUFFER_FLAG_BIT(X) X(NONE, 0) X(ENABLE_STAGING_WRITE, 0x1)
// The transfer bits agree with BufferUsageBit, the later ones do not: 0x4 is SAMPLED here and
// INDEX there, and STORAGE is 0x8 here and 0x20 there.
#define QZ_GFX_TEXTURE_USAGE_BIT(X)                                                                                    \
    X(NONE, 0) X(TRANSFER_SRC, 0x1) X(TRANSFER_DST, 0x2) X(SAMPLED, 0x4) X(STORAGE, 0x8) X(COLOR_ATTACHMENT, 0x10)   \
    X(DEPTH_STENCIL_ATTACHMENT, 0x20) X(INPUT_ATTACHMENT, 0x40) X(SHADING_RATE, 0x80)
// Bit 0x20 is unassigned between LAZILY_ALLOCATED and MUTABLE_VIEW_FORMAT. The flags after it keep
// their own numbers, so the list must not be closed up.
#define QZ_GFX_TEXTURE_FLAG_BIT(X)                                                                                     \
    X(NONE, 0) X(GEN_MIPMAP, 0x1) X(GENERAL_LAYOUT, 0x2) X(EXTERNAL_OES, 0x4) X(EXTERNAL_NORMAL, 0x8)                \
    X(LAZILY_ALLOCATED, 0x10) X(MUTABLE_VIEW_FORMAT, 0x40) X(MUTABLE_STORAGE, 0x80)
#define QZ_GFX_FORMAT_FEATURE_BIT(X)                                                                                   \
    X(NONE, 0) X(RENDER_TARGET, 0x1) X(SAMPLED_TEXTURE, 0x2) X(LINEAR_FILTER, 0x4) X(STORAGE_TEXTURE, 0x8)           \
    X(VERTEX_ATTRIBUTE, 0x10)
#define QZ_GFX_COLOR_MASK(X) X(NONE, 0) X(R, 0x1) X(G, 0x2) X(B, 0x4) X(A, 0x8) X(ALL, 0xF)
// Without a NONE entry, the empty set has no name here. FRONT | BACK is 0x3, which is ALL, so that
// union does have one.
#define QZ_GFX_STENCIL_FACE(X) X(FRONT, 0x1) X(BACK, 0x2) X(ALL, 0x3)
#define QZ_GFX_DYNAMIC_STATE_FLAG_BIT(X)                                                                               \
    X(NONE, 0) X(LINE_WIDTH, 0x1) X(DEPTH_BIAS, 0x2) X(BLEND_CONSTANTS, 0x4) X(DEPTH_BOUNDS, 0x8)                    \
    X(STENCIL_WRITE_MASK, 0x10) X(STENCIL_COMPARE_MASK, 0x20)
// Each kind is a separate bit, so one mask can test for several: DYNAMIC_UNIFORM_BUFFER |
// DYNAMIC_STORAGE_BUFFER is 0xA, and hasFlag with it is true for either dynamic kind. As the
// values are powers of two, a table by kind needs the bit's position, not the value.
#define QZ_GFX_DESCRIPTOR_TYPE(X)                                                                                      \
    X(UNKNOWN, 0) X(UNIFORM_BUFFER, 0x1) X(DYNAMIC_UNIFORM_BUFFER, 0x2) X(STORAGE_BUFFER, 0x4)                        \
    X(DYNAMIC_STORAGE_BUFFER, 0x8) X(SAMPLER_TEXTURE, 0x10) X(SAMPLER, 0x20) X(TEXTURE, 0x40)                         \
    X(STORAGE_IMAGE, 0x80) X(INPUT_ATTACHMENT, 0x100)
// READ_WRITE is the union of the other two bits, so hasFlag(READ_WRITE, READ_ONLY) is true: it
// tells that reading is included, not that writing is excluded. To ask for reading alone, compare
// with ==.
#define QZ_GFX_MEMORY_ACCESS_BIT(X) X(NONE, 0) X(READ_ONLY, 0x1) X(WRITE_ONLY, 0x2) X(READ_WRITE, 0x3)
// ALL is the union of the six stage bits, 0x1 + 0x2 + 0x4 + 0x8 + 0x10 + 0x20 = 0x3F. It is
// written as a number, so a new stage must be added to it by hand.
#define QZ_GFX_SHADER_STAGE_FLAG_BIT(X)                                                                                \
    X(NONE, 0) X(VERTEX, 0x1) X(CONTROL, 0x2) X(EVALUATION, 0x4) X(GEOMETRY, 0x8) X(FRAGMENT, 0x10)                  \
    X(COMPUTE, 0x20) X(ALL, 0x3F)
// The 28 flags fill bits 0 to 27 without a gap, so their union is 0x0FFFFFFF and four bits of the
// uint32_t remain.
#define QZ_GFX_ACCESS_FLAG_BIT(X)                                                                                      \
    X(NONE, 0) X(INDIRECT_BUFFER, 0x1) X(INDEX_BUFFER, 0x2) X(VERTEX_BUFFER, 0x4)                                     \
    X(VERTEX_SHADER_READ_UNIFORM_BUFFER, 0x8) X(VERTEX_SHADER_READ_TEXTURE, 0x10) X(VERTEX_SHADER_READ_OTHER, 0x20)   \
    X(FRAGMENT_SHADER_READ_UNIFORM_BUFFER, 0x40) X(FRAGMENT_SHADER_READ_TEXTURE, 0x80)                                \
    X(FRAGMENT_SHADER_READ_COLOR_INPUT_ATTACHMENT, 0x100) X(FRAGMENT_SHADER_READ_DEPTH_STENCIL_INPUT_ATTACHMENT, 0x200) \
    X(FRAGMENT_SHADER_READ_OTHER, 0x400) X(COLOR_ATTACHMENT_READ, 0x800) X(DEPTH_STENCIL_ATTACHMENT_READ, 0x1000)     \
    X(COMPUTE_SHADER_READ_UNIFORM_BUFFER, 0x2000) X(COMPUTE_SHADER_READ_TEXTURE, 0x4000)                              \
    X(COMPUTE_SHADER_READ_OTHER, 0x8000) X(TRANSFER_READ, 0x10000) X(HOST_READ, 0x20000) X(PRESENT, 0x40000)          \
    X(VERTEX_SHADER_WRITE, 0x80000) X(FRAGMENT_SHADER_WRITE, 0x100000) X(COLOR_ATTACHMENT_WRITE, 0x200000)            \
    X(DEPTH_STENCIL_ATTACHMENT_WRITE, 0x400000) X(COMPUTE_SHADER_WRITE, 0x800000) X(TRANSFER_WRITE, 0x1000000)        \
    X(HOST_PREINITIALIZED, 0x2000000) X(HOST_WRITE, 0x4000000) X(SHADING_RATE, 0x8000000)

// Every device enumeration: (type name, value list). The bit enumerations also get set operators.
#define QZ_GFX_PLAIN_ENUMS(E)                                                                                          \
    E(ObjectType, QZ_GFX_OBJECT_TYPE)                                                                                  \
    E(API, QZ_GFX_API)                                                                                                 \
    E(Feature, QZ_GFX_FEATURE)                                                                                         \
    E(FormatType, QZ_GFX_FORMAT_TYPE)                                                                                  \
    E(Type, QZ_GFX_TYPE)                                                                                               \
    E(Filter, QZ_GFX_FILTER)                                                                                           \
    E(Address, QZ_GFX_ADDRESS)                                                                                         \
    E(ComparisonFunc, QZ_GFX_COMPARISON_FUNC)                                                                          \
    E(StencilOp, QZ_GFX_STENCIL_OP)                                                                                    \
    E(BlendOp, QZ_GFX_BLEND_OP)                                                                                        \
    E(BlendFactor, QZ_GFX_BLEND_FACTOR)                                                                                \
    E(PrimitiveMode, QZ_GFX_PRIMITIVE_MODE)                                                                            \
    E(CullMode, QZ_GFX_CULL_MODE)                                                                                      \
    E(PolygonMode, QZ_GFX_POLYGON_MODE)                                                                                \
    E(ShadeModel, QZ_GFX_SHADE_MODEL)                                                                                  \
    E(LoadOp, QZ_GFX_LOAD_OP)                                                                                          \
    E(StoreOp, QZ_GFX_STORE_OP)                                                                                        \
    E(TextureType, QZ_GFX_TEXTURE_TYPE)                                                                                \
    E(SampleCount, QZ_GFX_SAMPLE_COUNT)                                                                                \
    E(VsyncMode, QZ_GFX_VSYNC_MODE)                                                                                    \
    E(QueueType, QZ_GFX_QUEUE_TYPE)                                                                                    \
    E(QueryType, QZ_GFX_QUERY_TYPE)                                                                                    \
    E(CommandBufferType, QZ_GFX_COMMAND_BUFFER_TYPE)                                                                   \
    E(PipelineBindPoint, QZ_GFX_PIPELINE_BIND_POINT)                                                                   \
    E(BarrierType, QZ_GFX_BARRIER_TYPE)                                                                                \
    E(ResolveMode, QZ_GFX_RESOLVE_MODE)                                                                                \
    E(ViewDimension, QZ_GFX_VIEW_DIMENSION)                                                                            \
    E(SampleType, QZ_GFX_SAMPLE_TYPE)                                                                                  \
    E(SurfaceTransform, QZ_GFX_SURFACE_TRANSFORM)

// Which of the two lists an enumeration stands in decides whether it gets set operators. A new one
// needs its value list above and one line here or in the plain list.
#define QZ_GFX_BIT_ENUMS(E)                                                                                            \
    E(BufferUsageBit, QZ_GFX_BUFFER_USAGE_BIT)                                                                         \
    E(MemoryUsageBit, QZ_GFX_MEMORY_USAGE_BIT)                                                                         \
    E(BufferFlagBit, QZ_GFX_BUFFER_FLAG_BIT)                                                                           \
    E(TextureUsageBit, QZ_GFX_TEXTURE_USAGE_BIT)                                                                       \
    E(TextureFlagBit, QZ_GFX_TEXTURE_FLAG_BIT)                                                                         \
    E(FormatFeatureBit, QZ_GFX_FORMAT_FEATURE_BIT)                                                                     \
    E(ColorMask, QZ_GFX_COLOR_MASK)                                                                                    \
    E(StencilFace, QZ_GFX_STENCIL_FACE)                                                                                \
    E(DynamicStateFlagBit, QZ_GFX_DYNAMIC_STATE_FLAG_BIT)                                                              \
    E(DescriptorType, QZ_GFX_DESCRIPTOR_TYPE)                                                                          \
    E(MemoryAccessBit, QZ_GFX_MEMORY_ACCESS_BIT)                                                                       \
    E(ShaderStageFlagBit, QZ_GFX_SHADER_STAGE_FLAG_BIT)                                                                \
    E(AccessFlagBit, QZ_GFX_ACCESS_FLAG_BIT)

#define QZ_GFX_ENUMERATOR_(name, value) name = (value),
// The # operator takes the name as spelled, so the text equals the enumerator.
#define QZ_GFX_ENUM_ENTRY_(name, value) EnumEntry{#name, (value)},

// Has to expand inside this namespace, as it specialises a template of it. Both expansions of LIST
// end in a comma, which enumerator lists and array initialisers allow. The static constexpr
// members are implicitly inline, so several source files can include the tables without clashing
// definitions.
#define QZ_GFX_DECLARE_ENUM_(Type, LIST, bits)                                                                         \
    enum class Type : uint32_t { LIST(QZ_GFX_ENUMERATOR_) };                                                           \
    template <>                                                                                                        \
    struct EnumTraits<Type> {                                                                                          \
        static constexpr const char *name = #Type;                                                                     \
        static constexpr bool isBits = bits;                                                                           \
        static constexpr EnumEntry entries[] = {LIST(QZ_GFX_ENUM_ENTRY_)};                                             \
    };
#define QZ_GFX_DECLARE_PLAIN_ENUM_(Type, LIST) QZ_GFX_DECLARE_ENUM_(Type, LIST, false)
// Marks the type in both ways: isBits can be read along with the table, while IsBitEnum is what
// the operators test.
#define QZ_GFX_DECLARE_BIT_ENUM_(Type, LIST)                                                                           \
    QZ_GFX_DECLARE_ENUM_(Type, LIST, true)                                                                             \
    template <>                                                                                                        \
    struct IsBitEnum<Type> : std::true_type {};

// For E(CullMode, QZ_GFX_CULL_MODE) this yields enum class CullMode with NONE = 0, FRONT = 1 and
// BACK = 2, and a table of those three rows.
QZ_GFX_PLAIN_ENUMS(QZ_GFX_DECLARE_PLAIN_ENUM_)
QZ_GFX_BIT_ENUMS(QZ_GFX_DECLARE_BIT_ENUM_)

#undef QZ_GFX_DECLARE_PLAIN_ENUM_
#undef QZ_GFX_DECLARE_BIT_ENUM_
#undef QZ_GFX_DECLARE_ENUM_

// Set operations on the bit enumerations.
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr E operator|(E a, E b) { return static_cast<E>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b)); }
// The result is again a scoped enumeration, which does not convert to bool; use hasFlag in a
// condition.
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr E operator&(E a, E b) { return static_cast<E>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b)); }
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr E operator^(E a, E b) { return static_cast<E>(static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b)); }
// Inverts all 32 bits, including those without a name: ~ColorMask::R is 0xFFFFFFFE, not 0xE. Meant
// to be masked with a set, as in a &= ~b, which removes b from a.
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr E operator~(E a) { return static_cast<E>(~static_cast<uint32_t>(a)); }
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr E &operator|=(E &a, E b) { return a = a | b; }
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr E &operator&=(E &a, E b) { return a = a & b; }

// True when any bit of `bits` is in `set`.
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr bool hasFlag(E set, E bits) { return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bits)) != 0; }
// Differs from hasFlag when `bits` holds several flags, and for the empty set: no bits asked for
// gives true here and false there.
template <typename E, typename = std::enable_if_t<IsBitEnum<E>::value>>
constexpr bool hasAllFlags(E set, E bits) {
    // With set 0x5 and bits 0x6 the common part is 0x4, which is not 0x6, so the answer is false,
    // though hasFlag would be true.
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bits)) == static_cast<uint32_t>(bits);
}

// Not restricted to bit enumerations: plain ones go through it too, for indexing or hashing. The
// type is lost, so values of different enumerations can then be mixed unnoticed.
template <typename E>
constexpr uint32_t toNumber(E value) { return static_cast<uint32_t>(value); }

// Name of a value of a device enumeration, or null when the value has no name (a bit set of several bits).
template <typename E>
constexpr const char *enumName(E value) {
    // A search in list order, not an index, because values may have gaps or be powers of two. Its
    // cost grows with the list, at most 47 rows for Type.
    for (const EnumEntry &entry : EnumTraits<E>::entries) {
        // Compares the whole value, so INDEX | VERTEX (0xC) finds no row, while a union listed
        // under its own name does: R | G | B | A is 0xF and gives ALL.
        if (entry.value == static_cast<uint32_t>(value)) return entry.name;
    }
    // Callers that print the result must handle null, since a number cast from a script may match
    // no row.
    return nullptr;
}

// Lies far above MAX_BINDING_NUMBER, so it cannot be mistaken for a binding within the limit.
constexpr uint32_t INVALID_BINDING = 0xFFFFFFFFu;
// What a description may declare for one binding: far above what a real program uses (a few dozen bindings,
// arrays of a few dozen textures), low enough that the index tables and descriptor slots sized from them stay small
// whatever a malformed description says.
constexpr uint32_t MAX_BINDING_NUMBER = 1023u;
// With binding numbers 0 to 1023, a total over all bindings is at most 1024 * 1024 = 1048576,
// which fits a uint32_t easily.
constexpr uint32_t MAX_DESCRIPTORS_PER_BINDING = 1024u;
// The largest uniform block a program may declare, in bytes: the largest block size common GL ES devices offer.
constexpr uint32_t MAX_UNIFORM_BLOCK_SIZE = 65536u;
// The same number as INVALID_BINDING, and both are plain uint32_t, so the compiler does not notice
// if one is used for the other.
constexpr uint32_t INVALID_INDEX = 0xFFFFFFFFu;
// Has bits 28 to 31 set, which no named access flag uses, so no union of named flags equals it.
// The complement of AccessFlagBit::NONE does, however.
constexpr uint32_t INVALID_ACCESS_FLAGS = 0xFFFFFFFFu;

} // namespace qz::gfx
