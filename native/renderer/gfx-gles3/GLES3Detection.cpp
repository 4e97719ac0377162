/*
 * Turns a GL extension string into tables that say how a format may be used and which device
 * features are on. The string is split into entries first; the format pass then lays down a
 * baseline and widens it by extension; the feature pass takes that result together with the same
 * entries and the minor version. No state is kept between calls, so the order matters only because
 * the feature pass reads the format table.
 */
#include "renderer/gfx-gles3/GLES3Detection.h"

#include <initializer_list>

namespace qz::gfx {

namespace {

using F = Format;

// Replaces whatever the entries held, so it has to run before addFeatures touches the same format;
// called later it would drop the bits an extension had added.
void setFeatures(GLES3FormatDetection &d, std::initializer_list<Format> formats, uint32_t bits) {
    for (Format f : formats) d.formatFeatures[static_cast<uint32_t>(f)] = static_cast<FormatFeatureBit>(bits);
}

// Ors the bits into the entries and keeps what is there, which lets several extensions contribute
// to one format in any order.
void addFeatures(GLES3FormatDetection &d, std::initializer_list<Format> formats, uint32_t bits) {
    for (Format f : formats) {
        auto &entry = d.formatFeatures[static_cast<uint32_t>(f)];
        entry = static_cast<FormatFeatureBit>(static_cast<uint32_t>(entry) | bits);
    }
}

void renderable(GLES3FormatDetection &d, std::initializer_list<Format> formats) {
    for (Format f : formats) d.textureOnlyFormats[static_cast<uint32_t>(f)] = false;
}

// Serves as the support test for compressed families: their entries start at zero and gain bits
// only when the family is available.
bool hasAnyBit(const GLES3FormatDetection &d, Format f) {
    return static_cast<uint32_t>(d.formatFeatures[static_cast<uint32_t>(f)]) != 0;
}

// These values are cast straight to FormatFeatureBit, so they must stay equal to that enum's own
// bits. ALL comes to 0x1F.
constexpr uint32_t RT = 0x1, SAMPLED = 0x2, LINEAR = 0x4, STORAGE = 0x8, VERTEX = 0x10;
constexpr uint32_t ALL = RT | SAMPLED | LINEAR | STORAGE | VERTEX;

} // namespace

// Null gives an empty list, so the result of a failed glGetString can be passed directly. Runs of
// blanks yield no empty pieces: " a  b " becomes "a" and "b".
std::vector<std::string> gles3SplitExtensions(const char *text) {
    std::vector<std::string> pieces;
    if (!text) return pieces;
    const char *p = text;
    while (*p) {
        while (*p == ' ') ++p;
        const char *start = p;
        while (*p && *p != ' ') ++p;
        // After trailing blanks, start already sits on the terminator and p equals it, so nothing
        // is added.
        if (p > start) pieces.emplace_back(start, static_cast<size_t>(p - start));
    }
    return pieces;
}

// Callers may leave out the vendor prefix: "color_buffer_float" finds GL_EXT_color_buffer_float,
// but not GL_EXT_color_buffer_half_float, where "half_" breaks the match. A shorter text can match
// more entries than intended.
bool gles3HasExtension(const std::vector<std::string> &extensions, const char *text) {
    for (const auto &ext : extensions) {
        if (ext.find(text) != std::string::npos) return true;
    }
    return false;
}

GLES3FormatDetection gles3DetectFormatFeatures(const std::vector<std::string> &ext) {
    GLES3FormatDetection d;
    // Formats start as texture-only and are cleared by name below, so a format nobody lists, such
    // as RGB9E5, keeps the restrictive answer.
    d.textureOnlyFormats.fill(true);

    setFeatures(d, {F::R8, F::RG8, F::RGB8, F::RGBA8, F::R16F, F::RG16F, F::RGB16F, F::RGBA16F,
                    F::R8I, F::R8UI, F::R16I, F::R16UI, F::R32I, F::R32UI, F::RG8I, F::RG8UI, F::RG16I, F::RG16UI,
                    F::RG32I, F::RG32UI, F::RGB8I, F::RGB8UI, F::RGB16I, F::RGB16UI, F::RGB32I, F::RGB32UI,
                    F::RGBA8I, F::RGBA8UI, F::RGBA16I, F::RGBA16UI, F::RGBA32I, F::RGBA32UI},
                ALL);
    setFeatures(d, {F::R8SN, F::RG8SN, F::RGB8SN, F::RGBA8SN, F::SRGB8, F::SRGB8_A8, F::R5G6B5, F::RGBA4, F::RGB5A1,
                    F::RGB10A2, F::R11G11B10F, F::RGB9E5, F::DEPTH, F::DEPTH_STENCIL},
                RT | SAMPLED | LINEAR | STORAGE);
    // The 32-bit float formats begin without RT and LINEAR, which depend on extensions. R32F
    // starts at 0x1A, becomes 0x1B with color_buffer_float and 0x1F once texture_float_linear is
    // present too.
    setFeatures(d, {F::R32F, F::RG32F, F::RGB32F, F::RGBA32F}, SAMPLED | STORAGE | VERTEX);
    setFeatures(d, {F::RGB10A2UI}, RT | LINEAR | STORAGE);

    renderable(d, {F::R8, F::R8UI, F::R8I, F::R16UI, F::R16I, F::R32UI, F::R32I, F::RG8, F::RG8UI, F::RG8I,
                   F::RG16UI, F::RG16I, F::RG32UI, F::RG32I, F::RGB8, F::RGBA8, F::SRGB8_A8, F::RGBA8UI, F::RGBA8I,
                   F::RGBA16UI, F::RGBA16I, F::RGBA32UI, F::RGBA32I, F::R5G6B5, F::RGB5A1, F::RGBA4, F::RGB10A2,
                   F::RGB10A2UI, F::DEPTH, F::DEPTH_STENCIL});

    if (gles3HasExtension(ext, "render_snorm")) renderable(d, {F::R8SN, F::RG8SN, F::RGB8SN, F::RGBA8SN});
    if (gles3HasExtension(ext, "color_buffer_float")) {
        // RGB32F is left out here and in the next call, so it stays texture-only and without the
        // RT bit.
        addFeatures(d, {F::R32F, F::RG32F, F::RGBA32F}, RT);
        renderable(d, {F::R32F, F::RG32F, F::RGBA32F});
    }
    if (gles3HasExtension(ext, "color_buffer_half_float")) renderable(d, {F::R16F, F::RG16F, F::RGB16F, F::RGBA16F});
    if (gles3HasExtension(ext, "texture_float_linear")) addFeatures(d, {F::R32F, F::RG32F, F::RGB32F, F::RGBA32F}, LINEAR);
    if (gles3HasExtension(ext, "texture_half_float_linear")) {
        addFeatures(d, {F::R16F, F::RG16F, F::RGB16F, F::RGBA16F}, LINEAR);
    }

    if (gles3HasExtension(ext, "compressed_ETC1")) setFeatures(d, {F::ETC_RGB8}, SAMPLED | LINEAR);
    // ETC2 is a mandatory part of OpenGL ES 3.0, so unlike the other compressed families it needs
    // no extension check.
    setFeatures(d, {F::ETC2_RGB8, F::ETC2_SRGB8, F::ETC2_RGB8_A1, F::ETC2_SRGB8_A1, F::ETC2_RGBA8, F::ETC2_SRGB8_A8},
                SAMPLED | LINEAR);

    if (gles3HasExtension(ext, "texture_compression_pvrtc")) {
        addFeatures(d, {F::PVRTC_RGB2, F::PVRTC_RGBA2, F::PVRTC_RGB4, F::PVRTC_RGBA4}, SAMPLED | LINEAR);
    }
    if (gles3HasExtension(ext, "texture_compression_astc")) {
        // Walks the enum by number, both ends included, so the ASTC formats must remain contiguous
        // between these two enumerators.
        for (uint32_t f = static_cast<uint32_t>(F::ASTC_RGBA_4X4); f <= static_cast<uint32_t>(F::ASTC_SRGBA_12X12); ++f) {
            auto &entry = d.formatFeatures[f];
            entry = static_cast<FormatFeatureBit>(static_cast<uint32_t>(entry) | SAMPLED | LINEAR);
        }
    }
    return d;
}

GLES3FeatureDetection gles3DetectFeatures(const std::vector<std::string> &ext, int32_t glMinorVersion,
                                          const GLES3FormatDetection &formats) {
    GLES3FeatureDetection d;
    // Returns a reference into d.features, so the calls below can assign through it.
    auto feature = [&d](Feature f) -> bool & { return d.features[static_cast<uint32_t>(f)]; };
    // Switches on the first four features by position, so reordering the Feature enum changes
    // which ones these are. The named assignments after the loop override it.
    for (uint32_t f = 0; f < 4; ++f) d.features[f] = true;
    feature(Feature::RASTERIZATION_ORDER_NONCOHERENT) = false;
    // Compute shaders arrived with OpenGL ES 3.1, so minor version 0 means none.
    feature(Feature::COMPUTE_SHADER) = glMinorVersion != 0;

    d.framebufferFetchText = "NONE";
    if (gles3HasExtension(ext, "framebuffer_fetch")) {
        const std::string *nonCoherent = nullptr;
        // The first non-coherent entry ends the search, so list order decides if a driver has
        // both. It also takes precedence over the coherent extension, which is tested only when no
        // such entry was found.
        for (const auto &e : ext) {
            if (e.find("framebuffer_fetch_non") != std::string::npos) {
                nonCoherent = &e;
                break;
            }
        }
        if (nonCoherent) {
            // Whole names are compared here because the two variants spell the suffix differently
            // and lead to different levels: 2 for EXT, 3 for QCOM. The device reacts to level 3
            // with an extra glEnable.
            if (*nonCoherent == "GL_EXT_shader_framebuffer_fetch_non_coherent") {
                d.fbfLevel = 2;
                feature(Feature::RASTERIZATION_ORDER_NONCOHERENT) = true;
                d.framebufferFetchText = "NON_COHERENT_EXT";
            } else if (*nonCoherent == "GL_QCOM_shader_framebuffer_fetch_noncoherent") {
                d.fbfLevel = 3;
                d.framebufferFetchText = "NON_COHERENT_QCOM";
                feature(Feature::RASTERIZATION_ORDER_NONCOHERENT) = true;
            }
        } else if (gles3HasExtension(ext, "GL_EXT_shader_framebuffer_fetch")) {
            d.fbfLevel = 1;
            d.framebufferFetchText = "COHERENT";
        }
        feature(Feature::INPUT_ATTACHMENT_BENEFIT) = d.fbfLevel != 0;
        feature(Feature::SUBPASS_COLOR_INPUT) = true;
    }

    d.debugMarker = gles3HasExtension(ext, "GL_EXT_debug_marker");

    if (gles3HasExtension(ext, "ARM_shader_framebuffer_fetch_depth_stencil")) {
        feature(Feature::SUBPASS_DEPTH_STENCIL_INPUT) = true;
        // Appended to the text chosen above, for example "COHERENT_DEPTH_STENCIL", so it must
        // follow the colour fetch block.
        d.framebufferFetchText += "_DEPTH_STENCIL";
    }

    d.msrtText = "NONE";
    feature(Feature::DEPTH_STENCIL_RESOLVE) = true;

    if (hasAnyBit(formats, F::ETC_RGB8)) d.compressedFormatsText += "etc1 ";
    d.compressedFormatsText += "etc2 ";
    // One format answers for the family, since the four PVRTC entries get their bits together; the
    // ASTC test below works the same way.
    if (hasAnyBit(formats, F::PVRTC_RGB2)) d.compressedFormatsText += "pvrtc ";
    if (hasAnyBit(formats, F::ASTC_RGBA_4X4)) d.compressedFormatsText += "astc ";

    d.supportQuery = gles3HasExtension(ext, "occlusion_query_boolean");
    return d;
}

} // namespace qz::gfx
