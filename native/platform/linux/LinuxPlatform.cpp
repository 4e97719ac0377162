#include "platform/linux/LinuxPlatform.h"

#include <semaphore.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/interfaces/linux/Accelerometer.h"
#include "platform/interfaces/linux/Battery.h"
#include "platform/interfaces/linux/Network.h"
#include "platform/interfaces/linux/Screen.h"
#include "platform/interfaces/linux/System.h"
#include "platform/interfaces/linux/SystemWindow.h"
#include "platform/interfaces/linux/SystemWindowManager.h"
#include "platform/interfaces/linux/Vibrator.h"

namespace qz {

std::atomic<int> LinuxPlatform::terminationSignal{0};

namespace {

// The signal handler only records the signal and posts this semaphore (both async-signal-safe); the watcher
// thread then tells the listener.
sem_t terminationPosted;
std::mutex listenerMutex;
std::function<void(int)> terminationListener;

void watchTerminationSignals() {
    for (;;) {
        while (sem_wait(&terminationPosted) != 0 && errno == EINTR) {
        }
        std::function<void(int)> listener;
        {
            std::lock_guard<std::mutex> lock(listenerMutex);
            listener = terminationListener;
        }
        if (listener) {
            listener(LinuxPlatform::pendingTerminationSignal());
        }
    }
}

} // namespace

void LinuxPlatform::setTerminationListener(std::function<void(int sig)> listener) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    terminationListener = std::move(listener);
}

BasePlatform *BasePlatform::getInstance() {
    static LinuxPlatform platform;
    return &platform;
}

LinuxPlatform::LinuxPlatform() : loopClock(std::make_shared<MonotonicLoopClock>()) {}

LinuxPlatform::~LinuxPlatform() {
    loopTask = nullptr;
    windowManager.reset();
    clearInterfaces();
}

void LinuxPlatform::onTerminationSignal(int sig) {
    terminationSignal.store(sig);
    sem_post(&terminationPosted);
}

void LinuxPlatform::installTerminationHandlers() {
    // The watcher lives for the rest of the process; it exists before the first signal can be taken.
    static std::once_flag watcherStarted;
    std::call_once(watcherStarted, []() {
        sem_init(&terminationPosted, 0, 0);
        std::thread(watchTerminationSignals).detach();
    });
    // SDL is told not to take these signals; the loop ends on the first one (the listener stops a script that
    // keeps the main thread from the loop's check), and SA_RESETHAND lets a second one end the process at once.
    struct sigaction action {};
    action.sa_handler = &LinuxPlatform::onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int LinuxPlatform::init() {
    installTerminationHandlers();
    registerInterface(std::make_shared<Accelerometer>());
    registerInterface(std::make_shared<Battery>());
    registerInterface(std::make_shared<Network>());
    registerInterface(std::make_shared<Screen>());
    registerInterface(std::make_shared<System>());
    windowManager = std::make_shared<SystemWindowManager>();
    registerInterface(windowManager);
    registerInterface(std::make_shared<Vibrator>());
    // The registry value of the desktop build has no counterpart here.
    return windowManager->init();
}

int LinuxPlatform::run(int argc, const char **argv) {
    if (!applicationMain || applicationMain(argc, argv) != 0) {
        // An application that failed to start may have started its engine: it goes now, in order, and not in
        // whatever order the process's static objects are destroyed.
        destroyApplications();
        return -1;
    }
    return loop();
}

ISystemWindow *LinuxPlatform::createNativeWindow(uint32_t windowId, uintptr_t externalHandle) {
    return new SystemWindow(windowId, externalHandle);
}

void LinuxPlatform::runTask() {
    if (loopTask) {
        loopTask();
    }
}

int LinuxPlatform::loop() {
    LoopClock &clock = *loopClock;
    const uint32_t period = clock.beginTimerPeriod();
    // The interval counts from the loop's start: the first task is due one interval after it.
    int64_t last = clock.now();
    const int64_t freq = clock.frequency();
    onStart();
    while (!quitRequested && terminationSignal.load() == 0) {
        const int64_t ticksPerFrame = pacing::loopTicksPerFrame(freq, fps);
        if (windowManager) {
            windowManager->processEvent();
        }
        const int64_t now = clock.now();
        const int64_t elapsed = now - last;
        if (elapsed >= ticksPerFrame) {
            last = now;
            runTask();
        } else {
            const int32_t ms = pacing::loopSleepMilliseconds(ticksPerFrame, elapsed, freq);
            if (ms > 1) {
                clock.sleepMilliseconds(ms);
            } else {
                // The last few milliseconds: rather than pumping on every turn, wait for the window system's
                // next event or the due time, whichever comes first, so events are still taken at once and the
                // frame still starts on time.
                const int descriptor = windowManager ? windowManager->eventDescriptor() : -1;
                clock.waitReadable(descriptor, pacing::loopWaitMicroseconds(ticksPerFrame, elapsed, freq));
            }
        }
    }
    if (period != 0) {
        clock.endTimerPeriod(period);
    }
    destroyApplications();
    return 0;
}

} // namespace qz
