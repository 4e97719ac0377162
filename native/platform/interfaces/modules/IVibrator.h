/*
 * Abstract request to vibrate for a duration given as a float.
 */
#pragma once

#include "platform/interfaces/OSInterface.h"

namespace qz {

class IVibrator : public OSInterface {
public:
    virtual void vibrate(float duration) = 0;
};

} // namespace qz
