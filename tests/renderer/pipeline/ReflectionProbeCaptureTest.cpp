// Reflection-probe captures in the forward pipeline on the journal-writing stand-in device: which probes the flow
// renders and how often, what the probe queue draws and with which patches, and the camera block a capture reads.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/QZObject.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/ForwardTestSupport.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeQueue.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderTexture.h"
#include "scene/SubModel.h"

namespace qz::pipeline {
namespace {

using qz::test::passOf;
using qz::test::tintBlock;

// A probe stage that writes down what it was asked to render.
class WatchedProbeStage final : public ReflectionProbeStage {
public:
    // Plain pointers kept for comparison only; the probes and framebuffers belong to others.
    struct Visit {
        const scene::ReflectionProbe *probe;
        const gfx::Framebuffer *framebuffer;
    };
    // The probe and framebuffer are noted before the base class renders, and the real rendering
    // still happens, so a test can check the visits and the device's journal together.
    void render(scene::Camera *camera) override {
        visits.push_back({getProbe(), getFramebuffer()});
        ReflectionProbeStage::render(camera);
    }
    std::vector<Visit> visits;
};

// The box scene baked into probes, with a cube probe at (0, 0, 2) whose capture camera draws 16 x 16 faces.
class ProbeCaptureTest : public test::ForwardBoxScene {
protected:
    void SetUp() override {
        ForwardBoxScene::SetUp();
        root->setTempWindow(qz::test::boxWindow(*root, "probe-temp"));
        box->createBoundingShape(Vec3(-0.5F, -0.5F, -0.5F), Vec3(0.5F, 0.5F, 0.5F));
        box->updateTransform(1);
        box->setBakeToReflectionProbe(true);
        cube = makeProbe(1, scene::ReflectionProbe::ProbeType::CUBE);
    }
    // Probes are disabled and destroyed while the nodes they were initialized with are still held.
    // Effects are unregistered before their last fixture references go, and the deferred
    // destruction runs at the end, after the base fixture has torn down.
    void TearDown() override {
        for (auto &probe : probes) {
            probe->disable();
            probe->destroy();
        }
        probes.clear();
        nodes.clear();
        for (const auto &e : effects) EffectAsset::remove(e.get());
        effects.clear();
        materials.clear();
        ForwardBoxScene::TearDown();
        QZObject::deferredDestroy();
    }

    // Returns a plain pointer that stays good until TearDown, since the probes list owns the
    // probe. Each probe gets two nodes at the same place, one for itself and one for its capture
    // camera.
    scene::ReflectionProbe *makeProbe(int32_t id, scene::ReflectionProbe::ProbeType type) {
        probes.push_back(std::make_unique<scene::ReflectionProbe>(id));
        scene::ReflectionProbe *probe = probes.back().get();
        probe->setResolution(16);
        probe->setSize(Vec3(5.0F, 5.0F, 5.0F));
        probe->setVisibility(0xFFFFFFFFU);
        probe->setClearFlag(7);
        probe->setProbeType(static_cast<int32_t>(type));
        nodes.emplace_back(new Node("probe"));
        nodes.back()->setPosition(Vec3(0.0F, 0.0F, 2.0F));
        // The node's address is taken before the next emplace_back. That call may move the
        // vector's elements, which would spoil a reference to the smart pointer but not the node's
        // own address.
        Node *probeNode = nodes.back().get();
        nodes.emplace_back(new Node("probe-camera"));
        nodes.back()->setPosition(Vec3(0.0F, 0.0F, 2.0F));
        probe->initialize(probeNode, nodes.back().get());
        probe->enable();
        return probe;
    }

