// The thread the process starts before the GL driver loads: it runs the one job handed to it, on itself, and
// refuses any other; a wait for the job returns once the job has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "application/StartupThread.h"

namespace qz {
namespace {

TEST(StartupThread, RunsTheFirstJobOnItselfAndRefusesEveryLaterOne) {
    // Before it starts, nothing is taken.
    EXPECT_FALSE(runOnStartupThread([]() {}));
    waitForStartupJob(); // no job: at once

    startStartupThread();
    startStartupThread(); // one thread, whatever the calls
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    std::thread::id ranOn;
    ASSERT_TRUE(runOnStartupThread([&]() {
        ranOn = std::this_thread::get_id();
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended.store(true);
    }));
    EXPECT_FALSE(runOnStartupThread([]() { ADD_FAILURE() << "a second job ran"; }));

    std::thread releaser([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.store(true);
    });
    waitForStartupJob();
    EXPECT_TRUE(ended.load()) << "the wait returned before the job ended";
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_NE(ranOn, std::thread::id());
    releaser.join();
    waitForStartupJob(); // ended: at once
}

} // namespace
} // namespace qz
