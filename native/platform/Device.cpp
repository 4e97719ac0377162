/*
 * Answers device queries and passes on device settings through whichever platform interfaces
 * exist. Queries go through askPlatform, which supplies a fallback for a missing interface;
 * setters look theirs up directly and do nothing without it.
 */
#include "platform/Device.h"

#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/IAccelerometer.h"
#include "platform/interfaces/modules/IBattery.h"
#include "platform/interfaces/modules/INetwork.h"
#include "platform/interfaces/modules/IScreen.h"
#include "platform/interfaces/modules/ISystem.h"
#include "platform/interfaces/modules/IVibrator.h"

namespace qz {

namespace {

// What `read` gives of the platform's interface I, or `fallback` when the platform has none.
template <typename I, typename R, typename Read>
R askPlatform(R fallback, Read read) {
    // Looked up on every call, so no pointer is kept here. The pointer is const, so `read` must
    // name a const method.
    const I *module = platformInterface<I>();
    return module != nullptr ? (module->*read)() : fallback;
}

} // namespace

int32_t Device::getDPI() { return askPlatform<IScreen>(0, &IScreen::getDPI); }
float Device::getDevicePixelRatio() { return askPlatform<IScreen>(1.F, &IScreen::getDevicePixelRatio); }
// Without an accelerometer the request is dropped, not remembered for later.
void Device::setAccelerometerEnabled(bool enabled) {
    if (auto *a = platformInterface<IAccelerometer>()) a->setAccelerometerEnabled(enabled);
}
void Device::setAccelerometerInterval(float interval) {
    if (auto *a = platformInterface<IAccelerometer>()) a->setAccelerometerInterval(interval);
}
int32_t Device::getDeviceOrientation() { return askPlatform<IScreen>(0, &IScreen::getDeviceOrientation); }
std::string Device::getDeviceModel() { return askPlatform<ISystem>(std::string(), &ISystem::getDeviceModel); }
void Device::setKeepScreenOn(bool keepScreenOn) {
    if (auto *screen = platformInterface<IScreen>()) screen->setKeepScreenOn(keepScreenOn);
}
void Device::vibrate(float duration) {
    if (auto *v = platformInterface<IVibrator>()) v->vibrate(duration);
}
float Device::getBatteryLevel() { return askPlatform<IBattery>(1.F, &IBattery::getBatteryLevel); }
int32_t Device::getNetworkType() { return askPlatform<INetwork>(0, &INetwork::getNetworkType); }
Vec4 Device::getSafeAreaEdge() { return askPlatform<IScreen>(Vec4(), &IScreen::getSafeAreaEdge); }

} // namespace qz
