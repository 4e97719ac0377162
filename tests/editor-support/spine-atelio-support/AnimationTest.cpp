// The skeleton animation on its tracks: notifications delivered after the frame's step and in order, a listener
// that changes tracks, entry listeners and their dispose, names the data lacks, the first pose of setAnimation,
// and the time scales.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor-support/spine-atelio-support/AdapterFixtures.h"
#include "editor-support/spine-atelio-support/SkeletonAnimation.h"

namespace qz::test {
namespace {

// A root that moves 10 along x over one second ("move", with an event at 0.5) and a second animation ("jump").
std::string animatedJson() {
    return skeletonJson("", slotJson("s0", "a"), R"("s0":{)" + regionJson("a", "red") + "}",
                        R"({"move":{"bones":{"root":{"translate":[{"time":0,"x":0},{"time":1,"x":10}]}},)"
                        R"("events":[{"time":0.5,"name":"step"}]},)"
                        R"("jump":{"bones":{"root":{"translate":[{"time":0,"y":0},{"time":1,"y":20}]}}}})") ;
}

class AnimationTest : public AdapterFixture {
protected:
    void SetUp() override {
        AdapterFixture::SetUp();
        std::string json = animatedJson();
        // The events list the names the animations use.
        json.insert(json.find(R"("animations")"), R"("events":{"step":{}},)");
        registerData("anim", json);
        animation = new SkeletonAnimation();
        animation->initWithUUID("anim");
        animation->setRenderEntity(entity.get());
        animation->beginSchedule();
    }
    void TearDown() override {
        animation = nullptr;
        SkeletonAnimation::setGlobalTimeScale(1);
        AdapterFixture::TearDown();
    }
    float rootX() { return animation->findBone("root")->getX(); }

