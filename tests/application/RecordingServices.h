#pragma once

// Stand-in engine services that record every step the engine takes, by name, in one shared log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/EngineServices.h"

namespace qz {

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

class RecordingServices final : public EngineServices {
public:
    explicit RecordingServices(std::shared_ptr<StepLog> stepLog) : log(std::move(stepLog)) {}

#define QZ_RECORD_STEP(name) \
    void name() override { log->steps.emplace_back(#name); }
    QZ_ENGINE_INIT_STEPS(QZ_RECORD_STEP)
    QZ_ENGINE_DESTROY_STEPS(QZ_RECORD_STEP)
    QZ_ENGINE_OTHER_STEPS(QZ_RECORD_STEP)
#undef QZ_RECORD_STEP

    void updateScheduler(float dt) override {
        log->steps.emplace_back("updateScheduler");
        if (onUpdate) onUpdate(dt);
    }
    std::shared_ptr<Scheduler> getScheduler() const override { return nullptr; }

    std::function<void(float)> onUpdate;
    std::shared_ptr<StepLog> log;
};

} // namespace qz
