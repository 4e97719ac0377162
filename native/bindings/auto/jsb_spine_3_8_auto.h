#pragma once

#include "bindings/manual/jsb_kit.h"

// Module registration callback of the Spine unit (the boot's "spine" entry).
bool register_all_spine(se::Object *global);

namespace jsb {
// Registration of the Spine unit: the skeletal runtime's classes and the engine's players under "spine".
bool registerSpineUnit(se::Object *global);
// The Spine unit's class table and what its registration stored.
kit::Unit &spineUnit();
} // namespace jsb
