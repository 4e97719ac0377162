// The scene of tests/games/deferred-scene drawn by the deferred pipeline its script made: a plane lit by three point
// lights, with an emissive patch on it, seen from straight above. With bloom off the saved frame is compared with
// the image this test computes from the scene's values (the plane's colour times the ambient term and each light's
// linear falloff over its range, the patch white): 5/255 per channel, and in at most 0.1 % of the pixels by more.
// With bloom on, the test follows the bloom chain of the script's effect on the unclamped lit image (the patch is
// 4 in every channel): the prefilter keeps what is above the threshold at half size, two downsample and two
// upsample passes take one bilinear tap each, and the combine pass adds 0.8 of the result to the lit image.
// A second scene under the main light alone is drawn by the deferred pipeline and, in a run of its own, by the
// forward pipeline: the two images agree within the same tolerance. On the game window under a virtual display the
// first scene fills the window, with bloom off and, in another run, on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <set>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bindings/auto/Texels.h"
#include "bindings/manual/GameWindowShot.h"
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
constexpr double kPatchHalf = 0.1537;
constexpr double kPatchEmissive = 4;
constexpr double kThreshold = 1;
constexpr double kIntensity = 0.8;

using Rgb = std::array<double, 3>;

// The images of colours below keep row 0 at the bottom, as the device's textures have it.
using qztest::Texels;

// The lit colour of the scene on a target of width x height, before it is clamped into the window. The camera
// looks down with world -z as its up; the orthographic height is the vertical half extent.
Texels litImage(int width, int height) {
    Texels lit(width, height);
    const double aspect = static_cast<double>(width) / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double gx = ((x + 0.5) / width * 2 - 1) * kOrthoHeight * aspect;
            const double gz = -((y + 0.5) / height * 2 - 1) * kOrthoHeight;
            Rgb &out = lit.at(x, y);
            if (std::abs(gx - kPatchAt[0]) < kPatchHalf && std::abs(gz - kPatchAt[1]) < kPatchHalf) {
                out = {kPatchEmissive, kPatchEmissive, kPatchEmissive};
                continue;
            }
            out = {kAmbient, kAmbient, kAmbient};
            for (const PointLight &light : kLights) {
                const double lx = light.at[0] - gx, ly = light.at[1], lz = light.at[2] - gz;
                const double length = std::sqrt(lx * lx + ly * ly + lz * lz);
                const double att = std::clamp(1 - length / light.range, 0.0, 1.0);
                const double facing = std::max(ly / length, 0.0); // the plane's normal is +y
                for (int c = 0; c < 3; ++c) out[c] += light.colour[c] * att * facing;
            }
            for (int c = 0; c < 3; ++c) out[c] *= kAlbedo[c];
        }
    }
    return lit;
}

// The script's bloom chain at two iterations over the lit image: the area halved, halved twice more, doubled
// back twice (integer halving and doubling), then combined at the lit image's size.
Texels bloomedImage(int width, int height) {
    const Texels lit = litImage(width, height);
    const auto copy = [](const Rgb &c) { return c; };
    const int w1 = width >> 1, h1 = height >> 1, w2 = w1 >> 1, h2 = h1 >> 1, w3 = w2 >> 1, h3 = h2 >> 1;
    const Texels prefiltered = lit.pass(w1, h1, [](const Rgb &c) {
        return Rgb{std::max(c[0] - kThreshold, 0.0), std::max(c[1] - kThreshold, 0.0), std::max(c[2] - kThreshold, 0.0)};
    });
    const Texels up = prefiltered.pass(w2, h2, copy).pass(w3, h3, copy).pass(w3 << 1, h3 << 1, copy).pass(w3 << 2, h3 << 2, copy);
    Texels combined(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb bloom = up.sample((x + 0.5) / width, (y + 0.5) / height);
            for (int c = 0; c < 3; ++c) combined.at(x, y)[c] = lit.at(x, y)[c] + bloom[c] * kIntensity;
        }
    }
    return combined;
}

// The image as an eight-bit target keeps it, top row first as the saved frames and the screen are read.
qztest::RgbaImage windowImage(const Texels &colours) {
    qztest::RgbaImage image;
    image.width = colours.width;
    image.height = colours.height;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            const Rgb &colour = colours.at(column, image.height - 1 - row);
            uint8_t *out = &image.pixels[(static_cast<size_t>(row) * image.width + column) * 4];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(std::clamp(colour[c], 0.0, 1.0) * 255));
            out[3] = 255;
        }
    }
    return image;
}

using qztest::savedFiles;

class DeferredSceneGame : public qztest::SharedGameRun<DeferredSceneGame> {
public:
    static constexpr const char *kGame = "deferred-scene";
    static void prepare(const qztest::GameFolder & /*folder*/) {}
};

TEST_F(DeferredSceneGame, TheScriptsChecksPass) {
    qztest::expectEveryCheckPasses(*run);
    EXPECT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
    EXPECT_EQ(run->output.find("[ERROR]"), std::string::npos) << run->output;
}

