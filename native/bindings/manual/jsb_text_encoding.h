#pragma once

namespace se {
class Object;
}

namespace jsb {

// The script classes TextEncoder (text to UTF-8 bytes) and TextDecoder (UTF-8 or UTF-16LE bytes to text) on the
// global object.
bool registerTextEncoding(se::Object *global);

} // namespace jsb
