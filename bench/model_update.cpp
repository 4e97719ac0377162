// What a render scene's per-frame update costs the main thread for 1,000 models of one sub-model each: with 100
// of their nodes moved in the frame (the other 900 still, so they skip their local-block rewrite and upload),
// against all 1,000 moved. Device calls go through the threaded device agent over the empty device; the render
// thread's replay is waited for outside the timed region. The medians and the median of the per-pair ratios are
// printed at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/RenderingSubMesh.h"
#include "base/threading/MessageQueue.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"

namespace {

using namespace qz;

constexpr int kModels = 1000;

// The agent over the empty device, a root on it with the forward pipeline (whose layouts the pass's program is built
// against), one material of one pass whose program reads the per-model block, and a sub-mesh shared by the models.
struct Setup {
    gfx::DeviceAgent *agent{nullptr};
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::ForwardPipeline> pipeline;
    std::unique_ptr<ProgramLib> library;
    BuiltinResMgr builtins;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    IntrusivePtr<gfx::Buffer> vertices;
    IntrusivePtr<RenderingSubMesh> subMesh;
    scene::RenderScene renderScene;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> models;

    Setup() {
        agent = new gfx::DeviceAgent(new gfx::EmptyDevice());
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        agent->initialize(info);
        root = std::make_unique<Root>(agent);
        root->initialize();
        pipeline = new pipeline::ForwardPipeline();
        pipeline->initialize({});
        root->setRenderPipeline(pipeline.get());
        builtins.initBuiltinRes();
        library = std::make_unique<ProgramLib>();
        IShaderInfo shader;
        shader.name = "model-bench";
        shader.hash = 23;
        IBlockInfo block;
        block.binding = 0;
        block.name = "Constants";
        block.members.push_back({"tint", gfx::Type::FLOAT4, 1});
        shader.blocks.push_back(block);
        IBuiltin local;
        local.name = "QZLocal";
        shader.builtins.locals.blocks.push_back(local);
        library->define(shader);

        effect = new EffectAsset();
        effect->setName("model-bench-effect");
        IPassInfoFull pass;
        pass.program = "model-bench";
        effect->setTechniques({ITechniqueInfo{{pass}, {}}});
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        vertices = agent->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::VERTEX, gfx::MemoryUsageBit::DEVICE, 36, 12});
        subMesh = new RenderingSubMesh({vertices.get()}, {gfx::Attribute{"a_position", gfx::Format::RGB32F}},
                                       gfx::PrimitiveMode::TRIANGLE_LIST);
        for (int i = 0; i < kModels; ++i) {
            nodes.emplace_back(new Node("model"));
            nodes.back()->setPosition(Vec3(static_cast<float>(i), 0.0F, 0.0F));
            models.emplace_back(new scene::Model());
            models.back()->setNode(nodes.back().get());
            models.back()->setTransform(nodes.back().get());
            models.back()->initSubModel(0, subMesh.get(), material.get());
            renderScene.addModel(models.back().get());
        }
        // The first frame places every model; the measured frames start from still models.
        renderScene.update(0);
        Node::resetHasChangedFlags();
        drain();
    }
    ~Setup() {
        renderScene.destroy();
        models.clear();
        nodes.clear();
        subMesh = nullptr;
        vertices = nullptr;
        material = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        drain();
        root.reset();
        library.reset();
        agent->destroy();
        delete agent;
    }
    void drain() const { agent->getMessageQueue()->kickAndWait(); }
};

// 100 moved against all moved, in interleaved pairs (Interleaved.h) on one scene: a sample is one frame's moves and
// update, timed by the main thread's CPU clock; the render thread's replay is waited for after it, outside its time.
void BM_SceneUpdateHundredVsAllMoved(benchmark::State &state) {
    Setup setup;
    uint32_t stamp = 0;
    const auto frame = [&](int moved) {
        ++stamp;
        const double spent = bench::timed(
            [&] {
                // Spread the moved models over the list, as a scene's moving objects would be.
                const int step = kModels / moved;
                for (int i = 0; i < kModels; i += step) {
                    setup.nodes[i]->setPosition(Vec3(static_cast<float>(i), static_cast<float>(stamp), 0.0F));
                }
                setup.renderScene.update(stamp);
                Node::resetHasChangedFlags();
            },
            CLOCK_THREAD_CPUTIME_ID);
        setup.drain();
        return spent;
    };
    bench::interleave(
        state, "100 moved", [&] { return frame(100); }, "all moved", [&] { return frame(kModels); }, 1e6);
}

BENCHMARK(BM_SceneUpdateHundredVsAllMoved)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench::runInterleaved(argc, argv, "us of main-thread CPU per update of 1,000 models");
}
