// An armature built from script by tests/games/dragonbones-window and drawn through the root's 2D batcher and the
// forward pipeline on the game window under a private X server, against the picture SwingPoseWindow.h computes
// from the same bone transforms. The data's y axis points down the screen and its rotations are clockwise, so the
// pose of the picture (y up) is written mirrored: the arm 10 units up at y -10, the red image 20 down at y 20, and
// the arm's counter-clockwise quarter turn as -90.
#include <gtest/gtest.h>

#include "bindings/auto/SwingPoseWindow.h"

namespace {

constexpr const char *kArmature = R"({
  "name": "pose", "version": "5.5", "frameRate": 10,
  "armature": [{
    "name": "pose", "frameRate": 10,
    "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "transform": {"x": 30, "y": -10}}],
    "slot": [{"name": "a", "parent": "root"}, {"name": "b", "parent": "arm"}, {"name": "c", "parent": "arm"}],
    "skin": [{"slot": [
      {"name": "a", "display": [{"name": "red", "transform": {"x": -60, "y": 20}}]},
      {"name": "b", "display": [{"name": "green", "transform": {"x": 60}}]},
      {"name": "c", "display": [{"name": "blue"}]}]}],
    "animation": [{"name": "swing", "duration": 10, "playTimes": 0,
      "bone": [{"name": "arm",
        "rotateFrame": [{"duration": 10, "tweenEasing": 0, "rotate": 0}, {"duration": 0, "rotate": -90}],
        "translateFrame": [{"duration": 10, "tweenEasing": 0, "x": 0}, {"duration": 0, "x": 40}]}]}]
  }]
})";
constexpr const char *kAtlas = R"({"name": "pose", "imagePath": "atlas.png", "width": 96, "height": 32,
  "SubTexture": [{"name": "red", "x": 0, "y": 0, "width": 32, "height": 32},
                 {"name": "green", "x": 32, "y": 0, "width": 32, "height": 32},
                 {"name": "blue", "x": 64, "y": 0, "width": 32, "height": 32}]})";

TEST(DragonBonesWindow, AScreenshotAtTheStopTimeShowsTheComputedPose) {
    qztest::swing::checkPoseOnScreen("dragonbones-window", {{"armature.json", kArmature}, {"atlas.json", kAtlas}},
                                     qztest::swing::BoneAxes::YDown);
}

} // namespace
