/*
 * Abstract access to the screen: density, pixel ratio, orientation and safe area are read, while
 * the stats display and keep-screen-on are switched.
 */
#pragma once

#include "math/Vec4.h"
#include "platform/interfaces/OSInterface.h"

namespace qz {

class IScreen : public OSInterface {
public:
    virtual int getDPI() const = 0;
    virtual float getDevicePixelRatio() const = 0;
    virtual int getDeviceOrientation() const = 0;
    virtual bool isDisplayStats() = 0;
    virtual void setDisplayStats(bool show) = 0;
    virtual void setKeepScreenOn(bool keepScreenOn) = 0;
    virtual Vec4 getSafeAreaEdge() const = 0;
};

} // namespace qz
