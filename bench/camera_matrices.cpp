// A camera's view-projection matrix read from script, side by side in one run: through the fast path over the
// shared float array (`getMatViewProj()` copies the sixteen floats into the array the script reads) and through a
// member bound by the binding kit as a getter returning a Mat4 copy (a new Mat4 script object per call, owned by
// it). Each iteration runs a script loop of kCalls reads that also touches the result, so that neither side's
// work is dead; "per_call" is the time of one. The ratio fast/kit is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "RatioMain.h"
#include "ScriptLoops.h"
#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/manual/jsb_geometry_manual.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "scene/Camera.h"

namespace jsb::kit {
namespace {

// The kit's own form of the member, added to the scene unit's Camera class for this comparison only.
constexpr Row kCameraCopyRows[] = {
    JSB_METHOD(getMatViewProjCopy, &qz::scene::Camera::getMatViewProj),
};
constexpr ClassDef kCopyClasses[] = {
    extensionOf<qz::scene::Camera>("Camera", kCameraCopyRows),
};
constinit Unit g_copyUnit{"bench/camera_matrices.cpp", "jsb", "qz_scene", kCopyClasses};

bool registerCopy(se::Object *global) { return g_copyUnit.registerAll(global); }

} // namespace
} // namespace jsb::kit

namespace {

constexpr int kCalls = 1000;

se::ScriptEngine *engine() {
    static std::unique_ptr<se::ScriptEngine> instance = [] {
        bench::allowOptimizationRequests();
        auto e = std::make_unique<se::ScriptEngine>();
        for (auto *callback : {&register_all_nerova, &register_all_geometry, &register_all_geometry_manual,
                               &register_all_scene, &register_all_scene_manual, &jsb::kit::registerCopy}) {
            e->queueRegistration(callback);
        }
        e->boot();
        const char *loops =
            "var tmp = new Float32Array(20); jsb.Node._setTempFloatArray(tmp.buffer);"
            "var node = new jsb.Node('eye'); node.setWorldPosition(0, 0, 10);"
            "var camera = new jsb.Camera(null);"
            "camera.initialize({ name: 'bench', node: node, projection: 1 }); camera.update(true);"
            "function readFast(c, n) { let s = 0; for (let i = 0; i < n; ++i) { c.getMatViewProj(); s += tmp[14]; }"
            "  return s; }"
            "function readCopy(c, n) { let s = 0; for (let i = 0; i < n; ++i) {"
            "  s += c.getMatViewProjCopy() !== null ? 1 : 0; } return s; }";
        e->evalString(loops);
        return e;
    }();
    return instance.get();
}

void runLoop(benchmark::State &state, const char *function) {
    // The copies' script objects are collected as the loop goes: their finalizers run with the deferred tasks.
    bench::runLoop(state, engine(), function, "camera", kCalls, true);
}

void BM_MatViewProjFastPath(benchmark::State &state) { runLoop(state, "readFast"); }
void BM_MatViewProjKitCopy(benchmark::State &state) { runLoop(state, "readCopy"); }

BENCHMARK(BM_MatViewProjFastPath)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MatViewProjKitCopy)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    return runMedianPair(argc, argv, {"FastPath", "per_call", [](double fast, double copy) {
        std::printf("\nMedian ns per getMatViewProj: fast path %.1f, kit copy %.1f, fast/kit %.3f\n", fast * 1e9,
                    copy * 1e9, fast / copy);
    }});
}
