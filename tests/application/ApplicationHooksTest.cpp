// What the layers below reach the application through: the hooks each application installs find the registry's
// current application at every call, and nothing once it is gone.
#include <gtest/gtest.h>

#include <memory>

#include "application/ApplicationRegistry.h"
#include "application/Engine.h"
#include "application/EnginePacing.h"
#include "application/RecordingServices.h"
#include "application/NerovaApplication.h"
#include "base/Scheduler.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global.h"


namespace qz {
namespace {

// Services that do nothing but own a scheduler, so that the provider has something to find.
class SchedulingServices final : public StepServices {
public:
    std::shared_ptr<Scheduler> getScheduler() const override { return scheduler; }
    std::shared_ptr<Scheduler> scheduler = std::make_shared<Scheduler>();
};

class IdleApp final : public NerovaApplication {
public:
    IdleApp() : NerovaApplication([]() { return std::make_shared<Engine>(std::make_unique<SchedulingServices>()); }) {}
};

TEST(ApplicationHooks, ScriptRequestsAndTheSchedulerReachTheCurrentApplicationOnly) {
    const char *argv[] = {"halvorune", "--frames=3"};
    auto app = ApplicationRegistry::getInstance()->createApplication<IdleApp>(2, argv);
    auto scriptEngine = std::make_unique<se::ScriptEngine>();
    scriptEngine->queueRegistration(jsb::registerGlobals);
    ASSERT_TRUE(scriptEngine->boot());
    auto eval = [&](const char *source) {
        se::Value result;
        EXPECT_TRUE(scriptEngine->evalString(source, 0, &result, "test.js")) << source;
        return result.isString() ? result.asString() : result.asText();
    };

    EXPECT_EQ(getEngineScheduler(), app->getEngine()->getScheduler());
    EXPECT_EQ(eval("jsb.process.argv.join(' ')"), "halvorune --frames=3");
    // The rate is cut to a whole number; 0 changes nothing.
    eval("jsb.setPreferredFramesPerSecond(30.9)");
    EXPECT_EQ(app->getEngine()->getPreferredNanosecondsPerFrame(), pacing::preferredNanosecondsPerFrame(30));
    eval("jsb.setPreferredFramesPerSecond(0)");
    EXPECT_EQ(app->getEngine()->getPreferredNanosecondsPerFrame(), pacing::preferredNanosecondsPerFrame(30));
    eval("jsb.setPreferredFramesPerSecond(60)");
    EXPECT_FALSE(app->getEngine()->isRestartRequested());
    eval("__restartVM()");
    EXPECT_TRUE(app->getEngine()->isRestartRequested());
    eval("__close()"); // no main window in this process: nothing to close

    std::weak_ptr<Engine> engine = app->getEngine();
    app.reset();
    ApplicationRegistry::getInstance()->destroyApplications();
    EXPECT_TRUE(engine.expired());
    EXPECT_EQ(getEngineScheduler(), nullptr);
    EXPECT_EQ(eval("String(jsb.process.argv)"), "null");
    eval("__restartVM(); __close(); jsb.setPreferredFramesPerSecond(30)");
    scriptEngine.reset();
}

} // namespace
} // namespace qz
