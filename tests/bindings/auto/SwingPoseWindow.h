// The pose both skeletal window games draw, and the check of their screenshot. The test writes the data, the atlas
// and its page: three solid 32 x 32 regions (red, green, blue). A red image on the root bone, a blue one at the
// origin of the bone "arm" and a green one 60 units along it; "swing" turns the arm from 0 to 90 degrees and moves
// it 40 units along x in one second, and the script stops it at half a second: the arm at (50, 10), turned 45
// degrees. One unit is three window pixels about the window's centre, y up. The screenshot may differ from the
// picture by 5/255 per channel, and in at most 0.5 % of its pixels by more (those whose centres lie next to an edge
// of a turned image).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Regex.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/ImageComparison.h"

namespace qztest::swing {

using Rgb = std::array<int, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRegion = 32;
constexpr Rgb kRegionColours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}; // red, green, blue, left to right
constexpr Rgb kClear = {64, 128, 191};                                      // 0.25, 0.5, 0.75

// The bones and images of the data, and the pose at the script's stop time.
constexpr double kArmX = 30, kArmY = 10;            // the arm's own place on the root
constexpr double kSwingTurn = 90, kSwingShift = 40; // what "swing" adds over its second
constexpr double kStopTime = 0.5;
constexpr double kPixelsPerUnit = 3;
constexpr double kRedX = -60, kRedY = -20; // the red image's centre on the root
constexpr double kGreenAlong = 60;         // the green image's centre on the arm

// The atlas page's RGBA bytes: the three regions side by side.
inline std::string atlasPage() {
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
inline bool insideImage(double x, double y, double cx, double cy, double turn) {
    const double dx = x - cx, dy = y - cy;
    const double u = std::cos(turn) * dx + std::sin(turn) * dy; // the point turned back
    const double v = -std::sin(turn) * dx + std::cos(turn) * dy;
    return std::abs(u) < kRegion / 2.0 && std::abs(v) < kRegion / 2.0;
}

inline Rgb pictureAt(double x, double y) {
    const Pose pose;
    if (insideImage(x, y, kRedX, kRedY, 0)) return kRegionColours[0];
    if (insideImage(x, y, pose.x + kGreenAlong * std::cos(pose.turn), pose.y + kGreenAlong * std::sin(pose.turn), pose.turn)) {
        return kRegionColours[1];
    }
    if (insideImage(x, y, pose.x, pose.y, pose.turn)) return kRegionColours[2];
    return kClear;
}

inline RgbaImage picture(int width, int height) {
    return paintedImage(width, height, [&](int column, int row) {
        const Rgb c =
            pictureAt((column + 0.5 - width / 2.0) / kPixelsPerUnit, (height / 2.0 - (row + 0.5)) / kPixelsPerUnit);
        return std::array<uint8_t, 4>{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                      static_cast<uint8_t>(c[2]), 255};
    });
}

// How a bone's own y axis lies: as the screen's (y up), or pointing down the screen as in data whose y axis does.
enum class BoneAxes { YUp, YDown };

// Runs `game` on a private X server with `files` (name, bytes) and the atlas page (atlas.rgba) in its folder,
// takes the screenshot and checks the arm's matrix the script printed ("ARM a,b,c,d,tx,ty") and the picture.
inline void checkPoseOnScreen(const std::string &game, const std::vector<std::pair<std::string, std::string>> &files,
                              BoneAxes axes = BoneAxes::YUp) {
    using namespace std::chrono_literals;
    XServer server;
    if (const std::string why = windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
    GameFolder folder(game);
    for (const auto &[name, bytes] : files) folder.writeFile(name, bytes);
    folder.writeFile("atlas.rgba", atlasPage());
    WindowShot shot = shootGameWindow(folder, server, 60s);
    const std::string &output = shot.output;
    ASSERT_NO_FATAL_FAILURE(checkPresentedShot(shot));
    // The script reads the arm's world transform at the stop time: the pose the picture is computed from.
    const Pose pose;
    std::smatch arm;
    const std::string armLine = textAfter(output, "JS: ARM ");
    ASSERT_TRUE(std::regex_match(armLine, arm, std::regex(R"(([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+))")))
        << output;
    const double yAxis = axes == BoneAxes::YUp ? 1 : -1; // a y-down bone's y axis is the screen's turned y axis, negated
    const double expectedMatrix[6] = {std::cos(pose.turn), std::sin(pose.turn), -std::sin(pose.turn) * yAxis,
                                      std::cos(pose.turn) * yAxis, pose.x, pose.y};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(std::stod(arm[k + 1]), expectedMatrix[k], 1e-3) << armLine;

    const RgbaImage screen = imageFrom(shot.pixels, shot.width, shot.height, 3, false);
    const ImageComparison result = compareImages(game, screen, picture(shot.width, shot.height), 3, 5, 0.005);
    EXPECT_TRUE(result.matches) << result.report;
}

} // namespace qztest::swing
