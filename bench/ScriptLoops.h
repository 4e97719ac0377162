#pragma once

// The script loops of the call benchmarks are optimized before they are timed, each the same way. Left to V8's
// own tiering, the concurrent compiler sometimes compiles a loop before it can rely on the called function and
// leaves the call generic (V8's slow entry into native code) for the life of that code; which side of that race
// a loop lands on depends on timing, so repeated runs gave either of two speeds for the same callback.
#include <string>

#include <v8.h>

#include "bindings/jswrapper/SeApi.h"

namespace bench {

// Before the script engine is made: lets the harness ask for an optimization.
inline void allowOptimizationRequests() { v8::V8::SetFlagsFromString("--allow-natives-syntax"); }

// Runs `function(receiver, n)` a few times, then optimizes it.
inline void optimizeLoop(se::ScriptEngine *engine, const char *function, const char *receiver) {
    const std::string f = function, r = receiver;
    const std::string source = "for (let k = 0; k < 3; ++k) " + f + "(" + r + ", 1000);" +
                               "%OptimizeFunctionOnNextCall(" + f + "); " + f + "(" + r + ", 1);";
    engine->evalString(source.c_str());
}

} // namespace bench
