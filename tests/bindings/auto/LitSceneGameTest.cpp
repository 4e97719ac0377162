// The four scenes of tests/games/lit-scene, drawn by the forward pipeline its script made, against the images this
// test computes by casting one ray per pixel centre: a directional light's shadow of a box on a plane, a point
// light's additive light on a plane within its range, a spot light's additive light with the shadow of a box, and
// the six faces of a cube probe's capture (RGBE-encoded, as the capture's define makes the effect write them)
// together with the probe scene's own view, which is drawn after the capture with the define taken off again. The
// frames are read back from 64 x 64 off-screen windows headless (EGL's surfaceless display) and, on the game window
// under a private X server, from a screenshot whose quarters show the four scenes. Each image may differ from the
// computed one by 5/255 per channel, and in at most 0.1 % of its pixels by more; a differing image is left as PNG
// files beside the test log.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "3d/misc/Primitive.h"
#include "base/Regex.h"
#include "bindings/auto/ForwardSceneImage.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

using namespace std::chrono_literals;
using Vec = std::array<double, 3>;
using Colour = std::array<double, 4>;

// ---- the scenes, as tests/games/lit-scene/main.js builds them ----------------------------------------------------
constexpr int kSize = 64;
constexpr double kPlaneHalf = 4.0;
constexpr double kBoxHalf = 0.5;

struct ShadowScene {
    static constexpr double orthoHeight = 2;
    static constexpr Vec plane{0.9, 0.9, 0.9}, box{0.9, 0.5, 0.2}, boxAt{-0.5 + 1.0 / 128, 1, 1.0 / 128}, light{0.5, -1, 0};
};
struct PointScene {
    static constexpr double orthoHeight = 2, range = 1.5;
    static constexpr Vec plane{0.9, 0.9, 0.9}, lightAt{0.5, 1, 0.25}, colour{1, 0.8, 0.4};
};
struct SpotScene {
    static constexpr double orthoHeight = 2, range = 6;
    static constexpr Vec plane{0.9, 0.9, 0.9}, box{0.4, 0.6, 0.9}, boxAt{1.0 / 128, 1, 1.0 / 128}, lightAt{0, 3, 0}, colour{1, 1, 1};
};
struct ProbeScene {
    static constexpr double orthoHeight = 3;
    static constexpr Vec plane{0.3, 0.6, 0.3}, box{0.8, 0.3, 0.2}, boxAt{2, 1, 0.14}, probeAt{0, 2, 0},
        background{0.2, 0.4, 0.6};
};

