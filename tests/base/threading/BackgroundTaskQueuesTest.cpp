#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/BackgroundTaskQueues.h"
#include "base/Scheduler.h"
#include "base/threading/Semaphore.h"

namespace {

using qz::BackgroundTaskQueue;
using qz::BackgroundTaskQueues;
using qz::Scheduler;

// The engine's side: a scheduler reached through the provider and drained on this (the main) thread.
struct BackgroundQueues : ::testing::Test {
    std::shared_ptr<Scheduler> scheduler = std::make_shared<Scheduler>();

    void SetUp() override {
        qz::setEngineSchedulerProvider([this] { return scheduler; });
    }
    void TearDown() override { qz::setEngineSchedulerProvider(nullptr); }

    template <typename Done>
    void tickUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(0.016F);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(BackgroundQueues, TasksRunInOrderAndCompletionsReachTheMainThreadInOrder) {
    BackgroundTaskQueue &queue = BackgroundTaskQueues::getInstance()[BackgroundTaskQueues::HOT_UPDATE];
    EXPECT_EQ(&queue, &BackgroundTaskQueues::getInstance().getQueue(2));

    const std::thread::id mainThread = std::this_thread::get_id();
    std::mutex tasksMutex;
    std::vector<int> tasks;
    std::vector<int> completions; // main thread only
    int data[3] = {10, 11, 12};
    std::atomic<bool> taskOnMain{false};
    std::atomic<bool> completionOffMain{false};
    for (int i = 0; i < 3; ++i) {
        queue.addTask(
            [&, i] {
                if (std::this_thread::get_id() == mainThread) taskOnMain = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::lock_guard<std::mutex> lock(tasksMutex);
                tasks.push_back(i);
            },
            [&](void *userData) {
                if (std::this_thread::get_id() != mainThread) completionOffMain = true;
                completions.push_back(*static_cast<int *>(userData));
            },
            &data[i]);
    }
    tickUntil([&] { return completions.size() == 3; });
    {
        std::lock_guard<std::mutex> lock(tasksMutex);
        EXPECT_EQ(tasks, (std::vector<int>{0, 1, 2}));
    }
    EXPECT_EQ(completions, (std::vector<int>{10, 11, 12}));
    EXPECT_FALSE(taskOnMain);
    EXPECT_FALSE(completionOffMain);
}

TEST_F(BackgroundQueues, ALongTaskDelaysItsOwnQueueOnly) {
    BackgroundTaskQueue slow;
    BackgroundTaskQueue other;
    qz::Semaphore release;
    std::atomic<bool> queuedBehind{false};
    std::atomic<bool> otherRan{false};
    slow.addTask([&] { release.wait(); }, nullptr, nullptr);
    slow.addTask([&] { queuedBehind = true; }, nullptr, nullptr);
    other.addTask([&] { otherRan = true; }, nullptr, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!otherRan && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(otherRan);
    EXPECT_FALSE(queuedBehind);
    release.signal();
    tickUntil([&] { return queuedBehind.load(); });
    EXPECT_TRUE(queuedBehind);
}

TEST_F(BackgroundQueues, StoppingDropsQueuedWorkAndPostsTheRunningTasksCompletion) {
    qz::Semaphore running;
    qz::Semaphore release;
    int completions = 0;
    std::atomic<bool> droppedRan{false};
    int first = 1;
    auto queue = std::make_unique<BackgroundTaskQueue>();
    queue->addTask(
        [&] {
            running.signal();
            release.wait();
        },
        [&](void *) { ++completions; }, &first);
    queue->addTask([&] { droppedRan = true; }, [&](void *) { completions += 100; }, nullptr);
    running.wait();
    BackgroundTaskQueue *raw = queue.get();
    std::thread stopper([&] { queue.reset(); });
    // The destructor marks the queue stopping, then waits for the running task.
    while (!raw->isStopping()) std::this_thread::yield();
    raw->addTask([&] { droppedRan = true; }, [&](void *) { completions += 1000; }, nullptr);
    release.signal();
    stopper.join();
    scheduler->runPostedFunctions();
    EXPECT_FALSE(droppedRan);
    EXPECT_EQ(completions, 1);
}

TEST_F(BackgroundQueues, CompletionWithoutASchedulerIsDropped) {
    BackgroundTaskQueue queue;
    qz::setEngineSchedulerProvider([] { return std::shared_ptr<Scheduler>(); }); // as during a restart
    std::atomic<bool> ran{false};
    bool completed = false;
    qz::Semaphore done;
    queue.addTask([&] { ran = true; }, [&](void *) { completed = true; }, nullptr);
    queue.addTask([&] { done.signal(); }, nullptr, nullptr);
    done.wait();
    qz::setEngineSchedulerProvider([this] { return scheduler; });
    for (int i = 0; i < 3; ++i) scheduler->update(0.016F);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(completed);
}

} // namespace
