/*
 * Declares the application that holds a shared engine and passes lifecycle calls on to it. init()
 * comes before run(), because it starts the engine and fills in the window pointer and the status
 * listener that later calls rely on.
 */
#pragma once

#include <functional>

#include "application/BaseApplication.h"
#include "application/Engine.h"
#include "application/ExceptionRepeats.h"

namespace qz {

// The engine-backed application.
class NerovaApplication : public BaseApplication {
public:
    using EngineFactory = std::function<std::shared_ptr<Engine>()>;

    NerovaApplication();
    // Tests give the application an engine built on stand-in services.
    explicit NerovaApplication(const EngineFactory &engineFactory);
    ~NerovaApplication() override;

    int init() override;
    int run(int argc, const char **argv) override;
    void pause() override;
    void resume() override;
    void restart() override;
    void close() override;
    std::shared_ptr<Engine> getEngine() const override { return engine; }
    const std::vector<std::string> &getArguments() const override { return arguments; }
    void setArgumentsInternal(int argc, const char **argv) override;
    // Empty hooks, called by the status listener that init() registers; a subclass can override
    // them.
    void onStart() override {}
    void onPause() override {}
    void onResume() override {}
    void onClose() override;
    bool createWindow(const char *title, int32_t width, int32_t height, ISystemWindow::WindowFlags flags) override;
    bool createWindow(const char *title, int32_t x, int32_t y, int32_t width, int32_t height,
                      ISystemWindow::WindowFlags flags) override;
    void setDebugIpAndPort(const std::string &address, uint32_t port, bool pauseOnStart) override;
    bool runScript(const std::string &path) override;
    void handleException(const char *location, const char *message, const char *stack) override;
    void setScriptKey(const std::string &key) override;

    ISystemWindow *getMainWindow() const { return mainWindow; }
    uint32_t getEngineStatusListenerId() const { return engineStatusListenerId; }

private:
    // Not owned: it is looked up by init() and never deleted here. It is null before that.
    ISystemWindow *mainWindow{nullptr};
    std::shared_ptr<Engine> engine;
    // 0 while no listener is registered; the destructor checks this before removing it.
    uint32_t engineStatusListenerId{0};
    std::vector<std::string> arguments;
    ExceptionRepeats exceptionRepeats;
    // The script engine generation that exceptionRepeats is counting for; when handleException()
    // sees another, it clears the counts.
    int32_t exceptionGeneration{-1};
};

} // namespace qz
