#include "renderer/gfx-device/DeviceManager.h"

#include <string>
#include <utility>
#include <vector>


namespace qz::gfx {

const BindingMappingInfo defaultBindingMappingInfo = {
    /*maxBlockCounts*/ {4, 0, 7, 0},
    /*maxSamplerTextureCounts*/ {4, 0, 9, 0},
    /*maxSamplerCounts*/ {0, 0, 0, 0},
    /*maxTextureCounts*/ {0, 0, 0, 0},
    /*maxBufferCounts*/ {0, 0, 0, 0},
    /*maxImageCounts*/ {0, 0, 0, 0},
    /*maxSubpassInputCounts*/ {0, 0, 0, 0},
    /*setIndices*/ {0, 2, 1, 3},
};

bool DeviceManager::agentEnabled = true;
bool DeviceManager::creatingElsewhere = false;

namespace {

struct Registry {
    std::vector<std::pair<std::string, DeviceCreator>> backends;
    DeviceWrapper wrapper{nullptr};
    DeviceCreator fallback{nullptr};
};

Registry &registry() {
    static Registry instance;
    return instance;
}

} // namespace

void DeviceManager::registerBackend(const char *name, DeviceCreator creator) {
    auto &backends = registry().backends;
    for (auto &entry : backends) {
        if (entry.first == name) {
            entry.second = creator;
            return;
        }
    }
    backends.emplace_back(name, creator);
}

void DeviceManager::setAgentWrapper(DeviceWrapper wrapper) { registry().wrapper = wrapper; }

void DeviceManager::setFallback(DeviceCreator fallback) { registry().fallback = fallback; }

void DeviceManager::resetRegistrations() {
    registry() = Registry{};
    agentEnabled = true;
}

Device *DeviceManager::create() {
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    return create(info);
}

Device *DeviceManager::create(const DeviceInfo &info) {
    if (Device *current = Device::getInstance()) return current;

    const Registry &reg = registry();
    for (const auto &[name, creator] : reg.backends) {
        Device *device = creator ? creator() : nullptr;
        if (device == nullptr) continue;
        if (agentEnabled && reg.wrapper) device = reg.wrapper(device);
        if (device->initialize(info)) return device;
        // Deleted without destroy(): a backend that fails cleans up inside its own initialisation, and an agent
        // deletes the device it wraps.
        delete device;
        agentEnabled = false;
    }

    // The fallback (the empty device) runs everything on the calling thread and is never wrapped.
    Device *device = reg.fallback ? reg.fallback() : nullptr;
    if (device == nullptr) return nullptr;
    if (device->initialize(info)) return device;
    delete device;
    return nullptr;
}

} // namespace qz::gfx
