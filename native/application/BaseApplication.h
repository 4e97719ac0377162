/*
 * Defines the interface through which the registry, the script hooks and the engine's restart
 * reach a game without knowing its concrete type. The registry hands over the arguments right
 * after construction; init() comes next, and run() follows only when init() gave 0.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/interfaces/modules/ISystemWindow.h"

namespace qz {

class Engine;

// The application interface: the object that owns the engine and decides what happens at start-up.
class BaseApplication {
public:
    virtual ~BaseApplication() = default;

    // A restart calls this again on the same object, after the engine has destroyed its services,
    // so an implementation must bear repeated calls.
    virtual int init() = 0;
    virtual int run(int argc, const char **argv) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void restart() = 0;
    virtual void close() = 0;
    // Callers in the hooks check the result for null before they use it.
    virtual std::shared_ptr<Engine> getEngine() const = 0;
    virtual const std::vector<std::string> &getArguments() const = 0;
    virtual void setArgumentsInternal(int argc, const char **argv) = 0;
    virtual void onStart() = 0;
    virtual void onPause() = 0;
    virtual void onResume() = 0;
    virtual void onClose() = 0;
    virtual bool createWindow(const char *title, int32_t width, int32_t height,
                              ISystemWindow::WindowFlags flags) = 0;
    virtual bool createWindow(const char *title, int32_t x, int32_t y, int32_t width, int32_t height,
                              ISystemWindow::WindowFlags flags) = 0;
    virtual void setDebugIpAndPort(const std::string &address, uint32_t port, bool pauseOnStart) = 0;
    virtual bool runScript(const std::string &path) = 0;
    virtual void handleException(const char *location, const char *message, const char *stack) = 0;
    virtual void setScriptKey(const std::string &key) = 0;
};

} // namespace qz
