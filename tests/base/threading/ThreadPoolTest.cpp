#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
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

} // namespace
