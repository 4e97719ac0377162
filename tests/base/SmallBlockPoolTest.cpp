// The small-block pool: a freed block is handed out again for the same size class, blocks of other threads join
// the freeing thread's lists, and sizes beyond the largest class go to the system allocator. (Sanitizer builds
// bypass the lists, so the reuse checks only hold in the plain build.)
#include <gtest/gtest.h>

#include <cstring>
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

} // namespace
