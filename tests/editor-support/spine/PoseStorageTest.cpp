// What posing reads from compact storage: a curve's sampled bezier, the flags bones and slots keep beside their
// pointers, and the children lists a skeleton makes when they are first asked for.

#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace spine;
using namespace spinetest;

namespace {

// The bezier from (0, 0) to (1, 1) through the two control points, at parameter t.
void bezier(double cx1, double cy1, double cx2, double cy2, double t, double &x, double &y) {
    const double u = 1 - t;
    x = 3 * u * u * t * cx1 + 3 * u * t * t * cx2 + t * t * t;
    y = 3 * u * u * t * cy1 + 3 * u * t * t * cy2 + t * t * t;
}

// A curve is ten straight segments between the bezier's points at t = 0, 0.1, ..., 1: at a point's x the percent is
// its y, halfway along a segment it is halfway between the segment's ends, and the ends are 0 and 1.
TEST(SpineCurve, PercentFollowsTheTenSegmentsOfTheBezier) {
    const struct {
        float cx1, cy1, cx2, cy2;
    } curves[] = {{0.25f, 0, 0.75f, 1}, {0.5f, 0.1f, 0.9f, 0.4f}, {0, 0, 1, 1}, {0.1f, 0.9f, 0.2f, 1}};
    RotateTimeline timeline(2);
    for (const auto &c : curves) {
        SCOPED_TRACE(testing::Message() << "curve " << c.cx1 << ", " << c.cy1 << ", " << c.cx2 << ", " << c.cy2);
        timeline.setCurve(0, c.cx1, c.cy1, c.cx2, c.cy2);
        double prevX = 0, prevY = 0;
        for (int k = 1; k <= 10; ++k) {
            double x, y;
            bezier(c.cx1, c.cy1, c.cx2, c.cy2, k / 10.0, x, y);
            const double midX = (prevX + x) / 2, midY = (prevY + y) / 2;
            EXPECT_NEAR(timeline.getCurvePercent(0, static_cast<float>(midX)), midY, 2e-5) << "segment " << k;
            if (k < 10) {
                EXPECT_NEAR(timeline.getCurvePercent(0, static_cast<float>(x)), y, 2e-5) << "point " << k;
            }
            prevX = x;
            prevY = y;
        }
        EXPECT_NEAR(timeline.getCurvePercent(0, 0), 0, 1e-6);
        EXPECT_NEAR(timeline.getCurvePercent(0, 1), 1, 1e-6);
        EXPECT_NEAR(timeline.getCurvePercent(0, 2), 1, 1e-6); // past the end: clamped
    }
    // A frame turned linear or stepped again forgets its bezier.
    timeline.setLinear(0);
    EXPECT_EQ(timeline.getCurvePercent(0, 0.3f), 0.3f);
    timeline.setStepped(0);
    EXPECT_EQ(timeline.getCurvePercent(0, 0.3f), 0.0f);
}

// The segment a percent falls in is the first whose end lies at or past it, also on a curve whose control points
// lie outside the unit square and whose sampled points turn back: the percent is then, to the bit, the straight
// line along that segment between the sampled points the curve reports.
TEST(SpineCurve, SegmentIsTheFirstWhoseEndReachesThePercent) {
    const struct {
        float cx1, cy1, cx2, cy2;
        bool turnsBack;
    } curves[] = {{0.25f, 0, 0.75f, 1, false}, {0.9f, 0.1f, 0.1f, 0.9f, false}, {1.6f, 0.2f, -0.8f, 0.7f, true},
                  {-0.4f, 1.3f, 1.4f, -0.3f, true}, {0, 0, 0, 0, false}};
    RotateTimeline timeline(2);
    for (const auto &c : curves) {
        SCOPED_TRACE(testing::Message() << "curve " << c.cx1 << ", " << c.cy1 << ", " << c.cx2 << ", " << c.cy2);
        timeline.setCurve(0, c.cx1, c.cy1, c.cx2, c.cy2);
        // The segments' ends: the nine sampled points, then (1, 1).
        const float *sampled = timeline.getCurves().buffer() + 1;
        float endX[10], endY[10];
        bool backwards = false;
        for (int k = 0; k < 10; ++k) {
            endX[k] = k < 9 ? sampled[2 * k] : 1;
            endY[k] = k < 9 ? sampled[2 * k + 1] : 1;
            backwards = backwards || (k > 0 && endX[k] < endX[k - 1]);
        }
        EXPECT_EQ(backwards, c.turnsBack);
        std::vector<float> percents;
        for (int j = 0; j <= 64; ++j) percents.push_back(static_cast<float>(j) / 64);
        percents.insert(percents.end(), endX, endX + 9);
        for (float percent : percents) {
            if (percent < 0 || percent > 1) continue;
            int k = 0;
            while (k < 9 && !(endX[k] >= percent)) ++k;
            const float startX = k == 0 ? 0 : endX[k - 1], startY = k == 0 ? 0 : endY[k - 1];
            const float expected = startY + (endY[k] - startY) / (endX[k] - startX) * (percent - startX);
            EXPECT_EQ(timeline.getCurvePercent(0, percent), expected) << "percent " << percent << ", segment " << k;
        }
    }
}

std::unique_ptr<SkeletonData> readJson(Atlas &atlas, const char *json) {
    SkeletonJson reader(&atlas);
    std::unique_ptr<SkeletonData> data(reader.readSkeletonData(json));
    EXPECT_TRUE(data) << (reader.getError().buffer() ? reader.getError().buffer() : "");
    return data;
}

const char *kTree = R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"}, {"name": "b", "parent": "root"},
  {"name": "a1", "parent": "a"}, {"name": "b1", "parent": "b"}, {"name": "a2", "parent": "a"}],
  "slots": [{"name": "dark", "bone": "a1", "dark": "ff0000"}, {"name": "plain", "bone": "b1"}]})";

