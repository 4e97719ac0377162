#pragma once

#include "bindings/manual/jsb_kit.h"

namespace jsb {
// Registration of the Spine unit: the skeletal runtime's classes and the engine's players under "spine". Not yet
// in the boot's module list (whose "spine" entry still only makes the namespace): with the unit
// at boot the sample game's canvas label stops drawing and the sweep ends in an allocation failure, both still
// to be found.
bool registerSpineUnit(se::Object *global);
// The Spine unit's class table and what its registration stored.
kit::Unit &spineUnit();
} // namespace jsb
