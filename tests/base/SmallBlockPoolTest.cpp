// The small-block pool: a freed block is handed out again for the same size class, blocks of other threads join
// the freeing thread's lists, sizes beyond the largest class go to the system allocator, and a thread's first
// free does not wait for a library another thread is loading. (Sanitizer builds bypass the lists, so the reuse
// checks only hold in the plain build.)
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/SmallBlockPool.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

using qz::SmallBlockPool;

TEST(SmallBlockPool, FreedBlocksComeBackForTheirSizeClass) {
    std::vector<void *> blocks;
    for (int i = 0; i < 64; ++i) {
        void *b = SmallBlockPool::allocate(40);
        std::memset(b, 0xAB, 40);
        blocks.push_back(b);
    }
    const std::set<void *> freed(blocks.begin(), blocks.end());
    for (void *b : blocks) SmallBlockPool::deallocate(b, 40);
    size_t reused = 0;
    for (int i = 0; i < 64; ++i) {
        void *b = SmallBlockPool::allocate(33); // the same class as 40
        reused += freed.count(b);
        blocks[static_cast<size_t>(i)] = b;
    }
    if (kPooled) {
        EXPECT_EQ(reused, 64U);
    }
    for (void *b : blocks) SmallBlockPool::deallocate(b, 33);

    void *small = SmallBlockPool::allocate(16);
    EXPECT_EQ(freed.count(small), 0U) << "a block of another class";
    SmallBlockPool::deallocate(small, 16);
    void *large = SmallBlockPool::allocate(SmallBlockPool::kLargest + 1);
    std::memset(large, 1, SmallBlockPool::kLargest + 1);
    SmallBlockPool::deallocate(large, SmallBlockPool::kLargest + 1);
    SmallBlockPool::deallocate(nullptr, 8);
}

TEST(SmallBlockPool, BlocksFreedOnAnotherThreadServeThatThread) {
    std::vector<void *> made;
    for (int i = 0; i < 100; ++i) made.push_back(SmallBlockPool::allocate(112));
    const std::set<void *> mine(made.begin(), made.end());
    size_t reused = 0;
    std::thread worker([&] {
        for (void *b : made) SmallBlockPool::deallocate(b, 112);
        std::vector<void *> again;
        for (int i = 0; i < 100; ++i) again.push_back(SmallBlockPool::allocate(112));
        for (void *b : again) reused += mine.count(b);
        for (void *b : again) SmallBlockPool::deallocate(b, 112); // freed with the thread's lists at its end
    });
    worker.join();
    if (kPooled) {
        EXPECT_EQ(reused, 100U);
    }
}

TEST(SmallBlockPool, ServesNodeContainersAndSharedBlocks) {
    std::unordered_multimap<int, int, std::hash<int>, std::equal_to<int>, qz::PoolAllocator<std::pair<const int, int>>>
        map;
    for (int i = 0; i < 1000; ++i) map.emplace(i % 10, i);
    EXPECT_EQ(map.count(3), 100U);
    map.clear();
    auto shared = std::allocate_shared<std::pair<double, double>>(qz::PoolAllocator<std::pair<double, double>>(), 1.5, 2.5);
    EXPECT_EQ(shared->second, 2.5);
}

// The device comes up on a thread of its own and loads the GL driver there, which holds the dynamic loader for tens
// of milliseconds; the main thread frees its first pooled block meanwhile.
TEST(SmallBlockPool, AThreadsFirstFreeDoesNotWaitForALibraryLoad) {
    int started[2];
    int goOn[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(goOn), 0);
    setenv("QZ_LOADER_HOLD_FDS", (std::to_string(started[1]) + " " + std::to_string(goOn[0])).c_str(), 1);

    // Made before the load: making a thread is not what is tested.
    std::atomic<bool> mayFree{false};
    std::atomic<bool> freed{false};
    std::thread freer([&] {
        while (!mayFree.load()) std::this_thread::yield();
        SmallBlockPool::deallocate(SmallBlockPool::allocate(48), 48);
        freed = true;
    });
    std::thread loader([] {
        void *library = dlopen(QZ_LOADER_HOLD_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) dlclose(library);
    });
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1) << "the library's constructor did not run";

    mayFree = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!freed.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool freedDuringTheLoad = freed.load();
    ASSERT_EQ(write(goOn[1], &byte, 1), 1);
    loader.join();
    freer.join();
    unsetenv("QZ_LOADER_HOLD_FDS");
    for (int fd : {started[0], started[1], goOn[0], goOn[1]}) close(fd);
    EXPECT_TRUE(freedDuringTheLoad);
}

} // namespace
