// A box of a primitive mesh in a root's scene, drawn by the forward pipeline on the journal-writing stand-in
// device: culled into the opaque queue and drawn inside the one forward render pass; the next frame draws the same
// with the pipeline state made by the first.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "renderer/gfx-device/QueryPool.h"
#include "renderer/pipeline/BatchVisibility.h"
#include "renderer/pipeline/KeptQueuesCheck.h"
#include "renderer/pipeline/ForwardTestSupport.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/SceneCulling.h"
#include "renderer/pipeline/forward/ForwardStage.h"
#include "scene/SubModel.h"

namespace qz::pipeline {
namespace {

// Stores a query result as a backend does, under the pool's mutex.
struct QueryPoolAccess : gfx::QueryPool {
    static void store(gfx::QueryPool *pool, uint32_t id, uint64_t value) {
        std::lock_guard<std::mutex> lock(pool->*(&QueryPoolAccess::_mutex));
        (pool->*(&QueryPoolAccess::_results))[id] = value;
    }
};

using ForwardSceneTest = test::ForwardBoxScene;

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

// A still frame of the pipeline culls without testing the scene's models; hiding the box walks them again, and
// the frame after draws nothing.
TEST_F(ForwardSceneTest, AStillFrameCullsWithoutAWalkAndHidingTheBoxReachesTheDraws) {
    ASSERT_EQ(count(renderPassOfFrame(), "draw"), 1U);
    const SceneCullingCache &cache = *pipeline->getPipelineSceneData()->getCullingCache();
    const uint32_t walks = cache.getWalkCount();
    const uint32_t kept = cache.getKeptCount();
    EXPECT_EQ(count(renderPassOfFrame(), "draw"), 1U);
    EXPECT_EQ(cache.getWalkCount(), walks);
    EXPECT_EQ(cache.getKeptCount(), kept + 1);

    box->setEnabled(false);
    EXPECT_EQ(count(renderPassOfFrame(), "draw"), 0U);
    EXPECT_EQ(cache.getWalkCount(), walks + 1);
    box->setEnabled(true);
    EXPECT_EQ(count(renderPassOfFrame(), "draw"), 1U);
    EXPECT_EQ(cache.getWalkCount(), walks + 2);
}

// The 2D batches of the camera's scene are drawn after the queues, also with no render object, each only when its
// visibility shares a bit with the camera's.
TEST_F(ForwardSceneTest, TwoDBatchesSharingTheCamerasVisibilityAreDrawnWithTheirPasses) {
    gfx::InputAssembler *ia = box->getSubModels()[0]->getInputAssembler();
    scene->removeModel(box.get());
    test::forBatchOnAndOffTheCamerasLayers(scene, camera->getVisibility(), material.get(), ia, [&](size_t draws) {
        const std::vector<std::string> pass = renderPassOfFrame();
        EXPECT_EQ(count(pass, "draw"), draws);
        EXPECT_EQ(count(pass, "bindPipelineState"), draws);
    });
}

// A sub-model counts as occluded only when its model has bounds the camera stands outside of and its query of
// the last frame let no sample pass.
TEST_F(ForwardSceneTest, OcclusionNeedsBoundsACameraOutsideThemAndAQueryThatPassedNothing) {
    const scene::SubModel *subModel = box->getSubModels()[0].get();
    const auto id = static_cast<uint32_t>(subModel->getId());
    EXPECT_FALSE(pipeline->isOccluded(camera.get(), subModel)) << "no bounds";
    EXPECT_FALSE(pipeline->isOccluded(camera.get(), box.get())) << "no bounds";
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
        // The box has this one sub-model: the model is occluded exactly when it is.
        EXPECT_EQ(pipeline->isOccluded(camera.get(), box.get()), c.occluded) << c.position.z << " " << c.samples;
    }
    EXPECT_FALSE(pipeline->isOccluded(camera.get(), static_cast<const scene::Model *>(nullptr)));
    EXPECT_FALSE(pipeline->isOccluded(nullptr, box.get()));
}

// The forward stage keeps its opaque queue's order while a still scene is refilled; every change that matters to the
// draws still reaches the next frame: a model added or removed, a model moved behind another, another material
// on a sub-model (its pass), a model on a layer the camera does not see and back.
TEST_F(ForwardSceneTest, AStillSceneKeepsItsQueueOrderAndEveryChangeReachesTheDraws) {
    RenderQueue *opaque = nullptr;
    for (const auto &flow : pipeline->getFlows()) {
        for (const auto &stage : flow->getStages()) {
            if (auto *forward = dynamic_cast<ForwardStage *>(stage.get())) opaque = forward->getRenderQueues()[0].get();
        }
    }
    ASSERT_NE(opaque, nullptr);
    const auto localSet = [](const scene::Model *model) {
        return "bindDescriptorSet 2 " + gfx::test::id(model->getSubModels()[0]->getDescriptorSet());
    };
    const auto materialSet = [](const Material *of) {
        return "bindDescriptorSet 1 " + gfx::test::id((*of->getPasses())[0]->getDescriptorSet());
    };
    // The local and material sets bound in one frame, in drawing order.
    const auto drawn = [&](const std::string &prefix) {
        std::vector<std::string> sets;
        for (const std::string &e : renderPassOfFrame()) {
            if (e.rfind(prefix, 0) == 0) sets.push_back(e);
        }
        return sets;
    };
    const auto place = [](Node *at, float z) {
        at->setPosition(Vec3(0.0F, 0.0F, z));
        at->updateWorldTransform();
    };

    IntrusivePtr<Node> otherNode;
    IntrusivePtr<scene::Model> other = secondBox(material.get(), otherNode);
    node->updateWorldTransform();
    otherNode->updateWorldTransform();

    EXPECT_EQ(drawn("bindDescriptorSet 2"), std::vector<std::string>{localSet(box.get())});
    scene->addModel(other.get());
    const std::vector<std::string> both = {localSet(box.get()), localSet(other.get())};
    EXPECT_EQ(drawn("bindDescriptorSet 2"), both) << "an added model, drawn nearer first";
    const uint32_t kept = opaque->getKeptOrderCount();
    EXPECT_EQ(drawn("bindDescriptorSet 2"), both);
    EXPECT_EQ(opaque->getKeptOrderCount(), kept + 1) << "a still scene keeps its order";

    place(node.get(), -5.0F);
    EXPECT_EQ(drawn("bindDescriptorSet 2"), (std::vector<std::string>{localSet(other.get()), localSet(box.get())}))
        << "a model moved behind the other";
    EXPECT_EQ(opaque->getKeptOrderCount(), kept + 1);

    IntrusivePtr<EffectAsset> otherEffect;
    IntrusivePtr<Material> otherMaterial = qz::test::materialOfProgram("box-colour", "box-effect-other", otherEffect);
    other->setSubModelMaterial(0, otherMaterial.get());
    EXPECT_EQ(drawn("bindDescriptorSet 1"), (std::vector<std::string>{materialSet(otherMaterial.get()),
                                                                       materialSet(material.get())}))
        << "another material's pass";

    uint32_t hidden = ~camera->getVisibility();
    hidden &= ~hidden + 1;
    ASSERT_NE(hidden, 0U);
    const uint32_t layer = otherNode->getLayer();
    otherNode->setLayer(hidden);
    EXPECT_EQ(drawn("bindDescriptorSet 2"), std::vector<std::string>{localSet(box.get())}) << "a layer not seen";
    otherNode->setLayer(layer);
    EXPECT_EQ(drawn("bindDescriptorSet 2"), (std::vector<std::string>{localSet(other.get()), localSet(box.get())}))
        << "back on a layer seen";

    scene->removeModel(other.get());
    EXPECT_EQ(drawn("bindDescriptorSet 2"), std::vector<std::string>{localSet(box.get())}) << "a removed model";
    other->destroy();
    other = nullptr;
    EXPECT_EQ(drawn("bindDescriptorSet 2"), std::vector<std::string>{localSet(box.get())});
    EffectAsset::remove(otherEffect.get());
}

// A still scene hands the opaque queue's draws on unchanged, and each change to what they draw made between two
// still frames reaches the next one: an input assembler's draw info, the pipeline-state cache cleared, a model
// destroyed. The binds and draws are those of the two boxes, the nearer first, binding only what differs.
TEST_F(ForwardSceneTest, AStillSceneHandsItsDrawsOnAndEachChangeToWhatTheyDrawReachesTheNextFrame) {
    IntrusivePtr<Node> otherNode;
    IntrusivePtr<scene::Model> other = secondBox(material.get(), otherNode);
    node->updateWorldTransform();
    otherNode->updateWorldTransform();
    scene->addModel(other.get());

    // The binds of the materials' and models' sets, the pipeline states, input assemblers and draws of one frame.
    const auto draws = [&] {
        std::vector<std::string> out;
        for (const std::string &e : renderPassOfFrame()) {
            for (const char *prefix : {"bindPipelineState", "bindDescriptorSet 1", "bindDescriptorSet 2",
                                       "bindInputAssembler", "draw "}) {
                if (e.rfind(prefix, 0) == 0) out.push_back(e);
            }
        }
        return out;
    };
    scene::SubModel *boxSub = box->getSubModels()[0].get();
    scene::SubModel *otherSub = other->getSubModels()[0].get();
    gfx::InputAssembler *otherAssembler = otherSub->getInputAssembler();
    const auto expected = [&](const std::string &state, uint32_t otherFirstVertex, bool withOther) {
        std::vector<std::string> out = {state,
                                        "bindDescriptorSet 1 " + gfx::test::id(boxSub->getPass(0)->getDescriptorSet()),
                                        "bindDescriptorSet 2 " + gfx::test::id(boxSub->getDescriptorSet()),
                                        "bindInputAssembler " + gfx::test::id(boxSub->getInputAssembler()),
                                        "draw 0"};
        if (!withOther) return out;
        out.push_back("bindDescriptorSet 2 " + gfx::test::id(otherSub->getDescriptorSet()));
        out.push_back("bindInputAssembler " + gfx::test::id(otherAssembler));
        out.push_back("draw " + std::to_string(otherFirstVertex));
        return out;
    };

    const std::vector<std::string> first = draws();
    ASSERT_FALSE(first.empty());
    const std::string state = first[0];
    ASSERT_EQ(state.rfind("bindPipelineState", 0), 0U);
    EXPECT_EQ(first, expected(state, 0, true));
    EXPECT_EQ(draws(), first) << "a still frame";

    otherAssembler->setFirstVertex(5);
    EXPECT_EQ(draws(), expected(state, 5, true)) << "an input assembler's draw info";
    EXPECT_EQ(draws(), expected(state, 5, true)) << "an input assembler's draw info, then a still frame";
    otherAssembler->setFirstVertex(0);
    EXPECT_EQ(draws(), first) << "the draw info back";

    PipelineStateManager::destroyAll();
    const std::vector<std::string> rebuilt = draws();
    ASSERT_FALSE(rebuilt.empty());
    EXPECT_NE(rebuilt[0], state) << "the pipeline-state cache cleared: a state made anew is bound";
    EXPECT_EQ(rebuilt, expected(rebuilt[0], 0, true));
    EXPECT_EQ(draws(), rebuilt) << "the cache cleared, then a still frame";

    scene->removeModel(other.get());
    other->destroy();
    other = nullptr;
    EXPECT_EQ(draws(), expected(rebuilt[0], 0, false)) << "a model destroyed";
    EXPECT_EQ(draws(), expected(rebuilt[0], 0, false)) << "a model destroyed, then a still frame";
}

// A refill from the same render objects while nothing a fill reads has changed keeps the queues' records without
// walking the models; every change the render objects do not show still reaches the next frame's draws: a
// sub-model's priority, a pass's priority or blending changed in place, another shader, another input assembler.
TEST_F(ForwardSceneTest, AStillSceneKeepsItsQueuesWithoutAWalkAndChangesBesideTheObjectsReachTheDraws) {
    const ForwardStage *stage = nullptr;
    for (const auto &flow : pipeline->getFlows()) {
        for (const auto &each : flow->getStages()) {
            if (auto *forward = dynamic_cast<ForwardStage *>(each.get())) stage = forward;
        }
    }
    ASSERT_NE(stage, nullptr);
    const RenderQueueFill &fill = stage->getQueueFill();

    // The other box's material is of a program of its own, so that the two boxes draw with different shaders.
    const IBlockInfo tint{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}};
    library.define(qz::test::programWithBlocks("box-colour-kept", {tint}));
    IntrusivePtr<EffectAsset> otherEffect;
    IntrusivePtr<Material> otherMaterial =
        qz::test::materialOfProgram("box-colour-kept", "box-effect-kept", otherEffect);
    IntrusivePtr<Node> otherNode;
    IntrusivePtr<scene::Model> other = secondBox(otherMaterial.get(), otherNode);
    scene->addModel(other.get());

    const test::KeptQueuesScene kept = test::keptQueuesScene(device, mesh.get(), box.get(), other.get(), "the transparent queue");
    const std::string &otherSet = kept.otherSet;
    // One frame's local sets in drawing order, and the input assembler and pipeline state bound before the other
    // box's set.
    const auto frame = [&]() -> test::DrawnBoxes {
        test::DrawnBoxes drawn;
        std::string state;
        for (const std::string &e : renderPassOfFrame()) {
            if (e.rfind("bindPipelineState", 0) == 0) state = e;
            if (e.rfind("bindDescriptorSet 2", 0) == 0) {
                drawn.sets.push_back(e);
                if (e == otherSet) drawn.otherState = state;
            }
            if (e.rfind("bindInputAssembler", 0) == 0 && !drawn.sets.empty() && drawn.sets.back() == otherSet) {
                drawn.otherAssembler = e;
            }
        }
        return drawn;
    };
    test::expectKeptQueuesFollowChanges(frame, fill, kept);

    scene->removeModel(other.get());
    other->destroy();
    other = nullptr;
    EffectAsset::remove(otherEffect.get());
}

} // namespace
} // namespace qz::pipeline
