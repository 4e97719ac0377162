// Where the memory of objects made from script goes: 100,000 models (and as many nodes) made by `new jsb.Model()`
// and `new jsb.Node()` in a script engine booted with every module and held in a script array, against as many made
// natively. Per object it prints the growth of the resident set, of the native heap (malloc's bytes in use) and of
// V8's heap (after full collections), and the sizes of the native objects; the difference between the script's and
// the native figures is what the binding adds. Then where the memory of a drawable box goes, step by step, for
// 10,000 boxes made natively on the empty device as the forward pipeline's benchmark makes them: the node, the model,
// its sub-model (with its mesh and material), its entry into the scene.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "base/RefCounted.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Material.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_module_register.h"
#include "scene/Model.h"
#include "scene/SubModel.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "scene/Node.h"

namespace {

constexpr int kCount = 100000;

struct Memory {
    double resident{0}; // bytes
    double heap{0};     // malloc's bytes in use
    double v8{0};       // V8's used heap

    static Memory now(v8::Isolate *isolate) {
        Memory m;
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        long residentPages = 0;
        statm >> pages >> residentPages;
        m.resident = static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE));
        const struct mallinfo2 info = mallinfo2();
        m.heap = static_cast<double>(info.uordblks + info.hblkhd);
        if (isolate != nullptr) {
            v8::HeapStatistics stats;
            isolate->GetHeapStatistics(&stats);
            m.v8 = static_cast<double>(stats.used_heap_size());
        }
        return m;
    }
};

void print(const char *what, const Memory &before, const Memory &after) {
    std::printf("%-36s resident %8.0f B   native heap %8.0f B   V8 heap %8.0f B\n", what,
                (after.resident - before.resident) / kCount, (after.heap - before.heap) / kCount,
                (after.v8 - before.v8) / kCount);
}

// Per object, for `count` objects the script makes and keeps.
void measureScript(se::ScriptEngine &engine, const char *what, const std::string &make) {
    engine.garbageCollect();
    const Memory before = Memory::now(engine.isolate());
    const std::string source = "var kept = []; for (let i = 0; i < " + std::to_string(kCount) + "; ++i) kept.push(" +
                               make + ");";
    engine.evalString(source.c_str());
    engine.garbageCollect();
    const Memory after = Memory::now(engine.isolate());
    print(what, before, after);
    engine.evalString("kept = null;");
    engine.garbageCollect();
    engine.pumpPlatformTasks();
    engine.garbageCollect();
}

template <typename T>
void measureNative(const char *what) {
    const Memory before = Memory::now(nullptr);
    std::vector<qz::IntrusivePtr<T>> kept;
    kept.reserve(kCount);
    const Memory reserved = Memory::now(nullptr);
    for (int i = 0; i < kCount; ++i) kept.emplace_back(new T());
    Memory after = Memory::now(nullptr);
    // The vector's own storage is not the objects'.
    after.heap -= reserved.heap - before.heap;
    after.resident -= reserved.resident - before.resident;
    print(what, before, after);
}

