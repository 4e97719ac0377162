#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

namespace dragonBones {
class BaseObject;
}

namespace jsb {
// The hand-written DragonBones members' table (added to the prototypes of the generated unit's classes).
kit::Unit &dragonBonesManualUnit();
// The runtime's recycle-or-destroy callback: the script objects of a runtime object that goes to its pool or is
// deleted leave the pointer map, and views lose their native object.
void onDragonBonesObjectRecycled(dragonBones::BaseObject *object, int kind);
// After the script engine's tear-down: with a factory singleton, every runtime object goes back to its pool, the
// pools are emptied and the shared instance and the singleton are deleted.
void cleanupDragonBonesObjects();
} // namespace jsb

// The module registration callback of the boot list, after register_all_dragonbones: the members above, the
// runtime's recycle-or-destroy callback and the after-clean-up hook.
bool register_all_dragonbones_manual(se::Object *global);
