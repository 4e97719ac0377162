// The engine's start-up, close, restart and tear-down order, checked with recording stand-in services.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "application/ApplicationRegistry.h"
#include "application/Engine.h"
#include "application/NerovaApplication.h"
#include "core/event/EngineEvents.h"
#include "platform/BasePlatform.h"
#include "renderer/gfx-device/Device.h"

#include "application/ApplicationFixture.h"
#include "application/RecordingServices.h"

namespace qz {
namespace {

using Steps = std::vector<std::string>;

const Steps kDestroyOrder = {
    "releasePendingReleases", "destroyHttpClient", "removeAllPostedFunctions", "unscheduleAll",
    "deferredDestroy",        "endAudio",          "destroyScriptEventDispatcher", "tearDownScriptEngine",
    "deleteAnimationCaches",  "deferredDestroyAgain", "deleteBuiltinResMgr", "deleteProgramLib",
    "destroyRenderingModule", "destroyDevice",     "deleteFileUtils",     "dropScheduler",
};

// The log the next RecordingApp's engine writes to (the registry constructs applications without arguments).
std::shared_ptr<StepLog> &nextLog() {
    static std::shared_ptr<StepLog> log;
    return log;
}

// An application whose engine runs on recording services; it counts its status callbacks and logs its starts
// among the engine's steps.
class RecordingApp final : public NerovaApplication {
public:
    RecordingApp()
    : NerovaApplication([log = nextLog()]() {
          return std::make_shared<Engine>(std::make_unique<RecordingServices>(log),
                                          std::make_shared<MonotonicTickClock>());
      }),
      log(nextLog()) {}
    int init() override {
        ++inits;
        return NerovaApplication::init();
    }
    void onStart() override {
        ++starts;
        log->steps.emplace_back("onStart");
    }
    void onPause() override { ++pauses; }
    void onResume() override { ++resumes; }
    void onClose() override {
        ++closes;
        NerovaApplication::onClose();
    }
    int inits{0}, starts{0}, pauses{0}, resumes{0}, closes{0};
    std::shared_ptr<StepLog> log;
};

class EngineLifecycleTest : public ApplicationTest<RecordingApp> {
protected:
    void SetUp() override {
        Engine::resetTickState();
        log = std::make_shared<StepLog>();
        nextLog() = log;
        const char *argv[] = {"halvorune", "--frames=3"};
        initApp(2, argv);
    }
    static WindowEvent windowEvent(WindowEvent::Type type) {
        WindowEvent ev;
        ev.type = type;
        ev.windowId = 1;
        return ev;
    }

