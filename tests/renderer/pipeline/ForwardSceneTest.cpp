// A box of a primitive mesh in a root's scene, drawn by the forward pipeline on the journal-writing stand-in
// device: culled into the opaque queue and drawn inside the one forward render pass; the next frame draws the same
// with the pipeline state made by the first.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "2d/renderer/DrawBatch2D.h"
#include "3d/misc/MeshUtils.h"
#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-device/QueryPool.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::pipeline {
namespace {

// Stores a query result as a backend does, under the pool's mutex.
struct QueryPoolAccess : gfx::QueryPool {
    static void store(gfx::QueryPool *pool, uint32_t id, uint64_t value) {
        std::lock_guard<std::mutex> lock(pool->*(&QueryPoolAccess::_mutex));
        (pool->*(&QueryPoolAccess::_results))[id] = value;
    }
};

class ForwardSceneTest : public testing::Test {
protected:
    void SetUp() override {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        ASSERT_TRUE(device->initialize(info));
        root = std::make_unique<Root>(device);
        root->initialize();
        pipeline = new ForwardPipeline();
        ASSERT_TRUE(pipeline->initialize({}));
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        builtins.initBuiltinRes();
        library.define(qz::test::programWithBlocks(
            "box-colour", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
        effect = new EffectAsset();
        effect->setName("box-effect");
        IPassInfoFull pass;
        pass.program = "box-colour";
        effect->setTechniques({ITechniqueInfo{{pass}, {}}});
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        scene = root->createScene({"box-scene"});
        scene::IRenderWindowInfo windowInfo;
        windowInfo.title = "box";
        windowInfo.width = windowInfo.height = 64;
        windowInfo.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
        windowInfo.renderPassInfo.depthStencilAttachment.format = gfx::Format::DEPTH_STENCIL;
        scene::RenderWindow *window = root->createWindow(windowInfo);
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "box-camera";
        cameraInfo.window = window;
        camera->initialize(cameraInfo);
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        camera->setClearColor(gfx::Color{0.25F, 0.5F, 0.75F, 1.0F});

        mesh = MeshUtils::createMesh(primitive::makeBox());
        node = new Node("box-node");
        box = new scene::Model();
        box->setNode(node.get());
        box->setTransform(node.get());
        box->initSubModel(0, mesh->getRenderingSubMeshes()[0], material.get());
        box->setEnabled(true);
        scene->addModel(box.get());
    }
    void TearDown() override {
        if (box) scene->removeModel(box.get());
        box = nullptr;
        node = nullptr;
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline = nullptr;
        PipelineStateManager::destroyAll();
        framegraph::FrameGraph::gc(0);
        gfx::test::shutDown(device);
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

TEST_F(ForwardSceneTest, TheBoxIsDrawnInsideTheForwardPassAndTheNextFrameReusesItsPipelineState) {
    const std::vector<std::string> first = renderPassOfFrame();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(count(first, "beginRenderPass"), 1U);
    EXPECT_EQ(count(first, "bindPipelineState"), 1U) << "one sub-model, one pass";
    EXPECT_EQ(count(first, "draw"), 1U);
    EXPECT_EQ(first.back(), "endRenderPass");
    ASSERT_EQ(pipeline->getPipelineSceneData()->getRenderObjects().size(), 1U);

    const uint32_t nextObject = gfx::GFXObject::peekNextObjectID();
    const std::vector<std::string> second = renderPassOfFrame();
    EXPECT_EQ(second, first);
    EXPECT_EQ(gfx::GFXObject::peekNextObjectID(), nextObject) << "no pipeline state nor pooled object is made";

    // Frames drawn while the queues are kept still draw the box; once it leaves the scene and goes, nothing.
    pipeline->resetRenderQueue(false);
    EXPECT_EQ(count(renderPassOfFrame(), "draw"), 1U);
    scene->removeModel(box.get());
    box->destroy();
    box = nullptr;
    EXPECT_EQ(count(renderPassOfFrame(), "draw"), 0U) << "a kept record of a destroyed model is skipped";
}

// The 2D batches of the camera's scene are drawn after the queues, also with no render object, each only when its
// visibility shares a bit with the camera's.
TEST_F(ForwardSceneTest, TwoDBatchesSharingTheCamerasVisibilityAreDrawnWithTheirPasses) {
    gfx::InputAssembler *ia = box->getSubModels()[0]->getInputAssembler();
    scene->removeModel(box.get());
    const struct {
        uint32_t visFlags;
        size_t draws;
    } cases[] = {{camera->getVisibility(), 1}, {~camera->getVisibility(), 0}};
    for (const auto &c : cases) {
        IntrusivePtr<scene::DrawBatch2D> batch(new scene::DrawBatch2D());
        batch->setInputAssembler(ia);
        batch->fillPass(material.get(), nullptr, 0);
        batch->setVisFlags(c.visFlags);
        scene->addBatch(batch.get());
        const std::vector<std::string> pass = renderPassOfFrame();
        EXPECT_EQ(count(pass, "draw"), c.draws) << c.visFlags;
        EXPECT_EQ(count(pass, "bindPipelineState"), c.draws) << c.visFlags;
        scene->removeBatches();
    }
}

// A sub-model counts as occluded only when its model has bounds the camera stands outside of and its query of
// the last frame let no sample pass.
TEST_F(ForwardSceneTest, OcclusionNeedsBoundsACameraOutsideThemAndAQueryThatPassedNothing) {
    const scene::SubModel *subModel = box->getSubModels()[0].get();
    const auto id = static_cast<uint32_t>(subModel->getId());
    EXPECT_FALSE(pipeline->isOccluded(camera.get(), subModel)) << "no bounds";
    box->createBoundingShape(Vec3(-1.0F, -1.0F, -1.0F), Vec3(1.0F, 1.0F, 1.0F));
    ASSERT_NE(box->getWorldBounds(), nullptr);
    gfx::QueryPool *pool = pipeline->getQueryPools()[0];
    const struct {
        Vec3 position;
        int64_t samples; // -1: no result
        bool occluded;
    } cases[] = {{Vec3(0.0F, 0.0F, 5.0F), -1, false},
                 {Vec3(0.0F, 0.0F, 5.0F), 0, true},
                 {Vec3(0.0F, 0.0F, 5.0F), 3, false},
                 {Vec3(0.0F, 0.0F, 1.0F), 0, false}};
    for (const auto &c : cases) {
        if (c.samples >= 0) QueryPoolAccess::store(pool, id, static_cast<uint64_t>(c.samples));
        camera->setPosition(c.position);
        EXPECT_EQ(pipeline->isOccluded(camera.get(), subModel), c.occluded) << c.position.z << " " << c.samples;
    }
}

} // namespace
} // namespace qz::pipeline