// The native heap each step of making a box takes, per box.
void measureBoxSteps() {
    using namespace qz;
    constexpr int kBoxes = 10000;
    auto *device = new gfx::EmptyDevice();
    gfx::DeviceInfo info;
    info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
    if (!device->initialize(info)) return;
    {
        auto root = std::make_unique<Root>(device);
        root->initialize();
        IntrusivePtr<pipeline::ForwardPipeline> pipeline(new pipeline::ForwardPipeline());
        pipeline->initialize({});
        root->setRenderPipeline(pipeline);
        BuiltinResMgr builtins;
        builtins.initBuiltinRes();
        ProgramLib library;
        library.define(qz::test::programWithBlocks(
            "memory-box",
            {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
        IntrusivePtr<EffectAsset> effect;
        IntrusivePtr<Material> material = qz::test::materialOfProgram("memory-box", "memory-box-effect", effect);
        scene::RenderScene *scene = root->createScene({"memory-boxes"});
        IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(primitive::makeBox());
        std::vector<IntrusivePtr<Node>> nodes;
        std::vector<IntrusivePtr<scene::Model>> boxes;
        nodes.reserve(kBoxes);
        boxes.reserve(kBoxes);
        double last = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd);
        const auto step = [&](const char *what, auto &&body) {
            for (int i = 0; i < kBoxes; ++i) body(i);
            const double now = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd);
            std::printf("box step %-44s native heap %8.0f B per box\n", what, (now - last) / kBoxes);
            last = now;
        };
        step("new Node, positioned", [&](int i) {
            nodes.emplace_back(new Node("box"));
            nodes.back()->setPosition(Vec3(static_cast<float>(i % 10), 0.0F, -5.0F));
        });
        step("new scene::Model on the node", [&](int i) {
            boxes.emplace_back(new scene::Model());
            boxes.back()->setNode(nodes[i].get());
            boxes.back()->setTransform(nodes[i].get());
        });
        step("initSubModel (mesh, material)", [&](int i) {
            boxes[i]->initSubModel(0, mesh->getRenderingSubMeshes()[0], material.get());
        });
        step("enabled and added to the scene", [&](int i) {
            boxes[i]->setEnabled(true);
            scene->addModel(boxes[i].get());
        });
        // The parts of initSubModel, each made alone as many times: the sub-model object, its input assembler, its
        // local descriptor set, and the model's two uniform buffers (the local block and the world bounds).
        {
            RenderingSubMesh *subMesh = mesh->getRenderingSubMeshes()[0];
            gfx::DescriptorSetLayout *layout = (*material->getPasses())[0]->getLocalSetLayout();
            std::vector<IntrusivePtr<RefCounted>> parts;
            parts.reserve(kBoxes);
            const auto part = [&](const char *what, auto &&make) {
                const double before = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd);
                for (int i = 0; i < kBoxes; ++i) parts.emplace_back(make());
                const double after = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd);
                std::printf("  part %-44s native heap %8.0f B per box\n", what, (after - before) / kBoxes);
                parts.clear();
            };
            part("new scene::SubModel", [] { return new scene::SubModel(); });
            part("input assembler of the sub-mesh", [&] { return device->createInputAssembler(subMesh->getIaInfo()); });
            std::printf("  (local set layout: %u descriptors)\n", layout != nullptr ? layout->getDescriptorCount() : 0U);
            part("local descriptor set", [&] { return device->createDescriptorSet(gfx::DescriptorSetInfo{layout}); });
            for (const uint32_t size : {scene::Model::kLocalBlockSize, scene::Model::kWorldBoundBlockSize}) {
                const std::string what = "uniform buffer of " + std::to_string(size) + " B, staging";
                part(what.c_str(), [&] {
                    return device->createBuffer(gfx::BufferInfo{
                        gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST, gfx::MemoryUsageBit::DEVICE,
                        size, size, gfx::BufferFlagBit::ENABLE_STAGING_WRITE});
                });
            }
        }
        for (const auto &box : boxes) scene->removeModel(box.get());
        boxes.clear();
        nodes.clear();
        mesh = nullptr;
        material = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline = nullptr;
        pipeline::PipelineStateManager::destroyAll();
    }
    device->destroy();
    delete device;
}

void BM_MemoryPerObject(benchmark::State &state) {
    for (auto _ : state) {
        measureBoxSteps();
        measureNative<qz::scene::Model>("native scene::Model");
        measureNative<qz::Node>("native Node");
        se::ScriptEngine engine;
        jsb::registerModules();
        if (!engine.boot()) {
            state.SkipWithError("the script engine did not boot");
            return;
        }
        {
            v8::HandleScope scope(engine.isolate());
            measureScript(engine, "new jsb.Model() from script", "new jsb.Model()");
            measureScript(engine, "new jsb.Node() from script", "new jsb.Node()");
            measureScript(engine, "a plain script object {a: i}", "{a: i}");
        }
        std::printf("sizeof: scene::Model %zu, Node %zu, se::Object %zu\n", sizeof(qz::scene::Model),
                    sizeof(qz::Node), sizeof(se::Object));
        engine.tearDown();
    }
}
BENCHMARK(BM_MemoryPerObject)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
