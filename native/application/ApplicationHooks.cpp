#include "application/ApplicationHooks.h"

#include <memory>

#include "application/ApplicationRegistry.h"
#include "application/Engine.h"
#include "base/Scheduler.h"
#include "core/event/EngineStatus.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global.h"
#include "platform/linux/LinuxPlatform.h"

namespace qz {

namespace {

std::shared_ptr<Engine> currentEngine() {
    auto app = ApplicationRegistry::getInstance()->getCurrentApp();
    return app ? app->getEngine() : nullptr;
}

} // namespace

void installApplicationHooks() {
    setEngineSchedulerProvider([]() -> std::shared_ptr<Scheduler> {
        auto engine = currentEngine();
        return engine ? engine->getScheduler() : nullptr;
    });
    setEngineStatusProvider([]() { return Engine::statusOf(currentEngine()); });

    jsb::ApplicationHooks hooks;
    hooks.restart = []() {
        if (auto app = ApplicationRegistry::getInstance()->getCurrentApp()) app->restart();
    };
    hooks.close = []() {
        if (auto app = ApplicationRegistry::getInstance()->getCurrentApp()) app->close();
    };
    hooks.setPreferredFramesPerSecond = [](int32_t fps) {
        if (auto engine = currentEngine()) engine->setPreferredFramesPerSecond(fps);
    };
    hooks.arguments = []() -> std::optional<std::vector<std::string>> {
        auto app = ApplicationRegistry::getInstance()->getCurrentApp();
        if (!app) return std::nullopt;
        return app->getArguments();
    };
    jsb::setApplicationHooks(std::move(hooks));

    // SIGINT and SIGTERM end the loop at its next check; a script that never returns is stopped so that the
    // check comes.
    LinuxPlatform::setTerminationListener([](int /*sig*/) { se::ScriptEngine::terminateRunningScript(); });
}

} // namespace qz
