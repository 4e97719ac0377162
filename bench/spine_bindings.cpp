// The Spine bindings from script, side by side in one run, each in interleaved pairs (Interleaved.h) whose run
// ends with both medians and the median of the per-pair ratios:
// - The per-frame cost of a crowd of skeletons driven from script against the same crowd driven natively: each
//   frame, every skeleton's animation state advanced by 1/60 s and applied, and its world transform updated, once
//   through the Spine unit's bound members from a script loop and once by direct calls. Both crowds share the bench
//   skeleton (bench/spine) and start each skeleton at its own place in the loop (us per frame of 100 skeletons).
// - The same with drawing: 100 players (the engine's animated renderers), each frame advanced by 1/60 s through
//   their bound update from a script loop or by direct calls, then drawn by the middleware's render step into its
//   shared buffers and the render entities' draws (us per frame of 100 players; goal: at most 1.2 times native).
// - The hand-written computeWorldVertices of a 200-vertex mesh attachment on one of the crowd's slots, into a
//   Float32Array against into a plain script array: a sample is one script loop of kVertexCalls calls, timed by
//   the main thread's CPU clock (us per call).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "2d/renderer/RenderEntity.h"
#include "Interleaved.h"
#include "ScriptLoops.h"
#include "bindings/auto/jsb_editor_support_auto.h"
#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_rows.h"
#include "bindings/manual/jsb_spine_manual.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/spine-atelio-support/SkeletonAnimation.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/spine.h"
#include "scene/Node.h"

namespace {

constexpr int kCrowd = 100;
constexpr float kFrame = 1.0F / 60;
constexpr int kMeshVertices = 200;
constexpr int kVertexCalls = 50;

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
        // An unweighted mesh of kMeshVertices vertices on a circle, for the world-vertex benchmark.
        mesh.reset(new spine::MeshAttachment(spine::String("bench-mesh")));
        spine::Vector<float> &vertices = mesh->getVertices();
        vertices.setSize(2 * kMeshVertices, 0.0F);
        for (int i = 0; i < kMeshVertices; ++i) {
            const float turn = 6.2831853F * static_cast<float>(i) / kMeshVertices;
            vertices[2 * i] = 50.0F * std::cos(turn);
            vertices[2 * i + 1] = 50.0F * std::sin(turn);
        }
        mesh->setWorldVerticesLength(2 * kMeshVertices);
        return true;
    }
    std::unique_ptr<spine::MeshAttachment> mesh;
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
    se::Value mesh;
    if (!jsb::kit::wrap(data->mesh.get(), mesh)) return nullptr;
    engine->globalObject()->writeProperty("mesh", mesh);
    const std::string count = std::to_string(2 * kMeshVertices);
    const std::string source =
        "var stateData = new spine.AnimationStateData(data), crowd = [];"
        "for (var i = 0; i < " + std::to_string(kCrowd) + "; ++i) {"
        "  var state = new spine.AnimationState(stateData); state.setAnimation(0, 'dance', true);"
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
        "}"
        "var slot = crowd[0].skeleton.slots[0], typed = new Float32Array(" + count + "), plain = [];"
        "for (var i = 0; i < " + count + "; ++i) plain.push(0);"
        "function intoTyped(m, n) {"
        "  for (var k = 0; k < n; ++k) m.computeWorldVertices(slot, 0, typed, " + count + ", 0, 2);"
        "  return typed[1];"
        "}"
        "function intoArray(m, n) {"
        "  for (var k = 0; k < n; ++k) m.computeWorldVertices(slot, 0, plain, " + count + ", 0, 2);"
        "  return plain[1];"
        "}";
    if (!engine->evalString(source.c_str())) return nullptr;
    // The script side does the native side's work: its first skeleton plays and is posed.
    se::Value plays;
    const char *check = "var c = crowd[0]; c.state.getCurrent(0) !== null && c.state.apply(c.skeleton) === true &&"
                        "(c.skeleton.updateWorldTransform(), typeof c.skeleton.getRootBone().worldX === 'number') &&"
                        "c.skeleton.bones.length === data.bones.length &&"
                        // Both targets get the same world vertices.
                        "(intoTyped(mesh, 1), intoArray(mesh, 1), plain.length === typed.length) &&"
                        "plain.every(function (v, i) { return Math.abs(v - typed[i]) < 1e-3; }) && typed[0] !== 0";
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

// ---- players, posed and drawn ------------------------------------------------------------------------------

qz::middleware::Texture2D *benchPage(const char *, spine::AtlasPage &) {
    static qz::IntrusivePtr<qz::middleware::Texture2D> page(new qz::middleware::Texture2D());
    return page.get();
}

