#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback 12: the asset classes and their records under the "jsb" object.
bool register_all_assets(se::Object *global);

namespace jsb {
// The asset unit's class table and what its registration stored (for the hand-written additions and tests).
kit::Unit &assetsUnit();
} // namespace jsb
