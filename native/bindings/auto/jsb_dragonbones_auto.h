#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

namespace jsb {
// Registration of the DragonBones unit: the runtime's classes and the engine's factory, displays, slot and caches
// under "dragonBones".
bool registerDragonBonesUnit(se::Object *global);
// The DragonBones unit's class table and what its registration stored.
kit::Unit &dragonBonesUnit();
} // namespace jsb

// The module registration callback of the boot list: the unit's classes under "dragonBones".
bool register_all_dragonbones(se::Object *global);
