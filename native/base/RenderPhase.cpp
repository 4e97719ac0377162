/*
 * Gives each phase name a one-bit mask when it is first asked for and returns the same mask for
 * that name from then on.
 */
#include "base/RenderPhase.h"

namespace qz::pipeline {

uint32_t PhaseRegistry::getPhaseID(const std::string &name) {
    auto it = phases.find(name);
    if (it == phases.end()) {
        // With 3 names registered the next gets 8; with 32 it gets 1 again.
        const uint32_t bit = 1U << (static_cast<uint32_t>(registered) % 32U);
        it = phases.emplace(name, bit).first;
        ++registered;
    }
    return it->second;
}

uint32_t getPhaseID(const std::string &name) {
    static PhaseRegistry registry;
    return registry.getPhaseID(name);
}

} // namespace qz::pipeline
