#pragma once

namespace se {
class Object;
}

namespace jsb {

// "loadImage" (a file below the search paths, a "file://", "data:" or http(s) URL), "saveImageData" and
// "destroyImage" on the jsb object. Decoding and encoding run on the script worker pool; callbacks run on the
// main thread at a later tick.
void registerImageFunctions(se::Object *jsbObject);

} // namespace jsb
