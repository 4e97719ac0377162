#pragma once

// Stand-in engine services: a base that hands every step to one function by name, and a set that records every
// step the engine takes, by name, in one shared log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/EngineServices.h"

namespace qz {

// Every step of the engine goes to step() with its name; by default nothing happens and there is no scheduler.
class StepServices : public EngineServices {
public:
#define QZ_STAND_IN_STEP(name) \
    void name() override { step(#name); }
    QZ_ENGINE_INIT_STEPS(QZ_STAND_IN_STEP)
    QZ_ENGINE_DESTROY_STEPS(QZ_STAND_IN_STEP)
    QZ_ENGINE_OTHER_STEPS(QZ_STAND_IN_STEP)
#undef QZ_STAND_IN_STEP

    void updateScheduler(float /*dt*/) override {}
    std::shared_ptr<Scheduler> getScheduler() const override { return nullptr; }

protected:
    virtual void step(const std::string & /*name*/) {}
};

struct StepLog {
    std::vector<std::string> steps;
    void clear() { steps.clear(); }
    // The recorded steps from the first occurrence of `from` on.
    std::vector<std::string> since(const std::string &from) const {
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i] == from) return {steps.begin() + static_cast<long>(i), steps.end()};
        }
        return {};
    }
};

class RecordingServices final : public StepServices {
public:
    explicit RecordingServices(std::shared_ptr<StepLog> stepLog) : log(std::move(stepLog)) {}

    void updateScheduler(float dt) override {
        log->steps.emplace_back("updateScheduler");
        if (onUpdate) onUpdate(dt);
    }

    std::function<void(float)> onUpdate;
    std::shared_ptr<StepLog> log;

protected:
    void step(const std::string &name) override { log->steps.push_back(name); }
};

} // namespace qz
