#pragma once

#include <cstdint>

#include "base/Log.h"
#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback 2: the core classes under the "jsb" object.
bool register_all_nerova(se::Object *global);

namespace jsb {
namespace kit {
// True for 0 and for the native handle of a window the window manager knows; any other integer would reach the
// window system as a window to adopt.
bool knownWindowHandle(uintptr_t handle);
// The line a refused window handle writes.
inline void warnHandle() {
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to void *\n");
}
} // namespace kit
// The core unit's class table and what its registration stored (for the hand-written bindings and tests).
kit::Unit &nerovaUnit();
} // namespace jsb
