#pragma once

// The process-wide list of live reflection probes, which probes join at construction and leave at destruction;
// models find the probe they are baked with by its id.

#include <cstdint>
#include <utility>
#include <vector>

namespace qz::scene {

class ReflectionProbe;

class ReflectionProbeRegistry {
public:
    static ReflectionProbeRegistry *getInstance() {
        static ReflectionProbeRegistry registry;
        return &registry;
    }

    void addProbe(int32_t probeId, ReflectionProbe *probe) { _probes.emplace_back(probeId, probe); }
    void removeProbe(ReflectionProbe *probe) {
        std::erase_if(_probes, [probe](const auto &entry) { return entry.second == probe; });
    }
    // The first live probe of that id, none when there is none.
    ReflectionProbe *findProbe(int32_t probeId) const {
        for (const auto &[id, probe] : _probes) {
            if (id == probeId) return probe;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<int32_t, ReflectionProbe *>> _probes;
};

} // namespace qz::scene
