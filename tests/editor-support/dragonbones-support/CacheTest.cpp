// The armature cache and the cached display: frames baked at 1/60 s (bones, colour runs per walk, segments), the
// cut of endless animations, shared caches under keys, and the events of a cached play.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/renderer/RenderDrawInfo.h"
#include "editor-support/dragonbones-support/DragonBonesAdapterFixtures.h"
#include "editor-support/dragonbones-support/QZArmatureCacheDisplay.h"

namespace qz::test {
namespace {

using dragonBones::ArmatureCache;
using dragonBones::ArmatureCacheMgr;
using dragonBones::QZArmatureCacheDisplay;

class DragonBonesCacheTest : public DragonBonesAdapterFixture {};

TEST_F(DragonBonesCacheTest, FramesRecordBonesSegmentsAndColourRunsOfEachWalk) {
    IntrusivePtr<ArmatureCache> cache(new ArmatureCache("outer", "duo", "duo"));
    ASSERT_NE(cache->getArmatureDisplay(), nullptr);
    EXPECT_EQ(cache->buildAnimationData("missing"), nullptr);
    ArmatureCache::AnimationData *data = cache->buildAnimationData("idle");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cache->buildAnimationData("idle"), data);
    cache->updateToFrame("idle");
    // 3 frames at 10 a second: 0.3 s of 1/60 s steps.
    EXPECT_TRUE(data->isComplete());
    EXPECT_EQ(data->getFrameCount(), 18U);
    const middleware::FrameRecord *frame = data->getFrameData(0);
    ASSERT_NE(frame, nullptr);
    // The outer armature's bone, then the child's.
    ASSERT_EQ(frame->bones.size(), 2U);
    EXPECT_EQ(frame->bones[0]->globalTransformMatrix.m[12], 5.0F);
    EXPECT_EQ(frame->bones[1]->globalTransformMatrix.m[12], 3.0F);
    // The child's bone is not turned: its y axis, down the screen in the data, comes out up the engine's, so that
    // a node attached to it stands upright.
    EXPECT_EQ(frame->bones[1]->globalTransformMatrix.m[5], 1.0F);
    // One texture and mode: one segment of the three quads.
    ASSERT_EQ(frame->segments.size(), 1U);
    EXPECT_EQ(frame->segments[0]->indexCount, 18);
    EXPECT_EQ(frame->segments[0]->vertexFloatCount, 12 * 6);
    EXPECT_EQ(frame->segments[0]->texture.get(), middlewarePage.get());
    // White, the child's reddish dot; "last" is white as "first" was in the outer walk: no third run.
    ASSERT_EQ(frame->colors.size(), 2U);
    EXPECT_EQ(frame->colors[0]->light, (middleware::ColorB{255, 255, 255, 255}));
    EXPECT_EQ(frame->colors[0]->endOffset, 4 * 6);
    EXPECT_EQ(frame->colors[1]->light.g, 127);
    EXPECT_EQ(frame->colors[1]->endOffset, 12 * 6);
    // Vertices in the armature's space; the second quad's indices count from the segment's start.
    const auto *vertices = reinterpret_cast<const middleware::SingleColorVertex *>(frame->vb.getBuffer());
    EXPECT_FLOAT_EQ(vertices[0].x, 5 - 8);
    const auto *indices = reinterpret_cast<const uint16_t *>(frame->ib.getBuffer());
    EXPECT_EQ(indices[6], 4);

