// The scene of tests/games/deferred-scene drawn by the deferred pipeline its script made: a plane lit by three point
// lights, with an emissive patch on it, seen from straight above. With bloom off the saved frame is compared with
// the image this test computes from the scene's values (the plane's colour times the ambient term and each light's
// linear falloff over its range, the patch white): 5/255 per channel, and in at most 0.1 % of the pixels by more.
// With bloom on, the test follows the bloom chain of the script's effect on the unclamped lit image (the patch is
// 4 in every channel): the prefilter keeps what is above the threshold at half size, two downsample and two
// upsample passes take one bilinear tap each, and the combine pass adds 0.8 of the result to the lit image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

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
constexpr double kPatchEmissive = 4;
constexpr double kThreshold = 1;
constexpr double kIntensity = 0.8;

// The plane point under a pixel centre: the camera looks down with world -z as its up.
std::array<double, 2> groundAt(int column, int rowFromBottom) {
    const double x = ((column + 0.5) / kSize * 2 - 1) * kOrthoHeight;
    const double z = -((rowFromBottom + 0.5) / kSize * 2 - 1) * kOrthoHeight;
    return {x, z};
}

bool onPatch(const std::array<double, 2> &p) {
    return std::abs(p[0] - kPatchAt[0]) < kPatchHalf && std::abs(p[1] - kPatchAt[1]) < kPatchHalf;
}

using Rgb = std::array<double, 3>;

// The lit colour before it is clamped into the window.
Rgb litPixel(int column, int rowFromBottom) {
    const std::array<double, 2> g = groundAt(column, rowFromBottom);
    if (onPatch(g)) return {kPatchEmissive, kPatchEmissive, kPatchEmissive};
    Rgb lit = {kAmbient, kAmbient, kAmbient};
    for (const PointLight &light : kLights) {
        const double lx = light.at[0] - g[0], ly = light.at[1], lz = light.at[2] - g[1];
        const double length = std::sqrt(lx * lx + ly * ly + lz * lz);
        const double att = std::clamp(1 - length / light.range, 0.0, 1.0);
        const double facing = std::max(ly / length, 0.0); // the plane's normal is +y
        for (int c = 0; c < 3; ++c) lit[c] += light.colour[c] * att * facing;
    }
    for (int c = 0; c < 3; ++c) lit[c] *= kAlbedo[c];
    return lit;
}

// An image of `size` x `size` texels, row 0 at the bottom as the device's textures have it.
struct Texels {
    int size{0};
    std::vector<Rgb> texels;
    explicit Texels(int s) : size(s), texels(static_cast<size_t>(s) * s) {}
    Rgb &at(int x, int y) { return texels[static_cast<size_t>(y) * size + x]; }
    const Rgb &at(int x, int y) const { return texels[static_cast<size_t>(y) * size + x]; }
    // A linear-filtered tap at (u, v), clamped to the edge.
    Rgb sample(double u, double v) const {
        const double x = u * size - 0.5, y = v * size - 0.5;
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        const auto clamped = [this](int i) { return std::clamp(i, 0, size - 1); };
        Rgb out{};
        for (int c = 0; c < 3; ++c) {
            const double bottom = at(clamped(x0), clamped(y0))[c] * (1 - fx) + at(clamped(x0 + 1), clamped(y0))[c] * fx;
            const double top = at(clamped(x0), clamped(y0 + 1))[c] * (1 - fx) + at(clamped(x0 + 1), clamped(y0 + 1))[c] * fx;
            out[c] = bottom * (1 - fy) + top * fy;
        }
        return out;
    }
    // One full-screen pass into a target of `target` texels: each texel takes `shade` of the tap at its centre.
    template <typename Shade>
    Texels pass(int target, Shade shade) const {
        Texels out(target);
        for (int y = 0; y < target; ++y) {
            for (int x = 0; x < target; ++x) out.at(x, y) = shade(sample((x + 0.5) / target, (y + 0.5) / target));
        }
        return out;
    }
};

Texels litImage() {
    Texels lit(kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) lit.at(x, y) = litPixel(x, y);
    }
    return lit;
}

// The script's bloom chain at two iterations over the lit image: 32, 16, 8, 16, 32 texels, then combined at 64.
Texels bloomedImage() {
    const Texels lit = litImage();
    const auto copy = [](const Rgb &c) { return c; };
    const Texels prefiltered = lit.pass(kSize / 2, [](const Rgb &c) {
        return Rgb{std::max(c[0] - kThreshold, 0.0), std::max(c[1] - kThreshold, 0.0), std::max(c[2] - kThreshold, 0.0)};
    });
    const Texels up = prefiltered.pass(kSize / 4, copy).pass(kSize / 8, copy).pass(kSize / 4, copy).pass(kSize / 2, copy);
    Texels combined(kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb bloom = up.sample((x + 0.5) / kSize, (y + 0.5) / kSize);
            for (int c = 0; c < 3; ++c) combined.at(x, y)[c] = lit.at(x, y)[c] + bloom[c] * kIntensity;
        }
    }
    return combined;
}

// The image as the window's eight-bit target keeps it, top row first as the saved frames are read.
qztest::RgbaImage windowImage(const Texels &colours) {
    qztest::RgbaImage image;
    image.width = image.height = kSize;
    image.pixels.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            const Rgb &colour = colours.at(column, kSize - 1 - row);
            std::array<int, 3> p{};
            for (int c = 0; c < 3; ++c) p[c] = static_cast<int>(std::lround(std::clamp(colour[c], 0.0, 1.0) * 255));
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
    const qztest::ImageComparison c = qztest::compareImages("deferred-scene-plain", actual, windowImage(litImage()));
    EXPECT_TRUE(c.matches) << c.report;
}

// The camera's 64 x 64 window is smaller than the pipeline's targets (they follow the largest window): the
// patch's glow has to land around the patch, not be spread from a corner of the lit image.
TEST_F(DeferredSceneGame, WithBloomOnThePatchGlowsIntoItsNeighbourhood) {
    const auto files = savedFiles(run->output);
    ASSERT_TRUE(files.count("bloom")) << run->output;
    const qztest::RgbaImage actual = qztest::imageFrom(qztest::readAll(files.at("bloom")), kSize, kSize, 4, true);
    const qztest::RgbaImage expected = windowImage(bloomedImage());
    // The glow is there to be seen: the two computed images differ well beyond the tolerance around the patch.
    ASSERT_FALSE(qztest::compareImages("deferred-scene-no-glow", expected, windowImage(litImage())).matches);
    const qztest::ImageComparison c = qztest::compareImages("deferred-scene-bloom", actual, expected);
    EXPECT_TRUE(c.matches) << c.report;
}

} // namespace
