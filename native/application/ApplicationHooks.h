#pragma once

namespace qz {

// Installs what the layers below reach the running application through: the engine's scheduler for workers, and
// restart, close, the frame rate and the command line for the script globals. Each hook looks up the registry's
// current application when it is called, so installing them again (every application does when it is made)
// changes nothing.
void installApplicationHooks();

} // namespace qz
