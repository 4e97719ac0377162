#pragma once

#include <functional>
#include <memory>

#include "core/event/EngineEvents.h"
#include "core/event/TargetEvent.h"

namespace qz {

// What the layers below the application see of the current engine: whether its initialisation has finished, and
// its status listener set (EngineStatusChangeEvent), shared with the engine's own lifetime so that a holder can
// tell when the engine is gone.
struct EngineStatusView {
    bool inited{false};
    std::shared_ptr<event::TargetEventListenerSet> listeners; // empty while there is no engine
};

// The application installs the provider when it starts; without one there is no engine. Main thread only.
using EngineStatusProvider = std::function<EngineStatusView()>;
void setEngineStatusProvider(EngineStatusProvider provider);
EngineStatusView getEngineStatus();

} // namespace qz
