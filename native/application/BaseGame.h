#pragma once

#include <mutex>
#include <string>

#include "application/NerovaApplication.h"

namespace qz {

// Game defaults: the main window (made once per process), the debugger settings, the start-up scripts.
class BaseGame : public NerovaApplication {
public:
    using NerovaApplication::NerovaApplication;

    int init() override;

    // The window is made once per process; these flags tell whether this process made it already.
    static bool isMainWindowCreated();

protected:
    std::string scriptKey;
    bool debuggerEnabled{true};
    int32_t debuggerPort{6086};
    std::string debuggerAddress{"0.0.0.0"};
    bool debuggerPauseOnStart{false};
    std::string windowTitle;
    int32_t windowX{-1};
    int32_t windowY{-1};
    int32_t windowWidth{-1};
    int32_t windowHeight{-1};
    int32_t windowFlags{-1};
};

} // namespace qz
