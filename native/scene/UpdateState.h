#pragma once

// A count of the changes beside their nodes that give a scene's per-frame model update work to do: a model's local
// data or world bounds marked for an upload, its node, type or light-probe use changed, a pass's uniforms marked
// for an upload. A scene whose models are all the engine's plain ones updates none of them again while the count,
// the culling and draw-state counts and the descriptor sets' bind count all stand where they stood after its last
// update and none of their nodes has changed flags or a stale transform: that update would find nothing to do.

#include <cstdint>

namespace qz::scene {

uint64_t updateStateRevision();
void touchUpdateState();

// A flag whose every raise counts as a change of the update state; lowering it counts nothing.
class UpdateFlag {
public:
    constexpr UpdateFlag(bool value = false) : _value(value) {} // NOLINT(google-explicit-constructor)
    UpdateFlag &operator=(bool value) {
        if (value) touchUpdateState();
        _value = value;
        return *this;
    }
    operator bool() const { return _value; } // NOLINT(google-explicit-constructor)

private:
    bool _value;
};

} // namespace qz::scene
