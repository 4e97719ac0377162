#pragma once

// A custom pipeline installed on a root over the journal-writing stand-in device, with the forward layout graph the
// tests write: what the executor's tests start from. `frame()` runs the graph the last setup left and answers the
// journal entries that frame wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/ProgramLibrary.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::render {

// Starts the device, the rendering module over the forward layout graph the tests write, and a root on the device
// whose pipeline is the custom one. A fatal failure on the way leaves the rest unset.
inline void installForwardCustomPipeline(gfx::Device *device, RenderingModule *&module, std::unique_ptr<Root> &root,
                                         NativePipeline *&pipeline) {
    ASSERT_TRUE(device->initialize({}));
    module = Factory::init(device, qz::test::layout::fixtureBytes("forward"));
    ASSERT_NE(module, nullptr);
    root = std::make_unique<Root>(device);
    root->initialize();
    ASSERT_TRUE(root->setRenderPipeline(nullptr));
    pipeline = dynamic_cast<NativePipeline *>(root->getPipeline());
    ASSERT_NE(pipeline, nullptr);
}

class CustomPipelineOnStandIn : public testing::Test {
protected:
    void SetUp() override {
        device->chooseCaps = [](gfx::DeviceCaps &caps) {
            caps.maxVertexUniformVectors = 1024;
            caps.maxFragmentUniformVectors = 1024;
            caps.uboOffsetAlignment = 256;
        };
        installForwardCustomPipeline(device, module, root, pipeline);
    }
    void TearDown() override {
        root.reset();
        if (module != nullptr) Factory::destroy(module);
        module = nullptr;
        gfx::test::shutDown(device);
    }

    // One frame of the graph as the last setup left it; the journal entries it wrote.
    std::vector<std::string> frame() {
        const size_t from = device->journal.entries.size();
        executeRenderGraph(*pipeline, pipeline->renderGraph);
        const auto &all = device->journal.entries;
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
    static size_t count(const std::vector<std::string> &entries, const std::string &prefix) {
        return static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                 [&](const std::string &e) { return e.rfind(prefix, 0) == 0; }));
    }

    // A setup begun with a managed colour target "colour" (64 x 64 unless given), cleared and stored by a pass
    // "default" of its size, and the pass's queue of `phase` at rate 0: the caller fills the queue and ends the setup.
    struct ColourPass {
        std::unique_ptr<RenderPassBuilder> pass;
        std::unique_ptr<RenderQueueBuilder> queue;
    };
    ColourPass beginColourPass(const char *phase = "default", uint32_t width = 64, uint32_t height = 64) {
        pipeline->beginSetup();
        pipeline->addRenderTarget("colour", gfx::Format::RGBA8, width, height, kResidencyManaged);
        ColourPass begun;
        begun.pass.reset(pipeline->addRenderPass(width, height, "default"));
        begun.pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        begun.queue.reset(begun.pass->addQueue(0, phase, ""));
        return begun;
    }

    // An effect named `name` of one pass of the shader, registered by its name and with the program library.
    static IntrusivePtr<EffectAsset> registeredEffect(const std::string &name, const IShaderInfo &shader) {
        IntrusivePtr<EffectAsset> made = new EffectAsset();
        made->setName(name);
        IPassInfoFull pass;
        pass.program = shader.name;
        made->setTechniques({ITechniqueInfo{{pass}, {}}});
        made->setShaders({shader});
        EffectAsset::registerAsset(made.get());
        static_cast<NativeProgramLibrary *>(getProgramLibrary())->registerEffect(made.get());
        return made;
    }

    // A camera "main" in the scene on a new 64 x 64 window of one colour attachment, following the node if given.
    IntrusivePtr<scene::Camera> mainCamera(scene::RenderScene *scene, Node *node = nullptr) {
        scene::IRenderWindowInfo windowInfo;
        windowInfo.width = 64;
        windowInfo.height = 64;
        windowInfo.renderPassInfo.colorAttachments.push_back({});
        IntrusivePtr<scene::Camera> camera(new scene::Camera(device));
        scene::ICameraInfo info;
        info.name = "main";
        info.window = root->createWindow(windowInfo);
        info.node = node;
        camera->initialize(info);
        camera->attachToScene(scene);
        return camera;
    }

    gfx::test::StandInDevice *device{new gfx::test::StandInDevice()};
    RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
};

// The custom pipeline with a render scene "boxes" to fill: `setUpBoxes` registers an effect of the shader and makes
// the triangle mesh the boxes share; the materials made of the effect, the camera, the mesh and the effect go before
// the pipeline does. A test's fixture removes its models and nodes before this tear-down.
class BoxesOnCustomPipeline : public CustomPipelineOnStandIn {
protected:
    void setUpBoxes(const std::string &effectName, const IShaderInfo &shader) {
        effect = registeredEffect(effectName, shader);
        scene = root->createScene({"boxes"});
        mesh = qz::test::triangleSubMesh(*device);
    }
    void TearDown() override {
        materials.clear();
        camera = nullptr;
        mesh = nullptr;
        root.reset();
        EffectAsset::remove(effect.get());
        effect = nullptr;
        CustomPipelineOnStandIn::TearDown();
    }

    // A material of the effect with what else `info` gives, kept to the end of the test.
    Material *effectMaterial(IMaterialInfo info = {}) {
        info.effectAsset = effect.get();
        materials.emplace_back(new Material());
        materials.back()->initialize(info);
        return materials.back().get();
    }

    IntrusivePtr<EffectAsset> effect;
    scene::RenderScene *scene{nullptr};
    IntrusivePtr<scene::Camera> camera;
    IntrusivePtr<RenderingSubMesh> mesh;
    std::vector<IntrusivePtr<Material>> materials;
};

} // namespace qz::render