// Each of a bone's flags (applied values valid, active) and a slot's dark-colour flag reads back as set in every
// combination, and none of them moves the skeleton or bone they are kept beside.
TEST(SpinePoseFlags, EveryCombinationReadsBackBesideItsPointer) {
    CountingTextureLoader loader;
    Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
    std::unique_ptr<SkeletonData> data = readJson(atlas, kTree);
    ASSERT_TRUE(data);
    Skeleton skeleton(data.get());
    for (int bits = 0; bits < 4; ++bits) {
        for (Bone *bone : {skeleton.getBones()[0], skeleton.getBones()[3]}) {
            bone->setAppliedValid(bits & 1);
            bone->setActive(bits & 2);
            EXPECT_EQ(bone->isAppliedValid(), (bits & 1) != 0) << bits;
            EXPECT_EQ(bone->isActive(), (bits & 2) != 0) << bits;
            EXPECT_EQ(&bone->getSkeleton(), &skeleton) << bits;
        }
        EXPECT_EQ(skeleton.getBones()[3]->getParent(), skeleton.getBones()[1]);
    }
    Slot &dark = *skeleton.getSlots()[0], &plain = *skeleton.getSlots()[1];
    EXPECT_TRUE(dark.hasDarkColor());
    EXPECT_FALSE(plain.hasDarkColor());
    EXPECT_EQ(&dark.getBone(), skeleton.getBones()[3]);
    EXPECT_EQ(&plain.getBone(), skeleton.getBones()[4]);
    EXPECT_EQ(&dark.getSkeleton(), &skeleton);
    // A bone that is not active is skipped by the timelines, not by the world transform.
    Bone &a1 = *skeleton.getBones()[3];
    a1.setActive(false);
    a1.setX(5);
    skeleton.updateWorldTransform();
    EXPECT_FLOAT_EQ(a1.getWorldX(), 5);
    EXPECT_TRUE(a1.isAppliedValid());
    EXPECT_FALSE(a1.isActive());
}

