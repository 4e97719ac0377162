#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Registration callback 8: task creation and the file-success and error callbacks on the prototype of the
// "Downloader" class that register_all_network made.
bool register_all_network_manual(se::Object *global);

namespace jsb {
kit::Unit &networkManualUnit();
} // namespace jsb
