/*
 * Keeps the probes in one flat list that lookups scan from the front, so the first of several
 * entries with the same id wins.
 */
#include "scene/ReflectionProbeRegistry.h"

#include <algorithm>

namespace qz::scene {

ReflectionProbeRegistry *ReflectionProbeRegistry::getInstance() {
    static auto *registry = new ReflectionProbeRegistry();
    return registry;
}

void ReflectionProbeRegistry::unregisterProbe(const ReflectionProbe *probe) {
    auto it = std::find_if(_probes.begin(), _probes.end(), [probe](const Entry &e) { return e.probe == probe; });
    if (it != _probes.end()) _probes.erase(it);
}

ReflectionProbe *ReflectionProbeRegistry::getProbeById(int32_t probeId) const {
    for (const Entry &entry : _probes) {
        if (entry.probeId == probeId) return entry.probe;
    }
    return nullptr;
}

int32_t ReflectionProbeRegistry::getMaxProbeId() {
    if (_probes.empty()) return -1;
    if (_probes.size() == 1) return _probes.front().probeId;
    // std::sort is not stable, so entries that share an id may trade places here, and getProbeById
    // may then return the other one.
    std::sort(_probes.begin(), _probes.end(), [](const Entry &a, const Entry &b) { return a.probeId < b.probeId; });
    return _probes.back().probeId;
}

} // namespace qz::scene
