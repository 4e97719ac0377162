// A node's local position set from script, side by side in one run: through the fast path over the shared float
// array (`_setPosition`: the script writes four floats, calls without arguments) and through the bound member
// (`setPositionInternal(x, y, z, true)`, the binding kit's numeric path), each changing the position on every call
// so that the setter marks the subtree. A third loop moves a grandparent and reads its grandchild's world
// position back through `_getWorldPosition`, the whole lazy update along the path. Each iteration runs a script
// loop of kCalls operations; "per_call" is the time of one.
#include <benchmark/benchmark.h>

#include <memory>

#include "ScriptLoops.h"
#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/manual/jsb_geometry_manual.h"
#include "bindings/manual/jsb_scene_manual.h"

namespace {

constexpr int kCalls = 1000;

se::ScriptEngine *engine() {
    static std::unique_ptr<se::ScriptEngine> instance = [] {
        bench::allowOptimizationRequests();
        auto e = std::make_unique<se::ScriptEngine>();
        for (auto *callback : {&register_all_nerova, &register_all_geometry, &register_all_geometry_manual,
                               &register_all_scene, &register_all_scene_manual}) {
            e->queueRegistration(callback);
        }
        e->boot();
        const char *loops =
            "var tmp = new Float32Array(20); jsb.Node._setTempFloatArray(tmp.buffer);"
            "var top = new jsb.Node('top'), mid = new jsb.Node('mid'), leaf = new jsb.Node('leaf');"
            "top.addChild(mid); mid.addChild(leaf);"
            "var fastNode = new jsb.Node('fast'), memberNode = new jsb.Node('member');"
            "function setFast(o, n) { for (let i = 0; i < n; ++i) { tmp[0] = 3; tmp[1] = i; tmp[2] = 2; tmp[3] = 3;"
            "  o._setPosition(); } }"
            "function setMember(o, n) { for (let i = 0; i < n; ++i) o.setPositionInternal(i, 2, 3, true); }"
            "function moveAndRead(o, n) { let s = 0; for (let i = 0; i < n; ++i) {"
            "  tmp[0] = 3; tmp[1] = i; tmp[2] = 0; tmp[3] = 0; top._setPosition(); o._getWorldPosition(); s += tmp[0]; }"
            "  return s; }";
        e->evalString(loops);
        return e;
    }();
    return instance.get();
}

void runLoop(benchmark::State &state, const char *function, const char *receiver) {
    bench::runLoop(state, engine(), function, receiver, kCalls);
}

void BM_SetPositionFastPath(benchmark::State &state) { runLoop(state, "setFast", "fastNode"); }
void BM_SetPositionMember(benchmark::State &state) { runLoop(state, "setMember", "memberNode"); }
void BM_MoveGrandparentReadWorldPosition(benchmark::State &state) { runLoop(state, "moveAndRead", "leaf"); }

} // namespace

BENCHMARK(BM_SetPositionFastPath);
BENCHMARK(BM_SetPositionMember);
BENCHMARK(BM_MoveGrandparentReadWorldPosition);

BENCHMARK_MAIN();
