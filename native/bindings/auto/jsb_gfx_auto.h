#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback 5: the graphics device's classes under the "gfx" object.
bool register_all_gfx(se::Object *global);

namespace jsb {
// The device unit's object classes and what their registration stored (for the hand-written device bindings and
// tests).
kit::Unit &gfxUnit();
// The unit of the 64 record classes, registered just before the object classes.
kit::Unit &gfxRecordUnit();
} // namespace jsb
