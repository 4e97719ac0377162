/*
 * Abstract motion sensor: callers switch it on or off, set its interval and read a nine-value
 * sample.
 */
#pragma once

#include "platform/interfaces/OSInterface.h"

namespace qz {

class IAccelerometer : public OSInterface {
public:
    // Nine floats, handed to scripts in field order.
    struct MotionValue {
        float accelerationIncludingGravityX{0.F};
        float accelerationIncludingGravityY{0.F};
        float accelerationIncludingGravityZ{0.F};
        float accelerationX{0.F};
        float accelerationY{0.F};
        float accelerationZ{0.F};
        float rotationRateAlpha{0.F};
        float rotationRateBeta{0.F};
        float rotationRateGamma{0.F};
    };

    virtual void setAccelerometerEnabled(bool isEnabled) = 0;
    virtual void setAccelerometerInterval(float interval) = 0;
    // Returns a reference, so the implementation must keep the sample alive after the call; copy
    // it to keep a value.
    virtual const MotionValue &getDeviceMotionValue() = 0;
};

} // namespace qz
