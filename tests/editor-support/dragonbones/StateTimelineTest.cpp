// Time and weight timelines: one animation drives the playhead and the weight of another state of the armature,
// from the JSON data and from its binary form, and damaged ones are skipped with an error line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DragonBonesBinaryWriter.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

// "walk" moves the root from x 0 to 20 over 20 frames (2 s at 10 frames a second). "drive" (10 frames, looping)
// sets walk's playhead from 0 to its end over its 10 frames, and its weight from 1 to 0.5 over frames 0..5 with
// a quadratic ease-out, then holds 0.5.
const char* kDriveJson = R"({
  "name": "drive", "version": "5.5", "frameRate": 10,
  "armature": [{"name": "drive", "frameRate": 10, "bone": [{"name": "root"}],
    "animation": [
      {"name": "walk", "duration": 20, "playTimes": 0,
       "bone": [{"name": "root", "translateFrame": [{"duration": 20, "tweenEasing": 0, "x": 0}, {"duration": 0, "x": 20}]}]},
      {"name": "drive", "duration": 10, "playTimes": 0,
       "timeline": [
         {"type": 40, "name": "walk", "frame": [{"duration": 10, "tweenEasing": 0, "value": 0}, {"duration": 0, "value": 1}]},
         {"type": 41, "name": "walk", "frame": [{"duration": 5, "tweenEasing": 1, "value": 1}, {"duration": 5, "value": 0.5}]}]}]}]})";

// The same data in the binary form, its arrays laid out by hand.
dbtest::BinaryWriter driveBinary() {
    dbtest::BinaryWriter w;
    w.header = R"({"name": "drive", "version": "5.5", "frameRate": 10, "offset": @OFFSETS@,
      "armature": [{"name": "drive", "frameRate": 10, "bone": [{"name": "root"}],
        "animation": [{"name": "walk", "duration": 20, "playTimes": 0, "bone": [{"name": "root", "timeline": [11, 0]}]},
                      {"name": "drive", "duration": 10, "playTimes": 0,
                       "timeline": [{"name": "walk", "timeline": [40, 8, 41, 16]}]}]}]})";
    // Translate at 0: 2 frames of 2 values from frame float 0, frames at 0 and 2. Time at 8: 2 frames of 1 value
    // from frame float 4, frames at 4 and 6. Weight at 16: 2 frames of 1 value from frame float 6, frames at 8
    // (ease-out 1) and 11.
    w.timelines = {100, 0, 2, 2, 0, 0, 0, 2, 100, 0, 2, 1, 4, 0, 4, 6, 100, 0, 2, 1, 6, 0, 8, 11};
    w.frames = {0, 1, 20, 0, 0, 1, 10, 0, 0, 4, 100, 5, 0};
    w.frameFloats = {0, 0, 20, 0, 0, 1, 1, 0.5f};
    return w;
}

// walk's weight at drive's frame f.
double weightAt(double f) {
    if (f >= 5.0) {
        return 0.5;
    }
    const double p = f / 5.0;
    const double eased = 1.0 - (1.0 - p) * (1.0 - p);
    return 1.0 + (0.5 - 1.0) * eased;
}

