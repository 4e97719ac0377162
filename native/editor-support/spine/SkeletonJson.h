#pragma once

// Reads skeleton data from its JSON export.

#include "SpineCore.h"
#include "SpineForward.h"
#include "SkeletonReading.h"

namespace spine {

class SkeletonJson : public SpineObject {
public:
    // Reads with an atlas loader over the atlas (owned by the reader).
    explicit SkeletonJson(Atlas *atlas);
    // Reads with the given loader (not owned).
    explicit SkeletonJson(AttachmentLoader *attachmentLoader, bool ownsLoader = false);
    ~SkeletonJson() override;

    SkeletonData *readSkeletonDataFile(const String &path);
    // Null on any fault; getError() then holds one line saying why.
    SkeletonData *readSkeletonData(const char *json);
    void setScale(float scale) { _reading.scale = scale; }
    const String &getError() const { return _reading.error; }

private:
    SkeletonReading _reading;
};

} // namespace spine
