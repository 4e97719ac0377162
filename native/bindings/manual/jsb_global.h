#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace se {
class Object;
}
namespace qz {
class ThreadPool;
}

namespace jsb {

// Registration callback 1: the script globals (require, requireModule, the platform queries, __exit, __close,
// __restartVM, performance.now) and the members of the `jsb` object (process.argv, frame rate, collection).
bool registerGlobals(se::Object *global);

// The script object stored as the global "jsb", held from registerGlobals to the script engine's tear-down;
// null outside that span.
se::Object *jsbObject();

// The five worker threads of the script bindings, made at every boot; null outside a boot.
qz::ThreadPool *scriptCorePool();

// What the script globals ask of the current application. The application layer installs these, so the bindings
// never reach up into it; a hook that is not set does nothing.
struct ApplicationHooks {
    std::function<void()> restart;                       // __restartVM
    std::function<void()> close;                         // __close
    std::function<void(int32_t fps)> setPreferredFramesPerSecond;
    // The command line for jsb.process.argv; empty while there is no application (argv reads null then).
    std::function<std::optional<std::vector<std::string>>()> arguments;
};
void setApplicationHooks(ApplicationHooks hooks);

} // namespace jsb
