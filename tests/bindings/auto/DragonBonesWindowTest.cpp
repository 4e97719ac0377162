// An armature built from script by tests/games/dragonbones-window and drawn through the root's 2D batcher and the
// forward pipeline on the game window under a private X server, against the picture this test computes from the
// same bone transforms. The test writes the data, the atlas and its page: three solid 32 x 32 regions (red, green,
// blue). A red image on the root bone, a blue one at the origin of the bone "arm" and a green one 60 units along
// it; "swing" turns the arm from 0 to 90 degrees and moves it 40 units along x in one second, and the script stops
// it at half a second: the arm at (50, 10), turned 45 degrees. One armature unit is three window pixels about the
// window's centre, y up. The screenshot may differ from the picture by 5/255 per channel, and in at most 0.5 % of
// its pixels by more (those whose centres lie next to an edge of a turned image).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/Regex.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/ImageComparison.h"

namespace {

using namespace std::chrono_literals;
using Rgb = std::array<int, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRegion = 32;
constexpr Rgb kRegionColours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}; // red, green, blue, left to right
constexpr Rgb kClear = {64, 128, 191};                                      // 0.25, 0.5, 0.75

// The bones and images of armature.json, and the pose at the script's stop time.
constexpr double kArmX = 30, kArmY = 10;            // the arm's own place on the root
constexpr double kSwingTurn = 90, kSwingShift = 40; // what "swing" adds over its second
constexpr double kStopTime = 0.5;
constexpr double kPixelsPerUnit = 3;
constexpr double kRedX = -60, kRedY = -20; // the red image's centre on the root
constexpr double kGreenAlong = 60;         // the green image's centre on the arm

constexpr const char *kArmature = R"({
  "name": "pose", "version": "5.5", "frameRate": 10,
  "armature": [{
    "name": "pose", "frameRate": 10,
    "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "transform": {"x": 30, "y": 10}}],
    "slot": [{"name": "a", "parent": "root"}, {"name": "b", "parent": "arm"}, {"name": "c", "parent": "arm"}],
    "skin": [{"slot": [
      {"name": "a", "display": [{"name": "red", "transform": {"x": -60, "y": -20}}]},
      {"name": "b", "display": [{"name": "green", "transform": {"x": 60}}]},
      {"name": "c", "display": [{"name": "blue"}]}]}],
    "animation": [{"name": "swing", "duration": 10, "playTimes": 0,
      "bone": [{"name": "arm",
        "rotateFrame": [{"duration": 10, "tweenEasing": 0, "rotate": 0}, {"duration": 0, "rotate": 90}],
        "translateFrame": [{"duration": 10, "tweenEasing": 0, "x": 0}, {"duration": 0, "x": 40}]}]}]
  }]
})";
constexpr const char *kAtlas = R"({"name": "pose", "imagePath": "atlas.png", "width": 96, "height": 32,
  "SubTexture": [{"name": "red", "x": 0, "y": 0, "width": 32, "height": 32},
                 {"name": "green", "x": 32, "y": 0, "width": 32, "height": 32},
                 {"name": "blue", "x": 64, "y": 0, "width": 32, "height": 32}]})";

std::string atlasPage() {
    std::string bytes;
    for (int row = 0; row < kRegion; ++row) {
        for (int column = 0; column < 3 * kRegion; ++column) {
            const Rgb &c = kRegionColours[column / kRegion];
            bytes.push_back(static_cast<char>(c[0]));
            bytes.push_back(static_cast<char>(c[1]));
            bytes.push_back(static_cast<char>(c[2]));
            bytes.push_back(static_cast<char>(255));
        }
    }
    return bytes;
}

struct Pose {
    double turn = (kSwingTurn * kStopTime) * kPi / 180;
    double x = kArmX + kSwingShift * kStopTime;
    double y = kArmY;
};

// Whether (x, y) lies inside a region-sized image centred at (cx, cy) and turned by `turn`.
bool insideImage(double x, double y, double cx, double cy, double turn) {
    const double dx = x - cx, dy = y - cy;
    const double u = std::cos(turn) * dx + std::sin(turn) * dy; // the point turned back
    const double v = -std::sin(turn) * dx + std::cos(turn) * dy;
    return std::abs(u) < kRegion / 2.0 && std::abs(v) < kRegion / 2.0;
}

Rgb pictureAt(double x, double y) {
    const Pose pose;
    if (insideImage(x, y, kRedX, kRedY, 0)) return kRegionColours[0];
    if (insideImage(x, y, pose.x + kGreenAlong * std::cos(pose.turn), pose.y + kGreenAlong * std::sin(pose.turn), pose.turn)) {
        return kRegionColours[1];
    }
    if (insideImage(x, y, pose.x, pose.y, pose.turn)) return kRegionColours[2];
    return kClear;
}

qztest::RgbaImage picture(int width, int height) {
    qztest::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Rgb c = pictureAt((column + 0.5 - width / 2.0) / kPixelsPerUnit, (height / 2.0 - (row + 0.5)) / kPixelsPerUnit);
            const size_t at = (static_cast<size_t>(row) * width + column) * 4;
            for (int k = 0; k < 3; ++k) image.pixels[at + k] = static_cast<uint8_t>(c[k]);
        }
    }
    return image;
}

TEST(DragonBonesWindow, AScreenshotAtTheStopTimeShowsTheComputedPose) {
    if (!qztest::hasTool("Xvfb") || !qztest::hasTool("xdotool") || !qztest::hasTool("import")) {
        GTEST_SKIP() << "Xvfb, xdotool or import missing";
    }
    qztest::XServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
    qztest::GameFolder folder("dragonbones-window");
    folder.writeFile("armature.json", kArmature);
    folder.writeFile("atlas.json", kAtlas);
    folder.writeFile("atlas.rgba", atlasPage());
    const qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
    const std::string &output = shot.output;

    ASSERT_NE(output.find("STEP presented"), std::string::npos) << output;
    for (const std::string &line : qztest::GameRun{0, false, output}.failedChecks()) ADD_FAILURE() << line;
    // The script reads the arm's matrix at the stop time: the pose the picture is computed from.
    const Pose pose;
    std::smatch arm;
    const std::string armLine = qztest::textAfter(output, "JS: ARM ");
    ASSERT_TRUE(std::regex_match(armLine, arm, std::regex(R"(([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+))")))
        << output;
    const double expectedMatrix[6] = {std::cos(pose.turn), std::sin(pose.turn), -std::sin(pose.turn),
                                      std::cos(pose.turn), pose.x, pose.y};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(std::stod(arm[k + 1]), expectedMatrix[k], 1e-3) << armLine;

    std::smatch size;
    const std::string sizeLine = qztest::textAfter(output, "JS: WINDOW ");
    ASSERT_TRUE(std::regex_match(sizeLine, size, std::regex(R"((\d+)x(\d+))"))) << output;
    ASSERT_FALSE(shot.window.empty());
    const int width = std::stoi(size[1]);
    const int height = std::stoi(size[2]);
    const qztest::ImageComparison result =
        qztest::compareImages("dragonbones-window", qztest::imageFrom(shot.pixels, width, height, 3, false),
                              picture(width, height), 3, 5, 0.005);
    EXPECT_TRUE(result.matches) << result.report;
}

} // namespace
