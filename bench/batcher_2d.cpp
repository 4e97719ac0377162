// What the 2D batcher's frame costs the main thread for 1,000 sprites in one shared mesh buffer: `update` and
// `uploadBuffers` when every sprite has the same data hash and material, so all merge into one batch, against
// 1,000 sprites of data hash 0, which never merge and make one batch each. Device calls go through the threaded
// device agent over the empty device; its replay and the batcher's reset are outside the timed region. The
// medians and their ratio are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "RatioMain.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "base/threading/MessageQueue.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "scene/Material.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/Root.h"

namespace {

using namespace qz;

// At four vertices a sprite the highest index is 3999; the 16-bit indices would wrap beyond 16384
// sprites.
constexpr int kSprites = 1000;

// Four vertices of nine floats, 36 in all; the nine must agree with the stride given to each draw
// info below.
constexpr uint32_t kQuadFloats = 4 * 9;

// One complete scene for a benchmark run. The draw infos are handed raw pointers into vData,
// iData, local and indices, so these vectors get their full size before the sprite loop and must
// not be resized while the entities exist.
struct Setup {
    gfx::DeviceAgent *agent{nullptr};
    std::unique_ptr<Root> root;
    std::unique_ptr<ProgramLib> library;
    BuiltinResMgr builtins;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    Batcher2d *batcher{nullptr};
    UIMeshBuffer meshBuffer;
    std::vector<float> vData;
    std::vector<uint16_t> iData;
    std::vector<std::vector<float>> local;
    std::vector<std::vector<uint16_t>> indices;
    IntrusivePtr<Node> scene;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<RenderEntity>> entities;

    // Builds everything outside the timed loop. The data hash is the only input that differs
    // between the two benchmarks; sprites, material and mesh buffer are set up alike.
    explicit Setup(uint32_t dataHash) {
        agent = new gfx::DeviceAgent(new gfx::EmptyDevice());
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        agent->initialize(info);
        root = std::make_unique<Root>(agent);
        root->initialize();
        root->setRenderPipeline(new test::LayoutPipeline(agent));
        batcher = root->getBatcher2D();
        builtins.initBuiltinRes();
        library = std::make_unique<ProgramLib>();
        IBlockInfo block;
        block.binding = 0;
        block.name = "Constants";
        block.members.push_back({"tint", gfx::Type::FLOAT4, 1});
        library->define(test::programWithBlocks("sprite-bench", {block}, {}, 29));
        material = test::materialOfProgram("sprite-bench", "sprite-bench-effect", effect);

        vData.assign(kSprites * kQuadFloats, 0.0F);
        iData.assign(kSprites * 6, 0);
        meshBuffer.initialize(std::vector<gfx::Attribute>(Batcher2d::defaultAttributes()), true);
        meshBuffer.setVData(vData.data(), static_cast<uint32_t>(vData.size()));
        meshBuffer.setIData(iData.data(), static_cast<uint32_t>(iData.size()));
        // Declares the shared buffer already full, since the quads are laid out here by hand: 1000
        // * 36 floats * 4 bytes = 144000 bytes, and 4000 vertices.
        meshBuffer.getLayout()->byteOffset = kSprites * kQuadFloats * 4;
        meshBuffer.getLayout()->vertexOffset = kSprites * 4;
        batcher->syncMeshBuffersToNative(0, {&meshBuffer});

        scene = new Node("bench-root");
        scene->getSharedBlock().activeFlags |= NodeSharedBlock::ACTIVE_IN_HIERARCHY;
        local.resize(kSprites);
        indices.resize(kSprites);
        for (int i = 0; i < kSprites; ++i) {
            IntrusivePtr<Node> node(new Node("sprite"));
            node->getSharedBlock().activeFlags |= NodeSharedBlock::ACTIVE_IN_HIERARCHY;
            // Forty sprites to a row, so sprite 85 sits at (5, 2).
            node->setPosition(Vec3(static_cast<float>(i % 40), static_cast<float>(i / 40), 0.0F));
            scene->addChild(node.get());
            IntrusivePtr<RenderEntity> entity(new RenderEntity(RenderEntityType::STATIC));
            entity->setNode(node.get());
            entity->attrs().flags |= EntityAttrs::ENABLED;
            entity->setStaticDrawInfoSize(1);
            local[i].assign(kQuadFloats, 0.5F);
            // Indices count from the start of the shared buffer, not of the sprite: sprite 2 has
            // base 8 and the triangles 8, 9, 10 and 9, 11, 10.
            const auto base = static_cast<uint16_t>(i * 4);
            indices[i] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                          static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)};
            RenderDrawInfo *draw = entity->getStaticRenderDrawInfo(0);
            draw->setStride(9);
            draw->setVbCount(4);
            draw->setIbCount(6);
            draw->setDataHash(dataHash);
            draw->setMaterial(material.get());
            draw->setMeshBuffer(&meshBuffer);
            // Each sprite owns a 36-float slice of the shared vertices, sprite 2 starting at float
            // 72, while the shared index array is passed whole to every one.
            draw->setVbBuffer(vData.data() + i * kQuadFloats, kQuadFloats);
            draw->setIbBuffer(indices[i].data(), 6);
            draw->setIDataBuffer(iData.data(), static_cast<uint32_t>(iData.size()));
            draw->setRender2dBufferToNative(local[i].data(), kQuadFloats);
            nodes.push_back(node);
            entities.push_back(entity);
        }
        batcher->syncRootNodesToNative({scene.get()});
        // The first frame places every sprite; the measured frames start from still nodes.
        frame();
        finish();
        // Without this the changes flagged by placing the sprites would still stand in the first
        // measured frame.
        Node::resetHasChangedFlags();
    }
    // The batcher lets go of the root node and the mesh buffer before the objects behind them are
    // released. The queue is then drained while the root and library still exist, and the agent
    // goes last because the root was built on it.
    ~Setup() {
        batcher->syncRootNodesToNative({});
        batcher->syncMeshBuffersToNative(0, {});
        entities.clear();
        nodes.clear();
        scene = nullptr;
        material = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        drain();
        root.reset();
        library.reset();
        agent->destroy();
        delete agent;
    }
    // The timed work. The batch count is read before finish() resets the batcher, and every frame
    // needs a finish() after it.
    size_t frame() {
        batcher->update();
        const size_t batches = batcher->getBatches().size();
        batcher->uploadBuffers();
        return batches;
    }
    // Resets first, so that device calls the reset may queue are replayed by the same drain.
    void finish() {
        batcher->reset();
        drain();
    }
    // Blocks until the device thread has worked through the queued messages.
    void drain() const { agent->getMessageQueue()->kickAndWait(); }
};

