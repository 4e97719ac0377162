// An armature in an engine whose y axis points up: the data's y axis points down the screen and its rotations turn
// clockwise, so every global matrix maps the data's frame onto the engine's with y mirrored. The expected places
// are worked out here from the data's numbers: each bone starts at the end of its parent, turned by its own
// rotation from the parent's direction, clockwise on screen.
#include <gtest/gtest.h>

#include <cmath>

#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A chain of three bones from (20, 10) of the data: 40, 30 and 20 long, turned 30, 60 and -45 degrees, with "tip" at
// the end of the last. "bend" turns "mid" a further 90 degrees over its second.
const char* kChainJson = R"({"name": "upright", "version": "5.5", "frameRate": 10, "armature": [{"name": "upright",
  "frameRate": 10,
  "bone": [
    {"name": "base", "length": 40, "transform": {"x": 20, "y": 10, "skX": 30, "skY": 30}},
    {"name": "mid", "parent": "base", "length": 30, "transform": {"x": 40, "skX": 60, "skY": 60}},
    {"name": "end", "parent": "mid", "length": 20, "transform": {"x": 30, "skX": -45, "skY": -45}},
    {"name": "tip", "parent": "end", "transform": {"x": 20}},
    {"name": "level", "parent": "mid", "inheritRotation": false}],
  "animation": [{"name": "bend", "duration": 10, "playTimes": 1,
    "bone": [{"name": "mid", "rotateFrame": [{"duration": 10, "tweenEasing": 0, "rotate": 0}, {"duration": 0, "rotate": 90}]}]}]
}]})";

struct Point {
    double x, y;
};

// Where the chain's joints are on a y-up screen when "mid" is turned by `extra` degrees more than its data says:
// walked in the data's frame (y down, clockwise angles), then mirrored.
Point chainJoint(int joints, double extra) {
    const double lengths[] = {40, 30, 20};
    const double turns[] = {30, 60 + extra, -45};
    double x = 20, y = 10, direction = 0;
    for (int i = 0; i < joints; ++i) {
        direction += turns[i] * kPi / 180;
        x += lengths[i] * std::cos(direction);
        y += lengths[i] * std::sin(direction);
    }
    return {x, -y};
}

db::Armature* build(dbtest::TestFactory& factory) {
    EXPECT_NE(factory.parseDragonBonesData(kChainJson), nullptr);
    return factory.buildArmature("upright");
}

}  // namespace

TEST(DragonBonesUpright, AChainStandsUprightAndTurnsClockwiseOnScreen) {
    dbtest::TestFactory factory(false);
    db::Armature* armature = build(factory);
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("bend");
    struct Case {
        float advance;
        double extra;  // the turn "bend" adds to "mid" by then, degrees
    } cases[] = {{0.0f, 0.0}, {0.5f, 45.0}, {0.25f, 67.5}};
    for (const Case& c : cases) {
        armature->advanceTime(c.advance);
        SCOPED_TRACE(c.extra);
        const db::Matrix& base = armature->getBone("base")->globalTransformMatrix;
        EXPECT_NEAR(base.tx, 20.0, 1e-4);
        EXPECT_NEAR(base.ty, -10.0, 1e-4) << "10 below the origin on screen";
        const db::Matrix& tip = armature->getBone("tip")->globalTransformMatrix;
        const Point expected = chainJoint(3, c.extra);
        EXPECT_NEAR(tip.tx, expected.x, 1e-3);
        EXPECT_NEAR(tip.ty, expected.y, 1e-3);
        // The last bone points down and right on screen: its direction, clockwise from the x axis by the sum.
        const db::Matrix& end = armature->getBone("end")->globalTransformMatrix;
        const double direction = (30 + 60 + c.extra - 45) * kPi / 180;
        EXPECT_NEAR(end.a, std::cos(direction), 1e-5);
        EXPECT_NEAR(end.b, -std::sin(direction), 1e-5);
        // Its own y axis (down the screen in the data) points clockwise a quarter further, down on screen too.
        EXPECT_NEAR(end.c, std::cos(direction + kPi / 2), 1e-5);
        EXPECT_NEAR(end.d, -std::sin(direction + kPi / 2), 1e-5);
        // A bone that does not inherit its parent's rotation lies along the screen's x axis, its y axis down.
        const db::Matrix& level = armature->getBone("level")->globalTransformMatrix;
        const Point joint = chainJoint(1, c.extra);
        EXPECT_NEAR(level.tx, joint.x, 1e-3);
        EXPECT_NEAR(level.ty, joint.y, 1e-3);
        EXPECT_NEAR(level.a, 1.0, 1e-5);
        EXPECT_NEAR(level.b, 0.0, 1e-5);
        EXPECT_NEAR(level.c, 0.0, 1e-5);
        EXPECT_NEAR(level.d, -1.0, 1e-5);
    }
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}

// Flipping an armature mirrors what the engine shows: flipped in y, a y-up engine shows the data's own picture.
TEST(DragonBonesUpright, FlipsMirrorTheUprightArmature) {
    struct Case {
        bool flipX, flipY;
        double sx, sy;  // the mirror of the data's picture on screen
    } cases[] = {{false, false, 1, -1}, {false, true, 1, 1}, {true, false, -1, -1}, {true, true, -1, 1}};
    dbtest::TestFactory factory(false);
    db::Armature* armature = build(factory);
    ASSERT_NE(armature, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flipX) + std::to_string(c.flipY));
        armature->setFlipX(c.flipX);
        armature->setFlipY(c.flipY);
        armature->advanceTime(0.0f);
        const Point data = chainJoint(3, 0);
        const db::Matrix& tip = armature->getBone("tip")->globalTransformMatrix;
        EXPECT_NEAR(tip.tx, c.sx * data.x, 1e-3);
        EXPECT_NEAR(tip.ty, c.sy * -data.y, 1e-3);
    }
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}
