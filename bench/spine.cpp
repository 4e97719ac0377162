// Live posing of 100 skeletons of 30 slots per frame: every skeleton's animation state advanced by 1/60 s and
// applied, its world transform updated and the world vertices of its 30 region attachments computed, as a
// renderer needs them. The CPU time per frame is the figure; bench/spine_live.py runs this and the independent
// runtime's same loop under node (bench/spine/oracle_live.js) side by side and prints their ratio.

#include <benchmark/benchmark.h>

#include "editor-support/spine/spine.h"

#include <memory>
#include <string>
#include <vector>

namespace {

std::string benchFile(const char *name) { return std::string(QZ_SOURCE_DIR) + "/bench/spine/" + name; }

class NoTextures : public spine::TextureLoader {
public:
    void load(spine::AtlasPage &, const spine::String &) override {}
    void unload(void *) override {}
};

struct Crowd {
    NoTextures textures;
    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
    std::unique_ptr<spine::AnimationStateData> stateData;
    std::vector<std::unique_ptr<spine::Skeleton>> skeletons;
    std::vector<std::unique_ptr<spine::AnimationState>> states;
    std::vector<float> vertices;

    bool load(int count) {
        atlas.reset(new spine::Atlas(spine::String(benchFile("bench_skeleton.atlas").c_str()), &textures));
        spine::SkeletonJson reader(atlas.get());
        data.reset(reader.readSkeletonDataFile(spine::String(benchFile("bench_skeleton.json").c_str())));
        if (!data) return false;
        stateData.reset(new spine::AnimationStateData(data.get()));
        for (int i = 0; i < count; ++i) {
            skeletons.emplace_back(new spine::Skeleton(data.get()));
            states.emplace_back(new spine::AnimationState(stateData.get()));
            states.back()->setAnimation(0, spine::String("dance"), true);
            // Each skeleton at its own place in the loop, as a crowd would be.
            states.back()->update(static_cast<float>(i) * 0.013f);
        }
        vertices.resize(8 * 30);
        return true;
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

void BM_SpineLivePosing100x30(benchmark::State &state) {
    Crowd crowd;
    if (!crowd.load(100)) {
        state.SkipWithError("bench skeleton did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(crowd.frame());
    state.counters["skeletons"] = 100;
}
BENCHMARK(BM_SpineLivePosing100x30)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