// The children lists hold, for each bone, the bones whose parent it is in the order of the data, whether asked for
// before or after an update order that needed them; a bone made apart is in no list and has none.
TEST(SpineSkeleton, ChildrenAreListedInTheOrderOfTheData) {
    CountingTextureLoader loader;
    Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
    std::unique_ptr<SkeletonData> data = readJson(atlas, kTree);
    ASSERT_TRUE(data);
    const std::vector<std::vector<int>> expected = {{1, 2}, {3, 5}, {4}, {}, {}, {}};
    const auto check = [&expected](Skeleton &skeleton) {
        Vector<Bone *> &bones = skeleton.getBones();
        for (size_t i = 0; i < expected.size(); ++i) {
            Vector<Bone *> &children = bones[i]->getChildren();
            ASSERT_EQ(children.size(), expected[i].size()) << i;
            for (size_t c = 0; c < children.size(); ++c)
                EXPECT_EQ(children[c], bones[static_cast<size_t>(expected[i][c])]) << i;
        }
    };
    Skeleton fresh(data.get());
    check(fresh);
    BoneData freeData(0, String("free"));
    Bone apart(freeData, fresh, fresh.getBones()[1]);
    EXPECT_EQ(apart.getChildren().size(), 0u);
    EXPECT_EQ(fresh.getBones()[1]->getChildren().size(), 2u);

    // An IK constraint makes the update order walk the children of the bones it moves.
    std::unique_ptr<SkeletonData> constrained = readJson(atlas, R"({"bones": [{"name": "root"},
      {"name": "a", "parent": "root"}, {"name": "b", "parent": "root"}, {"name": "a1", "parent": "a", "x": 4},
      {"name": "b1", "parent": "b"}, {"name": "a2", "parent": "a"}],
      "ik": [{"name": "reach", "bones": ["a"], "target": "b1"}]})");
    ASSERT_TRUE(constrained);
    Skeleton posed(constrained.get());
    posed.findBone(String("b1"))->setY(10);
    posed.updateWorldTransform();
    check(posed);
    // The constraint turned a to point at b1, straight up: its child a1 follows it.
    EXPECT_NEAR(posed.findBone(String("a1"))->getWorldX(), 0, 1e-4);
    EXPECT_NEAR(posed.findBone(String("a1"))->getWorldY(), 4, 1e-4);
}

} // namespace

