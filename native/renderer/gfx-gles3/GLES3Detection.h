#pragma once

// What the GL context can do, worked out from its extension list and version. Pure functions of their inputs, so
// the rules can be checked against any GPU's extension list, not only the one at hand.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Formats.h"

namespace qz::gfx {

constexpr uint32_t GLES3_FEATURE_COUNT = static_cast<uint32_t>(Feature::COUNT);

struct GLES3FormatDetection {
    std::array<FormatFeatureBit, FORMAT_COUNT> formatFeatures{};
    // True when a texture of the format can never be backed by a renderbuffer.
    std::array<bool, FORMAT_COUNT> textureOnlyFormats{};
};

struct GLES3FeatureDetection {
    std::array<bool, GLES3_FEATURE_COUNT> features{};
    int32_t fbfLevel{0};
    bool debugMarker{false};
    bool supportQuery{false};
    std::string compressedFormatsText;
    std::string framebufferFetchText;
    std::string msrtText;
};

// Splits at blanks into the non-empty pieces.
std::vector<std::string> gles3SplitExtensions(const char *text);
// True when some entry contains `text` anywhere in it (a substring test, not equality).
bool gles3HasExtension(const std::vector<std::string> &extensions, const char *text);

GLES3FormatDetection gles3DetectFormatFeatures(const std::vector<std::string> &extensions);
GLES3FeatureDetection gles3DetectFeatures(const std::vector<std::string> &extensions, int32_t glMinorVersion,
                                          const GLES3FormatDetection &formats);

} // namespace qz::gfx
