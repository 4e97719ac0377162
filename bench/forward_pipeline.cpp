// Main-thread CPU per frame of the forward pipeline drawing 100 and 1,000 boxes (culling, queue refill and sort,
// the frame graph's pass and present, the draws) against the same draws recorded straight on the device's command
// buffer by a native loop (the same pipeline states, sets, input assemblers and render pass, within the same frame
// boundaries: acquire, begin, end, flush, submit, present).
//
// Two devices: the one the engine runs, the device agent recording for its render thread in front of the headless
// GLES3 device on llvmpipe, and the empty device, where the native loop costs next to nothing. The time of a frame
// is the main thread's own CPU time (CLOCK_THREAD_CPUTIME_ID): the render thread's replay and the agent's wait for
// it at present do not count. The empty device's present only paces frames (it sleeps for one), so on that device
// both sides end their frames at submit. The two sides run in interleaved pairs of frames on one set-up
// (Interleaved.h); the medians per frame and the median of the per-pair ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "Interleaved.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/Queue.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/BoxSceneParts.h"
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

namespace {

using namespace qz;

// The box's program: positions in, the material's tint out.
constexpr const char *kBoxVS = R"(
in vec3 a_position;
void main() { gl_Position = vec4(a_position * 0.05, 1.0); })";

constexpr const char *kBoxFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
out vec4 fragColor;
void main() { fragColor = tint; })";

enum class Backend { Empty, AgentGLES3 };

gfx::Device *makeDevice(Backend backend) {
    if (backend == Backend::Empty) return new gfx::EmptyDevice();
    return new gfx::DeviceAgent(new gfx::GLES3Device());
}

// A root on the device with the forward pipeline, a 64 x 64 window and its camera, and `count` boxes.
struct Frame {
    Frame(Backend backend, uint32_t count) {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        owned.device = makeDevice(backend);
        if (!owned.device->initialize(info)) return;
        device = owned.device;
        presents = backend != Backend::Empty;
        root = std::make_unique<Root>(device);
        root->initialize();
        pipeline = new pipeline::ForwardPipeline();
        pipeline->initialize({});
        root->setRenderPipeline(pipeline);
        builtins.initBuiltinRes();
        IShaderInfo program = qz::test::programWithBlocks(
            "bench-box", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
        program.glsl3.vert = kBoxVS;
        program.glsl3.frag = kBoxFS;
        library.define(program);
        material = qz::test::materialOfProgram("bench-box", "bench-box-effect", effect);

        scene = root->createScene({"bench-boxes"});
        window = qz::test::boxWindow(*root, "bench");
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "bench-camera";
        cameraInfo.window = window;
        camera->initialize(cameraInfo);
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        cameras = {camera.get()};

        mesh = MeshUtils::createMesh(primitive::makeBox());
        for (uint32_t i = 0; i < count; ++i) {
            const Vec3 at(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10), -5.0F);
            boxes.push_back(qz::test::modelOnNewNode(*scene, at, mesh->getRenderingSubMeshes()[0], material.get(),
                                                     true));
            nodes.push_back(boxes.back()->getNode());
        }
    }
    ~Frame() {
        if (device == nullptr) return;
        for (const auto &box : boxes) scene->removeModel(box.get());
        boxes.clear();
        nodes.clear();
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        qz::test::endBoxScene(effect, root, pipeline, device);
    }

    // Deleted last, after every member holding device objects.
    struct Owned {
        ~Owned() { delete device; }
        gfx::Device *device{nullptr};
    } owned;
    gfx::Device *device{nullptr};
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::ForwardPipeline> pipeline;
    BuiltinResMgr builtins;
    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    scene::RenderScene *scene{nullptr};
    scene::RenderWindow *window{nullptr};
    IntrusivePtr<scene::Camera> camera;
    std::vector<scene::Camera *> cameras;
    IntrusivePtr<Mesh> mesh;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> boxes;
    const std::vector<gfx::Swapchain *> swapchains;
    bool presents{true};
};

// The native loop's draws: the states, sets and input assemblers the pipeline draws the boxes with, recorded
// straight on the device's command buffer within the same frame boundaries.
struct NativeDraws {
    explicit NativeDraws(Frame &f) : frame(f) {
        for (const auto &box : frame.boxes) {
            scene::SubModel *subModel = box->getSubModels()[0].get();
            draws.push_back({pipeline::PipelineStateManager::getOrCreatePipelineState(
                                 subModel->getPass(0), subModel->getShader(0), subModel->getInputAssembler(),
                                 frame.window->getRenderPass(), 0),
                             subModel->getPass(0)->getDescriptorSet(), subModel->getDescriptorSet(),
                             subModel->getInputAssembler()});
        }
    }
    void operator()() const {
        gfx::Device *device = frame.device;
        gfx::CommandBuffer *cmd = device->getCommandBuffer();
        const std::vector<gfx::CommandBuffer *> cmdBuffs{cmd};
        const gfx::Rect area{0, 0, 64, 64};
        const gfx::Color clear{0.25F, 0.5F, 0.75F, 1.0F};
        device->acquire(frame.swapchains);
        cmd->begin();
        cmd->beginRenderPass(frame.window->getRenderPass(), frame.window->getFramebuffer(), area, &clear, 1.0F, 0);
        cmd->bindDescriptorSet(pipeline::globalSet, frame.pipeline->getDescriptorSet(), offsets);
        for (const Draw &d : draws) {
            cmd->bindPipelineState(d.state);
            cmd->bindDescriptorSet(pipeline::materialSet, d.material);
            cmd->bindDescriptorSet(pipeline::localSet, d.local);
            cmd->bindInputAssembler(d.ia);
            cmd->draw(d.ia);
        }
        cmd->endRenderPass();
        cmd->end();
        device->flushCommands(cmdBuffs);
        device->getQueue()->submit(cmdBuffs);
        if (frame.presents) device->present();
    }

    struct Draw {
        gfx::PipelineState *state;
        gfx::DescriptorSet *material;
        gfx::DescriptorSet *local;
        gfx::InputAssembler *ia;
    };
    Frame &frame;
    std::vector<Draw> draws;
    const std::vector<uint32_t> offsets{0};
};

// A frame of the pipeline and one of the native loop per pair, each timed by the main thread's CPU clock.
void BM_ForwardPipelineVsNative(benchmark::State &state, Backend backend) {
    Frame frame(backend, static_cast<uint32_t>(state.range(0)));
    if (frame.device == nullptr) {
        state.SkipWithError("the device did not start");
        return;
    }
    const auto forward = [&] {
        frame.device->acquire(frame.swapchains);
        frame.pipeline->render(frame.cameras);
        if (frame.presents) frame.device->present();
    };
    forward(); // the pipeline states the native loop binds are made by the pipeline's first frame
    const NativeDraws native(frame);
    bench::interleave(
        state, "forward", [&] { return bench::timed(forward, CLOCK_THREAD_CPUTIME_ID); }, "native",
        [&] { return bench::timed(native, CLOCK_THREAD_CPUTIME_ID); }, 1e9);
}

void boxCounts(benchmark::internal::Benchmark *b) { b->Arg(100)->Arg(1000)->UseManualTime(); }
BENCHMARK_CAPTURE(BM_ForwardPipelineVsNative, agent_gles3, Backend::AgentGLES3)->Apply(boxCounts);
BENCHMARK_CAPTURE(BM_ForwardPipelineVsNative, empty, Backend::Empty)->Apply(boxCounts);

} // namespace

int main(int argc, char **argv) { return bench::runInterleaved(argc, argv, "main-thread CPU ns per frame"); }