Vec add(const Vec &a, const Vec &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec scale(const Vec &a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec &a) { return std::sqrt(dot(a, a)); }
Vec normalised(const Vec &a) { return scale(a, 1.0 / length(a)); }

// The distance along the ray to where it enters the unit box at `centre` (past `from`), if it does.
std::optional<double> enterBox(const Vec &origin, const Vec &direction, const Vec &centre, double from = 1e-9) {
    double near = -1e30;
    double far = 1e30;
    for (int a = 0; a < 3; ++a) {
        const double lo = centre[a] - kBoxHalf - origin[a];
        const double hi = centre[a] + kBoxHalf - origin[a];
        if (std::abs(direction[a]) < 1e-12) {
            if (lo > 0 || hi < 0) return std::nullopt;
            continue;
        }
        double t0 = lo / direction[a];
        double t1 = hi / direction[a];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
    }
    if (near > far || far < from) return std::nullopt;
    return std::max(near, from);
}
bool insideFootprint(double x, double z, const Vec &boxAt) {
    return std::abs(x - boxAt[0]) < kBoxHalf && std::abs(z - boxAt[2]) < kBoxHalf;
}

// What an orthographic camera looking straight down (screen right +x, screen up -z) sees at a pixel centre.
struct Ground {
    double x, z;
};
Ground groundAt(int column, int rowFromBottom, int width, int height, double orthoHeight) {
    const double ndcX = (column + 0.5) / width * 2 - 1;
    const double ndcY = (rowFromBottom + 0.5) / height * 2 - 1;
    return {ndcX * orthoHeight * width / height, -ndcY * orthoHeight};
}

Colour opaque(const Vec &c) { return {c[0], c[1], c[2], 1}; }
Colour times(const Vec &c, double s) { return {c[0] * s, c[1] * s, c[2] * s, 1}; }

Colour shadowPixel(const Ground &g) {
    using S = ShadowScene;
    const Vec toLight = scale(normalised(S::light), -1);
    const double lit = 0.7 * std::max(toLight[1], 0.0); // both tops face up
    if (insideFootprint(g.x, g.z, S::boxAt)) return times(S::box, 0.3 + lit);
    const bool shadowed = enterBox({g.x, 0, g.z}, toLight, S::boxAt).has_value();
    return times(S::plane, 0.3 + (shadowed ? 0.0 : lit));
}

Colour pointPixel(const Ground &g) {
    using S = PointScene;
    const double a = 0.6 * std::max(0.0, 1 - length(sub({g.x, 0, g.z}, S::lightAt)) / S::range);
    Colour c{};
    for (int i = 0; i < 3; ++i) c[i] = S::plane[i] * (0.25 + S::colour[i] * a);
    c[3] = 1;
    return c;
}

Colour spotPixel(const Ground &g) {
    using S = SpotScene;
    const bool onBox = insideFootprint(g.x, g.z, S::boxAt);
    const Vec albedo = onBox ? S::box : S::plane;
    const Vec point{g.x, onBox ? S::boxAt[1] + kBoxHalf : 0.0, g.z};
    const Vec toLight = sub(S::lightAt, point);
    const double d = length(toLight);
    double a = 0.6 * std::max(0.0, 1 - d / S::range);
    if (!onBox) {
        const std::optional<double> hit = enterBox(point, scale(toLight, 1 / d), S::boxAt);
        if (hit && *hit < d) a = 0;
    }
    Colour c{};
    for (int i = 0; i < 3; ++i) c[i] = albedo[i] * (0.25 + S::colour[i] * a);
    c[3] = 1;
    return c;
}

Colour probeViewPixel(const Ground &g) {
    using S = ProbeScene;
    return opaque(insideFootprint(g.x, g.z, S::boxAt) ? S::box : S::plane);
}

// A colour as the probe stores it: RGB over a shared exponent of base 1.1, offset 128, in alpha.
Colour rgbe(const Vec &c) {
    const double largest = std::max({c[0], c[1], c[2]});
    double e = 128;
    if (largest > 0.0001) e = std::clamp(std::ceil(std::log(largest) / std::log(1.1)) + 128.0, 0.0, 255.0);
    const double s = std::pow(1.1, e - 128);
    return {c[0] / s, c[1] / s, c[2] / s, e / 255};
}

// The cube faces' forward, right and up axes, in the probe's face order (+x, -x, +y, -y, -z, +z).
struct Face {
    Vec forward, right, up;
};
constexpr std::array<Face, 6> kFaces{{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                                      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                                      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
                                      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}}};

// A face pixel: a ray from the probe through the pixel centre of a 90-degree view.
Colour facePixel(int face, int column, int rowFromBottom) {
    using S = ProbeScene;
    const Face &f = kFaces[face];
    const double x = (column + 0.5) / kSize * 2 - 1;
    const double y = (rowFromBottom + 0.5) / kSize * 2 - 1;
    const Vec direction = add(f.forward, add(scale(f.right, x), scale(f.up, y)));
    const std::optional<double> box = enterBox(S::probeAt, direction, S::boxAt);
    std::optional<double> ground;
    if (direction[1] < 0) {
        const double t = -S::probeAt[1] / direction[1];
        const Vec hit = add(S::probeAt, scale(direction, t));
        if (std::abs(hit[0]) <= kPlaneHalf && std::abs(hit[2]) <= kPlaneHalf) ground = t;
    }
    if (box && (!ground || *box < *ground)) return rgbe(S::box);
    if (ground) return rgbe(S::plane);
    return rgbe(S::background);
}

