// What the layers below reach the application through: the hooks each application installs find the registry's
// current application at every call, and nothing once it is gone.
#include <gtest/gtest.h>

#include <memory>

#include "application/ApplicationHooks.h"
#include "application/ApplicationRegistry.h"
#include "application/Engine.h"
#include "application/EnginePacing.h"
#include "application/RecordingServices.h"
#include "application/NerovaApplication.h"
#include "base/Scheduler.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global.h"
#include "gi/LightProbe.h"
#include "math/Quaternion.h"
#include "scene/Node.h"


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

// Probe groups follow their nodes: a probe sits at its node's world position plus its offset, the node's
// rotation left out, also after the node has moved.
TEST(ApplicationHooks, ProbeGroupsSitAtTheirNodesWorldPositions) {
    gi::setLightProbeSceneHooks(nullptr);
    installApplicationHooks();
    ASSERT_NE(gi::getLightProbeSceneHooks(), nullptr);

    IntrusivePtr<Node> root = new Node("root");
    IntrusivePtr<Node> group = new Node("group");
    group->setParent(root.get());
    root->setPosition(Vec3(10.0F, 0.0F, 0.0F));
    group->setPosition(Vec3(0.0F, 5.0F, 0.0F));
    Quaternion turned;
    Quaternion::fromAngleZ(60.0F, &turned);
    group->setRotation(turned);

    IntrusivePtr<gi::LightProbeInfo> info = new gi::LightProbeInfo();
    ASSERT_TRUE(info->addNode(group.get()));
    const std::vector<Vec3> offsets{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    info->syncData(group.get(), offsets);
    auto expectAt = [&](const Vec3 &base) {
        ASSERT_NE(info->getData(), nullptr);
        const auto &probes = info->getData()->getProbes();
        ASSERT_EQ(probes.size(), offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
            EXPECT_FLOAT_EQ(probes[i].position.x, base.x + offsets[i].x) << i;
            EXPECT_FLOAT_EQ(probes[i].position.y, base.y + offsets[i].y) << i;
            EXPECT_FLOAT_EQ(probes[i].position.z, base.z + offsets[i].z) << i;
        }
        EXPECT_EQ(info->getData()->getTetrahedrons().size(), 5U);
    };
    info->update();
    expectAt(Vec3(10.0F, 5.0F, 0.0F));
    root->setPosition(Vec3(-2.0F, 0.0F, 3.0F));
    info->update();
    expectAt(Vec3(-2.0F, 5.0F, 3.0F));
    gi::setLightProbeSceneHooks(nullptr);
}

} // namespace
} // namespace qz
