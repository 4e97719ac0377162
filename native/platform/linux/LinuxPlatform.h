#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>

#include "platform/BasePlatform.h"
#include "platform/FramePacing.h"

namespace qz {

class SystemWindowManager;

// The desktop Linux platform: SDL2 windows, the paced frame loop on the main thread.
class LinuxPlatform : public UniversalPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;

    int init() override;
    int run(int argc, const char **argv) override;
    int loop() override;
    void requestExit() override { quitRequested = true; }
    void setLoopTask(LoopTask task) override { loopTask = std::move(task); }
    int32_t getFps() const override { return fps; }
    void setFps(int32_t value) override { fps = value; }
    ISystemWindow *createNativeWindow(uint32_t windowId, uintptr_t externalHandle) override;
    void runTask() override;

    // The clock the loop paces against (the monotonic clock unless replaced).
    void setLoopClock(std::shared_ptr<LoopClock> clock) { loopClock = std::move(clock); }
    // The window manager the loop pumps and waits on; init makes the real one.
    void setWindowManager(std::shared_ptr<SystemWindowManager> manager) { windowManager = std::move(manager); }
    bool isQuitRequested() const { return quitRequested; }

    // Set by SIGINT and SIGTERM; the loop ends at its next check and the process then ends by that signal.
    static int pendingTerminationSignal() { return terminationSignal.load(); }
    static void clearTerminationSignal() { terminationSignal.store(0); }
    // Called with the signal on a thread of the platform's own (never inside the signal handler, so it may take
    // locks) when SIGINT or SIGTERM arrives: a main thread busy in a script never comes back to the loop's
    // check, so the application uses this to stop the script.
    static void setTerminationListener(std::function<void(int sig)> listener);

private:
    static void installTerminationHandlers();
    static void onTerminationSignal(int sig);
    static std::atomic<int> terminationSignal;

    LoopTask loopTask;
    int32_t fps{60};
    std::shared_ptr<SystemWindowManager> windowManager;
    bool quitRequested{false};
    std::shared_ptr<LoopClock> loopClock;
};

} // namespace qz
