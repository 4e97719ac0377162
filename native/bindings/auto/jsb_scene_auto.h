#pragma once

#include <vector>

#include "bindings/kit/jsb_kit_fwd.h"

namespace qz::scene {
struct IMacroPatch;
} // namespace qz::scene

// Module registration callback 18: the scene classes under the "jsb" object: the layers, nodes and scenes, the
// root, render windows, cameras, lights and render scenes of the frame, and the scene settings records.
bool register_all_scene(se::Object *global);

namespace jsb {
// The scene unit's class table and what its registration stored (for the hand-written additions and tests).
kit::Unit &sceneUnit();
// A script array of macro-patch records (each its "name" and "value"), read as the scene unit's members read it.
bool macroPatchesFromScript(const se::Value &value, std::vector<qz::scene::IMacroPatch> &out);
} // namespace jsb
