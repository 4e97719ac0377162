// Frame pacing: the platform loop's interval arithmetic and the engine tick's smoothed sleep, driven by scripted
// clocks so that every figure is exact.
#include <gtest/gtest.h>

#include <vector>

#include "application/Engine.h"
#include "application/EnginePacing.h"
#include "platform/FramePacing.h"
#include "platform/linux/LinuxPlatform.h"

#include "application/RecordingServices.h"

namespace qz {
namespace {

TEST(LoopPacing, IntervalAndSleepArithmetic) {
    struct Case {
        int64_t freq;
        int32_t fps;
        int64_t elapsed;
        int64_t ticksPerFrame;
        int32_t sleepMs;
    };
    const Case cases[] = {
        {10000000, 60, 50000, 166666, 10},   // 116,666 ticks left: 11 ms truncated, one short
        {10000000, 60, 155000, 166666, 0},   // 1 ms left: no sleep, a busy turn
        {10000000, 60, 0, 166666, 15},
        {1000000000, 1000, 0, 1000000, 0},   // 1000 fps never sleeps
        {1000000000, 30, 0, 33333333, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps << " elapsed " << c.elapsed);
        int64_t tpf = pacing::loopTicksPerFrame(c.freq, c.fps);
        EXPECT_EQ(tpf, c.ticksPerFrame);
        EXPECT_EQ(pacing::loopSleepMilliseconds(tpf, c.elapsed, c.freq), c.sleepMs);
    }
}

// A counter that advances only when the loop sleeps, pumps or runs its task.
class ScriptedLoopClock final : public LoopClock {
public:
    int64_t now() override {
        int64_t t = time;
        time += perRead;
        return t;
    }
    int64_t frequency() override { return 10000000; }
    void sleepMilliseconds(int32_t ms) override {
        sleeps.push_back(ms);
        time += static_cast<int64_t>(ms) * 10000;
    }
    int64_t time{0};
    int64_t perRead{0};
    std::vector<int32_t> sleeps;
};

TEST(LoopPacing, TaskRunsOncePerIntervalCountedFromItsStart) {
    LinuxPlatform platform;
    auto clock = std::make_shared<ScriptedLoopClock>();
    clock->perRead = 1000; // each busy turn costs 0.1 ms
    platform.setLoopClock(clock);
    std::vector<int64_t> starts;
    platform.setLoopTask([&]() {
        starts.push_back(clock->time);
        // The first task overruns its interval: the next one must follow at once.
        clock->time += starts.size() == 1 ? 200000 : 40000;
        if (starts.size() == 4) {
            platform.requestExit();
        }
    });
    EXPECT_EQ(platform.loop(), 0);

    ASSERT_EQ(starts.size(), 4U);
    // No task before one interval has passed since the loop started.
    EXPECT_GE(starts[0], 166666);
    EXPECT_GE(starts[1] - starts[0], 200000);
    EXPECT_LE(starts[1] - starts[0], 200000 + 2000) << "an overrun task must be followed at once";
    for (size_t i = 2; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 166666);
        EXPECT_LT(starts[i] - starts[i - 1], 166666 + 2000) << "slept past the due time";
    }
    for (int32_t ms : clock->sleeps) {
        EXPECT_GE(ms, 2) << "sleeps below 2 ms must be busy turns";
    }
}

TEST(LoopPacing, QuitInsideTaskEndsLoopAfterThatTurnAndReleasesApplications) {
    LinuxPlatform platform;
    auto clock = std::make_shared<ScriptedLoopClock>();
    clock->perRead = 200000;
    platform.setLoopClock(clock);
    int ticks = 0;
    bool tickFinished = false;
    int releases = 0;
    platform.setApplicationHooks(nullptr, [&]() { ++releases; });
    platform.setLoopTask([&]() {
        ++ticks;
        platform.requestExit();
        tickFinished = true;
    });
    platform.loop();
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(tickFinished);
    EXPECT_EQ(releases, 1);
}

TEST(EnginePacing, SmoothedSleepArithmetic) {
    EXPECT_EQ(pacing::preferredNanosecondsPerFrame(60), 16666666);
    EXPECT_EQ(pacing::preferredNanosecondsPerFrame(30), 33333333);
    EXPECT_EQ(pacing::preferredNanosecondsPerFrame(1000), 1000000);

    // After a sleep S is P; 4 ms of work then gives 0.9 x 4,000,000 + 0.1 x 16,666,667.
    double s = pacing::smoothFrameNanoseconds(4000000, 16666667.0);
    EXPECT_NEAR(s, 5266666.7, 1e-6);
    EXPECT_EQ(pacing::tickSleepNanoseconds(16666667, s), 11400001);
    EXPECT_EQ(pacing::tickSleepNanoseconds(16666667, 16666667.0), 0);
    EXPECT_EQ(pacing::tickSleepNanoseconds(16666667, 20000000.0), 0);
}

class ScriptedTickClock final : public TickClock {
public:
    int64_t nowNanoseconds() override { return time; }
    void sleepNanoseconds(int64_t ns) override {
        sleeps.push_back(ns);
        time += ns;
    }
    int64_t time{1000};
    std::vector<int64_t> sleeps;
};

class EngineTickTest : public testing::Test {
protected:
    void SetUp() override {
        Engine::resetTickState();
        log = std::make_shared<StepLog>();
        clock = std::make_shared<ScriptedTickClock>();
        auto services = std::make_unique<RecordingServices>(log);
        services->onUpdate = [this](float dt) {
            dts.push_back(dt);
            clock->time += work;
        };
        engine = std::make_shared<Engine>(std::move(services), clock);
        engine->init();
    }
    void TearDown() override {
        engine.reset();
        Engine::resetTickState();
    }

