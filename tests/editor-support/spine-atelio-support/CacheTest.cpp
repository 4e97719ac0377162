// The frame cache and its players: baking on demand one animation at a time, completion and the two-minute cut,
// segments and colour runs, the shared caches by uuid, and the cached player's listeners, wraps, queue delay,
// colours and draws.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor-support/spine-atelio-support/AdapterFixtures.h"
#include "editor-support/spine-atelio-support/SkeletonCacheAnimation.h"

namespace qz::test {
namespace {

// "short" lasts 0.1 s (completes at its sixth step), "long" 200 s (never completes while baked), "fade" makes the
// second slot transparent from the start.
std::string cachedJson() {
    return skeletonJson("",
                        slotJson("s0", "a") + "," + R"({"name":"s1","bone":"root","attachment":"b","color":"ff0000ff"})" +
                            "," + slotJson("s2", "c", "additive"),
                        R"("s0":{)" + regionJson("a", "red") + R"(},"s1":{)" + regionJson("b", "red", 20) +
                            R"(},"s2":{)" + regionJson("c", "red", 40) + "}",
                        R"({"short":{"bones":{"root":{"translate":[{"time":0,"x":0},{"time":0.1,"x":6}]}}},)"
                        R"("long":{"bones":{"root":{"translate":[{"time":0,"x":0},{"time":200,"x":200}]}}},)"
                        R"("fade":{"slots":{"s1":{"color":[{"time":0,"color":"ff000000"}]}}}})");
}

class CacheTest : public AdapterFixture {
protected:
    void SetUp() override {
        AdapterFixture::SetUp();
        registerData("cached", cachedJson());
        cache = new SkeletonCache();
        cache->initWithUUID("cached");
    }
    void TearDown() override {
        cache = nullptr;
        AdapterFixture::TearDown();
    }
    IntrusivePtr<SkeletonCache> cache;
};

TEST_F(CacheTest, FramesAreBakedAsFarAsAskedAndNoFurther) {
    SkeletonCache::AnimationData *data = cache->buildAnimationData("long");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cache->buildAnimationData("long"), data);
    EXPECT_EQ(cache->buildAnimationData("missing"), nullptr);
    EXPECT_EQ(data->getFrameCount(), 0U);
    cache->updateToFrame("long", 5);
    EXPECT_EQ(data->getFrameCount(), 6U);
    cache->updateToFrame("long", 3);
    EXPECT_EQ(data->getFrameCount(), 6U);
    // Frame i shows the pose after i + 1 steps: the root has moved (i + 1) / 60.
    const middleware::FrameRecord *frame = data->getFrameData(5);
    ASSERT_EQ(frame->bones.size(), 1U);
    EXPECT_NEAR(frame->bones[0]->globalTransformMatrix.m[12], 6.0F / 60.0F, 1e-4);
    EXPECT_EQ(data->getFrameData(6), nullptr);
}

TEST_F(CacheTest, AnotherAnimationFinishesTheCurrentOneFirstAndCompletionEndsTheBake) {
    SkeletonCache::AnimationData *shortData = cache->buildAnimationData("short");
    SkeletonCache::AnimationData *fade = cache->buildAnimationData("fade");
    cache->updateToFrame("short", 1);
    EXPECT_EQ(shortData->getFrameCount(), 2U);
    cache->updateToFrame("fade", 0);
    // "short" was baked to its completion: the frame of the step that completed it is the last.
    EXPECT_TRUE(shortData->isComplete());
    EXPECT_EQ(shortData->getFrameCount(), 6U);
    EXPECT_EQ(cache->getCurrentAnimationName(), "fade");
    EXPECT_GE(fade->getFrameCount(), 1U);
    cache->updateToFrame("short", -1);
    EXPECT_EQ(shortData->getFrameCount(), 6U);
    // A reset record bakes again from the start.
    cache->resetAnimationData("short");
    EXPECT_EQ(shortData->getFrameCount(), 0U);
    EXPECT_FALSE(shortData->isComplete());
    cache->updateToFrame("short", 0);
    EXPECT_EQ(shortData->getFrameCount(), 1U);
}

TEST_F(CacheTest, AnAnimationThatNeverCompletesIsCutAfter7200Frames) {
    SkeletonCache::AnimationData *data = cache->buildAnimationData("long");
    cache->updateToFrame("long", -1);
    EXPECT_EQ(data->getFrameCount(), 7200U);
    EXPECT_FALSE(data->isComplete());
    EXPECT_GT(data->getTotalTime(), 120.0F);
}

TEST_F(CacheTest, AttachmentsOfOneTextureAndBlendShareASegmentAndColoursMakeRuns) {
    SkeletonCache::AnimationData *data = cache->buildAnimationData("short");
    cache->updateToFrame("short", 0);
    const middleware::FrameRecord &frame = *data->getFrameData(0);
    // s0 and s1 share texture and blend; s2 is additive.
    ASSERT_EQ(frame.segments.size(), 2U);
    EXPECT_EQ(frame.segments[0]->indexCount, 12);
    EXPECT_EQ(frame.segments[0]->vertexFloatCount, 8 * 7);
    EXPECT_EQ(frame.segments[0]->texture.get(), middlewarePage.get());
    EXPECT_EQ(frame.segments[1]->blendMode, 1);
    EXPECT_EQ(frame.segments[1]->indexCount, 6);
    // White, red, white: three runs, each ending where the next attachment's vertices begin.
    ASSERT_EQ(frame.colors.size(), 3U);
    EXPECT_EQ(frame.colors[0]->endOffset, 4 * 7);
    EXPECT_EQ(frame.colors[1]->endOffset, 8 * 7);
    EXPECT_EQ(frame.colors[2]->endOffset, 12 * 7);
    EXPECT_EQ(frame.colors[1]->light, (middleware::ColorB{255, 0, 0, 255}));
    // The second quad's indices count from the segment's first vertex; the third's from its own segment's.
    const auto *ib = reinterpret_cast<const uint16_t *>(frame.ib.getBuffer());
    EXPECT_EQ(ib[6], 4U);
    EXPECT_EQ(ib[12], 0U);
    EXPECT_EQ(frame.vb.getCurPos(), 12U * 28U);
}

TEST_F(CacheTest, ATransparentAttachmentLeavesNoTrace) {
    SkeletonCache::AnimationData *data = cache->buildAnimationData("fade");
    cache->updateToFrame("fade", 0);
    const middleware::FrameRecord &frame = *data->getFrameData(0);
    EXPECT_EQ(frame.vb.getCurPos(), 8U * 28U);
    EXPECT_EQ(frame.ib.getCurPos(), 12U * 2U);
    EXPECT_EQ(frame.colors.size(), 1U); // white throughout
    EXPECT_EQ(frame.segments.size(), 2U);
}

TEST_F(CacheTest, ASharedCacheIsOnePerUuidAndLivesWhileItsPlayersDo) {
    SkeletonCacheMgr *caches = SkeletonCacheMgr::getInstance();
    SkeletonCache *shared = caches->buildSkeletonCache("cached");
    EXPECT_EQ(caches->buildSkeletonCache("cached"), shared);
    EXPECT_EQ(shared->getReferenceCount(), 2); // the map's and the creation reference until the frame ends
    IntrusivePtr<SkeletonCacheAnimation> player(new SkeletonCacheAnimation("cached", true));
    EXPECT_EQ(player->getSkeletonCache(), shared);
    PendingReleaseList::releaseAll();
    caches->removeSkeletonCache("cached");
    EXPECT_EQ(shared->getReferenceCount(), 1); // the player's
    EXPECT_EQ(caches->size(), 0U);
    IntrusivePtr<SkeletonCacheAnimation> own(new SkeletonCacheAnimation("cached", false));
    EXPECT_NE(own->getSkeletonCache(), shared);
}

class CachePlayerTest : public CacheTest {
protected:
    void SetUp() override {
        CacheTest::SetUp();
        player = new SkeletonCacheAnimation("cached", true);
        player->setRenderEntity(entity.get());
        player->setMaterial(spriteMaterial);
        player->setStartListener([this](const std::string &name) { log.push_back("start " + name); });
        player->setEndListener([this](const std::string &name) { log.push_back("end " + name); });
        player->setCompleteListener([this](const std::string &name) { log.push_back("complete " + name); });
        player->beginSchedule();
    }
    void TearDown() override {
        player = nullptr;
        CacheTest::TearDown();
    }
    IntrusivePtr<SkeletonCacheAnimation> player;
    std::vector<std::string> log;
};

TEST_F(CachePlayerTest, ANonLoopingAnimationStartsOnceEndsOnceAndStaysOnItsLastFrame) {
    player->setAnimation("short", false);
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(log, (std::vector<std::string>{"start short", "end short", "complete short"}));
    EXPECT_TRUE(player->isAnimationComplete());
    EXPECT_EQ(player->getCurrentFrameIndex(), 5);
    EXPECT_FALSE(draws().empty()); // the last frame keeps being drawn
}

TEST_F(CachePlayerTest, ALoopingAnimationEndsAndCompletesAtEveryWrap) {
    player->setAnimation("short", true);
    for (int i = 0; i < 13; ++i) step();
    EXPECT_EQ(log, (std::vector<std::string>{"start short", "end short", "complete short", "end short", "complete short"}));
    EXPECT_FALSE(player->isAnimationComplete());
}

TEST_F(CachePlayerTest, AQueuedAnimationWaitsForItsDelayWhileTheLastOneReplaysFaster) {
    player->setAnimation("short", false);
    player->addAnimation("fade", false, 0.05F);
    // Five steps play "short" out (frame i + 1 after step i); then each waiting step adds the frame time twice.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(log.back(), "complete short");
    log.clear();
    step(); // accumulated 1/30: not past the delay, and "short" is shown again at frame 2
    EXPECT_EQ(player->getCurrentFrameIndex(), 2);
    EXPECT_TRUE(log.empty());
    step(); // 1/30 + 1/60 passes 0.05: "fade" is set
    EXPECT_EQ(player->getCurrentFrameIndex(), 0);
    EXPECT_TRUE(log.empty());
    step();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "start fade");
}

