#pragma once

#include "platform/interfaces/modules/INetwork.h"

namespace qz {

class Network : public INetwork {
public:
    // 1: a wired or wireless local network, the only kind a desktop reports.
    int getNetworkType() const override { return 1; }
};

} // namespace qz
