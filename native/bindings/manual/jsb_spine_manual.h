#pragma once

namespace se {
class Object;
}

// Module registration callback of the Spine unit's hand-written part (the boot's second "spine" entry): the
// functions that load, share and release skeleton data by uuid and bind a renderer to it, the listener that
// forgets freed runtime objects in the native-pointer map and the hook that empties the skeleton-data registry
// before the script engine is torn down.
bool register_all_spine_manual(se::Object *global);
