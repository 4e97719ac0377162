#include "application/ApplicationHooks.h"

#include <memory>

#include "3d/models/MorphRendering.h"
#include "application/ApplicationRegistry.h"
#include "application/Engine.h"
#include "base/Scheduler.h"
#include "core/event/EngineStatus.h"
#include "gi/LightProbe.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global.h"
#include "platform/linux/LinuxPlatform.h"
#include "renderer/core/FrameCount.h"
#include "scene/Node.h"

namespace qz {

namespace {

std::shared_ptr<Engine> currentEngine() {
    auto app = ApplicationRegistry::getInstance()->getCurrentApp();
    return app ? app->getEngine() : nullptr;
}

// Probe groups sit at their nodes' world positions. The scene-wide calls need a scene with its render scene and
// models, which the scene layer does not have yet: until then they have nothing to reach.
class ProbeSceneHooks final : public gi::LightProbeSceneHooks {
public:
    Vec3 getWorldPosition(const Node *node) override {
        return const_cast<Node *>(node)->getWorldPosition(); // brings the node's cached world transform up to date
    }
    void resetModelTetrahedra(Scene * /*scene*/) override {}
    void clearModelSH(Scene * /*scene*/) override {}
    void emitProbeBakeChanged(Scene * /*scene*/) override {}
};

} // namespace

void installApplicationHooks() {
    installMorphRendering();
    static ProbeSceneHooks probeSceneHooks;
    gi::setLightProbeSceneHooks(&probeSceneHooks);

    setEngineSchedulerProvider([]() -> std::shared_ptr<Scheduler> {
        auto engine = currentEngine();
        return engine ? engine->getScheduler() : nullptr;
    });
    setEngineStatusProvider([]() { return Engine::statusOf(currentEngine()); });
    pipeline::setTotalFramesProvider([]() -> uint32_t {
        auto engine = currentEngine();
        return engine ? engine->getTotalFrames() : 0U;
    });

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
