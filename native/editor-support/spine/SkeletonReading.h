#pragma once

// What the JSON and binary skeleton readers hold and do alike around their parsing.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

// A reader's attachment loader (owned or not), the scale it applies to lengths, and the last read's error.
class SkeletonReading {
public:
    // An atlas loader over the atlas, owned.
    explicit SkeletonReading(Atlas *atlas);
    SkeletonReading(AttachmentLoader *loader, bool ownsLoader);
    ~SkeletonReading();
    SkeletonReading(const SkeletonReading &) = delete;
    SkeletonReading &operator=(const SkeletonReading &) = delete;

    // The whole file at path (to be freed through SpineExtension), or null with the error set.
    char *readFile(const String &path, int &length);

    AttachmentLoader *const loader;
    float scale = 1;
    String error;

private:
    const bool _ownsLoader;
};

} // namespace spine
