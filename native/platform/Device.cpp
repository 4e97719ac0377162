#include "platform/Device.h"

#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/IAccelerometer.h"
#include "platform/interfaces/modules/IBattery.h"
#include "platform/interfaces/modules/INetwork.h"
#include "platform/interfaces/modules/IScreen.h"
#include "platform/interfaces/modules/ISystem.h"
#include "platform/interfaces/modules/IVibrator.h"

namespace qz {

int32_t Device::getDPI() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getDPI() : 0;
}
float Device::getDevicePixelRatio() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getDevicePixelRatio() : 1.F;
}
void Device::setAccelerometerEnabled(bool enabled) {
    if (auto *a = platformInterface<IAccelerometer>()) a->setAccelerometerEnabled(enabled);
}
void Device::setAccelerometerInterval(float interval) {
    if (auto *a = platformInterface<IAccelerometer>()) a->setAccelerometerInterval(interval);
}
int32_t Device::getDeviceOrientation() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getDeviceOrientation() : 0;
}
std::string Device::getDeviceModel() {
    auto *system = platformInterface<ISystem>();
    return system ? system->getDeviceModel() : std::string();
}
void Device::setKeepScreenOn(bool keepScreenOn) {
    if (auto *screen = platformInterface<IScreen>()) screen->setKeepScreenOn(keepScreenOn);
}
void Device::vibrate(float duration) {
    if (auto *v = platformInterface<IVibrator>()) v->vibrate(duration);
}
float Device::getBatteryLevel() {
    auto *battery = platformInterface<IBattery>();
    return battery ? battery->getBatteryLevel() : 1.F;
}
int32_t Device::getNetworkType() {
    auto *network = platformInterface<INetwork>();
    return network ? network->getNetworkType() : 0;
}
Vec4 Device::getSafeAreaEdge() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getSafeAreaEdge() : Vec4();
}

} // namespace qz
