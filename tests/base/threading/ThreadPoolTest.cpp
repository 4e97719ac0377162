#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <fstream>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "base/ThreadPool.h"
#include "base/threading/Semaphore.h"

namespace {

using qz::ThreadPool;

TEST(ThreadPool, SingleWorkerRunsTasksInPushOrder) {
    std::unique_ptr<ThreadPool> pool(ThreadPool::newFixedPool(1));
    std::vector<int> order;
    std::mutex orderMutex;
    for (int i = 0; i < 10; ++i) {
        pool->pushTask([&, i](int32_t slot) {
            EXPECT_EQ(slot, 0);
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(i);
        });
    }
    pool->stop();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ThreadPool, EachTaskReceivesItsWorkersSlot) {
    std::unique_ptr<ThreadPool> pool(ThreadPool::newFixedPool(5));
    // Five tasks that wait for each other can only finish when every worker holds one.
    qz::Semaphore arrived;
    qz::Semaphore release;
    std::mutex slotsMutex;
    std::set<int32_t> slots;
    for (int i = 0; i < 5; ++i) {
        pool->pushTask([&](int32_t slot) {
            {
                std::lock_guard<std::mutex> lock(slotsMutex);
                slots.insert(slot);
            }
            arrived.signal();
            release.wait();
        });
    }
    for (int i = 0; i < 5; ++i) arrived.wait();
    release.signal(5);
    pool->stop();
    EXPECT_EQ(slots, (std::set<int32_t>{0, 1, 2, 3, 4}));
}

TEST(ThreadPool, StopRunsEveryQueuedTaskAndASecondStopReturnsAtOnce) {
    ::testing::internal::CaptureStdout();
    std::atomic<int> ran{0};
    {
        std::unique_ptr<ThreadPool> pool(ThreadPool::newFixedPool(4));
        for (int i = 0; i < 400; ++i) {
            pool->pushTask([&](int32_t) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++ran;
            });
        }
        pool->stop();
        EXPECT_EQ(ran.load(), 400);
        EXPECT_EQ(pool->getLiveThreadCount(), 0);
        pool->stop();
        pool->pushTask([&](int32_t) { ++ran; }); // accepted, never run
    }
    EXPECT_EQ(ran.load(), 400);
    // A fixed pool never stretches or shrinks, whatever the load.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(ThreadPool, GrowingPoolStretchesByTwoWhenNoWorkerWaits) {
    ThreadPool pool(1, 4);
    EXPECT_EQ(pool.getLiveThreadCount(), 1);
    qz::Semaphore started;
    qz::Semaphore release;
    // Waits until the only worker is in its wait, so the first push finds it idle.
    while (pool.getIdleThreadNum() != 1) std::this_thread::yield();
    pool.pushTask([&](int32_t) {
        started.signal();
        release.wait();
    });
    started.wait();
    while (pool.getIdleThreadNum() != 0) std::this_thread::yield();

    ::testing::internal::CaptureStdout();
    std::atomic<bool> secondRan{false};
    pool.pushTask([&](int32_t) { secondRan = true; });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("stretch pool from 1 to 3, waste ", 0), 0U) << out;
    EXPECT_NE(out.find(" seconds\n"), std::string::npos);
    EXPECT_EQ(pool.getLiveThreadCount(), 3);

    release.signal();
    pool.stop();
    EXPECT_TRUE(secondRan);
}

// A thread that cannot be started fails the construction with the system error, after the workers started
// before it are joined: left waiting, they kept the pool's members from being destroyed (the process hung).
TEST(ThreadPool, ThreadThatCannotStartFailsTheConstructionWithoutHanging) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own mappings do not live under an address-space limit";
#endif
    const pid_t child = fork();
    if (child == 0) {
        // Room for one more thread stack (8 MB by default), not for two.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (12U << 20);
        const rlimit bound{limit, limit};
        if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(4);
        try {
            ThreadPool pool(8, 8);
            _exit(2); // every thread started: the limit did not bite
        } catch (const std::system_error &) {
            _exit(0);
        } catch (...) {
            _exit(3);
        }
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the failed construction hung";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
