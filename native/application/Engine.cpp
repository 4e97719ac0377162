#include "application/Engine.h"

#include <utility>

#include "application/ApplicationRegistry.h"
#include "application/BaseApplication.h"
#include "application/StartupFailure.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "renderer/gfx-device/Device.h"

namespace qz {

using event::EventBus;

namespace {

// The engine whose device the main thread's first use of the device waits for (one at a time).
Engine *engineAwaitingDevice = nullptr;

void awaitDeviceAtItsFirstUse() {
    Engine *engine = std::exchange(engineAwaitingDevice, nullptr);
    if (engine == nullptr) return;
    // Called from inside whatever reached for the device, a script's call among them: nothing may be thrown
    // through it, so a device that could not be made ends the start-up here.
    try {
        engine->awaitDevice();
    } catch (...) {
        endFailedStartup();
    }
}

} // namespace

double Engine::smoothedFrameNanoseconds = static_cast<double>(pacing::DEFAULT_NANOSECONDS_PER_FRAME);
float Engine::frameDeltaSeconds = 0.F;
int64_t Engine::tickStartNanoseconds = 0;
int64_t Engine::tickEndNanoseconds = 0;
int64_t Engine::previousTickStartNanoseconds = -1;

void Engine::resetTickState() {
    smoothedFrameNanoseconds = static_cast<double>(pacing::DEFAULT_NANOSECONDS_PER_FRAME);
    frameDeltaSeconds = 0.F;
    tickStartNanoseconds = 0;
    tickEndNanoseconds = 0;
    previousTickStartNanoseconds = -1;
}

Engine::Engine(std::unique_ptr<EngineServices> engineServices, std::shared_ptr<TickClock> tickClock)
: services(std::move(engineServices)), clock(std::move(tickClock)) {
    windowEventListener = std::make_unique<event::Listener<WindowEvent>>(
        [this](const WindowEvent &ev) { handleWindowEvent(ev); });
    services->useClock(clock);
    services->createScriptEngine();
}

Engine::~Engine() {
    forgetFirstUseWait();
    destroy();
    services->deleteScriptEngine();
    windowEventListener.reset();
    eventTarget.clear();
}

int Engine::init() {
    deviceAwaited = false;
#define QZ_ENGINE_CALL(name) runStartupStep(#name, [this]() { services->name(); });
    QZ_ENGINE_INIT_STEPS(QZ_ENGINE_CALL)
#undef QZ_ENGINE_CALL
    // Emptied after every boot, so every init queues it again; it runs ahead of the module registrations.
    services->queueWindowSizeHook();
    // At the first start nothing listens for the start yet and the device may go on coming up while the scripts'
    // engine boots (the application waits for it before any script runs); a restart's listeners, such as an
    // effect waiting to compile its programs, may use the device, so it is ready before they hear of the start.
    if (startedBefore) awaitDevice();
    startedBefore = true;
    dispatchEngineStatus(EngineStatus::ON_START);
    inited = true;
    return 0;
}

void Engine::awaitDevice() {
    if (deviceAwaited) return;
    forgetFirstUseWait();
    runStartupStep("createDevice", [this]() { services->awaitDevice(); });
    deviceAwaited = true;
}

void Engine::awaitDeviceAtFirstUse() {
    if (deviceAwaited) return;
    engineAwaitingDevice = this;
    gfx::Device::setPendingWait(&awaitDeviceAtItsFirstUse);
}

void Engine::forgetFirstUseWait() {
    if (engineAwaitingDevice != this) return;
    engineAwaitingDevice = nullptr;
    gfx::Device::setPendingWait(nullptr);
}

int Engine::run() {
    // The start-up scripts ran; whatever of the device they did not use, the frames will.
    awaitDevice();
    std::weak_ptr<Engine> weak = weak_from_this();
    BasePlatform::getInstance()->setLoopTask([this, weak]() {
        if (auto self = weak.lock()) {
            tick();
        }
    });
    return 0;
}

int Engine::restart() {
    restartRequested = true;
    return 0;
}

std::shared_ptr<Scheduler> Engine::getScheduler() const { return services->getScheduler(); }

void Engine::setPreferredFramesPerSecond(int32_t fps) {
    if (fps == 0) {
        return;
    }
    BasePlatform::getInstance()->setFps(fps);
    preferredNanosecondsPerFrame = pacing::preferredNanosecondsPerFrame(fps);
}

void Engine::tick() {
    services->deviceFrameSync();
    if (restartRequested) {
        doRestart();
        restartRequested = false;
    }
    ++totalFrames;

    // Second pacing step, on the smoothed work time rather than the wall time between frames.
    const int64_t sleep = pacing::tickSleepNanoseconds(preferredNanosecondsPerFrame, smoothedFrameNanoseconds);
    if (sleep > 0) {
        clock->sleepNanoseconds(sleep);
        smoothedFrameNanoseconds = static_cast<double>(preferredNanosecondsPerFrame);
    }

    EventBus::broadcast<BeforeTickEvent>();
    tickStartNanoseconds = clock->nowNanoseconds();
    // dt is the time since the previous tick's start on the engine's clock, so that timers and script animation
    // follow the wall clock; the smoothed work time paces the sleep only (as dt it made every timer of a light
    // game run several times too slow). The first tick of the process has dt 0.
    frameDeltaSeconds = previousTickStartNanoseconds < 0
                            ? 0.F
                            : pacing::frameDeltaSeconds(static_cast<double>(tickStartNanoseconds - previousTickStartNanoseconds));
    previousTickStartNanoseconds = tickStartNanoseconds;
    services->updateScheduler(frameDeltaSeconds);
    services->reportRejections();
    EventBus::broadcast<TickEvent>(frameDeltaSeconds);
    services->destroyWithoutRootFrame();
    services->releasePendingReleases();
    services->runPostedFunctions();
    tickEndNanoseconds = clock->nowNanoseconds();

    smoothedFrameNanoseconds =
        pacing::smoothFrameNanoseconds(tickEndNanoseconds - tickStartNanoseconds, smoothedFrameNanoseconds);
    EventBus::broadcast<AfterTickEvent>();
}

void Engine::close() {
    services->stopAllAudio();
    services->releasePendingReleases();
    services->removeAllPostedFunctions();
    services->unscheduleAll();
}

void Engine::doRestart() {
    EventBus::broadcast<RestartVMEvent>();
    destroy();
    if (auto app = ApplicationRegistry::getInstance()->getCurrentApp()) {
        runStartupStep("restart", [&app]() { app->init(); });
    }
}

void Engine::destroy() {
    forgetFirstUseWait();
#define QZ_ENGINE_CALL(name) services->name();
    QZ_ENGINE_DESTROY_STEPS(QZ_ENGINE_CALL)
#undef QZ_ENGINE_CALL
    inited = false;
}

EngineStatusView Engine::statusOf(const std::shared_ptr<Engine> &engine) {
    if (!engine) return {};
    return {engine->isInited(), std::shared_ptr<event::TargetEventListenerSet>(engine, &engine->eventTarget)};
}

void Engine::dispatchEngineStatus(EngineStatus status) {
    eventTarget.dispatch<EngineStatusChangeEvent>(this, status);
}

bool Engine::handleWindowEvent(const WindowEvent &ev) {
    switch (ev.type) {
        case WindowEvent::Type::QUIT: break;
        case WindowEvent::Type::SHOW:
        case WindowEvent::Type::RESTORED:
            dispatchEngineStatus(EngineStatus::ON_RESUME);
            EventBus::broadcast<WindowRecreatedEvent>(ev.windowId);
            EventBus::broadcast<EnterForegroundEvent>();
            break;
        case WindowEvent::Type::SIZE_CHANGED:
        case WindowEvent::Type::RESIZED: {
            auto *manager = BasePlatform::getInstance()->getInterface<ISystemWindowManager>();
            if (auto *window = manager ? manager->getWindow(ev.windowId) : nullptr) {
                window->setViewSize(ev.width, ev.height);
            }
            const std::pair<int32_t, int32_t> size{ev.width, ev.height};
            auto [announced, first] = announcedSizes.try_emplace(ev.windowId, size);
            if (first || announced->second != size) {
                announced->second = size;
                EventBus::broadcast<ResizeEvent>(ev.width, ev.height, ev.windowId);
            }
            break;
        }
        case WindowEvent::Type::HIDDEN:
        case WindowEvent::Type::MINIMIZED:
            dispatchEngineStatus(EngineStatus::ON_PAUSE);
            EventBus::broadcast<WindowDestroyEvent>(ev.windowId);
            EventBus::broadcast<EnterBackgroundEvent>();
            break;
        case WindowEvent::Type::CLOSE:
            dispatchEngineStatus(EngineStatus::ON_CLOSE);
            EventBus::broadcast<CloseEvent>();
            setPreferredFramesPerSecond(1000);
            break;
        case WindowEvent::Type::ENTER: EventBus::broadcast<WindowEnterEvent>(); break;
        case WindowEvent::Type::LEAVE: EventBus::broadcast<WindowLeaveEvent>(); break;
        default: return false;
    }
    return true;
}

} // namespace qz