TEST(DragonBonesStateTimelines, DriveAnotherStatesPlayheadAndWeightFromJsonAndBinary) {
    const std::string binary = driveBinary().bytes();
    const struct {
        const char* form;
        std::string input;
    } forms[] = {{"JSON", kDriveJson}, {"binary", binary}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        dbtest::TestFactory factory;
        dbtest::ErrorLines errors;
        db::DragonBonesData* data = factory.parseDragonBonesData(form.input.data(), form.input.size(), "drive");
        ASSERT_NE(data, nullptr) << errors.all();
        EXPECT_EQ(errors.all(), "");
        const auto& timelines = data->getArmature("drive")->getAnimation("drive")->animationTimelines;
        ASSERT_EQ(timelines.count("walk"), 1u);
        ASSERT_EQ(timelines.at("walk").size(), 2u);

        db::Armature* armature = factory.buildArmature("drive", "drive");
        ASSERT_NE(armature, nullptr);
        db::Animation* animation = armature->getAnimation();
        db::AnimationState* walk = animation->play("walk");
        db::AnimationState* drive = animation->fadeIn("drive", 0.0f, -1, 1, "", db::AnimationFadeOutMode::None);
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(drive, nullptr);
        // Steps, and drive's time after each: the last step wraps drive (a loop is 1 s) to 0.25 s.
        const double steps[] = {0.1, 0.15, 0.25, 0.2, 0.5};
        const double driveTimes[] = {0.1, 0.25, 0.5, 0.7, 0.2};
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(i);
            armature->advanceTime(static_cast<float>(steps[i]));
            const double f = driveTimes[i] * 10.0;
            ASSERT_NEAR(drive->getCurrentTime(), driveTimes[i], 1e-5);
            const double walkTime = f / 10.0 * 2.0;  // its progress times its 2 s
            const double weight = weightAt(f);
            EXPECT_NEAR(walk->getCurrentTime(), walkTime, 1e-5);
            EXPECT_NEAR(walk->weight, weight, 1e-5);
            EXPECT_NEAR(walk->_weightResult, weight, 1e-5);
            // walk alone poses the root, by its weight.
            EXPECT_NEAR(armature->getBone("root")->globalTransformMatrix.tx, 20.0 * walkTime / 2.0 * weight, 1e-4);
        }
        // Without its driver walk runs on its own clock again, from where it was left.
        const float left = walk->getCurrentTime();
        drive->fadeOut(0.0f);
        armature->advanceTime(0.0f);
        armature->advanceTime(0.1f);
        EXPECT_NEAR(walk->getCurrentTime(), left + 0.1f, 1e-5);
        armature->dispose();
        factory.getDragonBones()->advanceTime(0.0f);
    }
}

TEST(DragonBonesStateTimelines, DamagedOnesAreSkippedWithAnErrorLine) {
    auto json = [](const std::string& timeline) {
        return std::string(R"({"name": "d", "frameRate": 10, "armature": [{"name": "d", "bone": [{"name": "root"}],
          "animation": [{"name": "walk", "duration": 10}, {"name": "drive", "duration": 10, "timeline": [)") +
               timeline + "]}]}]}";
    };
    auto binary = [](void (*damage)(dbtest::BinaryWriter&)) {
        dbtest::BinaryWriter w = driveBinary();
        damage(w);
        return w.bytes();
    };
    const struct {
        const char* name;
        std::string input;
        const char* errorLine;
    } cases[] = {
        {"JSON unknown type", json(R"({"type": 42, "name": "walk", "frame": [{"value": 1}]})"), "damaged timeline"},
        {"JSON no target", json(R"({"type": 40, "frame": [{"value": 1}]})"), "damaged timeline"},
        {"JSON no frames", json(R"({"type": 41, "name": "walk"})"), "damaged timeline"},
        {"JSON frames not a list", json(R"({"type": 41, "name": "walk", "frame": 3})"), "damaged timeline"},
        {"JSON driving itself", json(R"({"type": 40, "name": "drive", "frame": [{"value": 1}]})"), "drives itself"},
        {"binary type not a state timeline",
         binary([](dbtest::BinaryWriter& w) {
             w.header.replace(w.header.find("[40, 8, 41, 16]"), 15, "[12, 8, 13, 16]");
         }),
         "damaged timeline"},
        {"binary offset past the timelines",
         binary([](dbtest::BinaryWriter& w) {
             w.header.replace(w.header.find("[40, 8, 41, 16]"), 15, "[40, 9000, 41, 20]");
         }),
         "past the data's arrays"},
        {"binary values past the frame floats", binary([](dbtest::BinaryWriter& w) { w.timelines[12] = 30; }),
         "past the data's arrays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::ParsedCase parsed(c.input);
        ASSERT_NE(parsed.data, nullptr) << parsed.errors.all();
        EXPECT_TRUE(parsed.errors.contains(c.errorLine)) << parsed.errors.all();
        db::ArmatureData* armatureData = parsed.data->armatures.begin()->second;
        const auto& timelines = armatureData->getAnimation("drive")->animationTimelines;
        const std::size_t left = timelines.count("walk") != 0 ? timelines.at("walk").size() : 0;
        EXPECT_LT(left, 2u);
        // What is left plays without reading outside the arrays.
        db::Armature* armature = parsed.factory.buildArmature(armatureData->name, "case");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("walk");
        armature->getAnimation()->fadeIn("drive", 0.0f, -1, 1, "", db::AnimationFadeOutMode::None);
        for (int i = 0; i < 4; ++i) {
            armature->advanceTime(0.3f);
        }
        armature->dispose();
        parsed.factory.getDragonBones()->advanceTime(0.0f);
    }
}

}  // namespace
