#pragma once

#include <cstdint>
#include <memory>

#include "core/event/EngineEvents.h"

namespace qz {

class Scheduler;

// What the application sees of the engine. No virtual destructor: the engine is destroyed through its shared
// owner, which knows the concrete type.
class BaseEngine {
public:
    using EngineStatus = qz::EngineStatus;
    using EngineStatusChange = EngineStatusChangeEvent;

    virtual int init() = 0;
    virtual int run() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual int restart() = 0;
    virtual void close() = 0;
    virtual uint32_t getTotalFrames() const = 0;
    virtual void setPreferredFramesPerSecond(int32_t fps) = 0;
    virtual std::shared_ptr<Scheduler> getScheduler() const = 0;
    virtual bool isInited() const = 0;

protected:
    ~BaseEngine() = default;
};

} // namespace qz