namespace {

// The tree's skeleton, which the timelines below pose.
class SpineTimeline : public testing::Test {
protected:
    void SetUp() override {
        data = readJson(atlas, kTree);
        ASSERT_TRUE(data);
        posed = std::make_unique<Skeleton>(data.get());
    }
    CountingTextureLoader loader;
    Atlas atlas{String(fixturePath("fixtures.atlas").c_str()), &loader};
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> posed;
};

// Between two frames the percent is the share of the later frame's time gone, whatever the frames' lengths, for
// each kind of value a timeline keys; moving a frame's time moves the share with it. Each value within 1e-5 of its
// size of the one worked out by hand.
TEST_F(SpineTimeline, PercentIsTheShareOfTheFramesOwnLength) {
    Skeleton &skeleton = *posed;
    Bone &bone = *skeleton.getBones()[1];
    Slot &slot = *skeleton.getSlots()[1];
    // Frames at 0, 0.5 and 2.5 keying 0, 10 and 30 (a red of 0, 0.5 and 1).
    RotateTimeline rotate(3);
    TranslateTimeline translate(3);
    ColorTimeline color(3);
    rotate.setBoneIndex(1);
    translate.setBoneIndex(1);
    color.setSlotIndex(1);
    const float times[] = {0, 0.5f, 2.5f}, values[] = {0, 10, 30};
    for (int i = 0; i < 3; ++i) {
        rotate.setFrame(i, times[i], values[i]);
        translate.setFrame(i, times[i], values[i], -values[i]);
        color.setFrame(i, times[i], values[i] / 30, 1, 1, 1);
    }
    const auto check = [&](float time, float expected) {
        for (Timeline *timeline : std::initializer_list<Timeline *>{&rotate, &translate, &color})
            timeline->apply(skeleton, 0, time, nullptr, 1, MixBlend_Setup, MixDirection_In);
        EXPECT_NEAR(bone.getRotation(), expected, 1e-5 * 30) << "at " << time;
        EXPECT_NEAR(bone.getX(), expected, 1e-5 * 30) << "at " << time;
        EXPECT_NEAR(bone.getY(), -expected, 1e-5 * 30) << "at " << time;
        EXPECT_NEAR(slot.getColor().r, expected / 30, 1e-5) << "at " << time;
    };
    check(0.25f, 5);
    check(1, 15);  // a quarter of the two seconds from 0.5 to 2.5
    check(2, 25);
    // The middle frame moved to 1.5: the first frame lasts 1.5 seconds, the second one.
    rotate.setFrame(1, 1.5f, 10);
    translate.setFrame(1, 1.5f, 10, -10);
    color.setFrame(1, 1.5f, 10.0f / 30, 1, 1, 1);
    check(1, 20.0f / 3);
    check(2, 20);
}

// Every frame of a timeline is found, however many it has: at each frame's time the value is the frame's own, and
// between two frames the straight way between theirs (frame i at 0.5 i seconds keys 4 i, so that a quarter into a
// frame adds exactly 1). The counts lie about the longest timeline whose frames are all compared at once. Frames
// set from the last to the first (each time first out of order with the others set) find the same values.
TEST_F(SpineTimeline, EveryFrameIsFoundWhateverTheFrameCount) {
    Skeleton &skeleton = *posed;
    Bone &bone = *skeleton.getBones()[1];
    Slot &slot = *skeleton.getSlots()[1];
    for (const int count : {2, 3, 7, 8, 9, 12}) {
        for (const bool backwards : {false, true}) {
            RotateTimeline rotate(count);
            TranslateTimeline translate(count);
            ColorTimeline color(count);
            rotate.setBoneIndex(1);
            translate.setBoneIndex(1);
            color.setSlotIndex(1);
            for (int n = 0; n < count; ++n) {
                const int i = backwards ? count - 1 - n : n;
                const float time = 0.5f * static_cast<float>(i), value = 4 * static_cast<float>(i);
                rotate.setFrame(i, time, value);
                translate.setFrame(i, time, value, -value);
                color.setFrame(i, time, value / 64, 1, 1, 1);
            }
            for (int quarter = 0; quarter <= 4 * (count - 1); ++quarter) {
                const float time = 0.125f * static_cast<float>(quarter), expected = static_cast<float>(quarter);
                for (Timeline *timeline : std::initializer_list<Timeline *>{&rotate, &translate, &color})
                    timeline->apply(skeleton, 0, time, nullptr, 1, MixBlend_Setup, MixDirection_In);
                SCOPED_TRACE(testing::Message() << count << " frames" << (backwards ? " set backwards" : "")
                                                << ", at " << time);
                EXPECT_NEAR(bone.getRotation(), expected, 1e-5 * 64);
                EXPECT_NEAR(bone.getX(), expected, 1e-5 * 64);
                EXPECT_NEAR(bone.getY(), -expected, 1e-5 * 64);
                EXPECT_NEAR(slot.getColor().r, expected / 64, 1e-5);
            }
        }
    }
}

// A keyed colour is each channel's straight way between the frames, then clamped to [0, 1] on its own: a quarter of
// the way from (-1, 0.25, 2, 0.5) to (1, 0.75, 0, 0.5) is (-0.5, 0.375, 1.5, 0.5), which shows as (0, 0.375, 1, 0.5);
// past the last frame its channels are clamped the same way, and a channel that is no number stays none. Halves
// and quarters keep the ways exact, so that each channel is the value worked out by hand to the bit. The light
// colour of a two-colour timeline is the same.
TEST_F(SpineTimeline, KeyedColoursAreClampedChannelByChannel) {
    Skeleton &skeleton = *posed;
    Slot &slot = *skeleton.getSlots()[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float time;
        float from[4], to[4];
        float expected[4];
    } cases[] = {
        {0.25f, {-1, 0.25f, 2, 0.5f}, {1, 0.75f, 0, 0.5f}, {0, 0.375f, 1, 0.5f}},
        {0.5f, {0, 1, 1.5f, -2}, {1, 0, -1.5f, 2}, {0.5f, 0.5f, 0, 0}},
        {4, {0, 0, 0, 0}, {-0.5f, 1.25f, 0.75f, 3}, {0, 1, 0.75f, 1}},
        {0.5f, {nan, 0.25f, 0.5f, 1}, {1, 0.75f, 0.5f, 1}, {nan, 0.5f, 0.5f, 1}},
    };
    const auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const auto &c : cases) {
        ColorTimeline color(2);
        TwoColorTimeline twoColor(2);
        color.setSlotIndex(0);
        twoColor.setSlotIndex(0);
        color.setFrame(0, 0, c.from[0], c.from[1], c.from[2], c.from[3]);
        color.setFrame(1, 1, c.to[0], c.to[1], c.to[2], c.to[3]);
        twoColor.setFrame(0, 0, c.from[0], c.from[1], c.from[2], c.from[3], 0, 0, 0);
        twoColor.setFrame(1, 1, c.to[0], c.to[1], c.to[2], c.to[3], 0, 0, 0);
        for (Timeline *timeline : std::initializer_list<Timeline *>{&color, &twoColor}) {
            slot.getColor().set(0.125f, 0.125f, 0.125f, 0.125f);
            timeline->apply(skeleton, 0, c.time, nullptr, 1, MixBlend_First, MixDirection_In);
            const Color &shown = slot.getColor();
            const float channels[4] = {shown.r, shown.g, shown.b, shown.a};
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(same(channels[i], c.expected[i]))
                    << (timeline == &color ? "colour" : "two colours") << " at " << c.time << ", channel " << i
                    << ": " << channels[i] << " for " << c.expected[i];
        }
    }
}

