#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the editor-support unit: the middleware manager, its shared buffers and the
// middleware's texture and sprite frame under "middleware".
bool register_all_editor_support(se::Object *global);

namespace jsb {
// The editor-support unit's class table and what its registration stored.
kit::Unit &editorSupportUnit();
} // namespace jsb
