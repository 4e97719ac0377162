#pragma once

// The box scene the custom pipeline's benchmark and its allocation test draw: 1,000 boxes lit by the main light,
// drawn either by the forward pipeline or by the custom one, whose render graph (one render pass on the window's
// colour and depth-stencil with a scene queue of the camera) is built natively each frame as a game's
// buildRenderPipeline would, then executed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::test::boxes {

inline constexpr uint32_t kBoxes = 1000;

inline constexpr const char *kBoxVS = R"(
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };
in vec3 a_position;
void main() { gl_Position = vec4((qz_matWorld * vec4(a_position, 1.0)).xyz * 0.05, 1.0); })";
inline constexpr const char *kBoxFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
out vec4 fragColor;
void main() { fragColor = tint; })";

// The box program; for the custom pipeline's library its resources are split into the local and material sets.
inline IShaderInfo boxProgram(bool custom) {
    IShaderInfo shader = qz::test::programWithBlocks(
        "boxes-base", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
    shader.glsl3.vert = kBoxVS;
    shader.glsl3.frag = kBoxFS;
    IBuiltin local;
    local.name = "QZLocal";
    shader.builtins.locals.blocks.push_back(local);
    if (custom) {
        shader.descriptors.resize(2);
        shader.descriptors[0].blocks = {IBlockInfo{0, "QZLocal", {}, gfx::ShaderStageFlagBit::VERTEX, {}}};
        shader.descriptors[1].blocks = shader.blocks;
    }
    return shader;
}

enum class Kind { FORWARD, CUSTOM };
// The custom pipeline's graph: one render pass; the same pass as two subpasses, the first drawing the scene and the
// second loading the colour it left; or the one pass with attachment names too long to be kept inside a string.
enum class Graph { PASS, SUBPASSES, LONG_NAMES };
// The device agent recording for its render thread in front of the headless GLES3 device or of the empty device,
// or the empty device alone.
enum class Backend { AGENT_GLES3, AGENT_EMPTY, EMPTY };

// A root on the device with the pipeline of `kind`, a 64 x 64 window and its camera, a main light and a
// 10 x 10 x 10 grid of boxes of one material, all inside the camera's view.
struct BoxFrame {
    BoxFrame(Kind kind, Backend backend, Graph graph = Graph::PASS) : kind(kind), graph(graph) {
        if (graph == Graph::LONG_NAMES) {
            colourName = "boxes-window-colour-target";
            depthName = "boxes-window-depth-stencil";
        }
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        if (backend == Backend::AGENT_GLES3) {
            owned.device = new gfx::DeviceAgent(new gfx::GLES3Device());
        } else if (backend == Backend::AGENT_EMPTY) {
            owned.device = new gfx::DeviceAgent(new gfx::EmptyDevice());
        } else {
            owned.device = new gfx::EmptyDevice();
        }
        if (!owned.device->initialize(info)) return;
        device = owned.device;
        if (kind == Kind::CUSTOM) {
            module = render::Factory::init(device, qz::test::layout::fixtureBytes("forward"));
            if (module == nullptr) {
                device = nullptr;
                return;
            }
        }
        root = std::make_unique<Root>(device);
        root->initialize();
        builtins.initBuiltinRes();
        effect = new EffectAsset();
        effect->setName("boxes-effect");
        IPassInfoFull pass;
        pass.program = "boxes-base";
        effect->setTechniques({ITechniqueInfo{{pass}, {}}});
        if (kind == Kind::FORWARD) {
            pipeline = new pipeline::ForwardPipeline();
            pipeline->initialize({});
            root->setRenderPipeline(pipeline);
            library.define(boxProgram(false));
            EffectAsset::registerAsset(effect.get());
        } else {
            root->setRenderPipeline(nullptr);
            custom = dynamic_cast<render::NativePipeline *>(root->getPipeline());
            effect->setShaders({boxProgram(true)});
            EffectAsset::registerAsset(effect.get());
            custom->getProgramLibrary()->registerEffect(effect.get());
        }
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        scene = root->createScene({"boxes"});
        window = qz::test::boxWindow(*root, "boxes");
        cameraNode = new Node("camera");
        cameraNode->setPosition(Vec3(4.5F, 4.5F, 30.0F));
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "boxes-camera";
        cameraInfo.window = window;
        cameraInfo.node = cameraNode.get();
        camera->initialize(cameraInfo);
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        cameras = {camera.get()};

        lightNode = new Node("sun");
        lightNode->setRotation(Quaternion(-0.70710678F, 0.0F, 0.0F, 0.70710678F));
        sun = new scene::DirectionalLight();
        sun->initialize();
        sun->setNode(lightNode.get());
        scene->addDirectionalLight(sun.get());
        scene->setMainLight(sun.get());

        mesh = MeshUtils::createMesh(primitive::makeBox());
        for (uint32_t i = 0; i < kBoxes; ++i) {
            const Vec3 at(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10), -static_cast<float>(i / 100));
            boxes.push_back(qz::test::modelOnNewNode(*scene, at, mesh->getRenderingSubMeshes()[0], material.get(),
                                                     true, 0.4F));
            nodes.push_back(boxes.back()->getNode());
        }
    }
    ~BoxFrame() {
        if (device == nullptr) return;
        for (const auto &box : boxes) scene->removeModel(box.get());
        scene->removeDirectionalLight(sun.get());
        scene->unsetMainLight(sun.get());
        boxes.clear();
        sun = nullptr;
        nodes.clear();
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline = nullptr;
        if (module != nullptr) render::Factory::destroy(module);
        pipeline::PipelineStateManager::destroyAll();
        framegraph::FrameGraph::gc(0);
        device->destroy();
    }

    // The graph a game's buildRenderPipeline makes for one camera on its window. The names are made once, before
    // the frames: a game's script hands its strings over already made.
    void buildGraph() {
        const uint32_t width = window->getWidth();
        const uint32_t height = window->getHeight();
        const gfx::Color clear{0.25F, 0.5F, 0.75F, 1};
        custom->beginSetup();
        custom->addRenderWindow(colourName, gfx::Format::RGBA8, width, height, window, depthName);
        std::unique_ptr<render::RenderPassBuilder> pass(custom->addRenderPass(width, height, phaseName));
        if (graph == Graph::SUBPASSES) {
            std::unique_ptr<render::RenderSubpassBuilder> scenePass(pass->addRenderSubpass(noName));
            scenePass->addRenderTarget(colourName, render::kAccessWrite, anySlot, gfx::LoadOp::CLEAR,
                                       gfx::StoreOp::STORE, clear);
            scenePass->addDepthStencil(depthName, render::kAccessWrite, anySlot, anySlot, gfx::LoadOp::CLEAR,
                                       gfx::StoreOp::STORE, 1.0F, 0, 7);
            std::unique_ptr<render::RenderQueueBuilder> queue(scenePass->addQueue(0, phaseName, noName));
            queue->addSceneOfCamera(camera.get(), render::LightInfo{}, 0x1 | 0x2 | 0x4);
            std::unique_ptr<render::RenderSubpassBuilder> after(pass->addRenderSubpass(noName));
            after->addRenderTarget(colourName, render::kAccessWrite, anySlot, gfx::LoadOp::LOAD, gfx::StoreOp::STORE,
                                   clear);
        } else {
            pass->addRenderTarget(colourName, gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, clear);
            pass->addDepthStencil(depthName, gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
            std::unique_ptr<render::RenderQueueBuilder> queue(pass->addQueue(0, phaseName, noName));
            queue->addSceneOfCamera(camera.get(), render::LightInfo{}, 0x1 | 0x2 | 0x4);
        }
        custom->endSetup();
    }

    void frame() {
        scene->update(++stamp);
        device->acquire(swapchains);
        if (kind == Kind::FORWARD) {
            pipeline->render(cameras);
        } else {
            buildGraph();
            render::executeRenderGraph(*custom, custom->renderGraph);
        }
        device->present();
    }

    // Deleted last, after every member holding device objects.
    struct Owned {
        ~Owned() { delete device; }
        gfx::Device *device{nullptr};
    } owned;
    Kind kind;
    Graph graph;
    std::string colourName{"window"};
    std::string depthName{"depth"};
    const std::string phaseName{"default"};
    const std::string noName;
    const std::string anySlot{"_"};
    gfx::Device *device{nullptr};
    render::RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::RenderPipeline> pipeline;
    render::NativePipeline *custom{nullptr};
    BuiltinResMgr builtins;
    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    scene::RenderScene *scene{nullptr};
    scene::RenderWindow *window{nullptr};
    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<scene::Camera> camera;
    std::vector<scene::Camera *> cameras;
    IntrusivePtr<Node> lightNode;
    IntrusivePtr<scene::DirectionalLight> sun;
    IntrusivePtr<Mesh> mesh;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> boxes;
    const std::vector<gfx::Swapchain *> swapchains;
    uint32_t stamp{0};
};

} // namespace qz::test::boxes
