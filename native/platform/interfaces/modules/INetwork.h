/*
 * Abstract query for the network type, returned as a plain int.
 */
#pragma once

#include "platform/interfaces/OSInterface.h"

namespace qz {

class INetwork : public OSInterface {
public:
    virtual int getNetworkType() const = 0;
};

} // namespace qz
