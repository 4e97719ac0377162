#pragma once

#include <cstdint>
#include <string>

#include "math/Vec4.h"

namespace qz {

// The platform's device services (screen density, orientation, battery, vibration, ...): each reads the platform
// interface that answers it and gives a neutral value when the platform has none.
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
