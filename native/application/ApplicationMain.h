#pragma once

#include <memory>

#include "application/ApplicationRegistry.h"
#include "application/StartupFailure.h"

namespace qz {

// The application main: makes the game, starts it and installs its tick. 0 on success, -1 otherwise. An
// exception during all this ends the process with a FATAL line naming what failed and status 255.
template <class GameType>
int runApplication(int argc, const char **argv) {
    try {
        std::shared_ptr<GameType> app = ApplicationRegistry::getInstance()->createApplication<GameType>(argc, argv);
        return app->init() == 0 ? app->run(argc, argv) : -1;
    } catch (...) {
        endFailedStartup();
    }
}

using ApplicationMainFunction = int (*)(int argc, const char **argv);

// The program entry: initialises the platform, runs the application and the frame loop, and gives the exit
// status. Without a window system it logs "Platform initialization failed" and gives -1. An exception while the
// platform starts, or while a restart starts the application again, ends the process like one in the application
// main. A SIGINT or SIGTERM that ended the loop ends the process by that signal once the applications are
// released.
int platformMain(int argc, const char **argv, ApplicationMainFunction applicationMain);

} // namespace qz
