#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/interfaces/OSInterface.h"

namespace qz {

class ISystemWindow;

// The platform singleton: its frame loop and its list of operating-system interfaces.
class BasePlatform {
public:
    using LoopTask = std::function<void()>;
    // The application main and the release of the applications; the application layer installs them, so the
    // platform library does not depend on it.
    using ApplicationMain = std::function<int(int argc, const char **argv)>;
    using ApplicationsRelease = std::function<void()>;

    BasePlatform();
    virtual ~BasePlatform();
    BasePlatform(const BasePlatform &) = delete;
    BasePlatform &operator=(const BasePlatform &) = delete;

    // The one platform of the process, built on first use.
    static BasePlatform *getInstance();

    virtual int init() = 0;
    virtual int run(int argc, const char **argv) = 0;
    virtual int loop() = 0;
    virtual void pollEvent() {}
    virtual void requestExit() = 0;
    virtual int getOSType() const;
    virtual int getSdkVersion() const { return 0; }
    virtual void setLoopTask(LoopTask task) = 0;
    virtual int32_t getFps() const = 0;
    virtual void setFps(int32_t fps) = 0;
    virtual ISystemWindow *createNativeWindow(uint32_t windowId, uintptr_t externalHandle) = 0;
    virtual void runTask() = 0;
    virtual void onPause() {}
    virtual void onStart() {}
    virtual void onResume() {}
    virtual void destroyApplications();

    void setApplicationHooks(ApplicationMain main, ApplicationsRelease release);

    // The first interface whose dynamic type is a T, or null.
    template <class T>
    T *getInterface() const {
        for (const auto &item : interfaces) {
            if (auto *found = dynamic_cast<T *>(item.get())) {
                return found;
            }
        }
        return nullptr;
    }

    // Appends the interface unless this very object is listed already ("Duplicate registration interface").
    bool registerInterface(const std::shared_ptr<OSInterface> &osInterface);
    const std::vector<std::shared_ptr<OSInterface>> &getInterfaces() const { return interfaces; }

protected:
    void clearInterfaces() { interfaces.clear(); }

    ApplicationMain applicationMain;
    ApplicationsRelease applicationsRelease;

private:
    std::vector<std::shared_ptr<OSInterface>> interfaces;
    static BasePlatform *instance;
};

// The platform's interface of type T, or null when the platform has none.
template <class T>
T *platformInterface() {
    BasePlatform *platform = BasePlatform::getInstance();
    return platform ? platform->getInterface<T>() : nullptr;
}

// An intermediate layer shared by the desktop platforms; it adds nothing of its own.
class UniversalPlatform : public BasePlatform {};

} // namespace qz
