// The guide's examples that put a picture on the screen (tests/games/guide-*, quoted in docs/). Each runs as a
// game in a window runs: until it is stopped. Headless, each is stopped with Ctrl-C once it says it has drawn, and
// must have written no error on the way. On a private X server its window is photographed and held against the
// picture this test computes from what the example draws: where its squares and texels lie (window pixels from the
// example's camera and sizes, the skeletal poses and the moved vertices from the data's meaning), their colours
// from the values the example gives and the lighting its shaders say, the texels of its image files read with
// libpng, blended by their alpha. Each picture may differ by 5/255 per channel, in at most 0.1 % of its
// pixels by more; a differing picture is left as PNG files beside the test log.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bindings/auto/RayBox.h"
#include "bindings/auto/Texels.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/SharedGameRun.h"
#include "platform/PngImage.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Colour = std::array<double, 3>; // red, green and blue, 0 to 1

constexpr int kWidth = 800; // the game window's size
constexpr int kHeight = 600;

struct Example {
    const char *game;
    const char *drawn; // the line the example writes once its picture is on the screen
};
constexpr Example kMaterials{"guide-materials", "JS: drew three materials of one effect\n"};
constexpr Example kImage{"guide-image", "JS: showing tiles.png, 4 x 2 texels\n"};
constexpr Example kSpine{"guide-spine", "JS: drew the hero\n"};
constexpr Example kPipeline{"guide-pipeline", "JS: drew the scene through two passes\n"};
constexpr Example kLights{"guide-lights", "JS: drew the shadow and the point light\n"};
constexpr Example kDragonBones{"guide-dragonbones", "JS: drew the hero\n"};
constexpr Example kDeferred{"guide-deferred", "JS: drew the plane, the quad and the glowing patch, lit in one pass\n"};
constexpr Example kModels{"guide-models", "JS: posed the joint and the morph target\n"};

// The Spine example's pose: a quarter of a second into the half-second mix from "rest" (the arm at 0 degrees) to
// "raise" (at 90), so half way. The DragonBones example fades from one to the other over the same times: the
// fading animation weighs its share by the fraction of the fade gone by, the other by the rest.
constexpr double kMixedArmDegrees = 0 + (90 - 0) * (0.25 / 0.5);

// The example's folder with the sample game's helper, as a game copies it.
void addHelper(const qztest::GameFolder &folder) {
    fs::copy_file(fs::path(QZ_SOURCE_DIR) / "game" / "engine.js", folder.root() / "engine.js");
}

// ---- computed pictures -------------------------------------------------------------------------------------------

qztest::RgbaImage filled(const Colour &colour) {
    qztest::RgbaImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) {
        for (int c = 0; c < 3; ++c) image.pixels[i * 4 + c] = static_cast<uint8_t>(std::lround(colour[c] * 255));
    }
    return image;
}

// Paints the rectangle of window pixels from (left, top), `width` x `height`: each pixel centre's (u, v) in it,
// 0 to 1 from the top-left corner, gives its colour, which sees the colour under it.
void paint(qztest::RgbaImage &image, int left, int top, int width, int height,
           const std::function<Colour(double, double, const Colour &)> &colourAt) {
    for (int row = std::max(top, 0); row < std::min(top + height, image.height); ++row) {
        for (int column = std::max(left, 0); column < std::min(left + width, image.width); ++column) {
            uint8_t *pixel = &image.pixels[(static_cast<size_t>(row) * image.width + column) * 4];
            const Colour under{pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0};
            const Colour c = colourAt((column - left + 0.5) / width, (row - top + 0.5) / height, under);
            for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0, 1.0) * 255));
        }
    }
}

