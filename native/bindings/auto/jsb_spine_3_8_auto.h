#pragma once

#include "bindings/manual/jsb_kit.h"

namespace jsb {
// Registration of the Spine unit: the skeletal runtime's classes and the engine's players under "spine". Not yet
// in the boot's module list (whose "spine" entry still only makes the namespace): the runtime's indexed members
// (timeline frames, curve indices) do not check their ranges yet, and the sweep reaches them with any value.
bool registerSpineUnit(se::Object *global);
// The Spine unit's class table and what its registration stored.
kit::Unit &spineUnit();
} // namespace jsb
