#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the 2D unit: the batcher, render entities, draw infos, mesh buffers, the model
// proxy and the 2D records under "n2d".
bool register_all_2d(se::Object *global);

namespace jsb {
// The 2D unit's class table and what its registration stored.
kit::Unit &twoDUnit();
} // namespace jsb
