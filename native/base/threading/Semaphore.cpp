/*
 * Wraps an unnamed POSIX semaphore shared by the threads of one process, repeating waits that a
 * signal handler interrupts.
 */
#include "base/threading/Semaphore.h"

#include <cerrno>

namespace qz {

Semaphore::Semaphore(int32_t initialCount) {
    sem_init(&_semaphore, 0, static_cast<unsigned>(initialCount < 0 ? 0 : initialCount));
}

Semaphore::~Semaphore() {
    sem_destroy(&_semaphore);
}

void Semaphore::signal(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        while (sem_post(&_semaphore) != 0) {
        }
    }
}

void Semaphore::wait() {
    while (sem_wait(&_semaphore) != 0 && errno == EINTR) {
    }
}

bool Semaphore::tryWait() {
    while (true) {
        if (sem_trywait(&_semaphore) == 0) return true;
        // A count of zero gives EAGAIN and ends the attempt; only an interrupted call is repeated.
        if (errno != EINTR) return false;
    }
}

} // namespace qz