    IntrusivePtr<SkeletonAnimation> animation;
};

TEST_F(AnimationTest, NotificationsArriveAfterTheStepStateListenersFirst) {
    std::vector<std::string> log;
    animation->setStartListener([&](spine::TrackEntry *) { log.push_back("start x=" + std::to_string(static_cast<int>(rootX()))); });
    animation->setEventListener([&](spine::TrackEntry *, spine::Event *e) { log.push_back(std::string("event ") + e->getData().getName().buffer()); });
    animation->setCompleteListener([&](spine::TrackEntry *) { log.push_back("complete"); });
    spine::TrackEntry *entry = animation->setAnimation(0, "move", false);
    ASSERT_NE(entry, nullptr);
    animation->setTrackStartListener(entry, [&](spine::TrackEntry *) { log.push_back("track start"); });
    animation->setTrackEventListener(entry, [&](spine::TrackEntry *, spine::Event *) { log.push_back("track event"); });
    EXPECT_TRUE(log.empty()); // nothing from inside setAnimation
    manager()->update(0.6F);
    // Delivered once the state was applied: the root has moved 6 when the start listener runs. The entry's own
    // listeners were set after its start had been queued, so they hear only what came later.
    EXPECT_EQ(log, (std::vector<std::string>{"start x=6", "event step", "track event"}));
    log.clear();
    manager()->update(0.5F);
    EXPECT_EQ(log, (std::vector<std::string>{"complete"}));
}

TEST_F(AnimationTest, AListenerThatSetsAnAnimationHearsItsEventsAtTheNextDispatch) {
    std::vector<std::string> log;
    int starts = 0;
    animation->setStartListener([&](spine::TrackEntry *e) {
        log.push_back(std::string("start ") + e->getAnimation()->getName().buffer());
        if (++starts == 1) animation->setAnimation(0, "jump", true);
    });
    animation->setInterruptListener([&](spine::TrackEntry *e) { log.push_back(std::string("interrupt ") + e->getAnimation()->getName().buffer()); });
    animation->setAnimation(0, "move", true);
    manager()->update(0.1F);
    EXPECT_EQ(log, (std::vector<std::string>{"start move"}));
    manager()->update(0.1F);
    EXPECT_EQ(log, (std::vector<std::string>{"start move", "interrupt move", "start jump"}));
}

TEST_F(AnimationTest, AnEntrysDisposeListenerRunsOnceAndItsListenersGoWithIt) {
    int disposed = 0;
    spine::TrackEntry *entry = animation->setAnimation(0, "move", false);
    animation->setTrackDisposeListener(entry, [&](spine::TrackEntry *) { ++disposed; });
    ASSERT_NE(entry->getRendererObject(), nullptr);
    manager()->update(0.1F);
    animation->setAnimation(0, "jump", false); // replaces "move" at once: its entry is disposed
    manager()->update(0.1F);
    manager()->update(0.1F);
    EXPECT_EQ(disposed, 1);
}

TEST_F(AnimationTest, AnUnknownNameIsReportedAndChangesNothing) {
    animation->setAnimation(0, "move", true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(animation->setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(animation->addAnimation(1, "fly", true, 0), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[WARN]: Spine: Animation not found: fly"), std::string::npos) << log;
    EXPECT_EQ(animation->getCurrent(0)->getAnimation()->getName(), spine::String("move"));
    // setMix with an unknown side does nothing, silently.
    animation->setMix("move", "fly", 0.5F);
    animation->setMix("move", "jump", 0.5F);
    EXPECT_FLOAT_EQ(animation->getState()->getData()->getMix(animation->findAnimation("move"), animation->findAnimation("jump")), 0.5F);
}

TEST_F(AnimationTest, SetAnimationShowsTheFirstPoseAtOnceAndAddAnimationWaits) {
    animation->setAnimation(0, "jump", false);
    animation->getSkeleton()->findBone("root")->setY(99);
    animation->addAnimation(0, "move", false, 0);
    EXPECT_FLOAT_EQ(animation->findBone("root")->getY(), 99);
    animation->setAnimation(0, "jump", false);
    EXPECT_FLOAT_EQ(animation->findBone("root")->getY(), 0);
}

TEST_F(AnimationTest, TheGlobalAndOwnTimeScalesMultiply) {
    // Each scale on its own, so that one of them ignored (or divided by) shows.
    struct Case {
        float global, own, trackTime;
    };
    for (const Case &c : {Case{0.5F, 1, 0.125F}, Case{1, 2, 0.5F}, Case{2, 0.5F, 0.25F}, Case{0.5F, 0.5F, 0.0625F}}) {
        SkeletonAnimation::setGlobalTimeScale(c.global);
        animation->setTimeScale(c.own);
        spine::TrackEntry *scaled = animation->setAnimation(0, "move", true);
        manager()->update(0.25F);
        EXPECT_FLOAT_EQ(scaled->getTrackTime(), c.trackTime) << "global " << c.global << ", own " << c.own;
        EXPECT_NEAR(rootX(), 10 * c.trackTime, 1e-4) << "global " << c.global << ", own " << c.own;
    }

    SkeletonAnimation::setGlobalTimeScale(0.5F);
    animation->setTimeScale(2);
    spine::TrackEntry *entry = animation->setAnimation(0, "move", true);
    manager()->update(0.25F);
    EXPECT_FLOAT_EQ(entry->getTrackTime(), 0.25F);
    EXPECT_NEAR(rootX(), 2.5F, 1e-4);
    // Paused: nothing advances, but what was queued meanwhile is delivered.
    int completes = 0;
    animation->setCompleteListener([&](spine::TrackEntry *) { ++completes; });
    manager()->update(0.8F); // wraps: one complete queued and delivered
    EXPECT_EQ(completes, 1);
    animation->paused(true);
    manager()->update(5);
    EXPECT_NEAR(entry->getTrackTime(), 1.05F, 1e-5);
}

TEST_F(AnimationTest, ClearingTheTracksReturnsToTheSetupPose) {
    animation->setAnimation(0, "move", true);
    manager()->update(0.5F);
    EXPECT_NEAR(rootX(), 5, 1e-4);
    animation->clearTracks();
    EXPECT_FLOAT_EQ(rootX(), 0);
    EXPECT_EQ(animation->getCurrent(0), nullptr);
}

} // namespace
} // namespace qz::test
