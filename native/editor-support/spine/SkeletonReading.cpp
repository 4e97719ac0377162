/*
 * Gives the skeleton readers their shared loader and file access, with a failed or empty read
 * turned into null plus an error text.
 */
#include "SkeletonReading.h"
#include "Attachments.h"

namespace spine {

SkeletonReading::SkeletonReading(Atlas *atlas)
    : loader(new (__FILE__, __LINE__) AtlasAttachmentLoader(atlas)), _ownsLoader(true) {}

SkeletonReading::SkeletonReading(AttachmentLoader *attachmentLoader, bool ownsLoader)
    : loader(attachmentLoader), _ownsLoader(ownsLoader) {}

SkeletonReading::~SkeletonReading() {
    if (_ownsLoader) delete loader;
}

char *SkeletonReading::readFile(const String &path, int &length) {
    length = 0;
    char *bytes = SpineExtension::readFile(path, &length);
    if (bytes && length > 0) return bytes;
    // A block can come back with length zero; the caller sees null, so it is released here.
    if (bytes) SpineExtension::free(bytes, __FILE__, __LINE__);
    error = String("Unable to read skeleton file: ").append(path.buffer() ? path.buffer() : "");
    return nullptr;
}

} // namespace spine
