#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileUtils.h"

namespace qz {

// Opens a file the image writers write, at the path in the form the platform's open call takes.
inline FILE *openImageFileForWriting(const std::string &path) {
    auto *files = FileUtils::getInstance();
    return fopen((files != nullptr ? files->getSuitableFOpen(path) : path).c_str(), "wb");
}

// Flushes and closes a written file; false when any of the data may not have reached it (a full disk).
inline bool closeWrittenImageFile(FILE *file) {
    const bool flushed = fflush(file) == 0 && ferror(file) == 0;
    return fclose(file) == 0 && flushed;
}

// A malloc'ed copy of RGBA pixels without their alpha bytes, or null when memory is short.
inline uint8_t *copyWithoutAlpha(const uint8_t *rgba, size_t pixelCount) {
    auto *rgb = static_cast<uint8_t *>(malloc(pixelCount * 3));
    if (rgb == nullptr) return nullptr;
    for (size_t i = 0; i < pixelCount; ++i) std::memcpy(rgb + i * 3, rgba + i * 4, 3);
    return rgb;
}

} // namespace qz
