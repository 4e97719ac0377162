// Live posing of 100 and of 1,000 skeletons of 30 slots per frame: every skeleton's animation state advanced by
// 1/60 s and applied, its world transform updated and the world vertices of its 30 region attachments computed, as
// a renderer needs them. The CPU time per frame is the figure; bench/spine_live.py runs this and the independent
// runtime's same loop under node (bench/spine/oracle_live.js) side by side and prints their ratio. The counter
// "heapPerSkeleton" is what the runtime holds for each skeleton and its animation state once posed (the bytes of
// the blocks it took through its allocation hooks, less those it gave back), the shared skeleton data left out;
// "skeletonPart" and "statePart" split it between the skeleton and its animation state; "bonesPart" and
// "slotsPart" are the bones' and the slots' share of the skeleton.
//
// The path constraints' posing has its own figure: 1,000 skeletons of the spine tests' constraint fixture, each
// with a path constraint on a constant-speed open path, one on a closed path by its exported lengths and one more
// on the open path, posed by the fixture's animation.
//
// Then the same crowd through the middleware's frame (update, then render into the shared buffers and the
// render entities' draws), once as animations posed live and once as cached players copying baked frames (the
// cache baked before timing); the run ends with both medians and their ratio (goal: the cache at least 5 times
// cheaper).

#include <benchmark/benchmark.h>

#include "2d/renderer/RenderEntity.h"
#include "bindings/jswrapper/SeApi.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/spine-atelio-support/SkeletonAnimation.h"
#include "editor-support/spine-atelio-support/SkeletonCacheAnimation.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/spine.h"
#include "scene/Node.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string benchFile(const char *name) { return std::string(QZ_SOURCE_DIR) + "/bench/spine/" + name; }
std::string fixtureFile(const char *name) {
    return std::string(QZ_SOURCE_DIR) + "/tests/editor-support/spine/fixtures/" + name;
}

class NoTextures : public spine::TextureLoader {
public:
    void load(spine::AtlasPage &, const spine::String &) override {}
    void unload(void *) override {}
};

// The runtime's allocation hooks, counting the usable size of the blocks it holds on top of the hooks in use.
class HeldBytes : public spine::SpineExtension {
public:
    explicit HeldBytes(spine::SpineExtension *inner) : _inner(inner) {}
    void *_alloc(size_t size, const char *file, int line) override { return held(_inner->_alloc(size, file, line)); }
    void *_calloc(size_t size, const char *file, int line) override {
        return held(_inner->_calloc(size, file, line));
    }
    void *_realloc(void *ptr, size_t size, const char *file, int line) override {
        if (ptr) bytes -= static_cast<long long>(malloc_usable_size(ptr));
        return held(_inner->_realloc(ptr, size, file, line));
    }
    void _free(void *mem, const char *file, int line) override {
        if (mem) bytes -= static_cast<long long>(malloc_usable_size(mem));
        _inner->_free(mem, file, line);
    }
    char *_readFile(const spine::String &path, int *length) override { return _inner->_readFile(path, length); }
    long long bytes = 0;

private:
    void *held(void *block) {
        if (block) bytes += static_cast<long long>(malloc_usable_size(block));
        return block;
    }
    spine::SpineExtension *_inner;
};

HeldBytes &heldBytes() {
    static HeldBytes *hooks = [] {
        auto *made = new HeldBytes(spine::SpineExtension::getInstance());
        spine::SpineExtension::setInstance(made);
        return made;
    }();
    return *hooks;
}

struct Crowd {
    NoTextures textures;
    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
    std::unique_ptr<spine::AnimationStateData> stateData;
    std::vector<std::unique_ptr<spine::Skeleton>> skeletons;
    std::vector<std::unique_ptr<spine::AnimationState>> states;
    std::vector<float> vertices;

