#pragma once

#include "bindings/jswrapper/SeApi.h"

namespace jsb::kit {

// The native-to-script half of a script object native code holds (a typed array it writes into, debug data): that
// very object, or null. The conversions built on it say for themselves what the object is in the reference.
struct HeldObjectConv {
    static bool to(se::Object *object, se::Value &out) {
        if (object) {
            out.assignObject(object);
        } else {
            out.assignNull();
        }
        return true;
    }
};

} // namespace jsb::kit