TEST_F(DeferredSceneGame, WithBloomOffTheFrameIsTheComputedScene) {
    const auto files = savedFiles(run->output);
    ASSERT_TRUE(files.count("plain")) << run->output;
    const qztest::RgbaImage actual = qztest::imageFrom(qztest::readAll(files.at("plain")), kSize, kSize, 4, true);
    const qztest::ImageComparison c = qztest::compareImages("deferred-scene-plain", actual, windowImage(litImage(kSize, kSize)));
    EXPECT_TRUE(c.matches) << c.report;
}

// The camera's 64 x 64 window is smaller than the pipeline's targets (they follow the largest window): the
// patch's glow has to land around the patch, not be spread from a corner of the lit image.
TEST_F(DeferredSceneGame, WithBloomOnThePatchGlowsIntoItsNeighbourhood) {
    const auto files = savedFiles(run->output);
    ASSERT_TRUE(files.count("bloom")) << run->output;
    const qztest::RgbaImage actual = qztest::imageFrom(qztest::readAll(files.at("bloom")), kSize, kSize, 4, true);
    const qztest::RgbaImage expected = windowImage(bloomedImage(kSize, kSize));
    // The glow is there to be seen: the computed image differs from the one without it beyond the tolerance in a
    // good number of pixels around the patch.
    const qztest::RgbaImage unlit = windowImage(litImage(kSize, kSize));
    size_t glowing = 0;
    for (size_t k = 0; k < expected.pixels.size(); ++k) glowing += std::abs(expected.pixels[k] - unlit.pixels[k]) > 5;
    ASSERT_GT(glowing, 100U);
    const qztest::ImageComparison c = qztest::compareImages("deferred-scene-bloom", actual, expected);
    EXPECT_TRUE(c.matches) << c.report;
}

// The image shows the plane and both quads, each in a colour of its own over at least 1 % of the pixels.
size_t coloursOverOnePercent(const qztest::RgbaImage &image) {
    std::map<uint32_t, size_t> counts;
    for (size_t k = 0; k + 3 < image.pixels.size(); k += 4) {
        ++counts[(image.pixels[k] >> 3U) << 10U | (image.pixels[k + 1] >> 3U) << 5U | (image.pixels[k + 2] >> 3U)];
    }
    size_t many = 0;
    for (const auto &[colour, count] : counts) many += count * 100 >= static_cast<size_t>(image.width) * image.height;
    return many;
}

TEST_F(DeferredSceneGame, UnderTheMainLightAloneTheDeferredImageIsTheForwardOne) {
    const auto files = savedFiles(run->output);
    ASSERT_TRUE(files.count("main-light")) << run->output;
    const qztest::RgbaImage deferred = qztest::imageFrom(qztest::readAll(files.at("main-light")), kSize, kSize, 4, true);
    EXPECT_GE(coloursOverOnePercent(deferred), 3U);

    qztest::GameFolder forwardFolder("deferred-scene");
    forwardFolder.writeFile("forward.txt", "1");
    const qztest::GameRun forwardRun = forwardFolder.run({}, qztest::sanitizerEnvironment());
    ASSERT_EQ(forwardRun.exitCode, 0) << forwardRun.output;
    ASSERT_TRUE(forwardRun.has("PIPELINE forward")) << forwardRun.output;
    for (const std::string &line : forwardRun.failedChecks()) ADD_FAILURE() << line;
    const auto forwardFiles = savedFiles(forwardRun.output);
    ASSERT_TRUE(forwardFiles.count("main-light")) << forwardRun.output;
    const qztest::RgbaImage forward =
        qztest::imageFrom(qztest::readAll(forwardFiles.at("main-light")), kSize, kSize, 4, true);
    const qztest::ImageComparison c = qztest::compareImages("deferred-scene-main-light", deferred, forward);
    EXPECT_TRUE(c.matches) << c.report;
}

TEST(DeferredSceneWindow, TheGameWindowShowsTheComputedSceneWithBloomOffAndOn) {
    using namespace std::chrono_literals;
    for (const bool bloom : {false, true}) {
        SCOPED_TRACE(bloom ? "bloom on" : "bloom off");
        qztest::XServer server;
        if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
        qztest::GameFolder folder("deferred-scene");
        if (bloom) folder.writeFile("window-bloom.txt", "1");
        const qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
        const std::string &output = shot.output;
        ASSERT_NE(output.find("STEP presented"), std::string::npos) << output;
        for (const std::string &line : qztest::GameRun{0, false, output}.failedChecks()) ADD_FAILURE() << line;
        std::smatch m;
        const std::string size = qztest::textAfter(output, "JS: WINDOW ");
        ASSERT_TRUE(std::regex_match(size, m, std::regex(R"((\d+)x(\d+) bloom (on|off))"))) << output;
        EXPECT_EQ(m[3], bloom ? "on" : "off");
        ASSERT_FALSE(shot.window.empty());
        const int width = std::stoi(m[1]), height = std::stoi(m[2]);
        const qztest::RgbaImage screen = qztest::imageFrom(shot.pixels, width, height, 3, false);
        const qztest::RgbaImage expected = windowImage(bloom ? bloomedImage(width, height) : litImage(width, height));
        const qztest::ImageComparison c =
            qztest::compareImages(std::string("deferred-scene-window-") + (bloom ? "bloom" : "plain"), screen, expected);
        EXPECT_TRUE(c.matches) << c.report;
    }
}

} // namespace
