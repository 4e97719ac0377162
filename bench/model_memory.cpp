// Where the memory of drawn boxes goes on the engine's device, the device agent recording for its render thread in
// front of the headless GLES3 device on llvmpipe: 1,000 and then 10,000 boxes made natively as a game makes them (a
// positioned node; a model on it with the box sub-mesh and a material whose program reads the local block; enabled
// and added to the scene), then drawn in one frame by a camera that sees them all.
//
// Per box, after the boxes are made and the render thread has run what they posted, and again after the frame:
// the growth of the resident set and of the heap (mallinfo2), and the heap by holder: the C++ objects allocated on
// the main thread (nodes, models, sub-models, the agents), those allocated on the other threads (the render
// thread's GLES3 objects and records), and the rest of the heap, allocated by plain malloc (the agents' staging
// blocks, the driver's objects), less the chunks the message queues keep pooled (a bounded pool the process shares,
// filled by the burst of messages that making many boxes posts); what the resident set grew beyond the heap is the
// driver's own mappings and the pages' slack. Then, for 10,000 each made alone, the parts of a box by the same
// holders, and the nodes alone; last, what a model costs resident at 10,000 without its node: the growth per box
// from 1,000 to 10,000 boxes made and drawn less the growth per node of the nodes made alone.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "3d/misc/Primitive.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "base/threading/MessageQueue.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/SubModel.h"

// ---- the heap by thread -----------------------------------------------------------------------------------------

namespace {

// Bytes of operator new (usable sizes) allocated less freed, on the main thread and on all others. A block freed
// on another thread than its own counts there: the figures are read around steps that free little.
std::atomic<int64_t> mainThreadBytes{0};
std::atomic<int64_t> otherThreadBytes{0};
thread_local bool onMainThread = false;

std::atomic<int64_t> &counterOfThisThread() { return onMainThread ? mainThreadBytes : otherThreadBytes; }

void *countedNew(std::size_t size, std::size_t alignment) {
    if (size == 0) size = 1;
    void *memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr) throw std::bad_alloc();
    counterOfThisThread().fetch_add(static_cast<int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    return memory;
}

void countedDelete(void *memory) noexcept {
    if (memory == nullptr) return;
    counterOfThisThread().fetch_sub(static_cast<int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    std::free(memory);
}

} // namespace

void *operator new(std::size_t size) { return countedNew(size, 0); }
void *operator new[](std::size_t size) { return countedNew(size, 0); }
void *operator new(std::size_t size, std::align_val_t alignment) { return countedNew(size, static_cast<std::size_t>(alignment)); }
void *operator new[](std::size_t size, std::align_val_t alignment) {
    return countedNew(size, static_cast<std::size_t>(alignment));
}
void operator delete(void *memory) noexcept { countedDelete(memory); }
void operator delete[](void *memory) noexcept { countedDelete(memory); }
void operator delete(void *memory, std::size_t) noexcept { countedDelete(memory); }
void operator delete[](void *memory, std::size_t) noexcept { countedDelete(memory); }
void operator delete(void *memory, std::align_val_t) noexcept { countedDelete(memory); }
void operator delete[](void *memory, std::align_val_t) noexcept { countedDelete(memory); }
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept { countedDelete(memory); }
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept { countedDelete(memory); }

namespace {

using namespace qz;

struct Memory {
    double resident{0};
    double heap{0};
    double mainObjects{0};
    double otherObjects{0};
    double pooledChunks{0}; // the message queues' chunk pool, shared by the process and bounded

    static Memory now() {
        Memory m;
        long pages = 0;
        long residentPages = 0;
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2) residentPages = 0;
            std::fclose(statm);
        }
        m.resident = static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE));
        const struct mallinfo2 info = mallinfo2();
        m.heap = static_cast<double>(info.uordblks + info.hblkhd);
        m.mainObjects = static_cast<double>(mainThreadBytes.load());
        m.otherObjects = static_cast<double>(otherThreadBytes.load());
        m.pooledChunks = static_cast<double>(MessageQueue::MemoryAllocator::getInstance().getPooledChunkCount()) *
                         MessageQueue::MEMORY_CHUNK_SIZE;
        return m;
    }
};

