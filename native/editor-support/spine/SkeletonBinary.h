#pragma once

// Reads skeleton data from its binary export.

#include "SpineCore.h"
#include "SpineForward.h"
#include "SkeletonReading.h"

namespace spine {

class SkeletonBinary : public SpineObject {
public:
    static const int BONE_ROTATE = 0, BONE_TRANSLATE = 1, BONE_SCALE = 2, BONE_SHEAR = 3;
    static const int SLOT_ATTACHMENT = 0, SLOT_COLOR = 1, SLOT_TWO_COLOR = 2;
    static const int PATH_POSITION = 0, PATH_SPACING = 1, PATH_MIX = 2;
    static const int CURVE_LINEAR = 0, CURVE_STEPPED = 1, CURVE_BEZIER = 2;

    explicit SkeletonBinary(Atlas *atlas);
    explicit SkeletonBinary(AttachmentLoader *attachmentLoader, bool ownsLoader = false);
    ~SkeletonBinary() override;

    // Null on any fault; getError() then holds one line saying why. Never reads outside the given bytes.
    SkeletonData *readSkeletonData(const unsigned char *binary, int length);
    SkeletonData *readSkeletonDataFile(const String &path);
    void setScale(float scale) { _reading.scale = scale; }
    const String &getError() const { return _reading.error; }

private:
    SkeletonReading _reading;
};

} // namespace spine
