#pragma once

#include "bindings/manual/jsb_kit.h"

// Module registration callback 2: the core classes under the "jsb" object.
bool register_all_nerova(se::Object *global);

namespace jsb {
// The core unit's class table and what its registration stored (for the hand-written bindings and tests).
kit::Unit &nerovaUnit();
} // namespace jsb