// Prints the growth per item from `before` to `after`; returns the resident set's.
double print(const char *what, const Memory &before, const Memory &after, double count) {
    const double heap = (after.heap - before.heap) / count;
    const double main = (after.mainObjects - before.mainObjects) / count;
    const double other = (after.otherObjects - before.otherObjects) / count;
    const double pooled = (after.pooledChunks - before.pooledChunks) / count;
    const double resident = (after.resident - before.resident) / count;
    std::printf("%-40s resident %6.0f  heap %6.0f = main-thread objects %5.0f + other threads' objects %5.0f + "
                "queue chunks pooled %5.0f + malloc %5.0f; beyond the heap %6.0f B\n",
                what, resident, heap, main, other, pooled, heap - main - other - pooled, resident - heap);
    return resident;
}

constexpr const char *kBoxVS = R"(
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };
in vec3 a_position;
void main() { gl_Position = vec4((qz_matWorld * vec4(a_position, 1.0)).xyz * 0.01, 1.0); })";
constexpr const char *kBoxFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
out vec4 fragColor;
void main() { fragColor = tint; })";

// A root on the device agent over headless GLES3 with the forward pipeline, a 64 x 64 window and a camera looking
// down -z at a square grid of up to 10,000 boxes.
struct Boxes : qz::test::AgentBoxScene {
    Boxes() {
        const IBlockInfo tint{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}};
        if (!start("memory-box", kBoxVS, kBoxFS, {tint})) return;
        cameraNode = new Node("camera");
        cameraNode->setPosition(Vec3(50.0F, 50.0F, 200.0F));
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "memory-camera";
        cameraInfo.window = window;
        cameraInfo.node = cameraNode.get();
        camera->initialize(cameraInfo);
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        cameras = {camera.get()};
        mesh = MeshUtils::createMesh(primitive::makeBox());
    }
    ~Boxes() {
        if (device == nullptr) return;
        for (const auto &box : boxes) scene->removeModel(box.get());
        boxes.clear();
        nodes.clear();
        camera = nullptr;
        cameraNode = nullptr;
        mesh = nullptr;
        material = nullptr;
        end();
    }

    void add(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const auto at = static_cast<uint32_t>(boxes.size());
            const Vec3 position(static_cast<float>(at % 100), static_cast<float>(at / 100), 0.0F);
            boxes.push_back(qz::test::modelOnNewNode(*scene, position, mesh->getRenderingSubMeshes()[0], material.get(),
                                                     true, 0.4F));
            nodes.push_back(boxes.back()->getNode());
        }
    }

    // Waits until the render thread has run everything posted so far and has put the queue's spent chunks back in
    // the pool (which keeps a bounded number and frees the rest), as a frame's end does.
    void drain() const {
        MessageQueue *queue = static_cast<gfx::DeviceAgent *>(device)->getMessageQueue();
        queue->kickAndWait();
        MessageQueue::MemoryAllocator::getInstance().freeByUser(queue);
        queue->kickAndWait();
    }

    // One frame; the draws it made.
    uint32_t frame() const {
        device->acquire(swapchains);
        pipeline->render(cameras);
        device->present();
        drain();
        return device->getNumDrawCalls();
    }

    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<scene::Camera> camera;
    std::vector<scene::Camera *> cameras;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> boxes;
    const std::vector<gfx::Swapchain *> swapchains;
};

