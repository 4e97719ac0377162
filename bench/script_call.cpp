// One call from script into native code: through se::ScriptClass and the call wrappers, against a bare V8
// FunctionTemplate callback doing the same work (read the receiver's native object, convert one number argument,
// add, return a number). Also one accessor read each way. The bare callbacks take the wrappers' shortcuts as well:
// small integers are read from the handle and whole numbers returned as small integers, so that the difference is
// the wrappers' own cost. Each wrapped side is measured against the bare one in interleaved pairs (Interleaved.h);
// a sample is one script loop of kCalls calls, timed by the main thread's CPU clock; the figures are ns per call.
#include <benchmark/benchmark.h>

#include <memory>

#include "BareCallbacks.h"
#include "Interleaved.h"
#include "ScriptLoops.h"
#include "bindings/jswrapper/SeApi.h"

namespace {

constexpr int kCalls = 1000;

struct Counter {
    double value = 0;
};

// ---- through the wrappers ----------------------------------------------------------------------------------

se::ScriptClass *g_wrappedClass = nullptr;

bool Wrapped_constructor(se::CallState &s) {
    s.thisObject()->attachPrivateObject(se::make_shared_private_object<Counter>());
    return true;
}
bool Wrapped_finalize(se::CallState & /*s*/) { return true; }
SE_BIND_FINALIZE_FUNC(Wrapped_finalize);
SE_BIND_CTOR(Wrapped_constructor, g_wrappedClass, Wrapped_finalize);

bool Wrapped_add(se::CallState &s) {
    auto *c = s.nativeThis<Counter>();
    if (!c) return true;
    c->value += s.args()[0].asDouble();
    s.rval().assignDouble(c->value);
    return true;
}
SE_BIND_FUNC(Wrapped_add);

bool Wrapped_getValue(se::CallState &s) {
    if (auto *c = s.nativeThis<Counter>()) s.rval().assignDouble(c->value);
    return true;
}
SE_BIND_PROP_GET(Wrapped_getValue);

// The binding kit's form: one generic callback, the member's description in the template's data slot.
se::BoundMember g_addMember{"addBound", "bench/script_call", __LINE__, Wrapped_add, nullptr, nullptr};

bool registerWrapped(se::Object *global) {
    g_wrappedClass = se::ScriptClass::create("Wrapped", global, nullptr, _SE(Wrapped_constructor));
    g_wrappedClass->addMethod("add", _SE(Wrapped_add));
    g_wrappedClass->addMethod(&g_addMember);
    g_wrappedClass->addAccessor("value", _SE(Wrapped_getValue), nullptr);
    g_wrappedClass->setFinalizer(_SE(Wrapped_finalize));
    if (!g_wrappedClass->install()) return false;
    se::ClassRegistry::set<Counter>(g_wrappedClass); // the members' class test
    return true;
}

// ---- bare V8 ---------------------------------------------------------------------------------------------

void bareConstructor(const v8::FunctionCallbackInfo<v8::Value> &info) {
    info.This()->SetAlignedPointerInInternalField(0, new Counter()); // leaked: the bench process is short
}

void bareAdd(const v8::FunctionCallbackInfo<v8::Value> &info) {
    auto *c = static_cast<Counter *>(info.This()->GetAlignedPointerFromInternalField(0));
    if (!c) return;
    c->value += bench::bareNumber(info, 0);
    bench::bareReturn(info, c->value);
}

void bareGetValue(const v8::FunctionCallbackInfo<v8::Value> &info) {
    auto *c = static_cast<Counter *>(info.This()->GetAlignedPointerFromInternalField(0));
    if (c) bench::bareReturn(info, c->value);
}

bool registerBare(se::Object *global) {
    v8::Isolate *isolate = v8::Isolate::GetCurrent();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::FunctionTemplate> tmpl = v8::FunctionTemplate::New(isolate, bareConstructor);
    tmpl->InstanceTemplate()->SetInternalFieldCount(1);
    tmpl->PrototypeTemplate()->Set(isolate, "add", v8::FunctionTemplate::New(isolate, bareAdd));
    tmpl->PrototypeTemplate()->SetAccessorProperty(v8::String::NewFromUtf8Literal(isolate, "value"),
                                                   v8::FunctionTemplate::New(isolate, bareGetValue));
    v8::Local<v8::Function> ctor = tmpl->GetFunction(context).ToLocalChecked();
    return global->handle()->Set(context, v8::String::NewFromUtf8Literal(isolate, "Bare"), ctor).FromMaybe(false);
}

// ---- harness ---------------------------------------------------------------------------------------------

se::ScriptEngine *engine() {
    static std::unique_ptr<se::ScriptEngine> instance = [] {
        bench::allowOptimizationRequests();
        auto e = std::make_unique<se::ScriptEngine>();
        e->queueRegistration(registerWrapped);
        e->queueRegistration(registerBare);
        e->boot();
        // One loop function per benchmark, so that no call site sees two receiver kinds.
        const char *loops =
            "var wrapped = new Wrapped(), bare = new Bare();"
            "function addBare(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.add(1); return r; }"
            "function addWrapped(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.add(1); return r; }"
            "function addBound(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.addBound(1); return r; }"
            "function readBare(o, n) { let s = 0; for (let i = 0; i < n; ++i) s += o.value; return s; }"
            "function readWrapped(o, n) { let s = 0; for (let i = 0; i < n; ++i) s += o.value; return s; }";
        e->evalString(loops);
        return e;
    }();
    return instance.get();
}

// `a` against `b`, each a loop function and its receiver.
void runPair(benchmark::State &state, const char *aFunction, const char *aReceiver, const char *bFunction,
             const char *bReceiver) {
    se::ScriptEngine *e = engine();
    v8::HandleScope scope(e->isolate());
    bench::LoopSide a(e, aFunction, aReceiver, kCalls);
    bench::LoopSide b(e, bFunction, bReceiver, kCalls);
    bench::interleave(state, aFunction, a, bFunction, b, 1e9 / kCalls);
}

void BM_MethodScriptClass(benchmark::State &state) { runPair(state, "addWrapped", "wrapped", "addBare", "bare"); }
void BM_MethodBoundMember(benchmark::State &state) { runPair(state, "addBound", "wrapped", "addBare", "bare"); }
void BM_AccessorScriptClass(benchmark::State &state) { runPair(state, "readWrapped", "wrapped", "readBare", "bare"); }

} // namespace

BENCHMARK(BM_MethodScriptClass)->UseManualTime();
BENCHMARK(BM_MethodBoundMember)->UseManualTime();
BENCHMARK(BM_AccessorScriptClass)->UseManualTime();

int main(int argc, char **argv) { return bench::runInterleaved(argc, argv, "ns per call"); }
