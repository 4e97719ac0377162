// The binding kit against bare V8 FunctionTemplate callbacks doing the same work, measured in interleaved pairs
// (Interleaved.h): one bound method call (native this, one number argument, add, number result), one call of an
// overloaded member with two numeric forms chosen by argument count (as the nodes' setPositionInternal: numbers
// and a flag), one accessor read (a float field) and one Vec3 construction from three numbers (the core unit's
// constructor with its forms, against a bare constructor that allocates the vector and frees it when its object
// is collected; each sample ends with the frame's pass over V8's deferred tasks, where the kit's finalizers run).
// The bare callbacks read and return numbers with the wrappers' shortcuts (BareCallbacks.h). The call wrappers
// with hand-written bodies are paired with the bare callbacks too, to separate the wrappers' share from the kit's,
// and with the kit's full path (the method given its number as text, which its fast path leaves to the
// converters), both reading the text as a number the same way.
// A sample is one script loop of kCalls operations, timed by the main thread's CPU clock; the figures are ns per
// operation.
#include <benchmark/benchmark.h>

#include <memory>

#include "BareCallbacks.h"
#include "Interleaved.h"
#include "ScriptLoops.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/kit/jsb_kit.h"
#include "math/Vec3.h"

namespace {

constexpr int kCalls = 1000;
constexpr const char *kBenchUnit = "bench/binding_kit.cpp";

struct Counter {
    double value{0};
    float level{1.5F};
    double add(double step) { return value += step; }
    // Two numeric forms, as a node's setPositionInternal has.
    void moveTo(float x, float y, bool flag) { value += x + y + (flag ? 1 : 0); }
    void moveTo(float x, float y, float z, bool flag) { value += x + y + z + (flag ? 1 : 0); }
};

// The hand-written side's native type, registered for its own class.
struct HandCounter : Counter {};

// The kit's rows: the default (the callback of the member's kind and signature, shared with every member of that
// signature) and the same members with callbacks of their own, the form a member takes once a benchmark shows
// it hot.
namespace kit {
using namespace jsb::kit;
constexpr Row kCounterNew = JSB_NEW_ANY(Counter);
constexpr Row kMoveToForms[] = {
    JSB_FORM(0, static_cast<void (Counter::*)(float, float, bool)>(&Counter::moveTo)),
    JSB_FORM(1, static_cast<void (Counter::*)(float, float, float, bool)>(&Counter::moveTo)),
};
constexpr Row kCounterRows[] = {
    JSB_METHOD(add, &Counter::add),
    JSB_OVERLOADS(moveTo, kMoveToForms),
    JSB_ACCESSOR(level, &Counter::level),
    JSB_METHOD_HOT(addHot, &Counter::add),
    JSB_ACCESSOR_HOT(levelHot, &Counter::level),
};
constexpr ClassDef kClasses[] = {classOf<Counter>("KitCounter", "Counter", &kCounterNew, kCounterRows)};
constinit Unit g_unit{kBenchUnit, "bench", "bench", kClasses};
} // namespace kit

bool registerKit(se::Object *global) { return kit::g_unit.registerAll(global); }

// ---- the call wrappers with hand-written bodies (what the kit's generic bodies replace) ---------------------

se::ScriptClass *g_handClass = nullptr;
bool Hand_new(se::CallState &s) {
    s.thisObject()->attachPrivateObject(se::make_shared_private_object<HandCounter>());
    return true;
}
bool Hand_finalize(se::CallState &) { return true; }
SE_BIND_FINALIZE_FUNC(Hand_finalize);
SE_BIND_CTOR(Hand_new, g_handClass, Hand_finalize);
bool Hand_add(se::CallState &s) {
    if (s.argc() != 1) return false;
    auto *c = s.nativeThis<HandCounter>();
    if (!c) return true;
    s.rval().assignDouble(c->add(s.args()[0].asDouble()));
    return true;
}
SE_BIND_FUNC(Hand_add);
bool Hand_level(se::CallState &s) {
    if (auto *c = s.nativeThis<HandCounter>()) s.rval().assignFloat(c->level);
    return true;
}
SE_BIND_PROP_GET(Hand_level);

bool registerHand(se::Object *global) {
    g_handClass = se::ScriptClass::create("HandCounter", global, nullptr, _SE(Hand_new));
    g_handClass->addMethod("add", _SE(Hand_add));
    g_handClass->addAccessor("level", _SE(Hand_level), nullptr);
    g_handClass->setFinalizer(_SE(Hand_finalize));
    if (!g_handClass->install()) return false;
    se::ClassRegistry::set<HandCounter>(g_handClass);
    return true;
}

// ---- bare V8 ---------------------------------------------------------------------------------------------

void bareCounterNew(const v8::FunctionCallbackInfo<v8::Value> &info) {
    info.This()->SetAlignedPointerInInternalField(0, new Counter()); // leaked: one object per run
}

void bareAdd(const v8::FunctionCallbackInfo<v8::Value> &info) {
    if (info.Length() != 1) return;
    auto *c = static_cast<Counter *>(info.This()->GetAlignedPointerFromInternalField(0));
    if (!c) return;
    bench::bareReturn(info, c->add(bench::bareNumber(info, 0)));
}

// Both forms by count, the flag read as the kit reads it.
void bareMoveTo(const v8::FunctionCallbackInfo<v8::Value> &info) {
    const int argc = info.Length();
    if (argc != 3 && argc != 4) return;
    auto *c = static_cast<Counter *>(info.This()->GetAlignedPointerFromInternalField(0));
    if (!c) return;
    const auto x = static_cast<float>(bench::bareNumber(info, 0));
    const auto y = static_cast<float>(bench::bareNumber(info, 1));
    if (argc == 3) {
        c->moveTo(x, y, info[2]->IsTrue());
    } else {
        c->moveTo(x, y, static_cast<float>(bench::bareNumber(info, 2)), info[3]->IsTrue());
    }
}

void bareLevel(const v8::FunctionCallbackInfo<v8::Value> &info) {
    auto *c = static_cast<Counter *>(info.This()->GetAlignedPointerFromInternalField(0));
    if (c) bench::bareReturn(info, static_cast<double>(c->level));
}

// The vector dies with its object, as the kit's does.
struct BareVec3 {
    qz::Vec3 value;
    v8::Global<v8::Object> handle;
};
void bareVec3Gone(const v8::WeakCallbackInfo<BareVec3> &info) {
    BareVec3 *v = info.GetParameter();
    v->handle.Reset();
    delete v;
}
void bareVec3New(const v8::FunctionCallbackInfo<v8::Value> &info) {
    if (info.Length() != 3) return;
    auto *v = new BareVec3();
    v->value = qz::Vec3(static_cast<float>(bench::bareNumber(info, 0)), static_cast<float>(bench::bareNumber(info, 1)),
                        static_cast<float>(bench::bareNumber(info, 2)));
    info.This()->SetAlignedPointerInInternalField(0, v);
    v->handle.Reset(info.GetIsolate(), info.This());
    v->handle.SetWeak(v, bareVec3Gone, v8::WeakCallbackType::kParameter);
}

bool registerBare(se::Object *global) {
    v8::Isolate *isolate = v8::Isolate::GetCurrent();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::FunctionTemplate> counter = v8::FunctionTemplate::New(isolate, bareCounterNew);
    counter->InstanceTemplate()->SetInternalFieldCount(1);
    counter->PrototypeTemplate()->Set(isolate, "add", v8::FunctionTemplate::New(isolate, bareAdd));
    counter->PrototypeTemplate()->Set(isolate, "moveTo", v8::FunctionTemplate::New(isolate, bareMoveTo));
    counter->PrototypeTemplate()->SetAccessorProperty(v8::String::NewFromUtf8Literal(isolate, "level"),
                                                      v8::FunctionTemplate::New(isolate, bareLevel));
    v8::Local<v8::FunctionTemplate> vec3 = v8::FunctionTemplate::New(isolate, bareVec3New);
    vec3->InstanceTemplate()->SetInternalFieldCount(1);
    v8::Local<v8::Object> g = global->handle();
    return g->Set(context, v8::String::NewFromUtf8Literal(isolate, "BareCounter"),
                  counter->GetFunction(context).ToLocalChecked())
               .FromMaybe(false) &&
           g->Set(context, v8::String::NewFromUtf8Literal(isolate, "BareVec3"), vec3->GetFunction(context).ToLocalChecked())
               .FromMaybe(false);
}

// ---- harness ---------------------------------------------------------------------------------------------

se::ScriptEngine *engine() {
    static std::unique_ptr<se::ScriptEngine> instance = [] {
        bench::allowOptimizationRequests();
        auto e = std::make_unique<se::ScriptEngine>();
        e->queueRegistration(register_all_nerova);
        e->queueRegistration(registerKit);
        e->queueRegistration(registerBare);
        e->queueRegistration(registerHand);
        e->boot();
        // One loop function per benchmark, so that no call site sees two receiver kinds.
        const char *loops =
            "var kit = new bench.KitCounter(), bare = new BareCounter(), hand = new HandCounter();"
            "function addHand(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.add(1); return r; }"
            "function readHand(o, n) { let s = 0; for (let i = 0; i < n; ++i) s += o.level; return s; }"
            "function addBare(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.add(1); return r; }"
            "function addKit(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.add(1); return r; }"
            "function addKitText(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.add('1'); return r; }"
            "function addHandText(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.add('1'); return r; }"
            "function moveBare(o, n) { for (let i = 0; i < n; ++i) o.moveTo(i, 2, 3, true); return o; }"
            "function moveKit(o, n) { for (let i = 0; i < n; ++i) o.moveTo(i, 2, 3, true); return o; }"
            "function addKitHot(o, n) { let r = 0; for (let i = 0; i < n; ++i) r = o.addHot(1); return r; }"
            "function readBare(o, n) { let s = 0; for (let i = 0; i < n; ++i) s += o.level; return s; }"
            "function readKit(o, n) { let s = 0; for (let i = 0; i < n; ++i) s += o.level; return s; }"
            "function readKitHot(o, n) { let s = 0; for (let i = 0; i < n; ++i) s += o.levelHot; return s; }"
            "function newBare(o, n) { let v; for (let i = 0; i < n; ++i) v = new BareVec3(i, 2, 3); return v; }"
            "function newKit(o, n) { let v; for (let i = 0; i < n; ++i) v = new jsb.Vec3(i, 2, 3); return v; }";
        e->evalString(loops);
        return e;
    }();
    return instance.get();
}

// `a` against `b`, each a loop function and its receiver.
void runPair(benchmark::State &state, const char *aFunction, const char *aReceiver, const char *bFunction,
             const char *bReceiver, bool pumpTasks = false) {
    se::ScriptEngine *e = engine();
    v8::HandleScope scope(e->isolate());
    // For constructions the finalizers of the collected objects run in the sample: their cost belongs to the
    // construction, as the bare side's weak callbacks run inside its collections.
    bench::LoopSide a(e, aFunction, aReceiver, kCalls, pumpTasks);
    bench::LoopSide b(e, bFunction, bReceiver, kCalls, pumpTasks);
    bench::interleave(state, aFunction, a, bFunction, b, 1e9 / kCalls);
}

void BM_MethodKit(benchmark::State &state) { runPair(state, "addKit", "kit", "addBare", "bare"); }
void BM_MethodKitHot(benchmark::State &state) { runPair(state, "addKitHot", "kit", "addBare", "bare"); }
void BM_MethodHandWritten(benchmark::State &state) { runPair(state, "addHand", "hand", "addBare", "bare"); }
void BM_MethodKitFullPath(benchmark::State &state) { runPair(state, "addKitText", "kit", "addHandText", "hand"); }
void BM_OverloadKit(benchmark::State &state) { runPair(state, "moveKit", "kit", "moveBare", "bare"); }
void BM_AccessorKit(benchmark::State &state) { runPair(state, "readKit", "kit", "readBare", "bare"); }
void BM_AccessorKitHot(benchmark::State &state) { runPair(state, "readKitHot", "kit", "readBare", "bare"); }
void BM_AccessorHandWritten(benchmark::State &state) { runPair(state, "readHand", "hand", "readBare", "bare"); }
void BM_Vec3NewKit(benchmark::State &state) { runPair(state, "newKit", "kit", "newBare", "bare", true); }

} // namespace

BENCHMARK(BM_MethodKit)->UseManualTime();
BENCHMARK(BM_MethodKitHot)->UseManualTime();
BENCHMARK(BM_MethodHandWritten)->UseManualTime();
BENCHMARK(BM_MethodKitFullPath)->UseManualTime();
BENCHMARK(BM_OverloadKit)->UseManualTime();
BENCHMARK(BM_AccessorKit)->UseManualTime();
BENCHMARK(BM_AccessorKitHot)->UseManualTime();
BENCHMARK(BM_AccessorHandWritten)->UseManualTime();
BENCHMARK(BM_Vec3NewKit)->UseManualTime();

int main(int argc, char **argv) { return bench::runInterleaved(argc, argv, "ns per call"); }
