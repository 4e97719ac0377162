#pragma once

#include "platform/interfaces/modules/IAccelerometer.h"

namespace qz {

// A desktop has no motion sensor: a zero record that is never written.
class Accelerometer : public IAccelerometer {
public:
    void setAccelerometerEnabled(bool /*isEnabled*/) override {}
    void setAccelerometerInterval(float /*interval*/) override {}
    const MotionValue &getDeviceMotionValue() override {
        static const MotionValue zero{};
        return zero;
    }
};

} // namespace qz
