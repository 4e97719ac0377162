// A camera's view-projection matrix read from script, side by side in one run: through the fast path over the
// shared float array (`getMatViewProj()` copies the sixteen floats into the array the script reads) and through a
// member bound by the binding kit as a getter returning a Mat4 copy (a new Mat4 script object per call, owned by
// it). A sample is a script loop of kCalls reads that also touches the result, so that neither side's work is
// dead; the two sides run in interleaved pairs, and the medians per call and the median ratio fast/kit are printed
// at the end.
#include <benchmark/benchmark.h>

#include <memory>

#include "ScriptLoops.h"
#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/manual/jsb_geometry_manual.h"
#include "bindings/kit/jsb_kit.h"
#include "bindings/kit/jsb_math_conversions.h"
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

// Fast path against kit copy in interleaved pairs; each sample also runs V8's deferred tasks, where the finalizers of
// the collected copies run.
void BM_MatViewProjFastPathVsKitCopy(benchmark::State &state) {
    se::ScriptEngine *e = engine();
    v8::HandleScope scope(e->isolate());
    bench::LoopSide fast(e, "readFast", "camera", kCalls, true);
    bench::LoopSide copy(e, "readCopy", "camera", kCalls, true);
    bench::interleave(state, "fast path", fast, "kit copy", copy, 1e9 / kCalls);
}

BENCHMARK(BM_MatViewProjFastPathVsKitCopy)->UseManualTime();

} // namespace

int main(int argc, char **argv) { return bench::runInterleaved(argc, argv, "ns per getMatViewProj"); }
