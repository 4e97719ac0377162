/*
 * Drives a timer scheduler with hand-picked time steps, so that the number and arguments of the
 * callback calls can be worked out exactly. A timer is found by its target's address together with
 * a key; update() advances the timers and then drains the functions posted to the engine thread.
 * Parameterized cases cover interval, repeat and delay, and later tests cover callbacks that
 * change the scheduler during a pass, pausing, the drain's budget and posting threads. The last
 * two tests use global state, the deferred release list and the scheduler provider, and leave both
 * empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/Scheduler.h"

namespace {

using qz::Scheduler;
using qz::Timer;

// Only the addresses of these two matter, as the identities of two distinct targets; their values
// are never read.
int targetA = 0;
int targetB = 0;

struct TimerCase {
    const char *name;
    float interval;
    uint32_t repeat;
    float delay;
    std::vector<float> dts; // the first update only starts the timer
    // The argument of each expected call, in order: the delay for a delayed first call, else the
    // interval, or the step itself when the interval is zero.
    std::vector<float> fired;
    bool remainsScheduled;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const TimerCase &c, std::ostream *os) {
    *os << c.name;
}

class TimerArithmetic : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerArithmetic, FiresWithTheExpectedArgumentsAndEnds) {
    const TimerCase &c = GetParam();
    Scheduler scheduler;
    std::vector<float> fired;
    scheduler.schedule([&](float s) { fired.push_back(s); }, &targetA, c.interval, c.repeat, c.delay, false, "t");
    for (float dt : c.dts) scheduler.update(dt);
    // Must be an ASSERT: the loop below indexes c.fired by the size of fired.
    ASSERT_EQ(fired.size(), c.fired.size());
    for (size_t i = 0; i < fired.size(); ++i) EXPECT_FLOAT_EQ(fired[i], c.fired[i]) << "firing " << i;
    EXPECT_EQ(scheduler.isScheduled("t", &targetA), c.remainsScheduled);
}

constexpr uint32_t kForever = Timer::REPEAT_FOREVER;

// In the first case 0.7 is not counted, and 0.5 + 0.25 + 0.25 reaches 1.0, the single call. With
// delay 0.5 and interval 0.25, a step of 1.0 fires the delay and leaves 0.5, which holds two more
// intervals, so three calls come from one update. A repeat of n gives n + 1 calls, the delayed one
// included, so a delayed timer with repeat 0 ends after its delay.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, TimerArithmetic,
    ::testing::Values(
        TimerCase{"RepeatZeroFiresOnceAfterOneSecond", 1.0F, 0, 0.0F, {0.7F, 0.5F, 0.25F, 0.25F, 1.0F}, {1.0F}, false},
        TimerCase{"RepeatTwoFiresThreeTimes", 1.0F, 2, 0.0F, {0.7F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F}, false},
        TimerCase{"DelayFirstThenInterval", 1.0F, kForever, 0.5F, {0.7F, 0.25F, 0.25F, 1.0F}, {0.5F, 1.0F}, true},
        TimerCase{"DelayLeavingAnIntervalFiresAgainAtOnce", 0.25F, kForever, 0.5F, {0.7F, 1.0F}, {0.5F, 0.25F, 0.25F}, true},
        TimerCase{"IntervalZeroFiresEveryUpdateWithTheTickTime", 0.0F, kForever, 0.0F, {0.7F, 0.25F, 0.5F}, {0.25F, 0.5F}, true},
        TimerCase{"ShortIntervalCatchesUpInOneUpdate", 0.1F, kForever, 0.0F, {0.7F, 0.35F}, {0.1F, 0.1F, 0.1F}, true},
        TimerCase{"DelayedRepeatZeroFiresOnlyTheDelay", 1.0F, 0, 0.5F, {0.7F, 0.5F, 1.0F, 1.0F}, {0.5F}, false}),
    [](const ::testing::TestParamInfo<TimerCase> &info) { return std::string(info.param.name); });

TEST(Scheduler, ShortIntervalKeepsTheRemainder) {
    Scheduler scheduler;
    int fired = 0;
    scheduler.schedule([&](float) { ++fired; }, &targetA, 0.1F, false, "t");
    // This step must not count. If it did, the remainder after three calls would be 0.066 instead
    // of 0.05, and the next 0.04 would already fire.
    scheduler.update(0.016F);
    scheduler.update(0.35F);
    EXPECT_EQ(fired, 3);
    scheduler.update(0.04F); // 0.05 + 0.04 is still below the interval
    EXPECT_EQ(fired, 3);
    // 0.09 + 0.02 = 0.11 passes the interval of 0.1.
    scheduler.update(0.02F);
    EXPECT_EQ(fired, 4);
}

TEST(Scheduler, TimerWithAnEmptyKeyEndsAfterItsRepeats) {
    Scheduler scheduler;
    int fired = 0;
    scheduler.schedule([&](float) { ++fired; }, &targetA, 1.0F, 1, 0.0F, false, "");
    // One update starts the timer, two fire it, and the other three show that nothing follows.
    for (int i = 0; i < 6; ++i) scheduler.update(1.0F);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(scheduler.isScheduled("", &targetA));
    scheduler.unschedule("", &targetA); // an empty key still names nothing for callers
}

TEST(Scheduler, SchedulingAnExistingKeyOnlyUpdatesItsInterval) {
    Scheduler scheduler;
    std::vector<std::string> fired;
    scheduler.schedule([&](float) { fired.push_back("first"); }, &targetA, 1.0F, false, "k");
    scheduler.schedule([&](float) { fired.push_back("second"); }, &targetA, 0.5F, false, "k");
    scheduler.update(0.0F);
    // Half a second reaches the new interval but not the old one, so a single "first" proves both
    // that the interval changed and that the original callback stayed.
    scheduler.update(0.5F);
    EXPECT_EQ(fired, (std::vector<std::string>{"first"}));
}

TEST(Scheduler, CallbackUnschedulingItselfStaysAliveAndTheNextTimerStillRuns) {
    Scheduler scheduler;
    std::vector<std::string> fired;
    auto alive = std::make_shared<int>(1);
    std::weak_ptr<int> watch = alive;
    scheduler.schedule(
        [&, alive](float) {
            fired.push_back("self");
            scheduler.unschedule("self", &targetA);
            EXPECT_FALSE(watch.expired()); // our own captures survive until we return
        },
        &targetA, 0.1F, false, "self");
    // From here the callback's capture is the sole owner, so watch expires exactly when the
    // scheduler destroys the callback.
    alive.reset();
    scheduler.schedule([&](float) { fired.push_back("next"); }, &targetA, 1.0F, false, "next");
    scheduler.update(0.0F);
    scheduler.update(0.35F); // would catch up three times, but the timer is gone after the first
    EXPECT_EQ(fired, (std::vector<std::string>{"self"}));
    // The second timer has gathered 0.35 although its neighbour vanished during that pass; 0.65
    // more brings it to 1.0.
    scheduler.update(0.65F);
    EXPECT_EQ(fired, (std::vector<std::string>{"self", "next"}));
    EXPECT_TRUE(watch.expired());
}

TEST(Scheduler, CallbackUnschedulingItsTargetStopsItAndOthersStillRun) {
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    scheduler.schedule(
        [&](float) {
            ++a;
            scheduler.unscheduleAllForTarget(&targetA);
        },
        &targetA, 0.1F, false, "a");
    scheduler.schedule([&](float) { ++a; }, &targetA, 0.1F, false, "a2");
    scheduler.schedule([&](float) { ++b; }, &targetB, 0.1F, false, "b");
    scheduler.update(0.0F);
    scheduler.update(0.35F);
    // The first callback also removes "a2" before its turn; had "a2" run, it would have added to
    // the same counter.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(scheduler.isScheduled("a2", &targetA));

    // A target emptied by its own callback but given a new timer in the same pass keeps its entry.
    scheduler.schedule(
        [&](float) {
            scheduler.unscheduleAllForTarget(&targetA);
            scheduler.schedule([&](float) { ++a; }, &targetA, 1.0F, false, "again");
        },
        &targetA, 0.1F, false, "a");
    scheduler.update(0.0F);
    scheduler.update(0.1F);
    EXPECT_TRUE(scheduler.isScheduled("again", &targetA));
}

TEST(Scheduler, CallbacksMayAddAndRemoveTargetsDuringAnUpdate) {
    Scheduler scheduler;
    // Each element's address is a separate target, so the vector must not be resized while timers
    // refer to it.
    std::vector<int> extra(200);
    std::vector<int> seen(200, 0);
    int victimFired = 0;
    // Whichever of the two runs first removes the other; the survivor adds enough targets to rehash the table.
    auto adder = [&](float) {
        scheduler.unscheduleAllForTarget(&targetB);
        for (size_t i = 0; i < extra.size(); ++i) {
            scheduler.schedule([&seen, i](float) { ++seen[i]; }, &extra[i], 0.0F, false, "x");
        }
    };
    scheduler.schedule(adder, &targetA, 0.0F, false, "adder");
    scheduler.schedule([&](float) { ++victimFired; }, &targetB, 0.0F, false, "victim");
    scheduler.update(0.0F);
    scheduler.update(0.1F);
    // Stops the adder, so the coming updates only run the timers it added.
    scheduler.unscheduleAllForTarget(&targetA);
    // The count is 0 if the adder's target is visited first and 1 if the victim's is; the test
    // accepts either order.
    EXPECT_LE(victimFired, 1);
    EXPECT_FALSE(scheduler.isScheduled("victim", &targetB));
    scheduler.update(0.1F); // the added timers start
    scheduler.update(0.1F);
    // Exactly 1 also shows that the timers added in the middle of a pass were not started by that
    // same pass.
    for (int count : seen) EXPECT_EQ(count, 1);
}

TEST(Scheduler, PausedTargetKeepsItsElapsedTime) {
    Scheduler scheduler;
    int fired = 0;
    scheduler.schedule([&](float) { ++fired; }, &targetA, 1.0F, false, "t");
    scheduler.update(0.0F);
    scheduler.update(0.75F);
    scheduler.pauseTarget(&targetA);
    EXPECT_TRUE(scheduler.isTargetPaused(&targetA));
    scheduler.update(5.0F);
    EXPECT_EQ(fired, 0);
    scheduler.resumeTarget(&targetA);
    // 0.75 from before the pause plus 0.25 makes 1.0; the 5.0 passed while paused adds nothing.
    scheduler.update(0.25F);
    EXPECT_EQ(fired, 1);

    // A paused argument counts only for a target without timers.
    scheduler.schedule([](float) {}, &targetB, 1.0F, true, "p");
    scheduler.schedule([](float) {}, &targetB, 1.0F, false, "q");
    EXPECT_TRUE(scheduler.isTargetPaused(&targetB));
}

// The drain budget, measured on a clock that each posted function moves on by 1 ms.
struct PostedFunctions : ::testing::Test {
    Scheduler scheduler;
    // The fake time in nanoseconds, moved on only by the posted functions, which makes the drain's
    // cut-off independent of the machine's speed.
    int64_t now{0};
    std::vector<int> ran;

    void SetUp() override {
        scheduler.setClock([this] { return now; });
    }
    void post(int id) {
        scheduler.postToEngineThread([this, id] {
            ran.push_back(id);
            now += 1'000'000;
        });
    }
};

TEST_F(PostedFunctions, DrainStopsAtItsBudgetAndKeepsTheRestInOrderAtTheFront) {
    for (int i = 0; i < 100; ++i) post(i);
    scheduler.runPostedFunctions();
    // After 16 functions the clock stands at 16 ms and the drain still goes on; after the 17th it
    // stops, leaving 100 - 17 = 83.
    ASSERT_EQ(ran.size(), 17U);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], i);
    EXPECT_EQ(scheduler.getPostedFunctionCount(), 83U);

    post(1000); // posted after the drain: runs after the remainder
    scheduler.update(0.0F); // timers, then a drain
    scheduler.runPostedFunctions();
    // Two more drains of 17 each, one inside update(), give 17 + 34 = 51.
    ASSERT_EQ(ran.size(), 51U);
    EXPECT_EQ(ran[17], 17);
    EXPECT_EQ(ran[50], 50);
    while (scheduler.getPostedFunctionCount() > 0) scheduler.runPostedFunctions();
    ASSERT_EQ(ran.size(), 101U);
    EXPECT_EQ(ran[99], 99);
    EXPECT_EQ(ran[100], 1000);
}

TEST_F(PostedFunctions, FunctionPostedDuringADrainRunsAfterItsRemainder) {
    scheduler.postToEngineThread([this] {
        ran.push_back(0);
        // Posts from inside a running drain; 99 must queue behind 1 and 2, which were waiting
        // before it.
        post(99);
        now += 20'000'000; // uses the whole budget
    });
    post(1);
    post(2);
    scheduler.runPostedFunctions();
    EXPECT_EQ(ran, (std::vector<int>{0}));
    scheduler.runPostedFunctions();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 99}));
}

TEST_F(PostedFunctions, RemoveAllDropsQueuedFunctionsUnrun) {
    post(1);
    post(2);
    scheduler.postToEngineThread({}); // empty functions are never queued
    EXPECT_EQ(scheduler.getPostedFunctionCount(), 2U);
    scheduler.removeAllPostedFunctions();
    scheduler.runPostedFunctions();
    EXPECT_TRUE(ran.empty());
}

TEST(Scheduler, FunctionsPostedFromOtherThreadsRunOnTheMainThreadInPerThreadOrder) {
    Scheduler scheduler;
    const std::thread::id mainThread = std::this_thread::get_id();
    constexpr int kPerThread = 500;
    // Sized up front, one list per poster. The lists need no lock as long as the posted functions
    // run on the main thread, which offMain checks.
    std::vector<std::vector<int>> seen(3);
    std::atomic<bool> offMain{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler.postToEngineThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) offMain = true;
                    seen[static_cast<size_t>(t)].push_back(i);
                });
            }
        });
    }
    size_t total = 0;
    // Drains while the posters are still posting, and ends once all 3 x 500 functions have run.
    while (total < 3 * kPerThread) {
        scheduler.update(0.016F);
        total = seen[0].size() + seen[1].size() + seen[2].size();
    }
    for (auto &thread : posters) thread.join();
    EXPECT_FALSE(offMain);
    for (const auto &list : seen) {
        ASSERT_EQ(list.size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(list[static_cast<size_t>(i)], i);
    }
}

// Logs its id when destroyed, which makes the moment and order of deletion visible. It can also
// hand another object to the release list from its destructor, that is, while the list is being
// released. The log must outlive the object.
class Counted final : public qz::RefCounted {
public:
    Counted(std::vector<int> *log, int id, Counted *addOnDeath = nullptr) : _log(log), _id(id), _addOnDeath(addOnDeath) {}
    ~Counted() override {
        _log->push_back(_id);
        if (_addOnDeath != nullptr) qz::PendingReleaseList::add(_addOnDeath);
    }

private:
    std::vector<int> *_log;
    int _id;
    Counted *_addOnDeath;
};

TEST(PendingReleaseList, DropsOneReferenceEachInOrder) {
    std::vector<int> log;
    auto *kept = new Counted(&log, 1);
    // Two references, so that releasing one leaves the object alive with a count of 1.
    kept->addRef();
    kept->addRef();
    auto *late = new Counted(&log, 3);
    late->addRef();
    auto *dying = new Counted(&log, 2, late); // its destructor hands over another object
    dying->addRef();
    qz::PendingReleaseList::add(kept);
    qz::PendingReleaseList::add(dying);
    qz::PendingReleaseList::releaseAll();
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_EQ(kept->getReferenceCount(), 1);
    // The object added by the dying one's destructor waits for the next releaseAll() instead of
    // joining the running one.
    EXPECT_EQ(qz::PendingReleaseList::size(), 1U);
    qz::PendingReleaseList::releaseAll();
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
    kept->release();
    EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));
}

TEST(EngineScheduler, ProviderReachesTheCurrentScheduler) {
    EXPECT_EQ(qz::getEngineScheduler(), nullptr);
    auto scheduler = std::make_shared<Scheduler>();
    qz::setEngineSchedulerProvider([scheduler] { return scheduler; });
    EXPECT_EQ(qz::getEngineScheduler(), scheduler);
    // Clears the global provider, so that other tests find no scheduler, as the first check here
    // expects.
    qz::setEngineSchedulerProvider(nullptr);
    EXPECT_EQ(qz::getEngineScheduler(), nullptr);
}

} // namespace
