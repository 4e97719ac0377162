// The script side of the engine's start-up: a restart through the engine boots a fresh virtual machine whose
// module registrations all run again (the window-size hook first), with one status listener left; the script
// side reads the clock the engine paces against; and the debugger endpoint keeps the port found free on the
// configured address.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "application/ApplicationRegistry.h"
#include "application/Engine.h"
#include "application/NerovaApplication.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/ScriptEventDispatcher.h"
#include "bindings/manual/TakenPort.h"
#include "bindings/manual/jsb_global_init.h"
#include "core/event/EngineEvents.h"

#include "application/ApplicationFixture.h"
#include "application/RecordingServices.h"

namespace qz {
namespace {

using Steps = std::vector<std::string>;

// What the window-size hook saw of the global object each time it ran.
std::vector<std::string> &hookSightings() {
    static std::vector<std::string> sightings;
    return sightings;
}

bool recordingWindowSizeHook(se::Object *global) {
    se::Value require;
    global->readProperty("require", &require);
    hookSightings().push_back(require.isUndefined() ? "before globals" : "after globals");
    return true;
}

// Recording stand-ins, except that the script engine, its window-size hook and the event dispatcher are real.
class ScriptedServices final : public StepServices {
public:
    explicit ScriptedServices(std::shared_ptr<StepLog> stepLog) : log(std::move(stepLog)) {}

    void updateScheduler(float) override { log->steps.emplace_back("updateScheduler"); }
    void useClock(const std::shared_ptr<TickClock> &engineClock) override { clock = engineClock; }

    // Classes left in the class registry right after each tear-down of the virtual machine.
    std::vector<size_t> classesAfterTearDown;
    // At each wait for the device: whether the machine had booted (its registrations run).
    std::vector<bool> bootedAtDeviceWait;

private:
    void step(const std::string &name) override {
        log->steps.push_back(name);
        if (name == "createScriptEngine") {
            scriptEngine = std::make_unique<se::ScriptEngine>();
            scriptEngine->setClock([tickClock = clock]() { return tickClock->nowNanoseconds(); });
        } else if (name == "deleteScriptEngine") {
            scriptEngine.reset();
        } else if (name == "queueWindowSizeHook") {
            scriptEngine->queueRegistration(recordingWindowSizeHook);
        } else if (name == "initScriptEventDispatcher") {
            ScriptEventDispatcher::init();
        } else if (name == "destroyScriptEventDispatcher") {
            ScriptEventDispatcher::destroy();
        } else if (name == "awaitDevice") {
            bootedAtDeviceWait.push_back(scriptEngine->isInitialised());
        } else if (name == "tearDownScriptEngine") {
            scriptEngine->tearDown();
            classesAfterTearDown.push_back(se::ClassRegistry::size());
        }
    }

    std::shared_ptr<StepLog> log;
    std::shared_ptr<TickClock> clock;
    std::unique_ptr<se::ScriptEngine> scriptEngine;
};

ScriptedServices *&lastServices() {
    static ScriptedServices *services = nullptr;
    return services;
}

// The clock the next application's engine paces against; the monotonic clock when empty.
std::shared_ptr<TickClock> &clockOfNextApp() {
    static std::shared_ptr<TickClock> clock;
    return clock;
}

class ScriptedApp final : public NerovaApplication {
public:
    ScriptedApp()
    : NerovaApplication([]() {
          auto services = std::make_unique<ScriptedServices>(std::make_shared<StepLog>());
          lastServices() = services.get();
          std::shared_ptr<TickClock> clock = clockOfNextApp();
          if (!clock) clock = std::make_shared<MonotonicTickClock>();
          return std::make_shared<Engine>(std::move(services), std::move(clock));
      }) {}
    void onClose() override {
        ++closes;
        NerovaApplication::onClose();
    }
    int closes{0};
};

class ScriptStartUpTest : public ApplicationTest<ScriptedApp> {
protected:
    void SetUp() override {
        Engine::resetTickState();
        hookSightings().clear();
        const char *argv[] = {"halvorune"};
        initApp(1, argv);
        services = lastServices();
    }

    static std::string eval(const char *source) {
        se::ScopedHandleScope scope;
        se::Value result;
        EXPECT_TRUE(se::ScriptEngine::instance()->evalString(source, 0, &result)) << source;
        return result.isString() ? result.asString() : result.asText();
    }
    // The types of what the 29 registrations install, from the first (the globals) to the last.
    static std::string installed() {
        return eval("[typeof require, typeof requireModule, typeof __exit, typeof __close, typeof __restartVM,"
                    " typeof jsb.process.argv, typeof jsb.onError, typeof gfx, typeof nr, typeof ns,"
                    " typeof sys.localStorage, typeof render, typeof n2d, typeof middleware, typeof spine,"
                    " typeof dragonBones].join(' ')");
    }

