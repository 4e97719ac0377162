/*
 * Abstract source of the battery level, read as a float.
 */
#pragma once

#include "platform/interfaces/OSInterface.h"

namespace qz {

class IBattery : public OSInterface {
public:
    virtual float getBatteryLevel() const = 0;
};

} // namespace qz
