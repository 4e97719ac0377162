#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the hot-update classes under the "jsb" object: the assets manager, its events,
// manifests and download records.
bool register_all_extension(se::Object *global);

namespace jsb {
// The hot-update unit's class table and what its registration stored (for tests).
kit::Unit &extensionUnit();
} // namespace jsb
