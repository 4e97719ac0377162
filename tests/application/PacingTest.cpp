// The engine tick's pacing: its smoothed sleep, driven by a scripted clock so that every figure is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "application/Engine.h"
#include "application/EnginePacing.h"
#include "platform/BasePlatform.h"

#include "application/RecordingServices.h"

namespace qz {
namespace {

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
            updateTimes.push_back(clock->time);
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
    std::vector<int64_t> updateTimes;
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
    // dt is the time between the ticks' starts: 4 ms of work and the 11,400,001 ns sleep, not the smoothed work.
    EXPECT_FLOAT_EQ(dts[1], 15400001.F / 1e9F);
    EXPECT_FLOAT_EQ(dts[2], 15400001.F / 1e9F);
    EXPECT_EQ(engine->getTotalFrames(), 3U);
}

TEST_F(EngineTickTest, TimersFollowTheClockWhateverTheWorkPerFrame) {
    // A light game (1 ms of work per frame, the platform loop waiting out the rest) and a heavy one (25 ms):
    // either way the scheduler is told the time that passed since the previous tick, so timers keep time.
    for (int64_t perFrameWork : {int64_t{1000000}, int64_t{25000000}}) {
        Engine::resetTickState();
        dts.clear();
        updateTimes.clear();
        work = perFrameWork;
        for (int i = 0; i < 61; ++i) {
            engine->tick();
            clock->time += 3000000; // the platform loop's own wait before the next frame
        }
        ASSERT_EQ(dts.size(), 61U);
        EXPECT_EQ(dts[0], 0.F);
        double total = 0;
        for (size_t i = 1; i < dts.size(); ++i) {
            EXPECT_NEAR(dts[i], static_cast<double>(updateTimes[i] - updateTimes[i - 1]) / 1e9, 1e-6) << i;
            total += dts[i];
        }
        EXPECT_NEAR(total, static_cast<double>(updateTimes.back() - updateTimes.front()) / 1e9, 1e-4);
        EXPECT_GT(total, 60 * 0.016) << perFrameWork; // whole frames, not the work inside them
    }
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
