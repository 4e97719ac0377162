#pragma once

// The script loops of the call benchmarks are optimized before they are timed, each the same way. Left to V8's
// own tiering, the concurrent compiler sometimes compiles a loop before it can rely on the called function and
// leaves the call generic (V8's slow entry into native code) for the life of that code; which side of that race
// a loop lands on depends on timing, so repeated runs gave either of two speeds for the same callback.
#include <string>

#include <benchmark/benchmark.h>
#include <v8.h>

#include "Interleaved.h"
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

// The loop function and its two arguments (the receiver and the call count), read from the global object;
// `call` runs it once. Lives inside the caller's handle scope.
struct LoopCall {
    LoopCall(se::ScriptEngine *e, const char *function, const char *receiver, int calls)
        : isolate(e->isolate()), context(e->context()), global(context->Global()) {
        fn = global->Get(context, v8::String::NewFromUtf8(isolate, function).ToLocalChecked())
                 .ToLocalChecked()
                 .As<v8::Function>();
        args[0] = global->Get(context, v8::String::NewFromUtf8(isolate, receiver).ToLocalChecked()).ToLocalChecked();
        args[1] = v8::Integer::New(isolate, calls);
    }
    void call() {
        v8::HandleScope inner(isolate);
        benchmark::DoNotOptimize(fn->Call(context, global, 2, args));
    }

    v8::Isolate *isolate;
    v8::Local<v8::Context> context;
    v8::Local<v8::Object> global;
    v8::Local<v8::Function> fn;
    v8::Local<v8::Value> args[2];
};

// One side of an interleaved pair (Interleaved.h): `function(receiver, calls)` optimized first, then a sample is
// one call of it by the main thread's CPU clock; with `pumpTasks` the sample also runs V8's deferred tasks, where
// the finalizers of collected objects run (their cost belongs to what the loop made). Lives inside the caller's
// handle scope.
struct LoopSide {
    LoopSide(se::ScriptEngine *e, const char *function, const char *receiver, int calls, bool pump = false)
        : engine(e), loop(e, function, receiver, calls), pumpTasks(pump) {
        optimizeLoop(e, function, receiver);
    }
    double operator()() {
        const double begin = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        loop.call();
        if (pumpTasks) engine->pumpPlatformTasks();
        return clockSeconds(CLOCK_THREAD_CPUTIME_ID) - begin;
    }
    se::ScriptEngine *engine;
    LoopCall loop;
    bool pumpTasks;
};

// Times `function(receiver, calls)`, the loop optimized first; "per_call" is the time of one of its calls. With
// `pumpTasks` each iteration also runs V8's deferred tasks, where the finalizers of collected objects run.
inline void runLoop(benchmark::State &state, se::ScriptEngine *e, const char *function, const char *receiver,
                    int calls, bool pumpTasks = false) {
    v8::HandleScope scope(e->isolate());
    LoopCall loop(e, function, receiver, calls);
    optimizeLoop(e, function, receiver);
    for (auto _ : state) {
        loop.call();
        if (pumpTasks) e->pumpPlatformTasks();
    }
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

} // namespace bench