// One crowd of players over the bench skeleton registered as "bench", each with a render entity on a node of its
// own and in the middleware's list; both sides advance the same players, so that both draw the same crowd.
struct Players {
    std::vector<qz::IntrusivePtr<qz::Node>> nodes;
    std::vector<qz::IntrusivePtr<qz::RenderEntity>> entities;
    std::vector<qz::IntrusivePtr<qz::SkeletonAnimation>> players;
    bool make(se::ScriptEngine *e) {
        qz::Nerova2dTextureLoader::setTextureGetter(&benchPage);
        auto *atlas = new spine::Atlas(spine::String(benchFile("bench_skeleton.atlas").c_str()),
                                       qz::Nerova2dTextureLoader::scriptLoader());
        qz::Nerova2dTextureLoader::setTextureGetter(nullptr);
        auto *loader = new qz::Nerova2dAtlasAttachmentLoader(atlas);
        spine::SkeletonJson reader(loader);
        spine::SkeletonData *data = reader.readSkeletonDataFile(spine::String(benchFile("bench_skeleton.json").c_str()));
        if (!data) return false;
        qz::SkeletonDataMgr::getInstance()->setSkeletonData("bench", data, atlas, loader, {});
        se::Object *array = se::Object::newArray(kCrowd);
        se::Value keep(array, true);
        se::dropReference(array);
        for (int i = 0; i < kCrowd; ++i) {
            nodes.emplace_back(new qz::Node("player" + std::to_string(i)));
            entities.emplace_back(new qz::RenderEntity(qz::RenderEntityType::DYNAMIC));
            entities.back()->setNode(nodes.back().get());
            players.emplace_back(new qz::SkeletonAnimation());
            qz::SkeletonAnimation *p = players.back().get();
            p->initWithUUID("bench");
            p->setAnimation(0, "dance", true);
            p->update(static_cast<float>(i) * 0.013F);
            p->setRenderEntity(entities.back().get());
            p->beginSchedule();
            se::Value wrapped;
            if (!jsb::kit::wrap(p, wrapped)) return false;
            array->setElementAt(static_cast<uint32_t>(i), wrapped);
        }
        e->globalObject()->writeProperty("players", keep);
        const std::string source = "function advance(players, frames) {"
                                   "  for (var f = 0; f < frames; ++f) {"
                                   "    for (var i = 0; i < players.length; ++i) players[i].update(" +
                                   std::to_string(kFrame) + ");"
                                   "  }"
                                   "  return players.length;"
                                   "}";
        return e->evalString(source.c_str());
    }
    void advance() {
        for (auto &p : players) p->update(kFrame);
    }
    std::size_t draws() const {
        std::size_t n = 0;
        for (const auto &entity : entities) n += entity->getDynamicRenderDrawInfos().size();
        return n;
    }
};

// Made on first use; let go at the end of main, before the middleware and the script engine whose typed arrays the
// players hold.
std::unique_ptr<Players> playerCrowd;

// A frame of the players: advanced from script or natively, then drawn by the middleware's render step, by the
// main thread's CPU clock.
void BM_SpinePlayersPosedAndDrawnFromScriptVsNative(benchmark::State &state) {
    se::ScriptEngine *e = scriptWorld();
    if (e && !playerCrowd) {
        playerCrowd = std::make_unique<Players>();
        if (!playerCrowd->make(e)) playerCrowd->players.clear();
    }
    if (!e || playerCrowd->players.empty()) {
        state.SkipWithError("the players were not made");
        return;
    }
    Players &players = *playerCrowd;
    v8::HandleScope scope(e->isolate());
    auto *manager = qz::middleware::MiddlewareManager::getInstance();
    // The players enter the middleware's list at its next update (of no time); only its render step is timed.
    manager->update(0);
    manager->render(kFrame);
    if (players.draws() == 0) {
        state.SkipWithError("the players drew nothing");
        return;
    }
    bench::LoopSide advance(e, "advance", "players", 1);
    const auto script = [&] {
        return bench::timed(
            [&] {
                advance.loop.call();
                manager->render(kFrame);
            },
            CLOCK_THREAD_CPUTIME_ID);
    };
    const auto native = [&] {
        return bench::timed(
            [&] {
                players.advance();
                manager->render(kFrame);
            },
            CLOCK_THREAD_CPUTIME_ID);
    };
    bench::interleave(state, "from script", script, "natively", native, 1e6);
    state.counters["players"] = kCrowd;
    state.counters["draws"] = static_cast<double>(players.draws());
}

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

// One sample of a world-vertex loop: kVertexCalls calls, by the main thread's CPU clock.
struct VertexSide {
    VertexSide(se::ScriptEngine *e, const char *function) : loop(e, function, "mesh", kVertexCalls) {
        bench::optimizeLoop(e, function, "mesh");
    }
    double operator()() { return bench::timed([&] { loop.call(); }, CLOCK_THREAD_CPUTIME_ID); }
    bench::LoopCall loop;
};

void BM_WorldVerticesTypedVsArray(benchmark::State &state) {
    se::ScriptEngine *e = scriptWorld();
    if (!e) {
        state.SkipWithError("the script world was not made");
        return;
    }
    v8::HandleScope scope(e->isolate());
    VertexSide array(e, "intoArray");
    VertexSide typed(e, "intoTyped");
    bench::interleave(state, "script array", array, "Float32Array", typed, 1e6 / kVertexCalls);
    state.counters["vertices"] = kMeshVertices;
}

BENCHMARK(BM_WorldVerticesTypedVsArray)->UseManualTime()->Iterations(41);
BENCHMARK(BM_SpineCrowdFromScriptVsNative)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpinePlayersPosedAndDrawnFromScriptVsNative)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    const int result = bench::runInterleaved(argc, argv, "us (a frame of 100 skeletons or players; one world-vertex call)");
    playerCrowd.reset();
    qz::middleware::MiddlewareManager::destroyInstance();
    engine.reset();
    return result;
}
