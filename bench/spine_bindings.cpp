// The per-frame cost of a crowd of skeletons driven from script against the same crowd driven natively, side by
// side in one run: each frame, every skeleton's animation state advanced by 1/60 s and applied, and its world
// transform updated, once through the Spine unit's bound members from a script loop and once by direct calls.
// Both crowds share the bench skeleton (bench/spine) and start each skeleton at its own place in the loop. The two
// run in interleaved pairs; the run ends with both medians and the median of the per-pair ratios (the bound
// members' share of a frame).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptLoops.h"
#include "bindings/auto/jsb_editor_support_auto.h"
#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_kit.h"
#include "bindings/manual/jsb_spine_manual.h"
#include "editor-support/spine/spine.h"

namespace {

constexpr int kCrowd = 100;
constexpr float kFrame = 1.0F / 60;

std::string benchFile(const char *name) { return std::string(QZ_SOURCE_DIR) + "/bench/spine/" + name; }

class NoTextures : public spine::TextureLoader {
public:
    void load(spine::AtlasPage &, const spine::String &) override {}
    void unload(void *) override {}
};

// The bench skeleton's data, read once for both sides.
struct Data {
    NoTextures textures;
    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
    std::unique_ptr<spine::AnimationStateData> stateData;
    bool load() {
        atlas.reset(new spine::Atlas(spine::String(benchFile("bench_skeleton.atlas").c_str()), &textures));
        spine::SkeletonJson reader(atlas.get());
        data.reset(reader.readSkeletonDataFile(spine::String(benchFile("bench_skeleton.json").c_str())));
        if (!data) return false;
        stateData.reset(new spine::AnimationStateData(data.get()));
        return true;
    }
};
Data *sharedData() {
    static Data *data = [] {
        auto *d = new Data();
        return d->load() ? d : nullptr;
    }();
    return data;
}

// The script engine with the Spine unit, the data as the global "data", and the crowd and its frame in script.
// Torn down at the end of main, while the script classes it registered still exist.
std::unique_ptr<se::ScriptEngine> engine;
se::ScriptEngine *scriptWorld() {
    if (engine) return engine.get();
    Data *data = sharedData();
    if (!data) return nullptr;
    bench::allowOptimizationRequests();
    engine = std::make_unique<se::ScriptEngine>();
    engine->queueRegistration(register_all_editor_support);
    engine->queueRegistration(jsb::registerSpineUnit);
    engine->queueRegistration(register_all_spine_manual);
    engine->queueRegistration([](se::Object *) {
        se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
        return true;
    });
    if (!engine->boot()) return nullptr;
    se::Value wrapped;
    if (!jsb::kit::wrap(data->data.get(), wrapped)) return nullptr;
    engine->globalObject()->writeProperty("data", wrapped);
    const std::string source =
        "var stateData = new spine.AnimationStateData(data), dance = data.findAnimation('dance'), crowd = [];"
        "for (var i = 0; i < " + std::to_string(kCrowd) + "; ++i) {"
        "  var state = new spine.AnimationState(stateData); state.setAnimation(0, dance, true);"
        "  state.update(i * 0.013); crowd.push({skeleton: new spine.Skeleton(data), state: state});"
        "}"
        "function frame(crowd, frames) {"
        "  var x = 0;"
        "  for (var f = 0; f < frames; ++f) {"
        "    for (var i = 0; i < crowd.length; ++i) {"
        "      var c = crowd[i]; c.state.update(" + std::to_string(kFrame) + "); c.state.apply(c.skeleton);"
        "      c.skeleton.updateWorldTransform();"
        "    }"
        "    x += crowd[0].skeleton.getRootBone().worldX;"
        "  }"
        "  return x;"
        "}";
    if (!engine->evalString(source.c_str())) return nullptr;
    // The script side does the native side's work: its first skeleton plays and is posed.
    se::Value plays;
    const char *check = "var c = crowd[0]; c.state.getCurrent(0) !== null && c.state.apply(c.skeleton) === true &&"
                        "(c.skeleton.updateWorldTransform(), typeof c.skeleton.getRootBone().worldX === 'number') &&"
                        "c.skeleton.bones.length === data.bones.length";
    if (!engine->evalString(check, 0, &plays) || !plays.isBoolean() || !plays.asBoolean()) return nullptr;
    return engine.get();
}

struct NativeCrowd {
    std::vector<std::unique_ptr<spine::Skeleton>> skeletons;
    std::vector<std::unique_ptr<spine::AnimationState>> states;
    bool make() {
        Data *data = sharedData();
        if (!data) return false;
        for (int i = 0; i < kCrowd; ++i) {
            skeletons.emplace_back(new spine::Skeleton(data->data.get()));
            states.emplace_back(new spine::AnimationState(data->stateData.get()));
            states.back()->setAnimation(0, spine::String("dance"), true);
            states.back()->update(static_cast<float>(i) * 0.013F);
        }
        return true;
    }
    float frame() {
        for (size_t i = 0; i < skeletons.size(); ++i) {
            states[i]->update(kFrame);
            states[i]->apply(*skeletons[i]);
            skeletons[i]->updateWorldTransform();
        }
        return skeletons[0]->getRootBone()->getWorldX();
    }
};

// The script's frame against the native one in interleaved pairs (Interleaved.h), each sample one frame of the
// crowd by the main thread's CPU clock.
void BM_SpineCrowdFromScriptVsNative(benchmark::State &state) {
    se::ScriptEngine *e = scriptWorld();
    static NativeCrowd crowd;
    if (!e || (crowd.skeletons.empty() && !crowd.make())) {
        state.SkipWithError("the crowds were not made");
        return;
    }
    v8::HandleScope scope(e->isolate());
    bench::LoopSide script(e, "frame", "crowd", 1);
    const auto native = [] {
        return bench::timed([] { benchmark::DoNotOptimize(crowd.frame()); }, CLOCK_THREAD_CPUTIME_ID);
    };
    bench::interleave(state, "from script", script, "natively", native, 1e6);
    state.counters["skeletons"] = kCrowd;
}

BENCHMARK(BM_SpineCrowdFromScriptVsNative)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    const int result = bench::runInterleaved(argc, argv, "us per frame of 100 skeletons");
    engine.reset();
    return result;
}
