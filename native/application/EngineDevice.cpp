/*
 * Makes the engine's graphics device: registers the GLES3 backend, device agent and empty fallback
 * on the first call, then asks the device manager for the device.
 */
#include "application/EngineDevice.h"

#include <mutex>

#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-gles3/GLES3Device.h"

namespace qz {

gfx::Device *createEngineDevice() {
    static std::once_flag registered;
    // call_once also holds back a second concurrent caller until registration is complete.
    std::call_once(registered, [] {
        gfx::registerGLES3Device();
        gfx::registerDeviceAgent();
        gfx::registerEmptyDeviceFallback();
    });
    return gfx::DeviceManager::create();
}

} // namespace qz
