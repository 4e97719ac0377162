#pragma once

#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

// The binding mapping the engine starts its device with.
extern const BindingMappingInfo defaultBindingMappingInfo;

// Makes a new, uninitialised backend device, or returns null when the backend cannot even be constructed here.
using DeviceCreator = Device *(*)();
// Wraps a freshly made backend device in a proxy (the threaded agent) that owns it; returns the proxy.
using DeviceWrapper = Device *(*)(Device *backend);

// Chooses the device once per process.
//
// Backends are tried in the order they were registered; a backend whose initialize fails is deleted and the next
// one is tried, without the agent from then on. When none initialises (or none is registered) the empty device is
// used, never wrapped. Registration must happen before the first create; a backend library typically offers one
// function that the engine calls at start-up:
//
//     void registerGLES3Device() {
//         DeviceManager::registerBackend("GLES3", [] () -> Device * { return new GLES3Device(); });
//     }
class DeviceManager {
public:
    DeviceManager() = delete;

    // Only create() reads and changes it.
    static bool agentEnabled;

    static Device *create();
    static Device *create(const DeviceInfo &info);

    // Registering a name a second time replaces its creator and keeps its place in the order.
    static void registerBackend(const char *name, DeviceCreator creator);
    static void setAgentWrapper(DeviceWrapper wrapper);
    // Forgets every registration and the agent wrapper and re-enables the agent; for tests.
    static void resetRegistrations();
};

} // namespace qz::gfx