// The materials example: three squares of two units at x = -2.5, 0 and 2.5 under an orthographic camera whose
// half height is 3 units, so 100 window pixels a unit, the origin at the window's centre.
qztest::RgbaImage materialsPicture() {
    constexpr double kPixelsPerUnit = kHeight / (2 * 3.0);
    qztest::RgbaImage image = filled({0.1, 0.1, 0.1});
    auto square = [&](double centreX, const std::function<Colour(double, double)> &colourAt) {
        const auto left = static_cast<int>(std::lround(kWidth / 2.0 + (centreX - 1) * kPixelsPerUnit));
        const auto top = static_cast<int>(std::lround(kHeight / 2.0 - kPixelsPerUnit));
        const auto side = static_cast<int>(std::lround(2 * kPixelsPerUnit));
        paint(image, left, top, side, side, [&](double u, double v, const Colour &) { return colourAt(u, v); });
    };
    // setPropertyColor of the bytes 255, 128, 0: the colour divided by 255, times the white default texture.
    square(-2.5, [](double, double) { return Colour{1, 128 / 255.0, 0}; });
    // A 2 x 2 checker, white in the top-left and bottom-right texels, each the nearest texel, times (0.5, 1, 0.5).
    square(0, [](double u, double v) {
        const bool white = (static_cast<int>(u * 2) + static_cast<int>(v * 2)) % 2 == 0;
        return white ? Colour{0.5, 1, 0.5} : Colour{0, 0, 0};
    });
    // The pass's setUniform of (0.2, 0.4, 1).
    square(2.5, [](double, double) { return Colour{0.2, 0.4, 1}; });
    return image;
}

// The image example: tiles.png as libpng reads it, 64 window pixels a texel from (100, 80), each window pixel the
// nearest texel blended over the clear colour by its alpha.
qztest::RgbaImage imagePicture() {
    qz::test::RgbaImage tiles;
    EXPECT_TRUE(qz::test::readPng((fs::path(QZ_SOURCE_DIR) / "tests/games/guide-image/tiles.png").string(), tiles));
    qztest::RgbaImage image = filled({0.2, 0.2, 0.25});
    if (tiles.width == 0) return image;
    constexpr int kTexel = 64;
    paint(image, 100, 80, tiles.width * kTexel, tiles.height * kTexel, [&](double u, double v, const Colour &under) {
        const int column = static_cast<int>(u * tiles.width);
        const int row = static_cast<int>(v * tiles.height);
        const uint8_t *texel = &tiles.pixels[(static_cast<size_t>(row) * tiles.width + column) * 4];
        const double alpha = texel[3] / 255.0;
        Colour c{};
        for (int i = 0; i < 3; ++i) c[i] = texel[i] / 255.0 * alpha + under[i] * (1 - alpha);
        return c;
    });
    return image;
}

// A texel of one of the example's PNG files, as libpng reads it.
Colour texelOf(const char *file, int column, int row) {
    qz::test::RgbaImage png;
    EXPECT_TRUE(qz::test::readPng((fs::path(QZ_SOURCE_DIR) / "tests/games" / file).string(), png)) << file;
    if (column >= png.width || row >= png.height) return {};
    const uint8_t *texel = &png.pixels[(static_cast<size_t>(row) * png.width + column) * 4];
    return {texel[0] / 255.0, texel[1] / 255.0, texel[2] / 255.0};
}

// The Spine and DragonBones examples: the skeleton's origin at the window's centre, y up. The slot "back" shows the
// atlas region "red" (the page's texels from (0, 0)) as a square of 100 window pixels about the origin; the slot
// "front", drawn after it, the region "blue" (from (2, 0)), 100 square, its centre 50 along the arm bone, which
// turns about the origin. Spine draws a skeleton unit a pixel and sizes the regions in units; DragonBones sizes
// them in texels (2 a side), which its example's node scales by 50.
qztest::RgbaImage armPicture(const char *page) {
    const Colour red = texelOf(page, 0, 0);
    const Colour blue = texelOf(page, 2, 0);
    constexpr double kPi = 3.14159265358979323846;
    const double c = std::cos(kMixedArmDegrees * kPi / 180);
    const double s = std::sin(kMixedArmDegrees * kPi / 180);
    qztest::RgbaImage image = filled({0.2, 0.2, 0.25});
    paint(image, 0, 0, kWidth, kHeight, [&](double u, double v, const Colour &under) {
        const double x = u * kWidth - kWidth / 2.0;  // skeleton units from the origin
        const double y = kHeight / 2.0 - v * kHeight; // up
        const double alongArm = x * c + y * s;
        const double acrossArm = -x * s + y * c;
        if (alongArm > 0 && alongArm < 100 && std::abs(acrossArm) < 50) return blue;
        if (std::abs(x) < 50 && std::abs(y) < 50) return red;
        return under;
    });
    return image;
}
qztest::RgbaImage spinePicture() { return armPicture("guide-spine/hero.png"); }
qztest::RgbaImage dragonBonesPicture() { return armPicture("guide-dragonbones/hero_tex.png"); }

