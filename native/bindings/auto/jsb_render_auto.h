#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the custom pipeline: its factory, rendering module, pipeline and the builders a
// script describes each frame with, under the "render" object.
bool register_all_render(se::Object *global);

namespace jsb {
// The render unit's class table and what its registration stored (for tests).
kit::Unit &renderUnit();
} // namespace jsb
