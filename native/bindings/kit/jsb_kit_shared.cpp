#include "bindings/kit/jsb_kit_shared.h"

namespace jsb::kit {
JSB_KIT_SHARED(template)
} // namespace jsb::kit