// The custom pipeline example: its first pass draws a square of two units centred at (1.5, 1) in the scene's
// camera (orthographic, half height 3: 100 pixels a unit) over its clear colour; the second shows that picture
// inverted on the window.
qztest::RgbaImage pipelinePicture() {
    auto inverted = [](const Colour &c) { return Colour{1 - c[0], 1 - c[1], 1 - c[2]}; };
    qztest::RgbaImage image = filled(inverted({0.1, 0.2, 0.4}));
    constexpr int kPixelsPerUnit = 100;
    paint(image, kWidth / 2 + static_cast<int>((1.5 - 1) * kPixelsPerUnit), kHeight / 2 - (1 + 1) * kPixelsPerUnit,
          2 * kPixelsPerUnit, 2 * kPixelsPerUnit,
          [&](double, double, const Colour &) { return inverted({1, 0.75, 0.25}); });
    return image;
}

// The lights example, seen from straight above by an orthographic camera of half height 2 (150 window pixels a
// unit, screen right +x, screen up -z): a plane at y = 0 and a unit box centred at (-0.5, 1, 0) plus a quarter
// pixel, each lit as its shaders say. The main light's share: 0.3 + 0.7 times the cosine to the light, none on the
// plane where a ray towards the light enters the box. The point light's: 0.6 times its colour, falling off
// linearly to nothing at its range. Their sum is clamped at 1, as the window's bytes are.
qztest::RgbaImage lightsPicture() {
    constexpr double kQuarterPixel = 1.0 / 600;
    const qztest::Vec boxLo{-1 + kQuarterPixel, 0.5, -0.5 + kQuarterPixel};
    const qztest::Vec boxHi{kQuarterPixel, 1.5, 0.5 + kQuarterPixel};
    const Colour plane{0.9, 0.9, 0.9}, box{0.9, 0.5, 0.2}, bulbColour{1, 0.8, 0.4};
    const qztest::Vec bulbAt{1, 1, 0.5};
    constexpr double kRange = 1.5;
    const double length = std::hypot(0.5, 1.0);
    const qztest::Vec toSun{-0.5 / length, 1 / length, 0}; // against the light's direction (0.5, -1, 0)
    const double cosine = toSun[1];                         // both lit faces look up
    qztest::RgbaImage image = filled({0, 0, 0});
    paint(image, 0, 0, kWidth, kHeight, [&](double u, double v, const Colour &) {
        const double x = (u * kWidth - kWidth / 2.0) / 150;
        const double z = (v * kHeight - kHeight / 2.0) / 150;
        const bool onBox = x > boxLo[0] && x < boxHi[0] && z > boxLo[2] && z < boxHi[2];
        const qztest::Vec at{x, onBox ? boxHi[1] : 0.0, z};
        qztest::Vec normal;
        const bool shadowed = !onBox && qztest::enterBox(at, toSun, boxLo, boxHi, normal);
        const double distance = std::hypot(at[0] - bulbAt[0], at[1] - bulbAt[1], at[2] - bulbAt[2]);
        const double reach = 0.6 * std::max(0.0, 1 - distance / kRange);
        const Colour &albedo = onBox ? box : plane;
        Colour c{};
        const double main = 0.3 + 0.7 * (shadowed ? 0 : cosine);
        for (int i = 0; i < 3; ++i) c[i] = albedo[i] * main + bulbColour[i] * albedo[i] * reach;
        return c;
    });
    return image;
}

// The pictures of colours below keep the top row first.
using qztest::Texels;

