#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace qz::pipeline {

// Turns render-phase names ("default", "planar-shadow", the phases of effect passes) into bits: the n-th distinct
// name gets bit (n - 1) mod 32, so from the 33rd name on the bits repeat. No lock: main thread only.
class PhaseRegistry {
public:
    uint32_t getPhaseID(const std::string &name);
    int32_t getRegisteredCount() const { return registered; }

private:
    std::unordered_map<std::string, uint32_t> phases;
    int32_t registered{0};
};

// The process-wide registry's identifier of a phase; a name seen for the first time is registered.
uint32_t getPhaseID(const std::string &name);

} // namespace qz::pipeline
