#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback 16: the geometry shapes under the "ns" object.
bool register_all_geometry(se::Object *global);

namespace jsb {
// The geometry unit's class table and what its registration stored (for the hand-written additions and tests).
kit::Unit &geometryUnit();
} // namespace jsb
