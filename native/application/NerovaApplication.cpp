/*
 * Drives an engine through its life and joins it to the main window and the script engine. The
 * constructors take the engine and install the application hooks; init() then starts the engine,
 * finds the window, subscribes to status changes, boots the script engine and arranges the wait
 * for the device. Status changes come back through that listener to the on... handlers, while the
 * other lifecycle calls go straight to the engine or the window. Uncaught script exceptions end in
 * handleException(), which logs them in full, as a summary or not at all.
 */
#include "application/NerovaApplication.h"

#include <cstring>
#include <string>

#include "application/ApplicationHooks.h"
#include "application/StartupFailure.h"
#include "base/Log.h"
#include "bindings/jswrapper/v8/ScriptEngine.h"
#include "bindings/manual/jsb_global_init.h"
#include "bindings/manual/jsb_module_register.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace qz {

NerovaApplication::NerovaApplication() : engine(std::make_shared<Engine>()) { installApplicationHooks(); }

NerovaApplication::NerovaApplication(const EngineFactory &engineFactory) : engine(engineFactory()) {
    installApplicationHooks();
}

NerovaApplication::~NerovaApplication() {
    if (engine && engineStatusListenerId != 0) {
        // The listener captures this application, and other holders of the shared engine may keep
        // it alive longer, so the listener has to go first.
        engine->getEventTarget().removeEventListener(engineStatusListenerId);
    }
    arguments.clear();
    engine.reset();
}

int NerovaApplication::init() {
    // A failed engine start stops here, before a listener, window or script engine is touched.
    if (engine->init() != 0) {
        return -1;
    }
    // One status listener per application: the one of the previous start is replaced.
    engine->getEventTarget().removeEventListener(engineStatusListenerId);

    auto *manager = BasePlatform::getInstance()->getInterface<ISystemWindowManager>();
    // Stays null when the platform offers no window manager; close() then does nothing and both
    // createWindow() forms return false.
    mainWindow = manager ? manager->getWindow(1) : nullptr;

    engineStatusListenerId = engine->getEventTarget().addEventListener<BaseEngine::EngineStatusChange>(
        [this](BaseEngine * /*target*/, BaseEngine::EngineStatus status) {
            switch (status) {
                case BaseEngine::EngineStatus::ON_START: onStart(); break;
                case BaseEngine::EngineStatus::ON_PAUSE: onPause(); break;
                case BaseEngine::EngineStatus::ON_RESUME: onResume(); break;
                case BaseEngine::EngineStatus::ON_CLOSE: onClose(); break;
                default: break;
            }
        });

    jsb::installFileDelegate();
    if (auto *scriptEngine = se::ScriptEngine::instance()) {
        // Set before the modules are registered and the script engine boots, so that exceptions
        // reported during those steps already reach handleException().
        scriptEngine->setExceptionHandler([this](const char *location, const char *message, const char *stack) {
            handleException(location, message, stack);
        });
        jsb::registerModules();
        // A failed boot is reported by the script engine; start-up goes on.
        runStartupStep("script engine boot", [scriptEngine]() { scriptEngine->boot(); });
    }
    // The device came up beside the boot and may still be coming: the scripts that run next wait for it where
    // they first use it (those that never do, before the first frame).
    engine->awaitDeviceAtFirstUse();
    return 0;
}

int NerovaApplication::run(int /*argc*/, const char ** /*argv*/) { return engine->run(); }

void NerovaApplication::pause() { engine->pause(); }

void NerovaApplication::resume() { engine->resume(); }

void NerovaApplication::restart() { engine->restart(); }

// Closes only the window. The engine itself is closed from onClose(), when its ON_CLOSE status
// arrives.
void NerovaApplication::close() {
    if (mainWindow) {
        mainWindow->closeWindow();
    }
}

// Replaces the earlier arguments. A null entry becomes an empty string, so the later ones keep
// their positions: {"a", null, "b"} is stored as "a", "", "b".
void NerovaApplication::setArgumentsInternal(int argc, const char **argv) {
    arguments.clear();
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i] ? argv[i] : "");
    }
}

void NerovaApplication::onClose() { engine->close(); }

bool NerovaApplication::createWindow(const char *title, int32_t width, int32_t height,
                                     ISystemWindow::WindowFlags flags) {
    return mainWindow != nullptr && mainWindow->createWindow(title, width, height, flags);
}

bool NerovaApplication::createWindow(const char *title, int32_t x, int32_t y, int32_t width, int32_t height,
                                     ISystemWindow::WindowFlags flags) {
    return mainWindow != nullptr && mainWindow->createWindow(title, x, y, width, height, flags);
}

void NerovaApplication::setDebugIpAndPort(const std::string &address, uint32_t port, bool pauseOnStart) {
    jsb::enableDebugger(address, port, pauseOnStart);
}

bool NerovaApplication::runScript(const std::string &path) { return jsb::runScriptFile(path); }

void NerovaApplication::handleException(const char *location, const char *message, const char *stack) {
    // One place is the location's first line (file, line, column) with the message; a new script context starts
    // counting afresh.
    auto *scriptEngine = se::ScriptEngine::instance();
    if (scriptEngine && scriptEngine->generation() != exceptionGeneration) {
        exceptionRepeats.clear();
        exceptionGeneration = scriptEngine->generation();
    }
    // strcspn, the string constructors and the %s formats below all need non-null text.
    if (!location) location = "";
    if (!message) message = "";
    if (!stack) stack = "";
    // Cuts the stack lines off and trims the end: "main.js:10:5:\n at f" becomes "main.js:10:5",
    // so the same throw reached by different callers counts as one place.
    std::string where(location, strcspn(location, "\n"));
    while (!where.empty() && (where.back() == ' ' || where.back() == ':')) where.pop_back();
    std::string text(message);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    uint64_t repeats = 0;
    // The location part holds no newline after the cut, so the first newline in the key always
    // divides location from message and two different pairs cannot form the same key.
    switch (exceptionRepeats.note(where + '\n' + text, engine->getClock().nowNanoseconds(), &repeats)) {
        case ExceptionRepeats::Verdict::Report:
            // The full report prints the untrimmed texts; the trimmed ones serve for the key and
            // the one-line summary.
            QZ_LOGE_AT_SOURCE("\nUncaught Exception:\n - location :  %s\n - msg : %s\n - detail : \n      %s\n",
                              location, message, stack);
            break;
        case ExceptionRepeats::Verdict::Summarise:
            QZ_LOGE("Uncaught Exception again, %llu times since its last line: %s: %s",
                    static_cast<unsigned long long>(repeats), where.c_str(), text.c_str());
            break;
        case ExceptionRepeats::Verdict::Count: break;
    }
}

void NerovaApplication::setScriptKey(const std::string &key) { jsb::setScriptKey(key); }

} // namespace qz