TEST_F(CachePlayerTest, CachedFramesAreCopiedOneDrawPerSegmentAndRecolouredOnlyWhenAsked) {
    player->setAnimation("short", false);
    step();
    ASSERT_EQ(draws().size(), 2U);
    EXPECT_EQ(draws()[0]->getIbCount(), 12U);
    EXPECT_EQ(draws()[1]->getIndexOffset(), 12U);
    EXPECT_EQ(draws()[0]->getTexture(), pageTexture->getGFXTexture());
    EXPECT_EQ(draws()[0]->getMeshBuffer(), manager()->getMeshBuffer(7)->getUIMeshBuffers()[0]);
    for (RenderDrawInfo *d : draws()) { // each drawn with an instance over the player's material
        ASSERT_NE(d->getMaterial(), nullptr);
        EXPECT_EQ(d->getMaterial()->getParent(), spriteMaterial);
    }
    const float *vb = vertexFloats(7);
    uint8_t color[4];
    std::memcpy(color, vb + 4 * 7 + 5, 4); // the red slot's first vertex, copied unchanged
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(indices(7)[12], 8U); // the second segment's indices moved to its place in the shared buffer

    player->setColor(255, 128, 255, 255);
    step();
    std::memcpy(color, vb + 5, 4);
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 128, 255, 255}));
    std::memcpy(color, vb + 4 * 7 + 5, 4);
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(player->getSharedBufferOffset() != nullptr, true);
}

TEST_F(CachePlayerTest, ChangingTheSkinDropsEveryBakedFrame) {
    player->setAnimation("short", false);
    step();
    SkeletonCache::AnimationData *data = player->getSkeletonCache()->getAnimationData("short");
    EXPECT_GT(data->getFrameCount(), 0U);
    player->setSkin("default");
    EXPECT_EQ(data->getFrameCount(), 0U);
}

} // namespace
} // namespace qz::test
