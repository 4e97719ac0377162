// A skeleton read from script by tests/games/spine-window and drawn through the root's 2D batcher and the forward
// pipeline on the game window under a private X server, against the picture this test computes from the same bone
// transforms. The test writes the skeleton, the atlas and its page: three solid 32 x 32 regions (red, green, blue).
// A red region on the root bone, a blue one at the origin of the bone "arm" and a green one 60 units along it;
// "swing" turns the arm from 0 to 90 degrees and moves it 40 units along x in one second, and the script stops it
// at half a second: the arm at (50, 10), turned 45 degrees. One skeleton unit is three window pixels about the
// window's centre, y up. The screenshot may differ from the picture by 5/255 per channel, and in at most 0.5 % of
// its pixels by more (those whose centres lie next to an edge of a turned region).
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

// The bones and regions of skeleton.json, and the pose at the script's stop time.
constexpr double kArmX = 30, kArmY = 10;            // the arm's own place on the root
constexpr double kSwingTurn = 90, kSwingShift = 40; // what "swing" adds over its second
constexpr double kStopTime = 0.5;
constexpr double kPixelsPerUnit = 3;
constexpr double kRedX = -60, kRedY = -20; // the red region's centre on the root
constexpr double kGreenAlong = 60;         // the green region's centre on the arm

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

// Whether (x, y) lies inside a region-sized square centred at (cx, cy) and turned by `turn`.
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

TEST(SpineWindow, AScreenshotAtTheStopTimeShowsTheComputedPose) {
    if (!qztest::hasTool("Xvfb") || !qztest::hasTool("xdotool") || !qztest::hasTool("import")) {
        GTEST_SKIP() << "Xvfb, xdotool or import missing";
    }
    qztest::XServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
    qztest::GameFolder folder("spine-window");
    folder.writeFile("skeleton.json", kSkeleton);
    folder.writeFile("atlas.atlas", kAtlas);
    folder.writeFile("atlas.rgba", atlasPage());
    const qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
    const std::string &output = shot.output;

    ASSERT_NE(output.find("STEP presented"), std::string::npos) << output;
    for (const std::string &line : qztest::GameRun{0, false, output}.failedChecks()) ADD_FAILURE() << line;
    // The script reads the arm's world transform at the stop time: the pose the picture is computed from.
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
        qztest::compareImages("spine-window", qztest::imageFrom(shot.pixels, width, height, 3, false),
                              picture(width, height), 3, 5, 0.005);
    EXPECT_TRUE(result.matches) << result.report;
}

} // namespace