    // A reset record is baked again from the start.
    cache->resetAnimationData("idle");
    EXPECT_EQ(data->getFrameCount(), 0U);
    cache->updateToFrame("idle", 2);
    EXPECT_EQ(data->getFrameCount(), 3U);
    EXPECT_FALSE(data->isComplete());
}

TEST_F(DragonBonesCacheTest, AnAnimationThatNeverCompletesIsCutAfter7200Frames) {
    IntrusivePtr<ArmatureCache> cache(new ArmatureCache("duo", "duo", "duo"));
    ArmatureCache::AnimationData *data = cache->buildAnimationData("long");
    ASSERT_NE(data, nullptr);
    cache->updateToFrame("long", -1);
    EXPECT_EQ(data->getFrameCount(), 7200U);
    EXPECT_FALSE(data->isComplete());
}

TEST_F(DragonBonesCacheTest, SharedCachesLiveUnderTheirKeysAndGoBySubstring) {
    ArmatureCacheMgr *manager = ArmatureCacheMgr::getInstance();
    ASSERT_NE(factory->parseDragonBonesData(kDuoJson, "xduo2"), nullptr);
    ASSERT_NE(factory->parseDragonBonesData(kDuoJson, "other"), nullptr);
    ArmatureCache *first = manager->buildArmatureCache("duo", "duo", "duo");
    EXPECT_EQ(manager->buildArmatureCache("pic", "duo", "duo"), first);
    manager->buildArmatureCache("duo", "xduo2", "duo");
    manager->buildArmatureCache("duo", "other", "duo");
    EXPECT_EQ(manager->size(), 3U);
    manager->removeArmatureCache("duo");
    EXPECT_EQ(manager->size(), 1U);
    manager->removeArmatureCache("");
    EXPECT_EQ(manager->size(), 0U);
}

TEST_F(DragonBonesCacheTest, PlayTimesTwoStartsOnceAndCompletesAtEveryWrapThenStaysOnTheLastFrame) {
    IntrusivePtr<QZArmatureCacheDisplay> display(new QZArmatureCacheDisplay("outer", "duo", "duo", true));
    std::vector<std::string> heard;
    display->setDBEventCallback([&](dragonBones::EventObject *event) { heard.push_back(event->type); });
    for (const char *type : {"start", "complete", "loopComplete"}) display->addDBEventListener(type);
    display->setRenderEntity(entity.get());
    display->setMaterial(spriteMaterial);
    display->playAnimation("idle", 2);
    display->beginSchedule();
    // 18 frames a play: two plays and some more.
    for (int i = 0; i < 45; ++i) step();
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "complete", "loopComplete", "complete", "loopComplete"}));
    EXPECT_TRUE(display->isAnimationComplete());
    EXPECT_EQ(display->getCurrentFrameIndex(), 17);
    // Drawn from the frame: one draw of the three quads, placed by the node.
    ASSERT_EQ(draws().size(), 1U);
    EXPECT_EQ(draws()[0]->getIbCount(), 18U);
    ASSERT_NE(draws()[0]->getMaterial(), nullptr); // an instance over the display's material
    EXPECT_EQ(draws()[0]->getMaterial()->getParent(), spriteMaterial);
    // The animation a completed display still shows, reset, is baked to its end again by the next update.
    ArmatureCache::AnimationData *data = display->getArmatureCache()->getAnimationData("idle");
    ASSERT_NE(data, nullptr);
    const std::size_t frames = data->getFrameCount();
    display->updateAnimationCache("idle");
    EXPECT_EQ(data->getFrameCount(), 0U);
    step();
    EXPECT_EQ(data->getFrameCount(), frames);
    EXPECT_TRUE(data->isComplete());

    // A listener of "complete" alone hears one of the two dispatches of each wrap.
    heard.clear();
    display->removeDBEventListener("start");
    display->removeDBEventListener("loopComplete");
    display->playAnimation("idle", 0);
    for (int i = 0; i < 40; ++i) step();
    EXPECT_EQ(heard, (std::vector<std::string>{"complete", "complete"}));
    EXPECT_FALSE(display->isAnimationComplete());
    display->stopSchedule();
}

TEST_F(DragonBonesCacheTest, ACachedDisplayThatDiesTakesItsDrawInfosOutOfItsEntity) {
    IntrusivePtr<QZArmatureCacheDisplay> display(new QZArmatureCacheDisplay("outer", "duo", "duo", false));
    display->setRenderEntity(entity.get());
    display->setMaterial(spriteMaterial);
    display->playAnimation("idle", 1);
    display->beginSchedule();
    step();
    ASSERT_EQ(draws().size(), 1U);
    display = nullptr;
    EXPECT_TRUE(draws().empty());
    step(); // the manager forgot it
}

} // namespace
} // namespace qz::test
