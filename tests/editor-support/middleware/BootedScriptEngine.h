#pragma once

#include <memory>

#include "bindings/jswrapper/SeApi.h"

namespace qz::test {

// A script engine booted with no classes of its own, for what needs script memory (the middleware's typed arrays
// and shared buffers) but no bindings; null when it does not boot.
inline std::unique_ptr<se::ScriptEngine> bootedScriptEngine() {
    auto engine = std::make_unique<se::ScriptEngine>();
    engine->queueRegistration([](se::Object *) { return true; });
    if (!engine->boot()) return nullptr;
    return engine;
}

} // namespace qz::test
