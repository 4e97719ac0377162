#pragma once

#include "bindings/jswrapper/SeApi.h"

namespace jsb {

// "loadImage" (a file below the search paths, a "file://", "data:" or http(s) URL), "saveImageData" and
// "destroyImage" of the jsb object, which registerGlobals defines among its other members. Decoding and encoding
// run on the script worker pool; callbacks run on the main thread at a later tick.
SE_DECLARE_FUNC(js_loadImage);
SE_DECLARE_FUNC(js_saveImageData);
SE_DECLARE_FUNC(js_destroyImage);

// Readies the image functions for this boot: their callbacks run on the calling (main) thread, and their
// downloads and pending continuations go at the script engine's tear-down.
void prepareImageFunctions();

} // namespace jsb
