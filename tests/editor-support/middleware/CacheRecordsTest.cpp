// The records both frame caches share: the playhead of a player of baked frames (rounds counted at the end of
// complete data, the last frame kept after the last round, baking asked for while the data is incomplete) and the
// set of baked animations by name.

#include <gtest/gtest.h>

#include <vector>

#include "editor-support/middleware/CacheRecords.h"

namespace qz::middleware {
namespace {

constexpr float kFrame = kCacheFrameTime;

AnimationData completeData(int frames) {
    AnimationData data("walk");
    for (int i = 0; i < frames; ++i) data.appendFrame();
    data.setComplete();
    return data;
}

TEST(CachePlayheadTest, CountsRoundsAtTheEndAndKeepsTheLastFrameAfterTheLastRound) {
    AnimationData data = completeData(3);
    std::vector<int> baked;
    auto bake = [&](int frame) { baked.push_back(frame); };
    CachePlayhead play;
    play.start(2);
    EXPECT_TRUE(play.atStart());

    bool ended = true;
    EXPECT_EQ(play.advance(1.5F * kFrame, data, bake, &ended), 1);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(play.atStart());

    // 2.5 frame times reach the last frame (2): the first round ends and the next starts from the first frame.
    EXPECT_EQ(play.advance(1.0F * kFrame, data, bake, &ended), 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(play.playCount, 1);
    EXPECT_EQ(play.accTime, 0.0F);
    EXPECT_FALSE(play.animationComplete);
    EXPECT_FALSE(play.atStart()); // a round was played

    EXPECT_EQ(play.advance(5.0F * kFrame, data, bake, &ended), 2);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(play.animationComplete);
    EXPECT_EQ(play.playCount, 0);
    EXPECT_TRUE(baked.empty()); // complete data is never baked again
}

TEST(CachePlayheadTest, NoPlayTimesLoopForEver) {
    AnimationData data = completeData(2);
    CachePlayhead play;
    play.start(0);
    bool ended = false;
    for (int round = 1; round <= 5; ++round) {
        EXPECT_EQ(play.advance(1.0F * kFrame, data, [](int) {}, &ended), 0);
        EXPECT_TRUE(ended);
        EXPECT_EQ(play.playCount, round);
        EXPECT_FALSE(play.animationComplete);
    }
}

TEST(CachePlayheadTest, IncompleteDataIsBakedUpToTheFrameReachedAndEndsOnceComplete) {
    AnimationData data("walk");
    std::vector<int> baked;
    bool completeAt3 = false;
    auto bake = [&](int frame) {
        baked.push_back(frame);
        while (static_cast<int>(data.getFrameCount()) <= frame) data.appendFrame();
        if (completeAt3 && frame >= 3) data.setComplete();
    };
    CachePlayhead play;
    play.start(1);
    bool ended = true;
    EXPECT_EQ(play.advance(2.2F * kFrame, data, bake, &ended), 2);
    EXPECT_FALSE(ended); // frame 2 is the last so far, but the data is not complete
    completeAt3 = true;
    EXPECT_EQ(play.advance(1.0F * kFrame, data, bake, &ended), 3);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(play.animationComplete);
    EXPECT_EQ(baked, (std::vector<int>{2, 3}));
}

TEST(AnimationDataSetTest, MakesEachNameOnceAndResetsByName) {
    AnimationDataSet set;
    EXPECT_EQ(set.find("walk"), nullptr);
    AnimationData *walk = set.add("walk");
    AnimationData *run = set.add("run");
    EXPECT_EQ(set.add("walk"), walk);
    EXPECT_EQ(set.find("walk"), walk);
    EXPECT_EQ(walk->getName(), "walk");
    walk->appendFrame();
    run->appendFrame();
    run->setComplete();
    EXPECT_EQ(set.toBake("walk", 3), walk); // frame 3 is not baked yet
    EXPECT_EQ(set.toBake("walk", 0), nullptr);
    EXPECT_EQ(set.toBake("run", -1), nullptr); // complete
    EXPECT_EQ(set.toBake("swim", -1), nullptr);

    set.reset("run");
    EXPECT_EQ(run->getFrameCount(), 0U);
    EXPECT_FALSE(run->isComplete());
    EXPECT_EQ(walk->getFrameCount(), 1U);
    set.reset("swim"); // unknown: nothing happens
    set.resetAll();
    EXPECT_EQ(walk->getFrameCount(), 0U);
    EXPECT_EQ(set.find("walk"), walk); // reset keeps the animation
}

} // namespace
} // namespace qz::middleware