    bool load(int count) {
        return load(count, benchFile("bench_skeleton.atlas"), benchFile("bench_skeleton.json"), "dance");
    }
    bool load(int count, const std::string &atlasFile, const std::string &skeletonFile, const char *animation) {
        atlas.reset(new spine::Atlas(spine::String(atlasFile.c_str()), &textures));
        spine::SkeletonJson reader(atlas.get());
        data.reset(reader.readSkeletonDataFile(spine::String(skeletonFile.c_str())));
        if (!data) return false;
        stateData.reset(new spine::AnimationStateData(data.get()));
        const long long before = heldBytes().bytes;
        long long skeletonHeld = 0;
        for (int i = 0; i < count; ++i) {
            const long long start = heldBytes().bytes;
            skeletons.emplace_back(new spine::Skeleton(data.get()));
            skeletonHeld += heldBytes().bytes - start;
            states.emplace_back(new spine::AnimationState(stateData.get()));
            states.back()->setAnimation(0, spine::String(animation), true);
            // Each skeleton at its own place in the loop, as a crowd would be.
            states.back()->update(static_cast<float>(i) * 0.013f);
        }
        vertices.resize(8 * 30);
        frame(); // the first pose sizes what each skeleton keeps for posing
        heapPerSkeleton = static_cast<double>(heldBytes().bytes - before) / count;
        skeletonPart = static_cast<double>(skeletonHeld) / count;
        return true;
    }
    double heapPerSkeleton = 0;
    // Of that, the skeleton itself (bones, slots and its lists); the rest is its animation state once posed.
    double skeletonPart = 0;
    // Of the skeleton, what its bones and its slots take as objects (their size times their count).
    double bonesPart() const {
        return skeletons.empty() ? 0 : static_cast<double>(sizeof(spine::Bone) * skeletons[0]->getBones().size());
    }
    double slotsPart() const {
        return skeletons.empty() ? 0 : static_cast<double>(sizeof(spine::Slot) * skeletons[0]->getSlots().size());
    }

    float frame() {
        float sum = 0;
        for (size_t i = 0; i < skeletons.size(); ++i) {
            spine::Skeleton &skeleton = *skeletons[i];
            states[i]->update(1.0f / 60);
            states[i]->apply(skeleton);
            skeleton.updateWorldTransform();
            spine::Vector<spine::Slot *> &drawOrder = skeleton.getDrawOrder();
            for (size_t s = 0; s < drawOrder.size(); ++s) {
                spine::Slot &slot = *drawOrder[s];
                spine::Attachment *attachment = slot.getAttachment();
                if (!attachment || !attachment->getRTTI().isExactly(spine::RegionAttachment::rtti)) continue;
                static_cast<spine::RegionAttachment *>(attachment)->computeWorldVertices(slot.getBone(),
                                                                                        vertices.data() + s * 8, 0);
            }
            sum += vertices[0];
        }
        return sum;
    }
};

