#include "application/ApplicationMain.h"

#include <csignal>

#include "base/Log.h"
#include "platform/linux/LinuxPlatform.h"

namespace qz {

int platformMain(int argc, const char **argv, ApplicationMainFunction applicationMain) {
    BasePlatform *platform = BasePlatform::getInstance();
    platform->setApplicationHooks(applicationMain, []() { ApplicationRegistry::getInstance()->destroyApplications(); });

    if (platform->init() != 0) {
        QZ_LOGF("Platform initialization failed");
        return -1;
    }
    int status = platform->run(argc, argv);

    if (int sig = LinuxPlatform::pendingTerminationSignal(); sig != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return status;
}

} // namespace qz
