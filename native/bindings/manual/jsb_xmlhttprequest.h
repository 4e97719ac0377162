#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Registration callback 9: the class "XMLHttpRequest" on `jsb` (made when the scripts have none), over the native
// XMLHttpRequest.
bool register_all_xmlhttprequest(se::Object *global);

namespace jsb {
kit::Unit &xmlHttpRequestUnit();
} // namespace jsb