    std::shared_ptr<StepLog> log;
};

TEST_F(EngineLifecycleTest, InitCreatesServicesInOrderAndReportsStart) {
    // The device may still be coming up while the script engine boots and the start-up scripts run: the
    // application's init does not wait for it.
    const Steps expected = {"createScriptEngine", "createScheduler", "createFileUtils", "createDevice",
                            "createProgramLib", "createBuiltinResMgr", "initScriptEventDispatcher",
                            "queueWindowSizeHook"};
    EXPECT_EQ(log->steps, expected);
    // The engine reports its start before the application's first listener exists.
    EXPECT_EQ(app->starts, 0);
    EXPECT_TRUE(engine->isInited());
    EXPECT_EQ(app->getArguments(), (std::vector<std::string>{"halvorune", "--frames=3"}));
}

TEST_F(EngineLifecycleTest, TheDeviceIsAwaitedOnceAtItsFirstUseOnTheMainThreadOrWhenTheEngineRuns) {
    const size_t initSteps = log->steps.size();
    auto waits = [&]() { return std::count(log->steps.begin() + initSteps, log->steps.end(), "awaitDevice"); };
    // Another thread (the device's own, the render thread) reads the device as it is, without waiting.
    std::thread([]() { gfx::Device::getInstance(); }).join();
    EXPECT_EQ(waits(), 0);
    // The main thread's first read waits, once; later reads and the run do not wait again.
    gfx::Device::getInstance();
    EXPECT_EQ(waits(), 1);
    gfx::Device::getInstance();
    engine->run();
    EXPECT_EQ(waits(), 1);
}

TEST_F(EngineLifecycleTest, AnEngineThatRunsWithoutTheDeviceEverUsedWaitsForItFirst) {
    log->clear();
    engine->run();
    EXPECT_EQ(log->steps, Steps{"awaitDevice"});
    // Its frames need the device no more: the first use does not wait again.
    gfx::Device::getInstance();
    EXPECT_EQ(log->steps, Steps{"awaitDevice"});
}

TEST_F(EngineLifecycleTest, ReleasingTheApplicationDestroysServicesInOrder) {
    log->clear();
    engine.reset();
    app.reset();
    ApplicationRegistry::getInstance()->destroyApplications();
    Steps expected = kDestroyOrder;
    expected.emplace_back("deleteScriptEngine");
    EXPECT_EQ(log->steps, expected);
    EXPECT_EQ(ApplicationRegistry::getInstance()->getCurrentApp(), nullptr);
}

TEST_F(EngineLifecycleTest, RestartRequestedDuringATickRunsOnceAtTheNextTickAfterFrameSync) {
    int restartEvents = 0;
    Steps stepsAtRestartEvent;
    event::Listener<RestartVMEvent> restartListener([&]() {
        ++restartEvents;
        stepsAtRestartEvent = log->steps;
    });
    event::Listener<TickEvent> tickListener([&](float) {
        // Two requests in one frame make one restart, and not before the next tick.
        engine->restart();
        engine->restart();
    });
    engine->tick();
    EXPECT_EQ(restartEvents, 0);
    tickListener.reset();

    log->clear();
    engine->tick();
    EXPECT_EQ(restartEvents, 1);
    EXPECT_EQ(stepsAtRestartEvent, Steps{"deviceFrameSync"});
    EXPECT_EQ(app->inits, 2);
    EXPECT_EQ(engine->getTotalFrames(), 2U);

    // The restart is the tear-down order, then the whole start-up again, then the rest of this tick. Its start
    // is announced to listeners that may use the device, so the device is awaited before, and only then.
    Steps expected = {"deviceFrameSync"};
    expected.insert(expected.end(), kDestroyOrder.begin(), kDestroyOrder.end());
    for (const char *step : {"createScheduler", "createFileUtils", "createDevice", "createProgramLib",
                             "createBuiltinResMgr", "initScriptEventDispatcher", "queueWindowSizeHook",
                             "awaitDevice", "onStart", "updateScheduler", "reportRejections", "destroyWithoutRootFrame",
                             "releasePendingReleases",
                             "runPostedFunctions"}) {
        expected.emplace_back(step);
    }
    EXPECT_EQ(log->steps, expected);

    // One status listener of the application survives: one close gives one onClose.
    engine->handleWindowEvent(windowEvent(WindowEvent::Type::CLOSE));
    EXPECT_EQ(app->closes, 1);
    // The restart's start reached the listener of the first init, which was then replaced.
    EXPECT_EQ(app->starts, 1);
}

TEST_F(EngineLifecycleTest, WindowCloseStopsWorkButKeepsTheLoopRunningAt1000Fps) {
    int closeEvents = 0;
    event::Listener<CloseEvent> closeListener([&]() { ++closeEvents; });
    log->clear();
    EXPECT_TRUE(engine->handleWindowEvent(windowEvent(WindowEvent::Type::CLOSE)));
    EXPECT_EQ(app->closes, 1);
    EXPECT_EQ(closeEvents, 1);
    EXPECT_EQ(log->steps, (Steps{"stopAllAudio", "releasePendingReleases", "removeAllPostedFunctions",
                                 "unscheduleAll"}));
    EXPECT_EQ(engine->getPreferredNanosecondsPerFrame(), 1000000);
    EXPECT_EQ(BasePlatform::getInstance()->getFps(), 1000);
    EXPECT_TRUE(engine->isInited());
    engine->setPreferredFramesPerSecond(60);
}

TEST_F(EngineLifecycleTest, WindowEventsMapToStatusesAndEngineEvents) {
    std::vector<std::string> seen;
    event::Listener<EnterForegroundEvent> fg([&]() { seen.emplace_back("foreground"); });
    event::Listener<EnterBackgroundEvent> bg([&]() { seen.emplace_back("background"); });
    event::Listener<WindowRecreatedEvent> recreated([&](uint32_t id) { seen.push_back("recreated " + std::to_string(id)); });
    event::Listener<WindowDestroyEvent> destroyed([&](uint32_t id) { seen.push_back("destroyed " + std::to_string(id)); });
    event::Listener<ResizeEvent> resized([&](int w, int h, uint32_t id) {
        seen.push_back("resize " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(id));
    });
    event::Listener<WindowEnterEvent> enter([&]() { seen.emplace_back("enter"); });
    event::Listener<WindowLeaveEvent> leave([&]() { seen.emplace_back("leave"); });

    EXPECT_TRUE(engine->handleWindowEvent(windowEvent(WindowEvent::Type::SHOW)));
    EXPECT_TRUE(engine->handleWindowEvent(windowEvent(WindowEvent::Type::MINIMIZED)));
    WindowEvent size = windowEvent(WindowEvent::Type::RESIZED);
    size.windowId = 7; // unknown window: no view size changes, the event still goes out
    size.width = 640;
    size.height = 480;
    EXPECT_TRUE(engine->handleWindowEvent(size));
    // The window system reports one change twice, as size changed and as resized: the game hears it once, and
    // again only when the size changes; each window keeps its own size.
    size.type = WindowEvent::Type::SIZE_CHANGED;
    EXPECT_TRUE(engine->handleWindowEvent(size));
    size.windowId = 8;
    EXPECT_TRUE(engine->handleWindowEvent(size));
    size.windowId = 7;
    size.width = 320;
    EXPECT_TRUE(engine->handleWindowEvent(size));
    size.type = WindowEvent::Type::RESIZED;
    EXPECT_TRUE(engine->handleWindowEvent(size));
    EXPECT_TRUE(engine->handleWindowEvent(windowEvent(WindowEvent::Type::ENTER)));
    EXPECT_TRUE(engine->handleWindowEvent(windowEvent(WindowEvent::Type::LEAVE)));
    EXPECT_TRUE(engine->handleWindowEvent(windowEvent(WindowEvent::Type::QUIT)));
    EXPECT_FALSE(engine->handleWindowEvent(windowEvent(WindowEvent::Type::UNKNOWN)));

    EXPECT_EQ(seen, (Steps{"recreated 1", "foreground", "destroyed 1", "background", "resize 640x480 7", "resize 640x480 8",
                           "resize 320x480 7", "enter", "leave"}));
    EXPECT_EQ(app->resumes, 1);
    EXPECT_EQ(app->pauses, 1);
    EXPECT_EQ(app->closes, 0);
}

// What the layers below the application see of an engine: its start, and listeners that hear its statuses for as
// long as the engine lives.
TEST(EngineStatusView, FollowsTheEngineStartAndLifetime) {
    EXPECT_FALSE(Engine::statusOf(nullptr).inited);
    EXPECT_EQ(Engine::statusOf(nullptr).listeners, nullptr);

    auto engine = std::make_shared<Engine>(std::make_unique<RecordingServices>(std::make_shared<StepLog>()),
                                           std::make_shared<MonotonicTickClock>());
    EngineStatusView before = Engine::statusOf(engine);
    EXPECT_FALSE(before.inited);
    ASSERT_EQ(before.listeners.get(), &engine->getEventTarget());
    std::vector<EngineStatus> heard;
    before.listeners->addEventListener<EngineStatusChangeEvent>(
        [&](BaseEngine *, EngineStatus status) { heard.push_back(status); });
    ASSERT_EQ(engine->init(), 0);
    EXPECT_EQ(heard, std::vector<EngineStatus>{EngineStatus::ON_START});
    EXPECT_TRUE(Engine::statusOf(engine).inited);

    std::weak_ptr<event::TargetEventListenerSet> held = before.listeners;
    before = {};
    engine.reset();
    EXPECT_TRUE(held.expired());
}

} // namespace
} // namespace qz
