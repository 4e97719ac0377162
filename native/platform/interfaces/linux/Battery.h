/*
 * Reports a constant full charge, whatever the machine's real power state.
 */
#pragma once

#include "platform/interfaces/modules/IBattery.h"

namespace qz {

class Battery : public IBattery {
public:
    float getBatteryLevel() const override { return 1.0F; }
};

} // namespace qz
