#pragma once

#include <memory>

namespace qz {

class Scheduler;
class TickClock;

// The engine's calls into the services of other subsystems, one method per step, in the order the engine makes
// them. The engine owns one; the default set drives the real services, and a recording set lets tests check
// the start-up, close and tear-down order.
#define QZ_ENGINE_INIT_STEPS(X) \
    X(createScheduler)          \
    X(createFileUtils)          \
    X(createDevice)             \
    X(createProgramLib)         \
    X(createBuiltinResMgr)      \
    X(initScriptEventDispatcher)

#define QZ_ENGINE_DESTROY_STEPS(X)     \
    X(releasePendingReleases)          \
    X(destroyHttpClient)               \
    X(removeAllPostedFunctions)        \
    X(unscheduleAll)                   \
    X(deferredDestroy)                 \
    X(endAudio)                        \
    X(destroyScriptEventDispatcher)    \
    X(tearDownScriptEngine)            \
    X(deleteAnimationCaches)           \
    X(deferredDestroyAgain)            \
    X(deleteBuiltinResMgr)             \
    X(deleteProgramLib)                \
    X(destroyRenderingModule)          \
    X(destroyDevice)                   \
    X(deleteFileUtils)                 \
    X(dropScheduler)

// destroyWithoutRootFrame: the deferred destroys of a tick in which no root frame ran them (a game without a root,
// or one that skipped its frame), so that what scripts destroyed is freed without a frame that never comes.
// awaitDevice: createDevice may leave the device coming up on another thread, beside the script engine's boot;
// this waits until it is made (and throws what its making threw). Nothing may use the device before it returns:
// the engine has the main thread's first gfx::Device::getInstance() wait for it.
#define QZ_ENGINE_OTHER_STEPS(X) \
    X(createScriptEngine)        \
    X(deleteScriptEngine)        \
    X(queueWindowSizeHook)       \
    X(awaitDevice)               \
    X(deviceFrameSync)           \
    X(reportRejections)          \
    X(destroyWithoutRootFrame)   \
    X(runPostedFunctions)        \
    X(stopAllAudio)

class EngineServices {
public:
    virtual ~EngineServices() = default;

#define QZ_ENGINE_STEP(name) virtual void name() = 0;
    QZ_ENGINE_INIT_STEPS(QZ_ENGINE_STEP)
    QZ_ENGINE_DESTROY_STEPS(QZ_ENGINE_STEP)
    QZ_ENGINE_OTHER_STEPS(QZ_ENGINE_STEP)
#undef QZ_ENGINE_STEP

    // The clock the engine paces against, handed over before the script engine is made: the script side reads
    // the same clock (its start time, the milliseconds handed to gameTick).
    virtual void useClock(const std::shared_ptr<TickClock> & /*clock*/) {}
    // The scheduler's timers, then its main-thread queue.
    virtual void updateScheduler(float dt) = 0;
    virtual std::shared_ptr<Scheduler> getScheduler() const = 0;
};

// The services of the running program.
std::unique_ptr<EngineServices> makeDefaultEngineServices();

} // namespace qz
