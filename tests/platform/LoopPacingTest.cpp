// The platform's frame loop: its interval arithmetic and its turns, driven by scripted clocks so that every
// figure is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/FramePacing.h"
#include "platform/interfaces/linux/SystemWindowManager.h"
#include "platform/linux/LinuxPlatform.h"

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
    // The wait of the last milliseconds is the time left, rounded up to a whole microsecond.
    EXPECT_EQ(pacing::loopWaitMicroseconds(166666, 155000, 10000000), 1167);
    EXPECT_EQ(pacing::loopWaitMicroseconds(166666, 166656, 10000000), 1);
    EXPECT_EQ(pacing::loopWaitMicroseconds(16666666, 14000000, 1000000000), 2667);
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
    // No task before one interval has passed since the loop started, and none long after.
    EXPECT_GE(starts[0], 166666);
    EXPECT_LT(starts[0], 166666 + 2000) << "slept past the first due time";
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

// A clock that moves only when the loop sleeps or waits, as for a thread that spends no time between its
// calls; the window system has an event at `eventAt`, which ends a wait early.
class WaitingLoopClock final : public LoopClock {
public:
    int64_t now() override {
        if (++reads > 100000 && onRunaway) onRunaway(); // the loop turns without waiting
        return time;
    }
    int64_t frequency() override { return 10000000; }
    void sleepMilliseconds(int32_t ms) override { time += static_cast<int64_t>(ms) * 10000; }
    void waitReadable(int descriptor, int64_t microseconds) override {
        waits.emplace_back(descriptor, microseconds);
        const int64_t until = time + microseconds * 10;
        time = (eventAt > time && eventAt <= until) ? eventAt : until;
    }
    int64_t time{0};
    int64_t eventAt{-1};
    int reads{0};
    std::function<void()> onRunaway;
    std::vector<std::pair<int, int64_t>> waits;
};

// Pumps nothing but notes when it was asked to; its events come on descriptor 42.
class NotingWindowManager final : public SystemWindowManager {
public:
    explicit NotingWindowManager(const WaitingLoopClock *clock) : clock(clock) {}
    int processEvent() override {
        pumps.push_back(clock->time);
        return 0;
    }
    int eventDescriptor() const override { return 42; }
    const WaitingLoopClock *clock;
    std::vector<int64_t> pumps;
};

TEST(LoopPacing, LastMillisecondsWaitOnTheWindowSystemThenPumpAtOnceAndStartTheFrameOnTime) {
    LinuxPlatform platform;
    auto clock = std::make_shared<WaitingLoopClock>();
    auto manager = std::make_shared<NotingWindowManager>(clock.get());
    platform.setLoopClock(clock);
    platform.setWindowManager(manager);
    clock->onRunaway = [&]() { platform.requestExit(); };
    // 0.67 ms before the second frame is due, inside the last three milliseconds.
    clock->eventAt = 2 * 166666 - 6670;
    std::vector<int64_t> starts;
    platform.setLoopTask([&]() {
        starts.push_back(clock->time);
        clock->time += 5000; // half a millisecond of work
        if (starts.size() == 4) platform.requestExit();
    });
    platform.loop();

    ASSERT_EQ(starts.size(), 4U) << "the loop turned instead of waiting";
    EXPECT_LT(clock->reads, 30);
    // Each frame starts within a microsecond (the wait's unit) of its due time, the first one interval in.
    EXPECT_GE(starts[0], 166666);
    EXPECT_LE(starts[0], 166666 + 10);
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 166666);
        EXPECT_LE(starts[i] - starts[i - 1], 166666 + 10);
    }
    // Only the last milliseconds are waited on the window system's descriptor, never past the due time.
    ASSERT_FALSE(clock->waits.empty());
    for (const auto &[descriptor, microseconds] : clock->waits) {
        EXPECT_EQ(descriptor, 42);
        EXPECT_GT(microseconds, 0);
        EXPECT_LE(microseconds, 3000);
    }
    // The event was pumped the moment it came, not at the next frame.
    EXPECT_NE(std::find(manager->pumps.begin(), manager->pumps.end(), clock->eventAt), manager->pumps.end());
}

} // namespace
} // namespace qz