// The deferred example's lit colour, seen from straight above as the lights example is (150 window pixels a unit,
// screen right +x, screen up -z): a plane at y = 0, a unit quad centred at (-0.7, 0.3, -0.2), turned 0.6 radians
// about z, so that from above it covers cos(0.6) of its width and rises to +x, and a patch of half side 0.1537 at
// (1.3, -0.8) whose emissive colour is 4. Each pixel is lit as the example's lighting pass says: its albedo times
// the ambient 0.2, plus the main light's colour times the cosine to it, plus the point light's colour times its
// linear falloff and the cosine to it; plus the emissive colour.
Texels deferredLit() {
    constexpr double kTurn = 0.6, kHalf = 0.5, kPatchHalf = 0.1537, kPatchEmissive = 4;
    const qztest::Vec quadAt{-0.7, 0.3, -0.2}, patchAt{1.3, 0.05, -0.8};
    const qztest::Vec quadNormal{-std::sin(kTurn), std::cos(kTurn), 0};
    const Colour plane{0.8, 0.8, 0.8}, quad{0.9, 0.5, 0.2}, sun{0.6, 0.6, 0.6}, bulbColour{1, 0.6, 0.2};
    const double sunLength = std::hypot(0.5, 1.0);
    const qztest::Vec toSun{-0.5 / sunLength, 1 / sunLength, 0};
    const qztest::Vec bulbAt{0.4, 0.5, 0.3};
    constexpr double kRange = 1.6, kAmbient = 0.2;
    auto dot = [](const qztest::Vec &a, const qztest::Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    Texels lit(kWidth, kHeight);
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            const double x = (column + 0.5 - kWidth / 2.0) / 150;
            const double z = (row + 0.5 - kHeight / 2.0) / 150;
            if (std::abs(x - patchAt[0]) < kPatchHalf && std::abs(z - patchAt[2]) < kPatchHalf) {
                lit.at(column, row) = {kPatchEmissive, kPatchEmissive, kPatchEmissive}; // its albedo is black
                continue;
            }
            const bool onQuad = std::abs(x - quadAt[0]) < kHalf * std::cos(kTurn) && std::abs(z - quadAt[2]) < kHalf;
            const qztest::Vec at{x, onQuad ? quadAt[1] + (x - quadAt[0]) * std::tan(kTurn) : 0.0, z};
            const qztest::Vec normal = onQuad ? quadNormal : qztest::Vec{0, 1, 0};
            const qztest::Vec toBulb{bulbAt[0] - at[0], bulbAt[1] - at[1], bulbAt[2] - at[2]};
            const double distance = std::sqrt(dot(toBulb, toBulb));
            const double reach =
                std::clamp(1 - distance / kRange, 0.0, 1.0) * std::max(dot(normal, toBulb) / distance, 0.0);
            const double facing = std::max(dot(normal, toSun), 0.0);
            const Colour &albedo = onQuad ? quad : plane;
            for (int i = 0; i < 3; ++i) {
                lit.at(column, row)[i] = albedo[i] * (kAmbient + sun[i] * facing + bulbColour[i] * reach);
            }
        }
    }
    return lit;
}

// The example's bloom at two iterations over the lit colour: its prefilter keeps what is above the threshold 1 at
// half the size, two passes halve it again, two double it back (integer halving and doubling, one linear tap a
// texel), and the combine pass adds 0.8 of that to the lit colour; the window's bytes clamp it.
qztest::RgbaImage deferredPicture() {
    constexpr double kThreshold = 1, kIntensity = 0.8;
    const Texels lit = deferredLit();
    const auto copy = [](const Colour &c) { return c; };
    const int w1 = kWidth >> 1, h1 = kHeight >> 1, w3 = w1 >> 2, h3 = h1 >> 2;
    const Texels prefiltered = lit.pass(w1, h1, [](const Colour &c) {
        return Colour{std::max(c[0] - kThreshold, 0.0), std::max(c[1] - kThreshold, 0.0),
                      std::max(c[2] - kThreshold, 0.0)};
    });
    const Texels glow = prefiltered.pass(w1 >> 1, h1 >> 1, copy)
                            .pass(w3, h3, copy)
                            .pass(w3 << 1, h3 << 1, copy)
                            .pass(w3 << 2, h3 << 2, copy);
    qztest::RgbaImage image = filled({0, 0, 0});
    paint(image, 0, 0, kWidth, kHeight, [&](double u, double v, const Colour &) {
        const Colour &own = lit.at(static_cast<int>(u * kWidth), static_cast<int>(v * kHeight));
        const Colour added = glow.sample(u, v);
        return Colour{own[0] + added[0] * kIntensity, own[1] + added[1] * kIntensity, own[2] + added[2] * kIntensity};
    });
    return image;
}