// The library may call this several times for one benchmark, to settle the iteration count and for
// each repetition, so every call builds and tears down its own Setup.
void frames(benchmark::State &state, uint32_t dataHash) {
    Setup setup(dataHash);
    size_t batches = 0;
    for (auto _ : state) {
        batches = setup.frame();
        state.PauseTiming();
        setup.finish();
        state.ResumeTiming();
    }
    // The last frame's count, which shows in the results whether the sprites really merged.
    state.counters["batches"] = static_cast<double>(batches);
}

void BM_Batcher2dMerged(benchmark::State &state) { frames(state, 42); }
void BM_Batcher2dUnmerged(benchmark::State &state) { frames(state, 0); }

// The closing line depends on both options here: repetitions produce the "median" aggregate the
// reporter looks for, and the unit makes its times microseconds, as the printed text says.
BENCHMARK(BM_Batcher2dMerged)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Batcher2dUnmerged)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Picks the two medians out of the runs as they are reported and keeps them until printRatios() is
// called after the last one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median" || run.iterations == 0) continue;
            // Any name without "Unmerged" counts as merged, so a third benchmark in this
            // executable would overwrite one of the two medians.
            const bool merged = run.run_name.function_name.find("Unmerged") == std::string::npos;
            (merged ? _merged : _unmerged) = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        // Zero means that no median arrived, as when a filter selects only one benchmark; no ratio
        // is printed then.
        if (_merged <= 0 || _unmerged <= 0) return;
        // Below 1 merging is cheaper: medians of 50 and 200 would print a ratio of 0.25.
        std::printf("\nMedian us per update+upload of %d sprites: merged %.1f, unmerged %.1f, ratio %.2f\n", kSprites,
                    _merged, _unmerged, _merged / _unmerged);
    }

private:
    double _merged{0};
    double _unmerged{0};
};

} // namespace

int main(int argc, char **argv) { return runWithRatios<RatioReporter>(argc, argv); }
