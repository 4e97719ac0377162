// The scene of tests/games/deferred-scene drawn by the deferred pipeline its script made: a plane lit by three point
// lights, with an emissive patch on it, seen from straight above. With bloom off the saved frame is compared with
// the image this test computes from the scene's values (the plane's colour times the ambient term and each light's
// linear falloff over its range, the patch white): 5/255 per channel, and in at most 0.1 % of the pixels by more.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <string>

#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

constexpr int kSize = 64;
constexpr double kOrthoHeight = 2;
constexpr std::array<double, 3> kAlbedo = {0.8, 0.8, 0.8};
constexpr double kAmbient = 0.2;
struct PointLight {
    std::array<double, 3> at;
    double range;
    std::array<double, 3> colour;
};
constexpr PointLight kLights[] = {{{-1, 0.5, -0.75}, 1.6, {1, 0.3, 0.2}},
                                  {{1, 0.5, -0.5}, 1.4, {0.2, 1, 0.3}},
                                  {{0.25, 0.5, 1}, 1.8, {0.3, 0.4, 1}}};
constexpr std::array<double, 2> kPatchAt = {0.5, 0.5};
constexpr double kPatchHalf = 0.15;

// The plane point under a pixel centre: the camera looks down with world -z as its up.
std::array<double, 2> groundAt(int column, int rowFromBottom) {
    const double x = ((column + 0.5) / kSize * 2 - 1) * kOrthoHeight;
    const double z = -((rowFromBottom + 0.5) / kSize * 2 - 1) * kOrthoHeight;
    return {x, z};
}

bool onPatch(const std::array<double, 2> &p) {
    return std::abs(p[0] - kPatchAt[0]) < kPatchHalf && std::abs(p[1] - kPatchAt[1]) < kPatchHalf;
}

std::array<int, 3> expectedPixel(int column, int rowFromBottom) {
    const std::array<double, 2> g = groundAt(column, rowFromBottom);
    if (onPatch(g)) return {255, 255, 255};
    std::array<double, 3> lit = {kAmbient, kAmbient, kAmbient};
    for (const PointLight &light : kLights) {
        const double lx = light.at[0] - g[0], ly = light.at[1], lz = light.at[2] - g[1];
        const double length = std::sqrt(lx * lx + ly * ly + lz * lz);
        const double att = std::clamp(1 - length / light.range, 0.0, 1.0);
        const double facing = std::max(ly / length, 0.0); // the plane's normal is +y
        for (int c = 0; c < 3; ++c) lit[c] += light.colour[c] * att * facing;
    }
    std::array<int, 3> out{};
    for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(std::lround(std::min(kAlbedo[c] * lit[c], 1.0) * 255));
    return out;
}

qztest::RgbaImage computedScene() {
    qztest::RgbaImage image;
    image.width = image.height = kSize;
    image.pixels.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            const std::array<int, 3> p = expectedPixel(column, kSize - 1 - row);
            uint8_t *out = &image.pixels[(static_cast<size_t>(row) * kSize + column) * 4];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(p[c]);
            out[3] = 255;
        }
    }
    return image;
}

std::map<std::string, std::string> savedFiles(const std::string &output) {
    std::map<std::string, std::string> files;
    const std::regex line(R"(JS: SAVED (\S+) (\S+))");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        files[(*it)[1]] = (*it)[2];
    }
    return files;
}

class DeferredSceneGame : public qztest::SharedGameRun<DeferredSceneGame> {
public:
    static constexpr const char *kGame = "deferred-scene";
    static void prepare(const qztest::GameFolder & /*folder*/) {}
};

TEST_F(DeferredSceneGame, TheScriptsChecksPass) {
    EXPECT_EQ(run->exitCode, 0) << run->output;
    for (const std::string &line : run->failedChecks()) ADD_FAILURE() << line;
    EXPECT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
    EXPECT_EQ(run->output.find("[ERROR]"), std::string::npos) << run->output;
}

TEST_F(DeferredSceneGame, WithBloomOffTheFrameIsTheComputedScene) {
    const auto files = savedFiles(run->output);
    ASSERT_TRUE(files.count("plain")) << run->output;
    const qztest::RgbaImage actual = qztest::imageFrom(qztest::readAll(files.at("plain")), kSize, kSize, 4, true);
    const qztest::ImageComparison c = qztest::compareImages("deferred-scene-plain", actual, computedScene());
    EXPECT_TRUE(c.matches) << c.report;
}

} // namespace
