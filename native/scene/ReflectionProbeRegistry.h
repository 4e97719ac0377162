#pragma once

// The process-wide list of live reflection probes, in the order they joined. A probe joins with its id when it is
// enabled and leaves when it is disabled; models find the probe they are baked with by its id, and the per-frame
// uniforms read the highest id.

#include <cstdint>
#include <vector>

namespace qz::scene {

class ReflectionProbe;

class ReflectionProbeRegistry {
public:
    struct Entry {
        ReflectionProbe *probe;
        int32_t probeId;
    };

    // Made on first call, never destroyed.
    static ReflectionProbeRegistry *getInstance();

    void registerProbe(ReflectionProbe *probe, int32_t probeId) { _probes.push_back({probe, probeId}); }
    // Removes the first entry of that probe, keeping the order of the rest; nothing when it is not there.
    void unregisterProbe(const ReflectionProbe *probe);
    // The first probe of that id, or none.
    ReflectionProbe *getProbeById(int32_t probeId) const;
    // -1 without probes. With several, the list is sorted by id (ascending) on the way, as the probe stage expects.
    int32_t getMaxProbeId();

    const std::vector<Entry> &getProbes() const { return _probes; }

private:
    std::vector<Entry> _probes;
};

} // namespace qz::scene
