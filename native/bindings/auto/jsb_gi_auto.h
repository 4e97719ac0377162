#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the light probes: the probe mesh and settings classes under the "jsb" object.
bool register_all_gi(se::Object *global);

namespace jsb {
// The light-probe unit's class table and what its registration stored (for tests).
kit::Unit &giUnit();
} // namespace jsb
