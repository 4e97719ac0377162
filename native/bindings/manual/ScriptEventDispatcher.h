#pragma once

namespace qz {

// The bridge from the engine's event bus to the game's scripts: the tick calls the global `gameTick`, window
// and input events call the handlers found on the `jsb` object.
class ScriptEventDispatcher {
public:
    // Queues this virtual machine's clean-up of the cached script objects; binds the listeners once per process.
    static void init();
    // Drops the cached script objects; safe to call any number of times.
    static void destroy();
};

} // namespace qz
