// A skeleton read from script by tests/games/spine-window and drawn through the root's 2D batcher and the forward
// pipeline on the game window under a private X server, against the picture SwingPoseWindow.h computes from the
// same bone transforms (the skeleton's regions are the images there).
#include <gtest/gtest.h>

#include "bindings/auto/SwingPoseWindow.h"

namespace {

constexpr const char *kSkeleton = R"({
  "skeleton": {"spine": "3.8.99", "width": 200, "height": 200},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 30, "y": 10}],
  "slots": [{"name": "a", "bone": "root", "attachment": "red"}, {"name": "b", "bone": "arm", "attachment": "green"},
            {"name": "c", "bone": "arm", "attachment": "blue"}],
  "skins": [{"name": "default", "attachments": {
    "a": {"red": {"x": -60, "y": -20, "width": 32, "height": 32}},
    "b": {"green": {"x": 60, "width": 32, "height": 32}},
    "c": {"blue": {"width": 32, "height": 32}}}}],
  "animations": {"swing": {"bones": {"arm": {
    "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}],
    "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 40, "y": 0}]}}}}
})";
constexpr const char *kAtlas = "\natlas.png\nsize: 96,32\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                               "red\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
                               "green\n  rotate: false\n  xy: 32, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
                               "blue\n  rotate: false\n  xy: 64, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n";

TEST(SpineWindow, AScreenshotAtTheStopTimeShowsTheComputedPose) {
    qztest::swing::checkPoseOnScreen("spine-window", {{"skeleton.json", kSkeleton}, {"atlas.atlas", kAtlas}});
}

} // namespace
