#pragma once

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

} // namespace jsb
