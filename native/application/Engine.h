#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "application/BaseEngine.h"
#include "application/EnginePacing.h"
#include "application/EngineServices.h"
#include "core/event/EngineEvents.h"
#include "core/event/EngineStatus.h"

namespace qz {

// Owns the engine's services for the life of the application and runs one frame per tick.
class Engine final : public BaseEngine, public std::enable_shared_from_this<Engine> {
public:
    explicit Engine(std::unique_ptr<EngineServices> services = makeDefaultEngineServices(),
                    std::shared_ptr<TickClock> clock = std::make_shared<MonotonicTickClock>());
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    int init() override;
    int run() override;
    void pause() override {}
    void resume() override {}
    int restart() override;
    void close() override;
    uint32_t getTotalFrames() const override { return totalFrames; }
    void setPreferredFramesPerSecond(int32_t fps) override;
    std::shared_ptr<Scheduler> getScheduler() const override;
    bool isInited() const override { return inited; }
    // Waits for the device that init's createDevice step may still be making (see EngineServices::awaitDevice);
    // once per init.
    void awaitDevice();
    // Lets that device go on coming up while the scripts start: the first use of the device on this thread
    // (gfx::Device::getInstance) waits for it, and run() waits for it at the latest. A device whose making threw
    // ends the start-up where it is waited for, with the FATAL line of the createDevice step.
    void awaitDeviceAtFirstUse();

    void tick();
    bool handleWindowEvent(const WindowEvent &ev);
    void dispatchEngineStatus(EngineStatus status);

    event::TargetEventListenerSet &getEventTarget() { return eventTarget; }
    // What the layers below the application see of an engine (none for none); its listener set lives as long
    // as the engine.
    static EngineStatusView statusOf(const std::shared_ptr<Engine> &engine);
    int64_t getPreferredNanosecondsPerFrame() const { return preferredNanosecondsPerFrame; }
    bool isRestartRequested() const { return restartRequested; }
    EngineServices &getServices() { return *services; }
    // The clock the tick paces frames by.
    TickClock &getClock() const { return *clock; }

    // The tick's process-wide state, shared by every engine of the process and kept across restarts.
    static double getSmoothedFrameNanoseconds() { return smoothedFrameNanoseconds; }
    static float getFrameDeltaSeconds() { return frameDeltaSeconds; }
    // Back to the state at process start (tests).
    static void resetTickState();

private:
    void doRestart();
    void destroy();
    void forgetFirstUseWait();

    event::TargetEventListenerSet eventTarget;
    std::unique_ptr<EngineServices> services;
    std::shared_ptr<TickClock> clock;
    int64_t preferredNanosecondsPerFrame{pacing::DEFAULT_NANOSECONDS_PER_FRAME};
    uint32_t totalFrames{0};
    bool restartRequested{false};
    bool inited{false};
    bool startedBefore{false};
    bool deviceAwaited{false};
    std::unique_ptr<event::Listener<WindowEvent>> windowEventListener;
    // The size last announced per window: the window system reports one change as "size changed" and again as
    // "resized", and the game hears of each change once.
    std::map<uint32_t, std::pair<int32_t, int32_t>> announcedSizes;

    static double smoothedFrameNanoseconds;
    static float frameDeltaSeconds;
    static int64_t tickStartNanoseconds;
    static int64_t tickEndNanoseconds;
    static int64_t previousTickStartNanoseconds; // -1 before the first tick of the process
};

} // namespace qz
