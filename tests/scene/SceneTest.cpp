/*
 * Exercises a scene's life under a root: loading it through its node tree, applying its globals to
 * the pipeline's scene data, destroying it, and holding it in a scene asset. The fixture makes the
 * device and then the root before each test, because a scene built while a root exists gets a
 * render scene that the root lists. Tests call the scene's steps directly and read the outcome
 * back from nodes, pipeline or root. Destruction is finished by calling deferredDestroy by hand,
 * as no test runs a frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/QZObject.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Ambient.h"
#include "scene/Fog.h"
#include "scene/FrameTestSupport.h"
#include "scene/NodeEvents.h"
#include "scene/PostSettings.h"
#include "scene/Root.h"
#include "scene/Scene.h"
#include "scene/SceneAsset.h"

namespace qz {
namespace {

// Counts the notifications without passing them to the base class.
class CountingPipeline final : public pipeline::RenderPipeline {
public:
    void onGlobalPipelineStateChanged() override { ++changes; }
    int changes = 0;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = test::makeFrameDevice();
        root = std::make_unique<Root>(device);
    }
    // Queued destructions finish first, while the root and the device still exist; the root then
    // goes before the device it was built on.
    void TearDown() override {
        QZObject::deferredDestroy();
        root.reset();
        gfx::test::shutDown(device);
    }
    // The parent must be set before the scene loads for the node to be reached; the returned
    // pointer keeps the node alive for the test's checks.
    IntrusivePtr<Node> child(const std::string &name, Node *parent) {
        IntrusivePtr<Node> node(new Node(name));
        node->setParent(parent);
        return node;
    }

    test::FrameDevice *device = nullptr;
    std::unique_ptr<Root> root;
};

TEST_F(SceneTest, LoadSpreadsTheSceneThroughTheTree) {
    IntrusivePtr<Scene> scene(new Scene("level"));
    ASSERT_NE(scene->getRenderScene(), nullptr);
    EXPECT_EQ(root->getScenes().size(), 1U);
    auto a = child("a", scene);
    auto b = child("b", a);
    testing::NodeEvents events;
    for (Node *node : {static_cast<Node *>(scene.get()), a.get(), b.get()}) events.listen(node);

    // Loading twice must give the same two events each round, parent before child; the scene is
    // listened to as well but reports none for itself.
    for (int round = 0; round < 2; ++round) {
        scene->_load();
        EXPECT_TRUE(scene->isInited());
        EXPECT_EQ(events.take(), (std::vector<std::string>{"a SceneUpdated()", "b SceneUpdated()"})) << round;
        for (Node *node : {static_cast<Node *>(scene.get()), a.get(), b.get()}) EXPECT_EQ(node->getScene(), scene);
    }

    // Children already in order: no sibling index changes.
    scene->onBatchCreated(false);
    for (const std::string &line : events.take()) EXPECT_EQ(line.find("SiblingIndexChanged"), std::string::npos) << line;
}

TEST_F(SceneTest, ActivateAppliesThePresentRecordsAndTellsTheRoot) {
    IntrusivePtr<CountingPipeline> pipeline(new CountingPipeline());
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    IntrusivePtr<Scene> scene(new Scene("level"));
    SceneGlobals *globals = scene->getSceneGlobals();
    globals->getFogInfo()->setEnabled(true);
    globals->getPostSettingsInfo()->setToneMappingType(1);
    // Leaves one record absent, so activation has to cope with a null among the present ones.
    globals->setSkinInfo(nullptr);
    // Setting the pipeline and editing records may already have notified; only what _activate
    // causes should count.
    pipeline->changes = 0;
    scene->_activate();

    pipeline::PipelineSceneData *data = pipeline->getPipelineSceneData();
    EXPECT_EQ(globals->getFogInfo()->getResource(), data->getFog());
    EXPECT_TRUE(data->getFog()->isEnabled());
    EXPECT_EQ(globals->getAmbientInfo()->getResource(), data->getAmbient());
    EXPECT_EQ(data->getPostSettings()->getToneMappingType(), 1);
    EXPECT_GE(pipeline->changes, 1); // the post settings and the final notification at least

    // A fog record replaced by none is skipped.
    globals->setFogInfo(nullptr);
    // The removed record had fog enabled, so if it were still applied, the runtime fog would be
    // switched back on here.
    data->getFog()->setEnabled(false);
    scene->_activate();
    EXPECT_FALSE(data->getFog()->isEnabled());
}

TEST_F(SceneTest, DestroyDeactivatesTheTreeAndRemovesTheRenderScene) {
    IntrusivePtr<Scene> scene(new Scene("level"));
    auto a = child("a", scene);
    auto b = child("b", scene);
    scene::RenderScene *renderScene = scene->getRenderScene();
    EXPECT_TRUE(scene->_destroy());
    EXPECT_FALSE(a->isActive());
    EXPECT_FALSE(b->isActive());
    EXPECT_FALSE(scene->isActive());
    EXPECT_FALSE(scene->isActiveInHierarchy());
    EXPECT_TRUE(root->getScenes().empty());
    EXPECT_EQ(scene->getRenderScene(), renderScene); // the scene keeps its own reference
    QZObject::deferredDestroy();
    scene->_destroy(); // again: the root ignores the scene it no longer lists
    EXPECT_TRUE(root->getScenes().empty());
}

// Uses no fixture, so no root exists when the scene is constructed.
TEST(SceneWithoutRoot, HasNoRenderSceneAndActivatesOnlyItsGlobals) {
    IntrusivePtr<Scene> scene(new Scene());
    EXPECT_EQ(scene->getRenderScene(), nullptr);
    EXPECT_EQ(scene->getName(), "New Node");
    scene->_activate(); // no root, no pipeline: nothing to apply to
    EXPECT_EQ(scene->getSceneGlobals()->getFogInfo()->getResource(), nullptr);
}

TEST_F(SceneTest, DefaultSceneAssetHoldsAFreshSceneEachTime) {
    IntrusivePtr<SceneAsset> asset(new SceneAsset());
    EXPECT_FALSE(asset->validate());
    asset->initDefault();
    IntrusivePtr<Scene> first(asset->getScene());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "New Scene");
    EXPECT_EQ(first->getReferenceCount(), 2); // the asset's and ours
    EXPECT_TRUE(asset->isDefault());
    EXPECT_TRUE(asset->validate());
    EXPECT_NE(first->getRenderScene(), nullptr); // a scene like any other under the root

    // Holding the first scene keeps its address from being reused, so the pointer comparison below
    // is reliable; its count drops from 2 to 1 when the asset lets go.
    asset->initDefault("scene-uuid");
    ASSERT_NE(asset->getScene(), nullptr);
    EXPECT_NE(asset->getScene(), first.get());
    EXPECT_EQ(asset->getScene()->getName(), "New Scene");
    EXPECT_EQ(first->getReferenceCount(), 1) << "the replaced scene keeps the asset's reference";
    EXPECT_EQ(asset->getUuid(), "scene-uuid");
}

} // namespace
} // namespace qz
