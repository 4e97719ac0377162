#pragma once

#include <cstdio>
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

} // namespace qz
