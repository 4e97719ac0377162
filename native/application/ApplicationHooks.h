#pragma once

namespace qz {

// Installs what the layers below reach the running application through: the engine's scheduler for workers,
// restart, close, the frame rate and the command line for the script globals, the engine's frame count for the
// per-frame uniforms, the stop of a running script when a termination signal arrives, and the scene-graph calls of
// the light probes, and the morph rendering that meshes build. Each hook looks up the registry's current application when it is called, so installing them
// again (every application does when it is made) changes nothing.
void installApplicationHooks();

} // namespace qz
