// Main-thread CPU per frame of the forward pipeline drawing 100 and 1,000 boxes (culling, queue refill and sort,
// the frame graph's pass and present, the draws) against the same draws recorded straight on the device's command
// buffer by a native loop (the same pipeline state, sets, input assemblers and render pass). Both run on the empty
// device; the medians per frame and their ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/MeshUtils.h"
#include "3d/misc/Primitive.h"
#include "RatioMain.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/Queue.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/pipeline/BuiltinUniforms.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/SubModel.h"

namespace {

using namespace qz;

// A root on the empty device with the forward pipeline, a 64 x 64 window and its camera, and `count` boxes.
struct Frame {
    explicit Frame(uint32_t count) {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        device.initialize(info);
        root = std::make_unique<Root>(&device);
        root->initialize();
        pipeline = new pipeline::ForwardPipeline();
        pipeline->initialize({});
        root->setRenderPipeline(pipeline);
        builtins.initBuiltinRes();
        library.define(qz::test::programWithBlocks(
            "bench-box", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
        effect = new EffectAsset();
        effect->setName("bench-box-effect");
        IPassInfoFull pass;
        pass.program = "bench-box";
        effect->setTechniques({ITechniqueInfo{{pass}, {}}});
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        scene = root->createScene({"bench-boxes"});
        scene::IRenderWindowInfo windowInfo;
        windowInfo.title = "bench";
        windowInfo.width = windowInfo.height = 64;
        windowInfo.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
        windowInfo.renderPassInfo.depthStencilAttachment.format = gfx::Format::DEPTH_STENCIL;
        window = root->createWindow(windowInfo);
        camera = new scene::Camera(&device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "bench-camera";
        cameraInfo.window = window;
        camera->initialize(cameraInfo);
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        cameras = {camera.get()};

        mesh = MeshUtils::createMesh(primitive::makeBox());
        for (uint32_t i = 0; i < count; ++i) {
            IntrusivePtr<Node> node(new Node("box"));
            node->setPosition(Vec3(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10), -5.0F));
            IntrusivePtr<scene::Model> box(new scene::Model());
            box->setNode(node.get());
            box->setTransform(node.get());
            box->initSubModel(0, mesh->getRenderingSubMeshes()[0], material.get());
            box->setEnabled(true);
            scene->addModel(box.get());
            nodes.push_back(node);
            boxes.push_back(box);
        }
    }
    ~Frame() {
        for (const auto &box : boxes) scene->removeModel(box.get());
        boxes.clear();
        nodes.clear();
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline = nullptr;
        pipeline::PipelineStateManager::destroyAll();
        framegraph::FrameGraph::gc(0);
        device.destroy();
    }

    gfx::EmptyDevice device;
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
};

void BM_ForwardPipeline(benchmark::State &state) {
    Frame frame(static_cast<uint32_t>(state.range(0)));
    frame.pipeline->render(frame.cameras);
    for (auto _ : state) {
        frame.pipeline->render(frame.cameras);
        benchmark::ClobberMemory();
    }
}

void BM_NativeDraws(benchmark::State &state) {
    Frame frame(static_cast<uint32_t>(state.range(0)));
    gfx::Device *device = &frame.device;
    gfx::CommandBuffer *cmd = device->getCommandBuffer();
    gfx::RenderPass *renderPass = frame.window->getRenderPass();
    gfx::Framebuffer *framebuffer = frame.window->getFramebuffer();
    const std::vector<gfx::CommandBuffer *> cmdBuffs{cmd};
    const gfx::Rect area{0, 0, 64, 64};
    const gfx::Color clear{0.25F, 0.5F, 0.75F, 1.0F};
    const std::vector<uint32_t> offsets{0};
    struct Draw {
        gfx::PipelineState *state;
        gfx::DescriptorSet *material;
        gfx::DescriptorSet *local;
        gfx::InputAssembler *ia;
    };
    std::vector<Draw> draws;
    for (const auto &box : frame.boxes) {
        scene::SubModel *subModel = box->getSubModels()[0].get();
        draws.push_back({pipeline::PipelineStateManager::getOrCreatePipelineState(
                             subModel->getPass(0), subModel->getShader(0), subModel->getInputAssembler(), renderPass, 0),
                         subModel->getPass(0)->getDescriptorSet(), subModel->getDescriptorSet(),
                         subModel->getInputAssembler()});
    }
    gfx::DescriptorSet *globalSet = frame.pipeline->getDescriptorSet();
    for (auto _ : state) {
        cmd->begin();
        cmd->beginRenderPass(renderPass, framebuffer, area, &clear, 1.0F, 0);
        cmd->bindDescriptorSet(pipeline::globalSet, globalSet, offsets);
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
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ForwardPipeline)->Arg(100)->Arg(1000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NativeDraws)->Arg(100)->Arg(1000)->Repetitions(5)->ReportAggregatesOnly(true);

// Medians by box count, printed as one ratio line per count.
class ForwardRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median" || run.iterations == 0) continue;
            const std::string &args = run.run_name.args;
            const bool forward = run.run_name.function_name.find("Forward") != std::string::npos;
            (forward ? _forward : _native)[args] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        for (const auto &[args, forward] : _forward) {
            const auto native = _native.find(args);
            if (native == _native.end() || native->second <= 0) continue;
            std::printf("\nMedian ns per frame of %s boxes: forward pipeline %.0f, native loop %.0f, ratio %.2f\n",
                        args.c_str(), forward, native->second, forward / native->second);
        }
    }

private:
    std::map<std::string, double> _forward;
    std::map<std::string, double> _native;
};

} // namespace

int main(int argc, char **argv) { return runWithRatios<ForwardRatioReporter>(argc, argv); }