    // The fixture's effects and materials lists are passed along, and TearDown clears them; the
    // returned pointer is one more reference for the test.
    IntrusivePtr<Material> materialOf(const std::string &name, std::vector<IPassInfoFull> passes) {
        return IntrusivePtr<Material>(qz::test::keptMaterialOf(name, std::move(passes), effects, materials));
    }
    // Looks at the patch name alone, whatever value the patch carries.
    static bool hasRGBE(const scene::SubModel *subModel) {
        for (const auto &patch : subModel->getPatches()) {
            if (patch.name == ReflectionProbeQueue::kRGBEDefine) return true;
        }
        return false;
    }

    // Points into probes, which owns it.
    scene::ReflectionProbe *cube{nullptr};
    std::vector<std::unique_ptr<scene::ReflectionProbe>> probes;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<EffectAsset>> effects;
    std::vector<IntrusivePtr<Material>> materials;
};

TEST_F(ProbeCaptureTest, ACubeProbeRendersItsSixFacesOnceAndAPlanarProbeEveryFrame) {
    // The test's own reference keeps the stage, and so its visits, readable whatever the flow does
    // with its reference.
    IntrusivePtr<WatchedProbeStage> stage(new WatchedProbeStage());
    stage->initialize(ReflectionProbeStage::getInitializeInfo());
    IntrusivePtr<ReflectionProbeFlow> flow(new ReflectionProbeFlow());
    flow->initialize(RenderFlowInfo{"probes", 0, 0, {IntrusivePtr<RenderStage>(stage.get())}});
    flow->activate(pipeline.get());

    scene::ReflectionProbe *planar = makeProbe(2, scene::ReflectionProbe::ProbeType::PLANAR);
    planar->setNeedRender(true);
    // A cube probe with no face textures is marked done without a render.
    scene::ReflectionProbe *bare = makeProbe(3, scene::ReflectionProbe::ProbeType::CUBE);
    bare->setNeedRender(true);
    // Provides the six face textures that the bare probe lacks. No setNeedRender call is made for
    // this probe.
    cube->captureCubemap();
    ASSERT_EQ(cube->getBakedCubeTextures().size(), 6U);

    // Counted first so that only the passes begun by the flow enter the difference below.
    const size_t before = device->journal.only("beginRenderPass").size();
    flow->render(camera.get());
    std::vector<WatchedProbeStage::Visit> expected;
    // Visits are expected in the order the probes were made: the six faces in turn, then the
    // planar probe with a null framebuffer, and nothing for the bare one. That makes seven.
    for (const auto &face : cube->getBakedCubeTextures()) expected.push_back({cube, face->getWindow()->getFramebuffer()});
    expected.push_back({planar, nullptr});
    // Fatal on a mismatch, because the loop below indexes visits by the expected size.
    ASSERT_EQ(stage->visits.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(stage->visits[i].probe, expected[i].probe) << i;
        EXPECT_EQ(stage->visits[i].framebuffer, expected[i].framebuffer) << i;
    }
    // Seven visits but six passes: the planar visit, which has no framebuffer, begins none.
    EXPECT_EQ(device->journal.only("beginRenderPass").size() - before, 6U) << "one pass per face";
    EXPECT_FALSE(cube->needRender());
    EXPECT_FALSE(bare->needRender());
    EXPECT_TRUE(planar->needRender()) << "a planar probe is rendered again every frame";

    // Cleared so that the second frame is counted alone.
    stage->visits.clear();
    flow->render(camera.get());
    ASSERT_EQ(stage->visits.size(), 1U) << "the cube probe is done";
    EXPECT_EQ(stage->visits[0].probe, planar);
    flow->destroy();
}

// A sub-model with a "reflect-map" pass is drawn with it and keeps its patches; one with only a "default" pass is
// drawn with the RGBE-output define, which is taken off again once the capture is recorded; one whose first pass
// blends is never drawn into a probe.
TEST_F(ProbeCaptureTest, TheCaptureDrawsDefaultPassesUnderTheRGBEDefineAndRestoresThePatchesAfter) {
    // Defines the program that the reflect-map pass below names.
    library.define(qz::test::programWithBlocks("reflect", {tintBlock()}));
    IntrusivePtr<Material> withReflectMap =
        materialOf("with-reflect-map", {passOf("box-colour"), passOf("reflect", "reflect-map")});
    IntrusivePtr<Material> blended = materialOf("blended", {passOf("box-colour", nullptr, true)});
    // Builds a model with the box's mesh, bounds and node, so that what differs between the models
    // is the material and the bake flag. The scene is given each one, so the test has to remove
    // them at its end.
    const auto modelOf = [&](Material *m) {
        IntrusivePtr<scene::Model> made(new scene::Model());
        made->setNode(node.get());
        made->setTransform(node.get());
        made->initSubModel(0, mesh->getRenderingSubMeshes()[0], m);
        made->createBoundingShape(Vec3(-0.5F, -0.5F, -0.5F), Vec3(0.5F, 0.5F, 0.5F));
        made->updateTransform(1);
        made->setEnabled(true);
        made->setBakeToReflectionProbe(true);
        scene->addModel(made.get());
        return made;
    };
    IntrusivePtr<scene::Model> reflecting = modelOf(withReflectMap.get());
    IntrusivePtr<scene::Model> transparent = modelOf(blended.get());
    // Uses the fixture's own material, so the bake flag cleared on the next line is the reason it
    // stays out of the queue.
    IntrusivePtr<scene::Model> notBaked = modelOf(material.get());
    notBaked->setBakeToReflectionProbe(false);

    scene::SubModel *plain = box->getSubModels()[0].get();
    scene::SubModel *own = reflecting->getSubModels()[0].get();
    // A copy taken before the gather, because the gather changes the sub-model's patches.
    const std::vector<scene::IMacroPatch> plainPatches = plain->getPatches();
    ReflectionProbeQueue queue(pipeline.get());
    cube->captureCubemap();
    queue.gatherRenderObjects(camera.get(), device->getCommandBuffer(), cube);
    // Four models are candidates: the blended one and the unbaked one drop out, which leaves two.
    ASSERT_EQ(queue.getSubModels().size(), 2U) << "the box and the reflecting model";
    EXPECT_EQ(queue.getSubModels()[0], plain);
    EXPECT_EQ(queue.getPasses()[0], plain->getPass(0));
    EXPECT_EQ(queue.getSubModels()[1], own);
    // Index 1 because this material lists its box-colour pass first and the reflect-map pass
    // second.
    EXPECT_EQ(queue.getPasses()[1], own->getPass(1)) << "its reflect-map pass";
    ASSERT_EQ(queue.getRGBESubModels().size(), 1U);
    EXPECT_EQ(queue.getRGBESubModels()[0], plain);
    EXPECT_TRUE(hasRGBE(plain)) << "set for the draw";
    EXPECT_FALSE(hasRGBE(own));

    // The define set by the gather lasts until this call, which draws with it and then puts the
    // patches back. The render pass comes from the first face's framebuffer.
    queue.recordCommandBuffer(device, cube->getBakedCubeTextures()[0]->getWindow()->getFramebuffer()->getRenderPass(),
                              device->getCommandBuffer());
    EXPECT_FALSE(hasRGBE(plain)) << "restored after";
    // Compares the full list, so a lost or reordered patch would fail even though the define is
    // gone.
    EXPECT_EQ(plain->getPatches(), plainPatches);
    for (const auto &m : {reflecting, transparent, notBaked}) scene->removeModel(m.get());
}

// The probe camera's block is written into the slot of the camera being drawn, the one the capture binds; the
// camera's own block comes back after the capture.
TEST_F(ProbeCaptureTest, ACaptureForALaterCameraReadsTheProbeCamerasBlockInThatCamerasSlot) {
    IntrusivePtr<scene::Camera> second(new scene::Camera(device));
    scene::ICameraInfo info;
    info.name = "second";
    info.window = camera->getWindow();
    second->initialize(info);
    second->attachToScene(scene);
    IntrusivePtr<Node> secondNode(new Node("second-node"));
    // The second camera gets a position of its own; the slot checks at the end can tell the blocks
    // apart only if the view matrices differ.
    secondNode->setPosition(Vec3(3.0F, 0.0F, 0.0F));
    second->setNode(secondNode.get());
    second->update(true);

    PipelineUBO *ubo = pipeline->getPipelineUBO();
    device->getCommandBuffer()->begin();
    // Writes both cameras' blocks, the first in slot 0 and the second in slot 1. The step to the
    // next slot then makes slot 1 current, as it would be while the second camera is drawn.
    ubo->updateCameraBlocks(pipeline->getGlobalDSManager(), {camera.get(), second.get()});
    ubo->nextCameraSlot();
    // The cast is unchecked: the name has to belong to a ReflectionProbeStage, and the assertion
    // below catches only a missing stage.
    auto *stage = static_cast<ReflectionProbeStage *>(pipeline->getRenderstageByName("ReflectionStage"));
    ASSERT_NE(stage, nullptr);
    cube->captureCubemap();
    // Turns the probe camera to face 0, the same face whose framebuffer is handed to the stage
    // next. Both must be set before render.
    cube->updateCameraDir(0);
    stage->setUsage(cube->getBakedCubeTextures()[0]->getWindow()->getFramebuffer(), cube);
    // Marked after the first upload of the blocks, so that only uploads made by the stage are
    // collected.
    const size_t from = device->journal.entries.size();
    stage->render(second.get());

    // A matching entry is this text followed by the raw bytes of the upload. The closing space
    // ends the id, so that one id cannot match a longer one that begins with it.
    const std::string prefix = "updateBuffer " + gfx::test::id(ubo->getCameraBuffer()) + " ";
    std::vector<std::vector<float>> uploads;
    for (size_t i = from; i < device->journal.entries.size(); ++i) {
        const std::string &entry = device->journal.entries[i];
        if (entry.rfind(prefix, 0) != 0) continue;
        // Four bytes make a float; memcpy reads them out of the string without depending on its
        // alignment.
        std::vector<float> floats((entry.size() - prefix.size()) / 4);
        std::memcpy(floats.data(), entry.data() + prefix.size(), floats.size() * 4);
        uploads.push_back(std::move(floats));
    }
    ASSERT_EQ(uploads.size(), 2U) << "the capture's block, then the camera's again";
    // The slot size in floats, which is also where slot 1 starts: slots of 1024 bytes, for
    // example, would put it at float 256.
    const size_t slot = ubo->getCameraSlotBytes() / 4;
    // Takes the 16 floats of the view matrix from the slot that starts at float index at.
    // MAT_VIEW_OFFSET is counted in floats too, and the block must reach at least 16 floats past
    // it.
    const auto matViewAt = [&](const std::vector<float> &block, size_t at) {
        return std::vector<float>(block.begin() + static_cast<std::ptrdiff_t>(at + UBOCamera::MAT_VIEW_OFFSET),
                                  block.begin() + static_cast<std::ptrdiff_t>(at + UBOCamera::MAT_VIEW_OFFSET + 16));
    };
    const auto matrix = [](const Mat4 &m) { return std::vector<float>(m.m, m.m + 16); };
    // Each upload covers both slots, so one block can show the changed slot and the unchanged one.
    // The floats are compared exactly, as they are copied and not recomputed.
    EXPECT_EQ(matViewAt(uploads[0], slot), matrix(cube->getCamera()->getMatView())) << "the probe camera in slot 1";
    EXPECT_EQ(matViewAt(uploads[0], 0), matrix(camera->getMatView())) << "the first camera's slot untouched";
    EXPECT_EQ(matViewAt(uploads[1], slot), matrix(second->getMatView())) << "the second camera's block is back";
    device->getCommandBuffer()->end();
}

} // namespace
} // namespace qz::pipeline
