#include "base/SmallBlockPool.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>

namespace qz {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr size_t kGranule = 16;
constexpr size_t kClasses = SmallBlockPool::kLargest / kGranule;
constexpr size_t kMostKeptBytes = size_t{8} << 20; // per class

struct FreeBlock {
    FreeBlock *next;
};

// Plain data, so that a thread's lists stay usable (and are not used again) after its reaper ran: objects freed
// late in the process's exit go straight back to the system.
struct Lists {
    FreeBlock *heads[kClasses];
    uint32_t counts[kClasses];
    bool reaperArmed;
    bool reaped;
};
thread_local Lists t_lists{};

void reap(void * /*unused*/ = nullptr) {
    for (FreeBlock *&head : t_lists.heads) {
        while (head) {
            FreeBlock *next = head->next;
            std::free(head);
            head = next;
        }
    }
    t_lists.reaped = true;
}

// A thread's lists are reaped at its end through a thread key rather than a thread_local object with a
// destructor: registering such an object takes the dynamic loader's lock, so a thread freeing its first block
// while another loads a library (the GL driver, at start-up) waited for the whole load.
struct ReaperKey {
    pthread_key_t key{};
    bool made{false};
};
const ReaperKey &reaperKey() {
    static const ReaperKey key = []() {
        ReaperKey made;
        made.made = pthread_key_create(&made.key, reap) == 0;
        return made;
    }();
    return key;
}

// Thread keys are not run for the thread that ends the process: its lists go with the process's static objects.
struct ExitReaper {
    ExitReaper() { (void)reaperKey(); }
    ~ExitReaper() { reap(); }
} exitReaper;

void armReaper() {
    const ReaperKey &key = reaperKey();
    if (key.made) pthread_setspecific(key.key, &t_lists);
    t_lists.reaperArmed = true;
}

size_t classOf(size_t size) { return (size + kGranule - 1) / kGranule - 1; }

} // namespace

void *SmallBlockPool::allocate(size_t size) {
    if (!kPooled || size == 0 || size > kLargest) return ::operator new(size);
    const size_t c = classOf(size);
    Lists &l = t_lists;
    if (FreeBlock *block = l.heads[c]) {
        l.heads[c] = block->next;
        --l.counts[c];
        return block;
    }
    void *block = std::malloc((c + 1) * kGranule);
    if (!block) throw std::bad_alloc();
    return block;
}

void SmallBlockPool::deallocate(void *block, size_t size) noexcept {
    if (!block) return;
    if (!kPooled || size == 0 || size > kLargest) {
        ::operator delete(block);
        return;
    }
    const size_t c = classOf(size);
    Lists &l = t_lists;
    if (l.reaped || l.counts[c] >= kMostKeptBytes / ((c + 1) * kGranule)) {
        std::free(block);
        return;
    }
    if (!l.reaperArmed) armReaper();
    auto *free = static_cast<FreeBlock *>(block);
    free->next = l.heads[c];
    l.heads[c] = free;
    ++l.counts[c];
}

} // namespace qz
