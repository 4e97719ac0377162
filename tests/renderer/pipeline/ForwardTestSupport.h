#pragma once

// The fixture of the forward frame tests: a root driving a forward pipeline on the journal-writing stand-in device,
// one 64 x 64 window with a camera clearing colour, depth and stencil, and a box of a primitive mesh in the scene,
// drawn with a material of a test program.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::pipeline::test {

class ForwardBoxScene : public testing::Test {
protected:
    void SetUp() override {
        test::startRoot(device, root);
        if (HasFatalFailure()) return;
        pipeline = new ForwardPipeline();
        ASSERT_TRUE(pipeline->initialize({}));
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        builtins.initBuiltinRes();
        library.define(qz::test::programWithBlocks(
            "box-colour", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
        material = qz::test::materialOfProgram("box-colour", "box-effect", effect);

        scene = root->createScene({"box-scene"});
        scene::RenderWindow *window = qz::test::boxWindow(*root, "box");
        camera = qz::test::boxCamera(device, scene, window, "box-camera");
        camera->setClearColor(gfx::Color{0.25F, 0.5F, 0.75F, 1.0F});

        mesh = MeshUtils::createMesh(primitive::makeBox());
        node = new Node("box-node");
        box = qz::test::modelOn(node.get(), mesh->getRenderingSubMeshes()[0], material.get());
        scene->addModel(box.get());
    }
    void TearDown() override {
        if (box) scene->removeModel(box.get());
        box = nullptr;
        node = nullptr;
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        qz::test::endBoxScene(effect, root, pipeline, device);
        delete device;
    }

    // A second box of `second` on a node of its own, `otherNode`, not in the scene yet; the camera at the origin
    // looks down -z at the two, the fixture's box at z = -1 the nearer and the second at z = -3.
    IntrusivePtr<scene::Model> secondBox(Material *second, IntrusivePtr<Node> &otherNode) {
        otherNode = new Node("other-node");
        IntrusivePtr<scene::Model> other = qz::test::modelOn(otherNode.get(), mesh->getRenderingSubMeshes()[0], second);
        node->setPosition(Vec3(0.0F, 0.0F, -1.0F));
        otherNode->setPosition(Vec3(0.0F, 0.0F, -3.0F));
        camera->setPosition(Vec3(0.0F, 0.0F, 0.0F));
        camera->setForward(Vec3(0.0F, 0.0F, -1.0F));
        return other;
    }

    // The journal of one frame from its render pass to its end.
    std::vector<std::string> renderPassOfFrame() {
        const size_t from = device->journal.entries.size();
        pipeline->render({camera.get()});
        const auto &all = device->journal.entries;
        auto begin = std::find_if(all.begin() + static_cast<std::ptrdiff_t>(from), all.end(),
                                  [](const std::string &e) { return e.rfind("beginRenderPass", 0) == 0; });
        auto end = std::find(begin, all.end(), std::string("endRenderPass"));
        return {begin, end == all.end() ? end : end + 1};
    }
    static size_t count(const std::vector<std::string> &entries, const std::string &prefix) {
        return static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                 [&](const std::string &e) { return e.rfind(prefix, 0) == 0; }));
    }

    gfx::test::StandInDevice *device{new gfx::test::StandInDevice()};
    std::unique_ptr<Root> root;
    IntrusivePtr<ForwardPipeline> pipeline;
    BuiltinResMgr builtins;
    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    scene::RenderScene *scene{nullptr};
    IntrusivePtr<scene::Camera> camera;
    IntrusivePtr<Mesh> mesh;
    IntrusivePtr<Node> node;
    IntrusivePtr<scene::Model> box;
};

} // namespace qz::pipeline::test
