/*
 * Keeps one replaceable provider and calls it afresh for each status request; with none installed,
 * callers get a default, uninitialised view.
 */
#include "core/event/EngineStatus.h"

#include <utility>

namespace qz {

namespace {
EngineStatusProvider &provider() {
    static EngineStatusProvider current;
    return current;
}
} // namespace

void setEngineStatusProvider(EngineStatusProvider newProvider) { provider() = std::move(newProvider); }

EngineStatusView getEngineStatus() { return provider() ? provider()() : EngineStatusView{}; }

} // namespace qz
