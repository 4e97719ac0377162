#pragma once

#include <cstdint>
#include <semaphore.h>

namespace qz {

// Counting semaphore for the blocking hand-offs between two threads (maximum count 0x7fffffff).
class Semaphore final {
public:
    explicit Semaphore(int32_t initialCount = 0);
    ~Semaphore();
    Semaphore(const Semaphore &) = delete;
    Semaphore &operator=(const Semaphore &) = delete;

    // Adds `count`, retrying each post until it succeeds.
    void signal(int32_t count = 1);
    // Waits without time-out for one count.
    void wait();
    // Takes one count if there is one, without waiting.
    bool tryWait();

private:
    sem_t _semaphore;
};

} // namespace qz
