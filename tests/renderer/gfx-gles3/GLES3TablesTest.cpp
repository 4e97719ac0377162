// The mapping tables and the detection rules, checked against extension lists of GPUs other than the one here.

#include <gtest/gtest.h>

#include "renderer/gfx-gles3/GLES3Detection.h"
#include "renderer/gfx-gles3/GLES3GPUContext.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Mappings.h"

namespace qz::gfx {
namespace {

// Checks mapping tables, detection rules and the choice of a surface config as plain functions of
// their arguments, so no device is created and the extension lists can describe any GPU. Detection
// runs in two steps: gles3DetectFormatFeatures turns an extension list into feature bits and
// texture-only flags per format, and gles3DetectFeatures takes that result with the same list and
// the minor ES version. The small helpers read one entry of those results, indexed by the enum's
// value.
uint32_t bits(const GLES3FormatDetection &d, Format f) { return static_cast<uint32_t>(d.formatFeatures[static_cast<uint32_t>(f)]); }
bool textureOnly(const GLES3FormatDetection &d, Format f) { return d.textureOnlyFormats[static_cast<uint32_t>(f)]; }
bool feature(const GLES3FeatureDetection &d, Feature f) { return d.features[static_cast<uint32_t>(f)]; }

TEST(GLES3Mappings, FormatsMapToGLTriples) {
    // One format with the results of the three mapping functions; 0 means that function has no GL
    // value for it.
    struct Row {
        Format format;
        uint32_t internal, pixel, type;
    };
    // In these rows compressed formats repeat the internal format as pixel format, but their type
    // varies: 0, GL_BYTE or GL_UNSIGNED_BYTE. BC6H_SF16 has a type and no formats, so a non-zero
    // type does not show that a format is mapped.
    const Row rows[] = {
        {Format::UNKNOWN, 0, 0, 0},
        {Format::BGRA8, 0, 0, 0},
        {Format::RGBA8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {Format::RGBA8UI, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {Format::RG16I, GL_RG16I, GL_RG_INTEGER, GL_SHORT},
        // sized, so that renderbuffers and immutable storage accept them
        {Format::SRGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {Format::SRGB8_A8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {Format::DEPTH_STENCIL, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {Format::BC1_ALPHA, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0},
        {Format::BC6H_SF16, 0, 0, GL_FLOAT},
        {Format::ETC2_SRGB8_A8, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0},
        {Format::EAC_RG11SN, GL_COMPRESSED_SIGNED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC, GL_BYTE},
        {Format::ASTC_RGBA_4X4, 0x93B0, 0x93B0, GL_UNSIGNED_BYTE},
        {Format::ASTC_RGBA_10X10, 0x93BB, 0x93BB, GL_UNSIGNED_BYTE},
        {Format::ASTC_SRGBA_12X12, 0x93DD, 0x93DD, GL_UNSIGNED_BYTE},
        {static_cast<Format>(117), 0, 0, 0},
    };
    for (const Row &row : rows) {
        // Puts the format's number into a failure message, since the loop otherwise gives no hint
        // which row failed.
        SCOPED_TRACE(static_cast<uint32_t>(row.format));
        EXPECT_EQ(mapGLInternalFormat(row.format), row.internal);
        EXPECT_EQ(mapGLFormat(row.format), row.pixel);
        EXPECT_EQ(mapGLType(row.format), row.type);
    }
}

TEST(GLES3Mappings, SamplerAndStateTables) {
    // The second argument is the filter between mip levels; with NONE the result must be a filter
    // that reads no mipmaps.
    EXPECT_EQ(mapGLMinFilter(Filter::LINEAR, Filter::NONE), static_cast<uint32_t>(GL_LINEAR));
    // GL names the filter within a level first and the one between levels second, so POINT and
    // LINEAR must not change places.
    EXPECT_EQ(mapGLMinFilter(Filter::POINT, Filter::LINEAR), static_cast<uint32_t>(GL_NEAREST_MIPMAP_LINEAR));
    // GL has no anisotropic filter value, so it maps to linear within the level.
    EXPECT_EQ(mapGLMinFilter(Filter::ANISOTROPIC, Filter::POINT), static_cast<uint32_t>(GL_LINEAR_MIPMAP_NEAREST));
    EXPECT_EQ(mapGLMagFilter(Filter::ANISOTROPIC), static_cast<uint32_t>(GL_LINEAR));
    // Border clamping is not in core ES 3.0; the nearest mode it has is clamping to the edge.
    EXPECT_EQ(mapGLWrap(Address::BORDER), static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(mapGLWrap(Address::MIRROR), static_cast<uint32_t>(GL_MIRRORED_REPEAT));
    // Unlike the magnification filter above, a blit gets no linear fallback for ANISOTROPIC: the
    // result is 0.
    EXPECT_EQ(mapGLBlitFilter(Filter::ANISOTROPIC), 0U);
    EXPECT_EQ(mapGLBlendFactor(BlendFactor::ONE_MINUS_CONSTANT_ALPHA), static_cast<uint32_t>(GL_ONE_MINUS_CONSTANT_ALPHA));
    // GL_ZERO is itself 0, so for stencil operations a zero result is a real value and not a
    // missing mapping.
    EXPECT_EQ(mapGLStencilOp(StencilOp::ZERO), static_cast<uint32_t>(GL_ZERO));
    EXPECT_EQ(mapGLStencilOp(StencilOp::KEEP), static_cast<uint32_t>(GL_KEEP));
    EXPECT_EQ(mapGLComparisonFunc(ComparisonFunc::GREATER_EQUAL), static_cast<uint32_t>(GL_GEQUAL));
    EXPECT_EQ(mapGLPrimitive(PrimitiveMode::TRIANGLE_FAN), static_cast<uint32_t>(GL_TRIANGLE_FAN));
    // Primitives without a mapping give 0, which is also the value of GL_POINTS, so the result
    // alone does not tell the two apart.
    EXPECT_EQ(mapGLPrimitive(PrimitiveMode::LINE_LIST_ADJACENCY), 0U);
    EXPECT_EQ(mapGLPrimitive(static_cast<PrimitiveMode>(40)), 0U);
    // Counts column vectors, not scalars: a 4x3 matrix has four columns of three rows, and a vec4
    // is a single one.
    EXPECT_EQ(glComponentCount(GL_FLOAT_MAT4x3), 4U);
    EXPECT_EQ(glComponentCount(GL_FLOAT_VEC4), 1U);
    EXPECT_EQ(mapType(GL_SAMPLER_CUBE), Type::SAMPLER_CUBE);
    // Shadow samplers do not share the type of the plain 2D sampler; they come back as UNKNOWN.
    EXPECT_EQ(mapType(GL_SAMPLER_2D_SHADOW), Type::UNKNOWN);
    EXPECT_EQ(mapGLTypeOfType(Type::MAT3X4), static_cast<uint32_t>(GL_FLOAT_MAT3x4));
}

TEST(GLES3Mappings, BarrierBitsPerNextAccess) {
    // Two accesses in one call must split over the two masks. glMemoryBarrierByRegion accepts a
    // limited set of bits, which includes uniforms but not vertex attributes, so the latter belong
    // in the full barrier.
    auto masks = mapGLBarriers(AccessFlagBit::VERTEX_BUFFER | AccessFlagBit::VERTEX_SHADER_READ_UNIFORM_BUFFER);
    EXPECT_EQ(masks.glBarriers, static_cast<uint32_t>(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT));
    EXPECT_EQ(masks.glBarriersByRegion, static_cast<uint32_t>(GL_UNIFORM_BARRIER_BIT));
    // A single access can fill both masks: the copy and update bits need the full barrier, while
    // the framebuffer bit may go by region.
    masks = mapGLBarriers(AccessFlagBit::TRANSFER_WRITE);
    EXPECT_EQ(masks.glBarriers, static_cast<uint32_t>(GL_PIXEL_BUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
                                                      GL_BUFFER_UPDATE_BARRIER_BIT));
    EXPECT_EQ(masks.glBarriersByRegion, static_cast<uint32_t>(GL_FRAMEBUFFER_BARRIER_BIT));
    EXPECT_EQ(mapGLBarriers(AccessFlagBit::PRESENT).glBarriersByRegion, 0U);
}

TEST(GLES3Detection, ExtensionsMatchAsSubstrings) {
    auto d = gles3DetectFormatFeatures({"GL_EXT_color_buffer_float", "GL_OES_compressed_ETC1_RGB8_texture"});
    // Bit 0x1 is the one for use as a colour buffer: RGBA32F has it and RGB32F below has the same
    // bits without it.
    EXPECT_EQ(bits(d, Format::RGBA32F), 0x1U | 0x2U | 0x8U | 0x10U);
    EXPECT_FALSE(textureOnly(d, Format::RGBA32F));
    EXPECT_EQ(bits(d, Format::RGB32F), 0x2U | 0x8U | 0x10U); // never a colour buffer
    EXPECT_TRUE(textureOnly(d, Format::RGB32F));
    // 6 is 0x2 + 0x4, granted by the ETC1 extension; with no extensions the same format has no
    // bits at all.
    EXPECT_EQ(bits(d, Format::ETC_RGB8), 6U);

    // This name does not contain "color_buffer_float", so substring matching must not take it for
    // the full float extension: 16-bit floats become renderable, R32F does not.
    auto half = gles3DetectFormatFeatures({"GL_EXT_color_buffer_half_float"});
    EXPECT_EQ(bits(half, Format::R32F) & 0x1U, 0U);
    EXPECT_FALSE(textureOnly(half, Format::RGBA16F));
    EXPECT_TRUE(textureOnly(half, Format::R32F));
}

TEST(GLES3Detection, BaseFormatRules) {
    // An empty list leaves what the base rules grant without any extension.
    auto d = gles3DetectFormatFeatures({});
    // 31 is all five bits, 0x1 to 0x10. DEPTH_STENCIL's 15 lacks 0x10, and RGB10A2UI's 13 is 0x1 +
    // 0x4 + 0x8.
    EXPECT_EQ(bits(d, Format::RGBA8), 31U);
    EXPECT_EQ(bits(d, Format::DEPTH_STENCIL), 15U);
    EXPECT_EQ(bits(d, Format::RGB10A2UI), 13U);
    EXPECT_EQ(bits(d, Format::ETC2_RGBA8), 6U);
    EXPECT_EQ(bits(d, Format::EAC_R11), 0U);
    EXPECT_EQ(bits(d, Format::ETC_RGB8), 0U);
    EXPECT_EQ(bits(d, Format::PVRTC_RGB2), 0U);
    EXPECT_EQ(bits(d, Format::BGRA8), 0U);
    // Core ES 3.0 can render to sRGB with alpha but not without it, so the two formats differ
    // here.
    EXPECT_FALSE(textureOnly(d, Format::SRGB8_A8));
    EXPECT_TRUE(textureOnly(d, Format::SRGB8));
    EXPECT_TRUE(textureOnly(d, Format::R8SN));
    EXPECT_TRUE(textureOnly(d, Format::BC1));
    // The same kind of signed normalized format that is texture-only above stops being so once its
    // render extension is listed.
    EXPECT_FALSE(textureOnly(gles3DetectFormatFeatures({"GL_EXT_render_snorm"}), Format::RGBA8SN));
}

TEST(GLES3Detection, FramebufferFetchAndTexts) {
    // One extension list with the fetch level, its text and the four features that must follow
    // from it.
    struct Case {
        std::vector<std::string> extensions;
        int32_t level;
        const char *text;
        bool benefit, colorInput, depthStencilInput, nonCoherent;
    };
    // Names contain one another, so order matters. The non-coherent EXT name includes the coherent
    // one, yet must give level 2 and not 1. The ARM depth-stencil name includes the ARM colour
    // name, so listing it alone also turns colour input on. Neither ARM extension raises the level
    // or counts as a benefit.
    const Case cases[] = {
        {{}, 0, "NONE", false, false, false, false},
        {{"GL_EXT_shader_framebuffer_fetch"}, 1, "COHERENT", true, true, false, false},
        {{"GL_EXT_shader_framebuffer_fetch", "GL_EXT_shader_framebuffer_fetch_non_coherent"}, 2, "NON_COHERENT_EXT", true,
         true, false, true},
        {{"GL_QCOM_shader_framebuffer_fetch_noncoherent"}, 3, "NON_COHERENT_QCOM", true, true, false, true},
        {{"GL_ARM_shader_framebuffer_fetch"}, 0, "NONE", false, true, false, false},
        {{"GL_ARM_shader_framebuffer_fetch_depth_stencil"}, 0, "NONE_DEPTH_STENCIL", false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The format result must come from the same extension list as the one passed below, or the
        // two steps would describe different GPUs.
        auto formats = gles3DetectFormatFeatures(c.extensions);
        auto d = gles3DetectFeatures(c.extensions, 0, formats);
        EXPECT_EQ(d.fbfLevel, c.level);
        EXPECT_EQ(d.framebufferFetchText, c.text);
        EXPECT_EQ(feature(d, Feature::INPUT_ATTACHMENT_BENEFIT), c.benefit);
        EXPECT_EQ(feature(d, Feature::SUBPASS_COLOR_INPUT), c.colorInput);
        EXPECT_EQ(feature(d, Feature::SUBPASS_DEPTH_STENCIL_INPUT), c.depthStencilInput);
        EXPECT_EQ(feature(d, Feature::RASTERIZATION_ORDER_NONCOHERENT), c.nonCoherent);
        EXPECT_FALSE(feature(d, Feature::COMPUTE_SHADER)); // ES 3.0
        EXPECT_TRUE(feature(d, Feature::DEPTH_STENCIL_RESOLVE));
        EXPECT_EQ(d.msrtText, "NONE");
    }
    const std::vector<std::string> astcOnly = {"GL_KHR_texture_compression_astc_ldr"};
    // Minor version 1 stands for ES 3.1, which brings compute shaders; the 0 used in the loop does
    // not.
    auto d = gles3DetectFeatures(astcOnly, 1, gles3DetectFormatFeatures(astcOnly));
    // ETC2 is listed without an extension because it is part of core ES 3.0. Each name is followed
    // by a space, including the last.
    EXPECT_EQ(d.compressedFormatsText, "etc2 astc ");
    EXPECT_TRUE(feature(d, Feature::COMPUTE_SHADER));
}

TEST(GLES3Context, ConfigChoice) {
    using A = GLES3GPUContext::ConfigAttribs;
    // The order is red, green, blue, alpha, depth, stencil, sample buffers, samples.
    const A exact{8, 8, 8, 8, 24, 8, 0, 0};
    const A noStencil{8, 8, 8, 8, 24, 0, 0, 0};
    const A multisampled{8, 8, 8, 8, 24, 8, 1, 4};
    // Lower scores are better, and a missing stencil buffer costs points.
    EXPECT_LT(GLES3GPUContext::scoreConfig(exact), GLES3GPUContext::scoreConfig(noStencil));
    // The result is an index into the list. Choosing 2 here would mean that an equal score
    // replaces an earlier one.
    EXPECT_EQ(GLES3GPUContext::chooseConfig({noStencil, exact, exact}), 1U); // first of the ties
    // Being first does not help a multisampled config when a single-sampled one is present.
    EXPECT_EQ(GLES3GPUContext::chooseConfig({multisampled, exact}), 1U);
    // Only multisampled configs: none wins by score, the last one is taken.
    EXPECT_EQ(GLES3GPUContext::chooseConfig({multisampled, multisampled, multisampled}), 2U);
}

} // namespace
} // namespace qz::gfx
