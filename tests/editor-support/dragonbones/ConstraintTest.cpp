#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

// "upper" (50 long) and "lower" (40 long, with "finger" at its end) reach for "goal"; "pointer" aims at it alone,
// half way by weight.
const char* kReachJson = R"({"name": "reach", "frameRate": 10, "armature": [{"name": "reach",
  "bone": [
    {"name": "upper", "length": 50},
    {"name": "lower", "parent": "upper", "length": 40, "transform": {"x": 50}},
    {"name": "finger", "parent": "lower", "transform": {"x": 40}},
    {"name": "goal", "transform": {"x": 60, "y": 30}},
    {"name": "pointer", "transform": {"y": 100}}],
  "ik": [
    {"name": "arm", "bone": "lower", "target": "goal", "chain": 1, "bendPositive": @BEND@},
    {"name": "look", "bone": "pointer", "target": "goal", "weight": 0.5}],
  "animation": [{"name": "move", "duration": 10,
    "bone": [{"name": "goal", "translateFrame": [{"duration": 10, "tweenEasing": 0, "x": 0}, {"duration": 0, "x": -30}]}]}]
}]})";

db::Armature* build(dbtest::TestFactory& factory, bool bendPositive) {
    std::string json = kReachJson;
    json.replace(json.find("@BEND@"), 6, bendPositive ? "true" : "false");
    EXPECT_NE(factory.parseDragonBonesData(json.c_str()), nullptr);
    return factory.buildArmature("reach");
}

}  // namespace

// In the data's frame and in a y-up engine's, where the data's clockwise bend is clockwise on screen still.
TEST(DragonBonesConstraints, TwoBoneChainReachesItsTargetBendingAsAsked) {
    for (const bool yDown : {true, false}) {
        for (const bool bendPositive : {true, false}) {
            SCOPED_TRACE(std::string(yDown ? "y down, " : "y up, ") + (bendPositive ? "bend positive" : "bend negative"));
            dbtest::TestFactory factory(yDown);
            db::Armature* armature = build(factory, bendPositive);
            ASSERT_NE(armature, nullptr);
            armature->getAnimation()->play("move");
            for (const float step : {0.0f, 0.5f, 0.25f}) {
                armature->advanceTime(step);
                const db::Matrix& goal = armature->getBone("goal")->globalTransformMatrix;
                const db::Matrix& upper = armature->getBone("upper")->globalTransformMatrix;
                const db::Matrix& lower = armature->getBone("lower")->globalTransformMatrix;
                const db::Matrix& finger = armature->getBone("finger")->globalTransformMatrix;
                EXPECT_NEAR(goal.ty, yDown ? 30.0 : -30.0, 1e-4) << "the goal 30 below the root on screen";
                // The joint stays 50 from the root, the finger (40 along the lower bone) is on the goal.
                EXPECT_NEAR(std::hypot(lower.tx - upper.tx, lower.ty - upper.ty), 50.0, 1e-3);
                EXPECT_NEAR(finger.tx, goal.tx, 2e-3);
                EXPECT_NEAR(finger.ty, goal.ty, 2e-3);
                EXPECT_NEAR(lower.tx + 40 * lower.a, goal.tx, 2e-3);
                EXPECT_NEAR(lower.ty + 40 * lower.b, goal.ty, 2e-3);
                // On screen the lower bone turns clockwise from the upper one when bending positive: a positive
                // cross product with y down, a negative one with y up.
                const double turn = upper.a * lower.b - upper.b * lower.a;
                EXPECT_EQ((turn > 0) == yDown, bendPositive) << turn;
            }
            armature->dispose();
            factory.getDragonBones()->advanceTime(0.0f);
        }
    }
}

TEST(DragonBonesConstraints, OneBoneAimsByItsWeightWithoutDrifting) {
    dbtest::TestFactory factory;
    db::Armature* armature = build(factory, true);
    ASSERT_NE(armature, nullptr);
    // Nothing plays: the same pose is constrained again at every advance.
    for (int i = 0; i < 3; ++i) {
        armature->advanceTime(0.1f);
        const db::Matrix& pointer = armature->getBone("pointer")->globalTransformMatrix;
        const double full = std::atan2(30.0 - 100.0, 60.0);
        EXPECT_NEAR(std::atan2(pointer.b, pointer.a), full / 2, 1e-5) << "half of the turn, every time";
        EXPECT_NEAR(pointer.tx, 0.0, 1e-6);
        EXPECT_NEAR(pointer.ty, 100.0, 1e-6);
    }
    EXPECT_TRUE(armature->getBone("pointer")->_hasConstraint);
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}

TEST(DragonBonesConstraints, ConstraintsNamingMissingBonesAreSkipped) {
    const char* json = R"({"name": "bad", "armature": [{"name": "bad", "bone": [{"name": "a"}],
      "ik": [{"name": "x", "bone": "a", "target": "none"}, {"name": "y", "bone": "a", "target": "a", "chain": 1}]}]})";
    dbtest::TestFactory factory;
    dbtest::ErrorLines errors;
    db::DragonBonesData* data = factory.parseDragonBonesData(json);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->getArmature("bad")->constraints.empty());
    EXPECT_TRUE(errors.contains("Constraint 'x' names missing bones")) << errors.all();
    EXPECT_TRUE(errors.contains("Constraint 'y' names missing bones")) << errors.all();
}
