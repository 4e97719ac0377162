// The deforming models built by tests/games/skinning and drawn by the forward pipeline its script made, each frame
// against the image this test computes: an orthographic view (half height 1.25) of a two-joint bar whose upper
// half is turned 45 degrees about the origin, drawn in the joint uniform mode and in the real-time joint texture
// mode, and of a turned box coloured by its face normals whose top face a morph target at weight 0.5 lifts by 0.5;
// then the three again, casting their deformed shadows onto a plane behind them under a slanted main light.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "3d/misc/Primitive.h"
#include "bindings/auto/RayBox.h"
#include "bindings/auto/ForwardSceneImage.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

constexpr int kSize = 64;
constexpr double kHalfHeight = 1.25;
constexpr double kBarHalfWidth = 0.15;
constexpr std::array<double, 4> kBoxRotation = {0.25, 0.4, 0.05, 0.88};
using qztest::enterBox;
using qztest::Rotation;
using qztest::Vec;
using Rgb = std::array<int, 3>;
// The computed colour at a point of the view plane (x, y in world units).
using PointRule = std::function<Rgb(double x, double y)>;

// The world point of a pixel centre on the view plane.
std::array<double, 2> worldOf(int column, int rowFromBottom) {
    return {((column + 0.5) / kSize * 2 - 1) * kHalfHeight, ((rowFromBottom + 0.5) / kSize * 2 - 1) * kHalfHeight};
}

Rgb clearColour() { return {static_cast<int>(std::lround(0.25 * 255)), static_cast<int>(std::lround(0.5 * 255)),
                                    static_cast<int>(std::lround(0.75 * 255))}; }

constexpr Rgb kBarColour = {230, 102, 26}; // (0.9, 0.4, 0.1)

// The lower quad follows joint 0, which does not move; the upper one joint 1, turned 45 degrees about the origin.
bool onBar(double x, double y) {
    const double c = std::cos(3.14159265358979323846 / 4);
    const double s = std::sin(3.14159265358979323846 / 4);
    const double u = c * x + s * y; // the point turned back by 45 degrees
    const double v = -s * x + c * y;
    const bool lower = std::abs(x) < kBarHalfWidth && y > -1 && y < 0;
    const bool upper = std::abs(u) < kBarHalfWidth && v > 0 && v < 1;
    return lower || upper;
}
Rgb barPixel(double x, double y) { return onBar(x, y) ? kBarColour : clearColour(); }

// Whether a ray meets the unit box with its top lifted from 0.5 to 1, and the world normal of the face it enters.
bool hitsLiftedBox(const Vec &origin, const Vec &direction, Vec *normal = nullptr) {
    static const Rotation rotation(kBoxRotation);
    Vec local;
    if (!enterBox(rotation.applyInverse(origin), rotation.applyInverse(direction), {-0.5, -0.5, -0.5}, {0.5, 1.0, 0.5},
                  local)) {
        return false;
    }
    if (normal != nullptr) *normal = rotation.apply(local);
    return true;
}

// The lifted box seen along -z from z = 5, coloured by its world normals.
Rgb boxPixel(double x, double y) {
    Vec n;
    if (!hitsLiftedBox({x, y, 5}, {0, 0, -1}, &n)) return clearColour();
    return {static_cast<int>(std::lround((n[0] * 0.5 + 0.5) * 255)), static_cast<int>(std::lround((n[1] * 0.5 + 0.5) * 255)),
            static_cast<int>(std::lround((n[2] * 0.5 + 0.5) * 255))};
}

// The shadow frames: a plane at z = -2 facing the camera, under a main light shining along (0.3, 0, -1), behind
// the model drawn as above. The plane is 0.9 grey times 0.3, plus 0.7 times the light's cosine where no caster
// hides the light.
constexpr double kPlaneZ = -2;
constexpr Vec kLight = {0.3, 0, -1};
Rgb planeColour(bool hidden) {
    const double cosine = -kLight[2] / std::sqrt(kLight[0] * kLight[0] + kLight[1] * kLight[1] + kLight[2] * kLight[2]);
    const int grey = static_cast<int>(std::lround(0.9 * (0.3 + (hidden ? 0.0 : 0.7 * cosine)) * 255));
    return {grey, grey, grey};
}
// The bar lies at z = 0: a plane point is hidden where the ray back to the light meets the bent bar.
Rgb barShadowPixel(double x, double y) {
    if (onBar(x, y)) return kBarColour;
    const double t = -kPlaneZ / -kLight[2];
    return planeColour(onBar(x - t * kLight[0], y - t * kLight[1]));
}
Rgb boxShadowPixel(double x, double y) {
    if (Rgb seen = boxPixel(x, y); seen != clearColour()) return seen;
    return planeColour(hitsLiftedBox({x, y, kPlaneZ}, {-kLight[0], -kLight[1], -kLight[2]}));
}

// A frame against the image computed at the pixel centres: at most 5/255 per channel off, in at most 0.1 % of the
// pixels (those whose centres lie next to an edge).
void expectComputed(const std::string &name, const std::string &bytes, const PointRule &rule) {
    qztest::RgbaImage expected;
    expected.width = expected.height = kSize;
    expected.pixels.assign(static_cast<size_t>(kSize) * kSize * 4, 255);
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            const auto [x, y] = worldOf(column, row);
            const Rgb colour = rule(x, y);
            const size_t at = (static_cast<size_t>(kSize - 1 - row) * kSize + column) * 4;
            for (int k = 0; k < 3; ++k) expected.pixels[at + k] = static_cast<uint8_t>(colour[k]);
        }
    }
    const qztest::ImageComparison result =
        qztest::compareImages(name, qztest::imageFrom(bytes, kSize, kSize, 4, true), expected);
    EXPECT_TRUE(result.matches) << result.report;
}

class SkinningGame : public qztest::forwardscene::BoxGameRun<SkinningGame> {
public:
    static constexpr const char *kGame = "skinning";

protected:
    std::string frame(const std::string &name) {
        const std::string path = qztest::textAfter(run->output, "JS: SAVED " + name + " ");
        EXPECT_FALSE(path.empty()) << name << "\n" << run->output;
        return path.empty() ? std::string() : qztest::readAll(path);
    }
};

TEST_F(SkinningGame, TheScriptChecksPassAndTheDeviceHoldsTheFullJointCapacity) {
    qztest::expectEveryCheckPasses(*run);
    ASSERT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
    EXPECT_TRUE(run->has("JS: CAPACITY 256")) << run->output;
}

TEST_F(SkinningGame, TheBentBarIsTheComputedImageInBothSkinningModes) {
    for (const char *name : {"bar-uniform", "bar-texture"}) {
        expectComputed(std::string("skinning-") + name, frame(name), &barPixel);
    }
}

TEST_F(SkinningGame, TheMorphedBoxHasItsTopLiftedHalfway) {
    expectComputed("skinning-box-morph", frame("box-morph"), &boxPixel);
}

// The caster passes deform as the base passes do: a shadow of the straight bar or of the unlifted box would land
// elsewhere.
TEST_F(SkinningGame, DeformedModelsCastTheirDeformedShadows) {
    EXPECT_TRUE(run->has("JS: SHADOW {\"planeZ\":-2,\"light\":[0.3,0,-1],\"plane\":[0.9,0.9,0.9]}")) << run->output;
    for (const char *name : {"shadow-bar-uniform", "shadow-bar-texture"}) {
        expectComputed(std::string("skinning-") + name, frame(name), &barShadowPixel);
    }
    expectComputed("skinning-shadow-box-morph", frame("shadow-box-morph"), &boxShadowPixel);
}

} // namespace
