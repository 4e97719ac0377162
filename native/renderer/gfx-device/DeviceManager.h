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
// one is tried, without the agent from then on. When none initialises (or none is registered) the fallback is
// used, never wrapped; without a fallback create returns null. The manager knows no backend, agent or fallback of
// its own: the application registers them, in one place, before the first create. Each library offers its
// registration (registerGLES3Device, registerDeviceAgent, registerEmptyDeviceFallback).
class DeviceManager {
public:
    DeviceManager() = delete;

    // Only create() reads and changes it.
    static bool agentEnabled;
    // True while create() runs on a thread other than the main thread (the application's first start makes the
    // device beside the script engine's boot) and the main thread has not yet waited for it; written and read on
    // the main thread only. The device is not to be read meanwhile (the one to come is a new one): the
    // application has the main thread's Device::getInstance() wait for it (Device::setPendingWait).
    static bool creatingElsewhere;

    static Device *create();
    static Device *create(const DeviceInfo &info);

    // Registering a name a second time replaces its creator and keeps its place in the order.
    static void registerBackend(const char *name, DeviceCreator creator);
    static void setAgentWrapper(DeviceWrapper wrapper);
    // What is used, unwrapped, when no backend initialises (normally the empty device).
    static void setFallback(DeviceCreator fallback);
    // Forgets every registration, the agent wrapper and the fallback, and re-enables the agent; for tests.
    static void resetRegistrations();
};

} // namespace qz::gfx