template <int Count>
void BM_SpineLivePosing(benchmark::State &state) {
    heldBytes();
    Crowd crowd;
    if (!crowd.load(Count)) {
        state.SkipWithError("bench skeleton did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(crowd.frame());
    state.counters["skeletons"] = Count;
    state.counters["heapPerSkeleton"] = crowd.heapPerSkeleton;
    state.counters["skeletonPart"] = crowd.skeletonPart;
    state.counters["statePart"] = crowd.heapPerSkeleton - crowd.skeletonPart;
    state.counters["bonesPart"] = crowd.bonesPart();
    state.counters["slotsPart"] = crowd.slotsPart();
}
void BM_SpineLivePosing100x30(benchmark::State &state) { BM_SpineLivePosing<100>(state); }
void BM_SpineLivePosing1000x30(benchmark::State &state) { BM_SpineLivePosing<1000>(state); }
BENCHMARK(BM_SpineLivePosing100x30)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SpineLivePosing1000x30)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SpinePathPosing1000(benchmark::State &state) {
    heldBytes();
    Crowd crowd;
    if (!crowd.load(1000, fixtureFile("fixtures.atlas"), fixtureFile("constraints.json"), "go")) {
        state.SkipWithError("constraint fixture did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(crowd.frame());
    state.counters["skeletons"] = 1000;
}
BENCHMARK(BM_SpinePathPosing1000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- through the middleware -----------------------------------------------------------------------------------

constexpr int kCrowd = 100;
constexpr float kFrame = 1.0F / 60;

qz::middleware::Texture2D *benchPage(const char *, spine::AtlasPage &) {
    static qz::IntrusivePtr<qz::middleware::Texture2D> page(new qz::middleware::Texture2D());
    return page.get();
}

// The script engine the middleware's typed arrays live in, and the bench skeleton registered as "bench".
bool adapterWorld() {
    static std::unique_ptr<se::ScriptEngine> engine;
    if (engine) return true;
    engine = std::make_unique<se::ScriptEngine>();
    engine->queueRegistration([](se::Object *) { return true; });
    if (!engine->boot()) return false;
    qz::Nerova2dTextureLoader::setTextureGetter(&benchPage);
    auto *atlas = new spine::Atlas(spine::String(benchFile("bench_skeleton.atlas").c_str()),
                                   qz::Nerova2dTextureLoader::scriptLoader());
    qz::Nerova2dTextureLoader::setTextureGetter(nullptr);
    auto *loader = new qz::Nerova2dAtlasAttachmentLoader(atlas);
    spine::SkeletonJson reader(loader);
    spine::SkeletonData *data = reader.readSkeletonDataFile(spine::String(benchFile("bench_skeleton.json").c_str()));
    if (!data) return false;
    qz::SkeletonDataMgr::getInstance()->setSkeletonData("bench", data, atlas, loader, {});
    return true;
}

struct Stage {
    std::vector<qz::IntrusivePtr<qz::Node>> nodes;
    std::vector<qz::IntrusivePtr<qz::RenderEntity>> entities;

    qz::RenderEntity *entity(int i) {
        nodes.emplace_back(new qz::Node("skeleton" + std::to_string(i)));
        entities.emplace_back(new qz::RenderEntity(qz::RenderEntityType::DYNAMIC));
        entities.back()->setNode(nodes.back().get());
        return entities.back().get();
    }
    std::size_t draws() const {
        std::size_t n = 0;
        for (const auto &e : entities) n += e->getDynamicRenderDrawInfos().size();
        return n;
    }
};

void frame(qz::middleware::MiddlewareManager *manager) {
    manager->update(kFrame);
    manager->render(kFrame);
}

void BM_SpinePosedLiveThroughMiddleware100x30(benchmark::State &state) {
    if (!adapterWorld()) {
        state.SkipWithError("bench skeleton did not load");
        return;
    }
    Stage stage;
    std::vector<qz::IntrusivePtr<qz::SkeletonAnimation>> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.emplace_back(new qz::SkeletonAnimation());
        crowd.back()->initWithUUID("bench");
        crowd.back()->setAnimation(0, "dance", true);
        crowd.back()->update(static_cast<float>(i) * 0.013F);
        crowd.back()->setRenderEntity(stage.entity(i));
        crowd.back()->beginSchedule();
    }
    auto *manager = qz::middleware::MiddlewareManager::getInstance();
    frame(manager);
    for (auto _ : state) frame(manager);
    state.counters["draws"] = static_cast<double>(stage.draws());
    crowd.clear();
    qz::middleware::MiddlewareManager::destroyInstance();
}
BENCHMARK(BM_SpinePosedLiveThroughMiddleware100x30)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SpineBakedFramesThroughMiddleware100x30(benchmark::State &state) {
    if (!adapterWorld()) {
        state.SkipWithError("bench skeleton did not load");
        return;
    }
    Stage stage;
    std::vector<qz::IntrusivePtr<qz::SkeletonCacheAnimation>> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.emplace_back(new qz::SkeletonCacheAnimation("bench", true));
        crowd.back()->setAnimation("dance", true);
        crowd.back()->setRenderEntity(stage.entity(i));
        crowd.back()->beginSchedule();
    }
    // The cache is baked once, before the timing; each player starts at its own place in the loop.
    crowd.front()->getSkeletonCache()->updateToFrame("dance", -1);
    for (int i = 0; i < kCrowd; ++i) crowd[static_cast<size_t>(i)]->update(static_cast<float>(i) * 0.013F);
    auto *manager = qz::middleware::MiddlewareManager::getInstance();
    frame(manager);
    for (auto _ : state) frame(manager);
    state.counters["draws"] = static_cast<double>(stage.draws());
    crowd.clear();
    qz::middleware::MiddlewareManager::destroyInstance();
}
BENCHMARK(BM_SpineBakedFramesThroughMiddleware100x30)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The console output, then one line with the two middleware medians and their ratio.
class CrowdReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name == "median" && run.iterations > 0) _medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const {
        const auto live = _medians.find("BM_SpinePosedLiveThroughMiddleware100x30");
        const auto baked = _medians.find("BM_SpineBakedFramesThroughMiddleware100x30");
        if (live == _medians.end() || baked == _medians.end() || baked->second <= 0) return;
        std::printf("100 skeletons x 30 slots through the middleware: posed live %.1f us/frame, from baked frames "
                    "%.1f us/frame, the cache %.2f times cheaper (goal: at least 5)\n",
                    live->second, baked->second, live->second / baked->second);
    }

private:
    std::map<std::string, double> _medians;
};

} // namespace

// Machine-readable output (bench/spine_live.py asks for JSON) goes through the library's own reporters.
int main(int argc, char **argv) {
    bool json = false;
    for (int i = 1; i < argc; ++i) json = json || std::strncmp(argv[i], "--benchmark_format=", 19) == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (json) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        CrowdReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRatio();
    }
    benchmark::Shutdown();
    return 0;
}