// Frames out of order pose as halving the frames finds them, however they came to be out of order, and in order
// again once their times are: frames at 0, 2, 1 and 3 keying 0, 20, 50 and 30 take, at 1.2, the way from the frame
// at 1 to the one at 3 (a tenth of it: 48), where counting the earlier times would take the way from 2 back to 1.
TEST_F(SpineTimeline, FramesOutOfOrderPoseAsHalvingFindsThem) {
    Skeleton &skeleton = *posed;
    Bone &bone = *skeleton.getBones()[1];
    TranslateTimeline translate(4);
    translate.setBoneIndex(1);
    const auto xAt = [&](float time) {
        translate.apply(skeleton, 0, time, nullptr, 1, MixBlend_Setup, MixDirection_In);
        return bone.getX();
    };
    const float times[] = {0, 2, 1, 3}, values[] = {0, 20, 50, 30};
    for (int i = 0; i < 4; ++i) translate.setFrame(i, times[i], values[i], 0);
    EXPECT_NEAR(xAt(1.2f), 48, 1e-4);
    // Out of order through the frame at 1 moved last, the same frames key the same pose.
    TranslateTimeline moved(4);
    moved.setBoneIndex(1);
    for (int i : {0, 1, 3}) moved.setFrame(i, times[i], values[i], 0);
    moved.setFrame(2, times[2], values[2], 0);
    moved.apply(skeleton, 0, 1.2f, nullptr, 1, MixBlend_Setup, MixDirection_In);
    EXPECT_NEAR(bone.getX(), 48, 1e-4);
    // The frame at 2 moved to 0.5: in order, 1.2 is a tenth of the way from 1 to 3 still, and 0.75 half way from
    // 0.5 to 1 (35).
    translate.setFrame(1, 0.5f, 20, 0);
    EXPECT_NEAR(xAt(1.2f), 48, 1e-4);
    EXPECT_NEAR(xAt(0.75f), 35, 1e-4);
}

} // namespace