// A computed image, the top row first.
qztest::RgbaImage computed(int width, int height, const std::function<Colour(int, int)> &pixel) {
    return qztest::paintedImage(width, height, [&](int column, int row) {
        const Colour c = pixel(column, height - 1 - row);
        std::array<uint8_t, 4> rgba{};
        for (int i = 0; i < 4; ++i) rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0, 1.0) * 255));
        return rgba;
    });
}
qztest::RgbaImage sceneImage(const std::string &name, int width, int height) {
    const std::map<std::string, std::pair<double, Colour (*)(const Ground &)>> scenes{
        {"shadow", {ShadowScene::orthoHeight, &shadowPixel}},
        {"point", {PointScene::orthoHeight, &pointPixel}},
        {"spot", {SpotScene::orthoHeight, &spotPixel}},
        {"probe", {ProbeScene::orthoHeight, &probeViewPixel}}};
    const auto &[orthoHeight, pixel] = scenes.at(name);
    return computed(width, height, [&, orthoHeight = orthoHeight, pixel = pixel](int column, int row) {
        return pixel(groundAt(column, row, width, height, orthoHeight));
    });
}

void expectImage(const std::string &name, const qztest::RgbaImage &actual, const qztest::RgbaImage &expected,
                 int channels = 3) {
    const qztest::ImageComparison result = qztest::compareImages(name, actual, expected, channels);
    EXPECT_TRUE(result.matches) << result.report;
}

using qztest::forwardscene::boxJson;

using qztest::savedFiles;

// The probe's six faces, RGBE in all four channels.
void expectTheFaces(const std::map<std::string, std::string> &files, const std::string &run) {
    for (int face = 0; face < 6; ++face) {
        const std::string name = "face" + std::to_string(face);
        ASSERT_TRUE(files.count(name)) << name;
        const qztest::RgbaImage actual =
            qztest::imageFrom(qztest::readAll(files.at(name)), kSize, kSize, 4, true);
        expectImage("lit-scene-" + run + "-" + name, actual,
                    computed(kSize, kSize, [face](int column, int row) { return facePixel(face, column, row); }), 4);
    }
}

class LitSceneGame : public qztest::forwardscene::BoxGameRun<LitSceneGame> {
public:
    static constexpr const char *kGame = "lit-scene";
};

TEST_F(LitSceneGame, TheScriptsChecksPassOnTheLargeDevice) {
    qztest::expectEveryCheckPasses(*run);
    EXPECT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
}

TEST_F(LitSceneGame, EachSceneIsTheComputedImage) {
    const auto files = savedFiles(run->output);
    for (const char *name : {"shadow", "point", "spot", "probe"}) {
        ASSERT_TRUE(files.count(name)) << name << "\n" << run->output;
        const qztest::RgbaImage actual = qztest::imageFrom(qztest::readAll(files.at(name)), kSize, kSize, 4, true);
        expectImage(std::string("lit-scene-") + name, actual, sceneImage(name, kSize, kSize));
    }
}

TEST_F(LitSceneGame, TheProbesFacesAreTheComputedCaptures) { expectTheFaces(savedFiles(run->output), "headless"); }

TEST(LitSceneWindow, TheGameWindowsQuartersShowTheComputedScenes) {
    qztest::XServer server;
    if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
    qztest::GameFolder folder("lit-scene");
    folder.writeFile("box.json", boxJson());
    qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
    const std::string &output = shot.output;
    ASSERT_NO_FATAL_FAILURE(qztest::checkPresentedShot(shot));
    const qztest::RgbaImage screen = qztest::imageFrom(shot.pixels, shot.width, shot.height, 3, false);
    for (const char *name : {"shadow", "point", "spot", "probe"}) {
        const std::string view = qztest::textAfter(output, std::string("JS: VIEW ") + name + " ");
        std::smatch v;
        ASSERT_TRUE(std::regex_match(view, v, std::regex(R"((\d+) (\d+) (\d+) (\d+))"))) << name << "\n" << output;
        const int x = std::stoi(v[1]), y = std::stoi(v[2]), w = std::stoi(v[3]), h = std::stoi(v[4]);
        expectImage(std::string("lit-scene-window-") + name, qztest::cropFromBottom(screen, x, y, w, h),
                    sceneImage(name, w, h));
    }
    expectTheFaces(savedFiles(output), "window");
}

} // namespace