// Whether (x, y) lies in the triangle a, b, c (either winding).
bool inTriangle(const std::array<double, 2> &p, const std::array<double, 2> &a, const std::array<double, 2> &b,
                const std::array<double, 2> &c) {
    auto side = [&](const std::array<double, 2> &from, const std::array<double, 2> &to) {
        return (to[0] - from[0]) * (p[1] - from[1]) - (to[1] - from[1]) * (p[0] - from[0]);
    };
    const double ab = side(a, b), bc = side(b, c), ca = side(c, a);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

// The models example, face on (150 window pixels a unit, y up, the origin at the window's centre): two unit
// squares drawn as the triangles (bottom-left, bottom-right, top-right) and (bottom-left, top-right, top-left).
// The left one, at x = -1.2, has its top-right corner on the joint that the example moves by (0.5, 0.25), the
// right one, at x = 1, on the morph target's displacement (0.6, 0.4) times its weight 0.5.
qztest::RgbaImage modelsPicture() {
    struct Square {
        double centreX;
        std::array<double, 2> moved; // the top-right corner's displacement
        Colour colour;
    };
    const Square squares[] = {{-1.2, {0.5, 0.25}, {0.9, 0.4, 0.1}}, {1, {0.6 * 0.5, 0.4 * 0.5}, {0.2, 0.6, 0.9}}};
    qztest::RgbaImage image = filled({0.1, 0.1, 0.1});
    paint(image, 0, 0, kWidth, kHeight, [&](double u, double v, const Colour &under) {
        const std::array<double, 2> p{(u * kWidth - kWidth / 2.0) / 150, (kHeight / 2.0 - v * kHeight) / 150};
        for (const Square &s : squares) {
            const std::array<double, 2> bottomLeft{s.centreX - 0.5, -0.5}, bottomRight{s.centreX + 0.5, -0.5},
                topLeft{s.centreX - 0.5, 0.5}, topRight{s.centreX + 0.5 + s.moved[0], 0.5 + s.moved[1]};
            if (inTriangle(p, bottomLeft, bottomRight, topRight) || inTriangle(p, bottomLeft, topRight, topLeft)) {
                return s.colour;
            }
        }
        return under;
    });
    return image;
}

// ---- the runs ----------------------------------------------------------------------------------------------------

TEST(GuidePictures, EachDrawsWithoutADisplayUntilStopped) {
    for (const Example &example : {kMaterials, kImage, kSpine, kPipeline, kLights, kDragonBones, kDeferred, kModels}) {
        SCOPED_TRACE(example.game);
        qztest::GameFolder folder(example.game);
        addHelper(folder);
        bool stopped = false;
        const qztest::GameRun run = folder.run({}, qztest::sanitizerEnvironment(), 30s, [&](pid_t pid) {
            if (!stopped && folder.output().find(example.drawn) != std::string::npos) {
                kill(pid, SIGINT); // as Ctrl-C in the terminal stops it
                stopped = true;
            }
        });
        EXPECT_TRUE(stopped) << run.output;
        EXPECT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.output;
        EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("[WARN"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(") is not 1"), std::string::npos) << run.output;
    }
}

// What the skeletal examples hear and read, each event once: Spine's "wave" keyed at 0.2 s of "raise", with the
// string its data gives, within the quarter second it plays. DragonBones's "wave" keyed at frame 1 of "rest" at 10
// frames a second, within the 0.15 s that plays, then the fade-in's start (a fading animation holds its time at 0);
// they are dispatched when the clock next advances, after the pose is read. And the arm half way through the mix.
TEST(GuidePictures, TheSkeletalExamplesHearTheirEventsAndMix) {
    char arm[64];
    std::snprintf(arm, sizeof arm, "JS: the arm is at %.1f degrees", kMixedArmDegrees);
    struct Case {
        Example example;
        std::vector<std::string> lines;
        std::vector<std::string> once;
    };
    const Case cases[] = {
        {kSpine, {"JS: event wave (hello) at 0.20 s of raise\n", arm}, {"JS: event "}},
        {kDragonBones,
         {arm, "JS: frameEvent wave at 0.10 s of rest\n", "JS: fadeIn raise at 0.00 s of raise\n"},
         {"JS: frameEvent ", "JS: fadeIn "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.example.game);
        qztest::GameFolder folder(c.example.game);
        addHelper(folder);
        bool stopped = false;
        const qztest::GameRun run = folder.run({}, qztest::sanitizerEnvironment(), 30s, [&](pid_t pid) {
            if (!stopped && folder.output().find(c.example.drawn) != std::string::npos) {
                stopped = kill(pid, SIGINT) == 0;
            }
        });
        EXPECT_EQ(qztest::missingInOrder(run.output, c.lines), "") << run.output;
        for (const std::string &event : c.once) {
            EXPECT_EQ(run.output.find(event, run.output.find(event) + 1), std::string::npos)
                << event << "heard more than once\n" << run.output;
        }
    }
}

// The deferred example with its lighting effect registered under another name: the pipeline says, once, which
// effect it did not find, rather than showing what its targets held with no word.
TEST(GuidePictures, TheDeferredPipelineNamesAMissingLightingEffect) {
    qztest::GameFolder folder(kDeferred.game);
    addHelper(folder);
    std::string game = qztest::readAll(folder.root() / "main.js");
    const std::string registered = "name: 'pipeline/deferred-lighting'";
    const size_t at = game.find(registered);
    ASSERT_NE(at, std::string::npos);
    folder.writeFile("main.js", game.replace(at, registered.size(), "name: 'my-lighting'"));
    bool stopped = false;
    const qztest::GameRun run = folder.run({}, qztest::sanitizerEnvironment(), 30s, [&](pid_t pid) {
        if (!stopped && folder.output().find(kDeferred.drawn) != std::string::npos) stopped = kill(pid, SIGINT) == 0;
    });
    const std::string line = "[ERROR]: The deferred pipeline found no effect 'pipeline/deferred-lighting': register "
                             "it before the pipeline starts\n";
    const size_t first = run.output.find(line);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(line, first + 1), std::string::npos) << "said more than once\n" << run.output;
    EXPECT_EQ(run.output.find("found no effect 'pipeline/post-process'"), std::string::npos) << run.output;
}

struct WindowCase {
    Example example;
    qztest::RgbaImage (*picture)();
};

TEST(GuidePicturesWindow, EachWindowShowsTheComputedPicture) {
    for (const WindowCase &c : {WindowCase{kMaterials, &materialsPicture}, WindowCase{kImage, &imagePicture},
                                WindowCase{kSpine, &spinePicture}, WindowCase{kPipeline, &pipelinePicture},
                                WindowCase{kLights, &lightsPicture}, WindowCase{kDragonBones, &dragonBonesPicture},
                                WindowCase{kDeferred, &deferredPicture}, WindowCase{kModels, &modelsPicture}}) {
        SCOPED_TRACE(c.example.game);
        qztest::XServer server;
        if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
        qztest::GameFolder folder(c.example.game);
        addHelper(folder);
        const qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 30s, c.example.drawn);
        ASSERT_NE(shot.output.find(c.example.drawn), std::string::npos) << shot.output;
        ASSERT_FALSE(shot.window.empty()) << shot.output;
        ASSERT_EQ(shot.pixels.size(), static_cast<size_t>(kWidth) * kHeight * 3) << shot.output;
        const qztest::ImageComparison result = qztest::compareImages(
            c.example.game, qztest::imageFrom(shot.pixels, kWidth, kHeight, 3, false), c.picture());
        EXPECT_TRUE(result.matches) << result.report;
    }
}

} // namespace