    std::shared_ptr<StepLog> log;
    std::shared_ptr<ScriptedTickClock> clock;
    std::shared_ptr<Engine> engine;
    std::vector<float> dts;
    std::vector<float> tickDts;
    int64_t work{4000000};
};

TEST_F(EngineTickTest, FirstTickHasZeroDtThenSleepsThePreferredTimeMinusSmoothedWork) {
    event::Listener<TickEvent> tickListener([&](float dt) { tickDts.push_back(dt); });
    engine->tick();
    engine->tick();
    engine->tick();

    ASSERT_EQ(dts.size(), 3U);
    EXPECT_EQ(dts[0], 0.F);
    EXPECT_EQ(tickDts, dts);
    // First tick: S starts at P, no sleep. Second: S = 5,266,666.7 after 4 ms of work, so it sleeps 11,400,001.
    ASSERT_EQ(clock->sleeps.size(), 2U);
    EXPECT_EQ(clock->sleeps[0], 11400001);
    EXPECT_EQ(clock->sleeps[1], 11400001);
    EXPECT_FLOAT_EQ(dts[1], static_cast<float>(5266666.7) / 1e9F);
    EXPECT_EQ(engine->getTotalFrames(), 3U);
}

TEST_F(EngineTickTest, SlowWorkSkipsTheSleepAndWorkOfExactlyPStopsSleeping) {
    work = 30000000;
    engine->tick();
    engine->tick();
    EXPECT_TRUE(clock->sleeps.empty());
    EXPECT_GT(Engine::getSmoothedFrameNanoseconds(), 16666667.0);

    Engine::resetTickState();
    work = 16666667;
    for (int i = 0; i < 5; ++i) {
        engine->tick();
    }
    EXPECT_TRUE(clock->sleeps.empty());
    EXPECT_DOUBLE_EQ(Engine::getSmoothedFrameNanoseconds(), 16666667.0);
}

TEST_F(EngineTickTest, PreferredRateChangesBothPacingSteps) {
    engine->setPreferredFramesPerSecond(30);
    EXPECT_EQ(engine->getPreferredNanosecondsPerFrame(), 33333333);
    EXPECT_EQ(BasePlatform::getInstance()->getFps(), 30);
    engine->setPreferredFramesPerSecond(0);
    EXPECT_EQ(engine->getPreferredNanosecondsPerFrame(), 33333333);
    engine->setPreferredFramesPerSecond(60);
    EXPECT_EQ(BasePlatform::getInstance()->getFps(), 60);
}

} // namespace
} // namespace qz
