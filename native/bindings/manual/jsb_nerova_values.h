#pragma once

#include "bindings/jswrapper/SeApi.h"

namespace jsb {

// "underlyingData" of a value or shape: an ArrayBuffer over the native object's own bytes, without a copy. The
// buffer keeps the object's script object alive, so the memory it views cannot be freed while script can still
// reach it. Without a native object it fails without a message of its own.
template <typename T>
bool underlyingData(se::CallState &s) {
    T *native = s.nativeThis<T>();
    if (!native) return false;
    se::Object *buffer = se::Object::newExternalArrayBuffer(native, sizeof(T), nullptr, nullptr);
    if (!buffer) return false;
    se::Object::tieLifetime(buffer, s.thisObject());
    s.rval().assignObject(buffer);
    se::dropReference(buffer);
    return true;
}

// The hand-written value members of the core classes: "underlyingData" on the math prototypes, "_data" on the
// colour, "getDeviceMotionValue" on Device, "onError" on `jsb` and "getInstance" on ISystemWindowManager.
bool registerValueBindings(se::Object *jsbObject);

} // namespace jsb