    ScriptedServices *services{nullptr};
};

const char *const kEverythingInstalled =
    "function function function function function object function object object object object object object "
    "object object object";

TEST_F(ScriptStartUpTest, RestartBootsAFreshMachineThatRunsEveryRegistrationAgain) {
    EXPECT_EQ(installed(), kEverythingInstalled);
    const size_t classesOfFirstBoot = se::ClassRegistry::size();
    EXPECT_GT(classesOfFirstBoot, 0U);
    eval("globalThis.fromFirstMachine = true; gameTick = function () {};");
    engine->run();
    engine->tick();

    // Requested from script, carried out at the next tick.
    eval("__restartVM()");
    engine->tick();

    EXPECT_EQ(hookSightings(), (Steps{"before globals", "before globals"}));
    EXPECT_EQ(installed(), kEverythingInstalled);
    EXPECT_EQ(eval("typeof fromFirstMachine"), "undefined");
    EXPECT_EQ(se::ClassRegistry::size(), classesOfFirstBoot);
    // The after-clean-up hook empties the class registry before the next boot fills it again.
    EXPECT_EQ(services->classesAfterTearDown, (std::vector<size_t>{0U}));
    // The first start lets the device come up beside the boot and the first scripts, and waits for it at the
    // latest when the engine runs; the restart waits before it announces its start, ahead of the boot.
    EXPECT_EQ(services->bootedAtDeviceWait, (std::vector<bool>{true, false}));

    // The tick reaches the new machine's gameTick, not the cached one of the machine that was torn down.
    eval("gameTick = function (ms) { globalThis.tickedAt = ms; };");
    engine->tick();
    EXPECT_EQ(eval("typeof tickedAt"), "number");

    // One status listener of the application is left: one close gives one onClose.
    WindowEvent close;
    close.type = WindowEvent::Type::CLOSE;
    close.windowId = 1;
    engine->handleWindowEvent(close);
    EXPECT_EQ(app->closes, 1);
    engine->setPreferredFramesPerSecond(60);
}

// A clock that moves only when the test or the tick's pacing sleep moves it.
class SteppedClock final : public TickClock {
public:
    int64_t nowNanoseconds() override { return time; }
    void sleepNanoseconds(int64_t ns) override { time += ns; }
    int64_t time{0};
};

TEST(ScriptClock, GameTickMillisecondsAndPerformanceNowFollowTheEngineClock) {
    auto clock = std::make_shared<SteppedClock>();
    const int64_t boot = 7'000'999'999; // the machine boots 0.999999 ms past a whole millisecond
    clock->time = boot;
    clockOfNextApp() = clock;
    const char *argv[] = {"halvorune"};
    auto app = ApplicationRegistry::getInstance()->createApplication<ScriptedApp>(1, argv);
    clockOfNextApp() = nullptr;
    ASSERT_EQ(app->init(), 0);
    std::shared_ptr<Engine> engine = app->getEngine();
    auto eval = [](const char *source) {
        se::ScopedHandleScope scope;
        se::Value result;
        EXPECT_TRUE(se::ScriptEngine::instance()->evalString(source, 0, &result)) << source;
        return result.asText();
    };
    eval("var seen = []; gameTick = function (ms) { seen.push(ms); };");

    // Steps far beyond what the real clock could show in a test, with sub-millisecond remainders; the pacing
    // sleeps of the tick move the clock as well.
    std::vector<int64_t> expected;
    for (int64_t step : {int64_t{0}, int64_t{1}, int64_t{250'400'000}, int64_t{3'600'000'000'000}}) {
        clock->time += step;
        engine->tick();
        expected.push_back((clock->time - boot) / 1'000'000);
    }
    std::string want;
    for (int64_t ms : expected) want += (want.empty() ? "" : ",") + std::to_string(ms);
    EXPECT_EQ(eval("seen.join(',')"), want);
    EXPECT_EQ(expected.front(), 0);
    EXPECT_GE(expected.back(), 3'600'250);

    // The script clock: whole microseconds since boot, in milliseconds.
    clock->time += 1'234'567;
    char check[96];
    snprintf(check, sizeof(check), "String(performance.now() === %.17g)",
             static_cast<double>((clock->time - boot) / 1000) * 0.001);
    EXPECT_EQ(eval(check), "true");

    engine.reset();
    app.reset();
    ApplicationRegistry::getInstance()->destroyApplications();
    Engine::resetTickState();
}

using qztest::TakenPort;

TEST(DebuggerEndpoint, KeepsThePortFoundFreeOnTheConfiguredAddress) {
    const uint16_t base = qztest::threeFreePorts(47086, 47400);
    ASSERT_NE(base, 0);
    TakenPort first("127.0.0.1", base);
    TakenPort second("127.0.0.1", static_cast<uint16_t>(base + 1));
    ASSERT_TRUE(first.ok && second.ok);

    // No script engine yet: the endpoint waits and the next boot takes it over.
    ASSERT_EQ(se::ScriptEngine::instance(), nullptr);
    ASSERT_TRUE(jsb::enableDebugger("127.0.0.1", base, true));
    {
        se::ScriptEngine engine;
        engine.queueRegistration([](se::Object *) { return true; });
        ASSERT_TRUE(engine.boot());
        EXPECT_EQ(engine.debuggerAddress(), "127.0.0.1");
        EXPECT_EQ(engine.debuggerPort(), base + 2U);
        EXPECT_TRUE(engine.debuggerPauseOnStart());

        // With a script engine the endpoint goes straight to it; an empty address or port 0 stores nothing.
        ASSERT_TRUE(jsb::enableDebugger("127.0.0.1", static_cast<uint32_t>(base) + 1, false));
        EXPECT_EQ(engine.debuggerPort(), base + 2U);
        EXPECT_FALSE(engine.debuggerPauseOnStart());
        EXPECT_FALSE(jsb::enableDebugger("", base, true));
        EXPECT_FALSE(jsb::enableDebugger("127.0.0.1", 0, true));
        EXPECT_EQ(engine.debuggerPort(), base + 2U);
        EXPECT_FALSE(engine.debuggerPauseOnStart());
        engine.tearDown();
    }
}

} // namespace
} // namespace qz
