/*
 * Accepts vibration requests and does nothing with them on this platform.
 */
#pragma once

#include "platform/interfaces/modules/IVibrator.h"

namespace qz {

class Vibrator : public IVibrator {
public:
    void vibrate(float /*duration*/) override {}
};

} // namespace qz
