#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the audio module: "AudioProfile" and the static "AudioEngine" under "jsb".
bool register_all_audio(se::Object *global);

namespace jsb {
// The audio unit's class table and what its registration stored (for the hand-written bindings and tests).
kit::Unit &audioUnit();
} // namespace jsb
