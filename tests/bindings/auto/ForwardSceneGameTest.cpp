// A scene built by tests/games/forward-scene and drawn by the forward pipeline its script made, compared with the
// image this test computes: the sprite's colour inside its corners, else a ray from the same camera through the
// pixel centre, the box's colour where the ray enters the box (its face normal mapped to a colour, times the light
// term of the test's effect with the main light's direction) and the camera's clear colour elsewhere. The frame is read back from a 64 x 64 off-screen render window and saved by the script
// (headless, EGL's surfaceless display), and drawn on the game window under a private X server, where a
// screenshot of the window is taken. Either may differ from the computed image by 5/255 per channel, and in at
// most 0.1 % of its pixels by more (those whose centres lie on an edge of the box).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "3d/misc/Primitive.h"
#include "base/Regex.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

using namespace std::chrono_literals;

// The script's camera and box (tests/games/forward-scene/main.js).
constexpr double kCameraZ = 2.5;
constexpr double kHalfFov = 22.5 * 3.14159265358979323846 / 180.0; // vertical
constexpr std::array<double, 4> kBoxRotation = {0.2, 0.35, 0.05, 0.9131};
constexpr std::array<double, 3> kClear = {0.25, 0.5, 0.75};
using Vec = std::array<double, 3>;

// The script's main light (normalised as the script normalises it) and its sprite: corners in clip space, colour.
Vec lightDirection() {
    const Vec d = {-0.4, -0.5, -0.75};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / n, d[1] / n, d[2] / n};
}
constexpr double kSpriteLeft = 0.6, kSpriteRight = 0.92, kSpriteBottom = 0.62, kSpriteTop = 0.92;
constexpr std::array<int, 3> kSprite = {255, 204, 51};

double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The rotation matrix of the box's quaternion, normalised as the script normalises it.
struct Rotation {
    double m[3][3];
    Rotation() {
        double x = kBoxRotation[0], y = kBoxRotation[1], z = kBoxRotation[2], w = kBoxRotation[3];
        const double n = std::sqrt(x * x + y * y + z * z + w * w);
        x /= n, y /= n, z /= n, w /= n;
        const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                                {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                                {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
        }
    }
    Vec apply(const Vec &v) const {
        return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
    }
    Vec applyInverse(const Vec &v) const {
        return {m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2], m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
                m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2]};
    }
};

// The local normal of the face of the unit box a ray enters first, or false when it misses the box.
bool enterBox(const Vec &origin, const Vec &direction, Vec &normal) {
    double near = -1e30;
    double far = 1e30;
    int axis = -1;
    double sign = 0;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(direction[a]) < 1e-12) {
            if (std::abs(origin[a]) > 0.5) return false;
            continue;
        }
        double t0 = (-0.5 - origin[a]) / direction[a];
        double t1 = (0.5 - origin[a]) / direction[a];
        double enteringSign = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            enteringSign = 1;
        }
        if (t0 > near) {
            near = t0;
            axis = a;
            sign = enteringSign;
        }
        far = std::min(far, t1);
    }
    if (axis < 0 || near > far || far < 0) return false;
    normal = {0, 0, 0};
    normal[axis] = sign;
    return true;
}

// The computed colour of the pixel at (column, row from the bottom) of a width x height frame, 0..255.
// The sprite lies beside the box and is drawn over the clear colour.
std::array<int, 3> expectedPixel(int column, int rowFromBottom, int width, int height) {
    static const Rotation rotation;
    static const Vec light = lightDirection();
    const double clipX = (column + 0.5) / width * 2 - 1;
    const double clipY = (rowFromBottom + 0.5) / height * 2 - 1;
    if (clipX > kSpriteLeft && clipX < kSpriteRight && clipY > kSpriteBottom && clipY < kSpriteTop) return kSprite;
    const double t = std::tan(kHalfFov);
    const double aspect = static_cast<double>(width) / height;
    const Vec origin = rotation.applyInverse({0, 0, kCameraZ});
    const Vec direction = rotation.applyInverse({clipX * t * aspect, clipY * t, -1});
    Vec local;
    std::array<double, 3> colour = kClear;
    if (enterBox(origin, direction, local)) {
        const Vec n = rotation.apply(local);
        const double lit = 0.25 + 0.75 * std::max(-dot(n, light), 0.0);
        for (int c = 0; c < 3; ++c) colour[c] = (n[c] * 0.5 + 0.5) * lit;
    }
    return {static_cast<int>(std::lround(colour[0] * 255)), static_cast<int>(std::lround(colour[1] * 255)),
            static_cast<int>(std::lround(colour[2] * 255))};
}

enum class Rows { BottomUp, TopDown };

