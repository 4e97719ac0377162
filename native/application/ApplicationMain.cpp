#include "application/ApplicationMain.h"

#include <csignal>

#include "application/StartupFailure.h"
#include "application/StartupThread.h"
#include "base/AllocatorSettings.h"
#include "base/Log.h"
#include "bindings/jswrapper/v8/ScriptEngine.h"
#include "platform/linux/LinuxPlatform.h"
#include "renderer/gfx-gles3/GLES3EarlyDisplay.h"

namespace qz {

int platformMain(int argc, const char **argv, ApplicationMainFunction applicationMain) {
    applyAllocatorSettings(); // before any thread starts: the render thread's arena keeps its pages
    // A thread's start waits while another thread loads a library, and the GL driver's load below takes tens of
    // milliseconds: V8's worker threads start before it begins (about a millisecond here, against some 25 ms of
    // waiting on the main thread when they started beside it).
    se::ScriptEngine::startPlatform();
    startStartupThread(); // the device's thread, for the same reason
    // The GL driver loads and the window system's display comes up while the platform and the engine start;
    // the device then finds them ready.
    gfx::gles3StartDisplayEarly();
    BasePlatform *platform = BasePlatform::getInstance();
    platform->setApplicationHooks(applicationMain, []() { ApplicationRegistry::getInstance()->destroyApplications(); });

    int status = 0;
    try {
        runStartupStep("platform init", [&]() { status = platform->init(); });
    } catch (...) {
        endFailedStartup();
    }
    if (status != 0) {
        QZ_LOGF("Platform initialization failed");
        return -1;
    }
    try {
        status = platform->run(argc, argv);
    } catch (const StartupError &) {
        endFailedStartup(); // a restart that could not start the application again
    }

    if (int sig = LinuxPlatform::pendingTerminationSignal(); sig != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return status;
}

} // namespace qz
