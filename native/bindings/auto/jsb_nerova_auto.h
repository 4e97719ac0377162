#pragma once

#include <cstdint>
#include <string>

#include "bindings/manual/jsb_kit.h"
#include "math/Vec4.h"

namespace qz {

// The platform's device services as the scripts see them: each reads the platform interface that answers it
// and gives a neutral value when the platform has none.
class Device {
public:
    static int32_t getDPI();
    static float getDevicePixelRatio();
    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float interval);
    static int32_t getDeviceOrientation();
    static std::string getDeviceModel();
    static void setKeepScreenOn(bool keepScreenOn);
    static void vibrate(float duration);
    static float getBatteryLevel();
    static int32_t getNetworkType();
    static Vec4 getSafeAreaEdge();
};

} // namespace qz

// Module registration callback 2: the core classes under the "jsb" object.
bool register_all_nerova(se::Object *global);

namespace jsb {
// The core unit's class table and what its registration stored (for the hand-written bindings and tests).
kit::Unit &nerovaUnit();
} // namespace jsb