// The parts of a box made alone, 10,000 each, on the same device; returns the resident growth of a node alone.
double measureParts(Boxes &boxes) {
    constexpr int kParts = 10000;
    gfx::Device *device = boxes.device;
    RenderingSubMesh *subMesh = boxes.mesh->getRenderingSubMeshes()[0];
    gfx::DescriptorSetLayout *layout = (*boxes.material->getPasses())[0]->getLocalSetLayout();
    std::vector<IntrusivePtr<RefCounted>> parts;
    parts.reserve(kParts);
    const auto part = [&](const char *what, auto &&make) {
        boxes.drain();
        const Memory before = Memory::now();
        for (int i = 0; i < kParts; ++i) parts.emplace_back(make());
        boxes.drain();
        const double resident = print(what, before, Memory::now(), kParts);
        parts.clear();
        boxes.drain();
        return resident;
    };
    const double nodeResident = part("  part: new Node", [] { return new Node("box"); });
    part("  part: new scene::Model", [] { return new scene::Model(); });
    part("  part: new scene::SubModel", [] { return new scene::SubModel(); });
    part("  part: input assembler", [&] { return device->createInputAssembler(subMesh->getIaInfo()); });
    part("  part: local descriptor set", [&] { return device->createDescriptorSet(gfx::DescriptorSetInfo{layout}); });
    // The local block as a model makes it (no staging copy), before and after its first upload: the objects of
    // the buffer (the agent, the GLES3 buffer and its record), then its host copy on the render thread.
    constexpr uint32_t kBlock = scene::Model::kLocalBlockSize;
    const gfx::BufferInfo blockInfo{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                                    gfx::MemoryUsageBit::DEVICE, kBlock, kBlock, gfx::BufferFlagBit::NONE};
    const uint8_t bytes[kBlock] = {};
    part("  part: own local block, never uploaded", [&] { return device->createBuffer(blockInfo); });
    part("  part: own local block, uploaded once", [&] {
        gfx::Buffer *block = device->createBuffer(blockInfo);
        block->update(bytes, sizeof bytes);
        return block;
    });
    // The same block as a range of one buffer that all of them share (its host copy made beforehand): what a
    // sub-allocated block would still cost with the device's buffer views.
    IntrusivePtr<gfx::Buffer> shared = device->createBuffer(gfx::BufferInfo{
        blockInfo.usage, blockInfo.memUsage, kBlock * kParts, kBlock, gfx::BufferFlagBit::NONE});
    {
        const std::vector<uint8_t> zeros(kBlock * kParts);
        shared->update(zeros.data(), kBlock * kParts);
    }
    uint32_t at = 0;
    part("  part: local block, view of a shared one", [&] {
        gfx::Buffer *view = device->createBuffer(gfx::BufferViewInfo{shared.get(), kBlock * at++, kBlock});
        view->update(bytes, sizeof bytes);
        return view;
    });
    shared = nullptr;
    return nodeResident;
}

void BM_ModelMemory(benchmark::State &state) {
    onMainThread = true;
    for (auto _ : state) {
        Boxes boxes;
        if (boxes.device == nullptr) {
            state.SkipWithError("the device did not start");
            return;
        }
        boxes.frame(); // the pipeline's own first-frame objects, outside the boxes' figures
        boxes.boxes.reserve(10000);
        boxes.nodes.reserve(10000);
        uint32_t made = 0;
        double boxResident = 0; // per box, from 1,000 to 10,000 boxes made and drawn
        for (const uint32_t total : {1000U, 10000U}) {
            const uint32_t count = total - made;
            boxes.drain();
            const Memory before = Memory::now();
            boxes.add(count);
            boxes.drain();
            const Memory built = Memory::now();
            const uint32_t draws = boxes.frame();
            const Memory drawn = Memory::now();
            std::printf("boxes %u to %u (%u draws in the frame):\n", made, total, draws);
            print("  made", before, built, count);
            print("  drawn once", built, drawn, count);
            boxResident = print("  made and drawn", before, drawn, count);
            made = total;
            state.counters["resident_per_box_" + std::to_string(total)] = boxResident;
            state.counters["heap_per_box_" + std::to_string(total)] = (drawn.heap - before.heap) / count;
        }
        const double nodeResident = measureParts(boxes);
        // What a model costs beyond its node: the boxes' growth less a node's, both resident.
        std::printf("model without its node, at 10,000: resident %6.0f B (boxes made and drawn %6.0f less a node "
                    "alone %6.0f)\n",
                    boxResident - nodeResident, boxResident, nodeResident);
        state.counters["resident_per_model_without_node_10000"] = boxResident - nodeResident;
    }
}
BENCHMARK(BM_ModelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