struct Comparison {
    size_t wrong{0};
    size_t box{0};
    size_t sprite{0};
    size_t total{0};
    std::string firstWrong;
};
Comparison compare(const std::string &pixels, int width, int height, int channels, Rows rows) {
    Comparison result;
    result.total = static_cast<size_t>(width) * static_cast<size_t>(height);
    const std::array<int, 3> clear = expectedPixel(0, 0, width, height);
    for (int row = 0; row < height; ++row) {
        const int fromBottom = rows == Rows::BottomUp ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            const std::array<int, 3> expected = expectedPixel(column, fromBottom, width, height);
            const size_t at = (static_cast<size_t>(row) * width + column) * channels;
            bool off = false;
            for (int c = 0; c < 3; ++c) off = off || std::abs(static_cast<uint8_t>(pixels[at + c]) - expected[c]) > 5;
            if (off) {
                if (result.wrong++ == 0) {
                    std::ostringstream text;
                    text << "(" << column << ", " << fromBottom << " from the bottom) is "
                         << +static_cast<uint8_t>(pixels[at]) << " " << +static_cast<uint8_t>(pixels[at + 1]) << " "
                         << +static_cast<uint8_t>(pixels[at + 2]) << ", computed " << expected[0] << " "
                         << expected[1] << " " << expected[2];
                    result.firstWrong = text.str();
                }
            }
            if (expected == kSprite) {
                ++result.sprite;
            } else if (expected != clear) {
                ++result.box;
            }
        }
    }
    return result;
}

void expectTheScene(const std::string &pixels, int width, int height, int channels, Rows rows) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height * channels);
    const Comparison c = compare(pixels, width, height, channels, rows);
    EXPECT_GT(c.box, c.total / 10); // the box covers a good part of the frame
    EXPECT_GT(c.sprite, c.total / 50); // and the sprite a corner of it
    EXPECT_LE(c.wrong * 1000, c.total) << c.wrong << " of " << c.total << " pixels differ; the first " << c.firstWrong;
    // The corners show the clear colour itself.
    for (const auto &[column, row] : {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}}) {
        const size_t at = (static_cast<size_t>(row) * width + column) * channels;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(static_cast<uint8_t>(pixels[at + c]), kClear[c] * 255, 1.0) << column << ", " << row;
        }
    }
}

// The primitive box as the script reads it: its geometry's streams and indices as JSON arrays.
std::string boxJson() {
    const qz::IGeometry box = qz::primitive::makeBox();
    std::ostringstream json;
    json.precision(9);
    auto list = [&](const char *name, const auto &values) {
        json << '"' << name << "\":[";
        for (size_t i = 0; i < values.size(); ++i) json << (i ? "," : "") << values[i];
        json << ']';
    };
    json << '{';
    list("positions", box.positions);
    json << ',';
    list("normals", box.normals.value());
    json << ',';
    list("indices", box.indices.value());
    json << '}';
    return json.str();
}

class ForwardSceneGame : public qztest::SharedGameRun<ForwardSceneGame> {
public:
    static constexpr const char *kGame = "forward-scene";
    static void prepare(const qztest::GameFolder &folder) { folder.writeFile("box.json", boxJson()); }
};

TEST_F(ForwardSceneGame, TheSecondFrameTheScriptSavedIsTheComputedScene) {
    EXPECT_EQ(run->exitCode, 0) << run->output;
    for (const std::string &line : run->failedChecks()) ADD_FAILURE() << line;
    ASSERT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
    const std::string saved = qztest::textAfter(run->output, "JS: SAVED ");
    ASSERT_FALSE(saved.empty()) << run->output;
    expectTheScene(qztest::readAll(saved), 64, 64, 4, Rows::BottomUp);
}

TEST(ForwardSceneWindow, AScreenshotOfTheGameWindowShowsTheComputedScene) {
    if (!qztest::hasTool("Xvfb") || !qztest::hasTool("xdotool") || !qztest::hasTool("import")) {
        GTEST_SKIP() << "Xvfb, xdotool or import missing";
    }
    qztest::XServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
    qztest::GameFolder folder("forward-scene");
    folder.writeFile("box.json", boxJson());
    const qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
    const std::string &output = shot.output;
    const std::string size = qztest::textAfter(output, "JS: WINDOW ");

    ASSERT_NE(output.find("STEP presented"), std::string::npos) << output;
    for (const std::string &line : qztest::GameRun{0, false, output}.failedChecks()) ADD_FAILURE() << line;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(size, m, std::regex(R"((\d+)x(\d+))"))) << output;
    ASSERT_FALSE(shot.window.empty());
    expectTheScene(shot.pixels, std::stoi(m[1]), std::stoi(m[2]), 3, Rows::TopDown);
}

} // namespace
