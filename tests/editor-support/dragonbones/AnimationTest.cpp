/*
 * Checks how a DragonBones armature plays its animations, by comparing bone matrices, slot states
 * and recorded events with values worked out independently here. The helpers turn a frame number
 * into local poses and then chain these into global matrices, so the expectations do not come from
 * the runtime under test. A fixture builds the "chain" armature afresh for each test and adds it
 * to the factory's clock. Tests advance either the armature alone, which leaves its events queued,
 * or the whole DragonBones instance, which first delivers queued events and then advances the
 * clock. Event checks therefore need one more step after the advance that raised the events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DragonBonesFixtures.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;
using dbtest::Affine;
using dbtest::kDeg;

namespace {

// y of the cubic from (0, 0) to (1, 1) through (x1, y1), (x2, y2) where its x is p (Newton's method).
double curveAt(double x1, double y1, double x2, double y2, double p) {
    // One coordinate of the curve, with the end points 0 and 1 already put in: the term for 0
    // vanishes and the term for 1 is just t cubed.
    auto bezier = [](double a, double b, double t) {
        const double u = 1.0 - t;
        return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
    };
    // For p of 0 or 1 this first guess is already exact, so the tween meets its key frames without
    // rounding.
    double t = p;
    for (int i = 0; i < 50; ++i) {
        const double u = 1.0 - t;
        const double dx = 3.0 * u * u * x1 + 6.0 * u * t * (x2 - x1) + 3.0 * t * t * (1.0 - x2);
        const double f = bezier(x1, x2, t) - p;
        // The test on dx guards the division below where the curve's x has a flat spot.
        if (std::fabs(f) < 1e-12 || dx == 0.0) {
            break;
        }
        t -= f / dx;
    }
    return bezier(y1, y2, t);
}

// Offsets from a bone's own origin, so the defaults leave the bone in its bind pose: translation
// and rotation are added, scales are multiplied.
struct Pose {
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

// The poses of "move" at frame f, from its key frames and tweens.
void movePoses(double f, Pose& root, Pose& mid, Pose& tip) {
    // Frames 0 to 10 are linear: frame 5 gives root (15, -10) and mid 45 degrees.
    if (f < 10.0) {
        const double p = f / 10.0;
        root.x = 30.0 * p;
        root.y = -20.0 * p;
        mid.rotation = 90.0 * p * kDeg;
    } else if (f < 20.0) {
        // Only root follows the curve in this stretch; mid stays linear. At frame 10 q is 0, which
        // gives (30, -20) and joins the first stretch without a jump.
        const double q = curveAt(0.25, 0.1, 0.25, 1.0, (f - 10.0) / 10.0);
        root.x = 30.0 - 30.0 * q;
        root.y = -20.0 + 30.0 * q;
        // From 90 to -170 degrees the short way: on to 190.
        mid.rotation = (90.0 + 100.0 * (f - 10.0) / 10.0) * kDeg;
    } else {
        // Frame 20 itself lands here, so the last key frame is held from then on.
        root.x = 0.0;
        root.y = 10.0;
        mid.rotation = 190.0 * kDeg;
    }
    // The tip has a single tween over all 20 frames, so its progress does not restart at frame 10.
    const double p = std::min(f / 20.0, 1.0);
    // A quadratic ease-out at half strength: at frame 10, p is 0.5, the full ease would be 0.75,
    // and halfway between them is 0.625. The tip's scales are then 1.625 and 0.6875.
    const double eased = p < 1.0 ? ((1.0 - (1.0 - p) * (1.0 - p)) - p) * 0.5 + p : 1.0;
    tip.scaleX = 1.0 + eased;
    tip.scaleY = 1.0 - 0.5 * eased;
}

// The chain's globals for its animation poses over the data's origins.
std::vector<Affine> chainGlobals(const Pose& root, const Pose& mid, const Pose& tip) {
    // Parents come first, because each bone is placed within its parent's finished global matrix.
    // An error in root's pose therefore shows in mid and tip too.
    const Affine r = Affine::fromPose(10.0 + root.x, root.y, root.rotation, 0.0, root.scaleX, root.scaleY);
    const Affine m = Affine::fromPose(50.0 + mid.x, mid.y, 30.0 * kDeg + mid.rotation, 0.0, mid.scaleX, mid.scaleY)
                         .within(r);
    // The origin's scale of 1.5 multiplies the animated one: 1.625 at frame 10 becomes 2.4375.
    const Affine t =
        Affine::fromPose(40.0 + tip.x, tip.y, tip.rotation, 0.0, 1.5 * tip.scaleX, tip.scaleY).within(m);
    return {r, m, t};
}

// Compares with a tolerance of 1e-4, as the runtime's floats are set against poses computed in
// double. The bone's name and the moment go into the failure message.
void expectGlobal(db::Armature* armature, const char* name, const Affine& expected, const std::string& when) {
    const db::Matrix& m = armature->getBone(name)->globalTransformMatrix;
    EXPECT_TRUE(dbtest::matrixNear(m, expected, 1e-4)) << name << " " << when;
}

// Owns the factory, from which the armature and its proxy are borrowed. The armature must be
// disposed before the factory goes, which TearDown sees to.
class DragonBonesAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running, so tests may use the armature
        // and proxy without checking them.
        ASSERT_NE(factory.parseDragonBonesData(dbtest::kChainJson), nullptr);
        ASSERT_NE(factory.parseTextureAtlasData(dbtest::kAtlasJson, nullptr), nullptr);
        armature = factory.buildArmature("chain");
        ASSERT_NE(armature, nullptr);
        proxy = factory.proxyOf(armature);
        // Without this, step() would deliver events but not move the armature.
        factory.getClock()->add(armature);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no armature to dispose.
        if (armature != nullptr) {
            armature->dispose();
            // Disposal is only buffered; this advance of no time carries it out while the factory
            // still lives.
            factory.getDragonBones()->advanceTime(0.0f);
        }
    }
    // Delivers the events queued so far, then moves the clock, so events raised by one step arrive
    // with the next.
    void step(float seconds) { factory.getDragonBones()->advanceTime(seconds); }

    dbtest::TestFactory factory;
    db::Armature* armature = nullptr;
    dbtest::RecordingProxy* proxy = nullptr;
};

}  // namespace

TEST_F(DragonBonesAnimation, ChainFollowsTheTimelinesAtKnownTimes) {
    ASSERT_NE(armature->getAnimation()->play("move"), nullptr);
    // The start, a point inside each stretch, the key frame between them and the end. 0.35 s is
    // frame 3.5 and 1.45 s is frame 14.5, as the data runs at 10 frames a second.
    const float times[] = {0.0f, 0.35f, 1.0f, 1.45f, 2.0f};
    float previous = 0.0f;
    for (float t : times) {
        // The armature takes elapsed time, not a position: reaching 1.45 s from 1.0 s passes 0.45.
        armature->advanceTime(t - previous);
        previous = t;
        Pose root, mid, tip;
        movePoses(10.0 * t, root, mid, tip);
        const auto expected = chainGlobals(root, mid, tip);
        const std::string when = "at " + std::to_string(t) + " s";
        expectGlobal(armature, "root", expected[0], when);
        expectGlobal(armature, "mid", expected[1], when);
        expectGlobal(armature, "tip", expected[2], when);
    }
    // The last time, 2.0 s, is the full 20 frames of "move".
    EXPECT_TRUE(armature->getAnimation()->isCompleted());
}

TEST_F(DragonBonesAnimation, SlotTimelinesSetDisplayColourAndDeform) {
    auto* hand = static_cast<dbtest::RecordingSlot*>(armature->getSlot("hand"));
    auto* body = static_cast<dbtest::RecordingSlot*>(armature->getSlot("body"));
    auto* skin = static_cast<dbtest::RecordingSlot*>(armature->getSlot("skin"));
    EXPECT_EQ(hand->getDisplayIndex(), 1) << "the slot's own display index before any display timeline";
    EXPECT_FLOAT_EQ(body->lastColor.alphaMultiplier, 0.5f) << "the slot's colour from its data";
    EXPECT_EQ(hand->getBlendMode(), db::BlendMode::Add);
    ASSERT_NE(skin->getDeformVertices(), nullptr);
    EXPECT_NE(skin->getDeformVertices()->verticesData, nullptr);
    EXPECT_TRUE(skin->getDeformVertices()->vertices.empty()) << "no deform values before a deform timeline";

    armature->getAnimation()->play("move");
    armature->advanceTime(0.5f);  // frame 5
    EXPECT_EQ(hand->getDisplayIndex(), 0);
    EXPECT_NEAR(body->lastColor.redMultiplier, 0.5f, 1e-6);
    EXPECT_NEAR(body->lastColor.alphaMultiplier, 0.6f, 1e-6);
    const db::DeformVertices* deform = skin->getDeformVertices();
    ASSERT_NE(deform, nullptr);
    // Half of the key frame's offset (4, -2) for the second vertex; the other three vertices stay
    // put.
    const std::vector<float> halfway = {0, 0, 2, -1, 0, 0, 0, 0};
    EXPECT_EQ(deform->vertices, halfway);
    // Kept to show that later changes of the deform reach the slot as further mesh updates.
    const int meshUpdates = skin->meshUpdates;
    EXPECT_GT(meshUpdates, 0);

    armature->advanceTime(1.0f);  // frame 15: the last key frames hold
    EXPECT_EQ(hand->getDisplayIndex(), 1);
    EXPECT_NEAR(body->lastColor.redMultiplier, 0.0f, 1e-6);
    EXPECT_NEAR(body->lastColor.alphaMultiplier, 0.2f, 1e-6);
    const std::vector<float> last = {0, 0, 4, -2, 0, 0, 0, 0};
    EXPECT_EQ(deform->vertices, last);
    EXPECT_GT(skin->meshUpdates, meshUpdates);

    // The weighted mesh gets one deform pair per vertex-bone pair, in each bone's bind space: vertex 1 moves
    // (0, 4), which is (0, 4) for the root and (4, 0) for mid bound a quarter turned.
    skin->setDisplayIndex(1);
    ASSERT_NE(skin->getDeformVertices()->verticesData, nullptr);
    // Passing no time applies the deform to the newly shown mesh while the animation stays at
    // frame 15.
    armature->advanceTime(0.0f);
    const std::vector<float> weighted = {0, 0, 0, 4, 4, 0, 0, 0};
    // The sizes must agree before the loop indexes both. Eight floats are four vertex-bone pairs,
    // with vertex 1 in the second and third.
    ASSERT_EQ(skin->getDeformVertices()->vertices.size(), weighted.size());
    for (std::size_t i = 0; i < weighted.size(); ++i) {
        EXPECT_NEAR(skin->getDeformVertices()->vertices[i], weighted[i], 1e-5) << i;
    }
    ASSERT_EQ(skin->getDeformVertices()->bones.size(), 2u);
    EXPECT_EQ(skin->getDeformVertices()->bones[0], armature->getBone("root"));
    EXPECT_EQ(skin->getDeformVertices()->bones[1], armature->getBone("mid"));

    // An animation without deform timelines gives the mesh its own shape back.
    const int before = skin->meshUpdates;
    armature->getAnimation()->play("a");
    armature->advanceTime(0.1f);
    // The values go back to zero, but the array keeps its size of eight.
    EXPECT_EQ(skin->getDeformVertices()->vertices, std::vector<float>(8, 0.0f));
    EXPECT_GT(skin->meshUpdates, before);
}

TEST_F(DragonBonesAnimation, PlayTimesTwoLoopsThenCompletes) {
    // Listeners are set before play() so that the start event is not missed.
    for (const char* type : {db::EventObject::START, db::EventObject::LOOP_COMPLETE, db::EventObject::COMPLETE}) {
        proxy->listened.insert(type);
    }
    db::AnimationState* state = armature->getAnimation()->play("a", 2);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(armature->getAnimation()->isPlaying());
    // Four steps make 2.4 s, enough for both plays and some left over, which must not start a
    // third.
    for (int i = 0; i < 4; ++i) {
        step(0.6f);
    }
    step(0.0f);  // the events of the last advance are dispatched on the next step
    // The final play raises its own loopComplete before complete, hence two of them for two plays.
    const std::vector<std::string> expected = {"start", "loopComplete", "loopComplete", "complete"};
    EXPECT_EQ(proxy->types(), expected);
    EXPECT_TRUE(state->isCompleted());
    EXPECT_FALSE(state->isPlaying());
    EXPECT_TRUE(armature->getAnimation()->isCompleted());
    EXPECT_EQ(state->getCurrentPlayTimes(), 2u);
    EXPECT_FLOAT_EQ(state->getCurrentTime(), state->getTotalTime());
    for (const auto& event : proxy->events) {
        EXPECT_EQ(event.animation, "a");
    }
}

TEST_F(DragonBonesAnimation, FadeBlendsTwoAnimationsByTheirWeights) {
    for (const char* type : {db::EventObject::FADE_IN, db::EventObject::FADE_IN_COMPLETE, db::EventObject::FADE_OUT,
                             db::EventObject::FADE_OUT_COMPLETE}) {
        proxy->listened.insert(type);
    }
    db::Animation* animation = armature->getAnimation();
    db::AnimationState* a = animation->play("a");
    // Lets "a" run to 0.5 s first, so that its frozen time can be told from a restart.
    armature->advanceTime(0.5f);
    db::AnimationState* b = animation->fadeIn("b", 0.4f);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->isFadeOut());
    EXPECT_TRUE(b->isFadeIn());

    armature->advanceTime(0.2f);  // half the fade
    EXPECT_NEAR(a->_weightResult, 0.5f, 1e-6);
    EXPECT_NEAR(b->_weightResult, 0.5f, 1e-6);
    Pose root, mid, tip;
    // "a" does not move root, so root gets just half of b's 20.
    root.x = 0.5 * 20.0;
    // 30 from "a" and -20 from "b" make 10 degrees, or 40 with mid's origin of 30.
    mid.rotation = (0.5 * 60.0 + 0.5 * -40.0) * kDeg;
    auto expected = chainGlobals(root, mid, tip);
    expectGlobal(armature, "root", expected[0], "at half the fade");
    expectGlobal(armature, "mid", expected[1], "at half the fade");
    EXPECT_FLOAT_EQ(a->getCurrentTime(), 0.5f) << "the state fading out stopped where it was";

    armature->advanceTime(0.2f);  // the fade is complete
    // Root is not compared again, but its new position still feeds the expected matrix of mid.
    root.x = 20.0;
    mid.rotation = -40.0 * kDeg;
    expected = chainGlobals(root, mid, tip);
    expectGlobal(armature, "mid", expected[1], "after the fade");
    // A state whose fade has ended is still listed until the next advance removes it.
    armature->advanceTime(0.0f);
    ASSERT_EQ(animation->getStates().size(), 1u) << "the faded-out state has left";
    EXPECT_EQ(animation->getLastAnimationState(), b);

    // The armature was advanced directly so far, so all four fade events are still queued and
    // arrive here together.
    step(0.0f);
    const std::vector<std::string> types = proxy->types();
    const std::vector<std::string> expectedTypes = {"fadeOut", "fadeIn", "fadeOutComplete", "fadeInComplete"};
    EXPECT_EQ(types, expectedTypes);
}

TEST_F(DragonBonesAnimation, FrameAndSoundEventsReachTheirListeners) {
    // The proxy listens for frame events alone, yet the sound event below reaches it too, since
    // the event manager hears sounds.
    proxy->listened.insert(db::EventObject::FRAME_EVENT);
    armature->getAnimation()->play("loop");
    step(0.3f);
    step(0.3f);  // crosses frame 5
    EXPECT_TRUE(proxy->events.empty()) << "queued until the next step";
    // Delivers what frame 5 queued, then moves on to 1.1 s.
    step(0.5f);  // wraps the loop: no listener for loopComplete
    ASSERT_EQ(proxy->events.size(), 2u);
    EXPECT_EQ(proxy->events[0].type, "frameEvent");
    EXPECT_EQ(proxy->events[0].name, "hit");
    EXPECT_EQ(proxy->events[0].bone, "tip");
    EXPECT_EQ(proxy->events[1].type, "soundEvent");
    EXPECT_EQ(proxy->events[1].name, "step");
    ASSERT_EQ(factory.eventManager()->events.size(), 1u) << "the event manager hears the sounds only";
    EXPECT_EQ(factory.eventManager()->events[0].type, "soundEvent");

    // Reaches 1.6 s, past frame 5 of the second loop at 1.5 s; the step of no time then delivers
    // its two events.
    step(0.5f);  // frame 5 of the second loop
    step(0.0f);
    EXPECT_EQ(proxy->events.size(), 4u);
    EXPECT_EQ(factory.eventManager()->events.size(), 2u);
}

TEST_F(DragonBonesAnimation, DefaultActionGotoAndStopAndQueries) {
    db::Animation* animation = armature->getAnimation();
    EXPECT_EQ(animation->getLastAnimationName(), "a") << "the data's default action plays on build";
    EXPECT_TRUE(animation->hasAnimation("move"));
    EXPECT_FALSE(animation->hasAnimation("none"));
    EXPECT_EQ(animation->play("none"), nullptr);

    // Frame 10 at 10 frames a second is 1.0 s.
    db::AnimationState* state = animation->gotoAndStopByFrame("move", 10);
    ASSERT_NE(state, nullptr);
    armature->advanceTime(0.3f);
    EXPECT_FLOAT_EQ(state->getCurrentTime(), 1.0f) << "a stopped state stays where it was put";
    EXPECT_FALSE(state->isPlaying());
    Pose root, mid, tip;
    movePoses(10.0, root, mid, tip);
    expectGlobal(armature, "mid", chainGlobals(root, mid, tip)[1], "stopped at frame 10");

    animation->gotoAndPlayByProgress("move", 0.25f);
    armature->advanceTime(0.0f);
    // A quarter of the 2 s of "move".
    EXPECT_FLOAT_EQ(animation->getLastAnimationState()->getCurrentTime(), 0.5f);
    animation->reset();
    EXPECT_EQ(animation->getLastAnimationState(), nullptr);
    EXPECT_FALSE(animation->isCompleted());
}

TEST_F(DragonBonesAnimation, BoneMaskLimitsAStateToABranch) {
    db::AnimationState* state = armature->getAnimation()->play("move");
    state->addBoneMask("mid");  // mid and tip
    EXPECT_TRUE(state->containsBoneMask("tip"));
    EXPECT_FALSE(state->containsBoneMask("root"));
    armature->advanceTime(0.5f);
    Pose root, mid, tip;
    movePoses(5.0, root, mid, tip);
    // Must come after movePoses, which fills root as well: the masked-out bone stays in its bind
    // pose, and the branch hangs from that.
    root = Pose();
    const auto expected = chainGlobals(root, mid, tip);
    expectGlobal(armature, "root", expected[0], "masked");
    expectGlobal(armature, "tip", expected[2], "masked");
}

TEST_F(DragonBonesAnimation, HigherLayersLeaveTheirUnusedWeightToLowerOnes) {
    db::Animation* animation = armature->getAnimation();
    // Otherwise the default "a" would be a third state beside the two made here.
    animation->reset();  // without the default animation
    db::AnimationState* below = animation->fadeIn("b", 0.0f, -1, 0, "", db::AnimationFadeOutMode::All);
    // Fading out nothing is what lets "b" go on playing below.
    db::AnimationState* above = animation->fadeIn("a", 0.0f, -1, 1, "", db::AnimationFadeOutMode::None);
    ASSERT_NE(below, nullptr);
    ASSERT_NE(above, nullptr);
    above->weight = 0.5f;
    armature->advanceTime(0.1f);
    ASSERT_EQ(animation->getStates().size(), 2u);
    EXPECT_EQ(animation->getStates()[0], above) << "higher layers first";
    // "mid": half of layer 1's 60 degrees, then layer 0's -40 with the half left; "root": only layer 0 moves it.
    Pose root, mid, tip;
    // "a" has nothing for root, so its layer uses up no weight there and "b" applies in full.
    root.x = 20.0;
    mid.rotation = (0.5 * 60.0 + 0.5 * -40.0) * kDeg;
    const auto expected = chainGlobals(root, mid, tip);
    expectGlobal(armature, "root", expected[0], "two layers");
    expectGlobal(armature, "mid", expected[1], "two layers");
    // The blend state is left as the last layer set it: layer 0, with the half that layer 1 did
    // not use.
    EXPECT_EQ(armature->getBone("mid")->_blendState.layer, 0);
    EXPECT_FLOAT_EQ(armature->getBone("mid")->_blendState.blendWeight, 0.5f);
}
