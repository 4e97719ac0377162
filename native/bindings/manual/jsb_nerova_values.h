#pragma once

namespace se {
class Object;
}

namespace jsb {

// The hand-written value members of the core classes: "underlyingData" on the math prototypes, "_data" on the
// colour, "getDeviceMotionValue" on Device, "onError" on `jsb` and "getInstance" on ISystemWindowManager.
bool registerValueBindings(se::Object *jsbObject);

} // namespace jsb
