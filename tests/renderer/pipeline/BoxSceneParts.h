#pragma once

// What the forward pipeline's box scenes are made of, in the tests and the benchmark alike: a material of one pass
// over a program the caller has defined, and a 64 x 64 render window with a colour and a depth-stencil target.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "base/RefCounted.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/PassFixtures.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Node.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::test {

// A new effect named `effectName` whose one technique has one pass of `program`, and a material of it.
inline IntrusivePtr<Material> materialOfProgram(const std::string &program, const std::string &effectName,
                                                IntrusivePtr<EffectAsset> &effect) {
    effect = new EffectAsset();
    effect->setName(effectName);
    IPassInfoFull pass;
    pass.program = program;
    effect->setTechniques({ITechniqueInfo{{pass}, {}}});
    IMaterialInfo materialInfo;
    materialInfo.effectAsset = effect.get();
    IntrusivePtr<Material> material(new Material());
    material->initialize(materialInfo);
    return material;
}

inline scene::RenderWindow *boxWindow(Root &root, const std::string &title) {
    scene::IRenderWindowInfo windowInfo;
    windowInfo.title = title;
    windowInfo.width = windowInfo.height = 64;
    windowInfo.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
    windowInfo.renderPassInfo.depthStencilAttachment.format = gfx::Format::DEPTH_STENCIL;
    return root.createWindow(windowInfo);
}

// A camera named `name` over the window, attached to the scene, clearing colour, depth and stencil.
inline IntrusivePtr<scene::Camera> boxCamera(gfx::Device *device, scene::RenderScene *scene,
                                             scene::RenderWindow *window, const std::string &name) {
    IntrusivePtr<scene::Camera> camera(new scene::Camera(device));
    scene::ICameraInfo cameraInfo;
    cameraInfo.name = name;
    cameraInfo.window = window;
    camera->initialize(cameraInfo);
    camera->attachToScene(scene);
    camera->setClearFlag(7);
    return camera;
}

// A perspective camera named `name` over the window, following the node; not in a scene yet.
inline IntrusivePtr<scene::Camera> perspectiveCamera(gfx::Device *device, scene::RenderWindow *window, Node *node,
                                                     const std::string &name) {
    IntrusivePtr<scene::Camera> camera(new scene::Camera(device));
    scene::ICameraInfo info;
    info.name = name;
    info.window = window;
    info.node = node;
    info.projection = scene::Camera::PROJECTION_PERSPECTIVE;
    camera->initialize(info);
    return camera;
}

// Ends a box scene whose models, camera, mesh and material are released: the effect leaves the registry, the root
// and the pipeline go, then the cached pipeline states and render graphs, and the device is destroyed last.
inline void endBoxScene(IntrusivePtr<EffectAsset> &effect, std::unique_ptr<Root> &root,
                        IntrusivePtr<pipeline::ForwardPipeline> &pipeline, gfx::Device *device) {
    EffectAsset::remove(effect.get());
    effect = nullptr;
    root.reset();
    pipeline = nullptr;
    pipeline::PipelineStateManager::destroyAll();
    framegraph::FrameGraph::gc(0);
    device->destroy();
}

// A box scene through the device agent (render thread) on the headless GLES3 device: a root with the forward
// pipeline, a program `name` reading the local block "QZLocal" and `blocks` of its own, a material of it, a render
// scene and a 64 x 64 window, all named after `name`. The caller adds a camera, a mesh and models; end() after
// releasing them. startOn() builds the same scene on a device of the caller's, the headless GLES3 device itself
// for one.
struct AgentBoxScene {
    bool start(const std::string &name, const char *vertexShader, const char *fragmentShader,
               std::vector<IBlockInfo> blocks = {}) {
        return startOn(std::make_unique<gfx::DeviceAgent>(new gfx::GLES3Device()), name, vertexShader, fragmentShader,
                       std::move(blocks));
    }
    bool startOn(std::unique_ptr<gfx::Device> made, const std::string &name, const char *vertexShader,
                 const char *fragmentShader, std::vector<IBlockInfo> blocks = {}) {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        owned = std::move(made);
        if (!owned->initialize(info)) return false;
        device = owned.get();
        root = std::make_unique<Root>(device);
        root->initialize();
        pipeline = new pipeline::ForwardPipeline();
        pipeline->initialize({});
        root->setRenderPipeline(pipeline);
        builtins.initBuiltinRes();
        IShaderInfo program = programWithBlocks(name, std::move(blocks));
        program.builtins.locals.blocks.push_back(IBuiltin{"QZLocal", {}});
        program.glsl3.vert = vertexShader;
        program.glsl3.frag = fragmentShader;
        library.define(program);
        material = materialOfProgram(name, name + "-effect", effect);
        scene = root->createScene({name + "-scene"});
        window = boxWindow(*root, name);
        return true;
    }
    void end() {
        if (device != nullptr) endBoxScene(effect, root, pipeline, device);
    }

    std::unique_ptr<gfx::Device> owned; // deleted after every other member
    gfx::Device *device{nullptr};       // null until started
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::ForwardPipeline> pipeline;
    BuiltinResMgr builtins;
    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    scene::RenderScene *scene{nullptr};
    scene::RenderWindow *window{nullptr};
    IntrusivePtr<Mesh> mesh;
};

} // namespace qz::test
