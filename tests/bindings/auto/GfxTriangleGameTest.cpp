// A triangle drawn by tests/games/gfx-triangle through the device bindings alone, compared with the image this test
// computes from the same corners: once read back from a 64 x 64 texture and saved by the script (headless, EGL's
// surfaceless display), once on the game window under a private X server, where the script draws into a swapchain
// and presents every frame and a screenshot of the window is taken. Either image may differ from the computed one
// by 5/255 per channel, and in at most 0.1 % of its pixels by more (the pixels whose centres lie on an edge).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "base/Regex.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

using namespace std::chrono_literals;

// The script's corners in clip space and its colours.
constexpr double kCorners[3][2] = {{-0.8, -0.7}, {0.9, -0.45}, {-0.3, 0.85}};
constexpr uint8_t kTriangle[3] = {255, 0, 0};
constexpr uint8_t kClear[3] = {0, 0, 255};

bool insideTriangle(double x, double y) {
    auto edge = [&](int a, int b) {
        return (kCorners[b][0] - kCorners[a][0]) * (y - kCorners[a][1]) -
               (kCorners[b][1] - kCorners[a][1]) * (x - kCorners[a][0]);
    };
    const double e0 = edge(0, 1);
    const double e1 = edge(1, 2);
    const double e2 = edge(2, 0);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

enum class Rows { BottomUp, TopDown };

// How `pixels` (width x height, `channels` bytes each, the first three red, green, blue) compares with the computed
// image: the number of pixels off by more than 5/255 in a channel, and the number of triangle pixels seen.
struct Comparison {
    size_t wrong{0};
    size_t triangle{0};
    size_t total{0};
};
Comparison compare(const std::string &pixels, int width, int height, int channels, Rows rows) {
    Comparison result;
    result.total = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (int row = 0; row < height; ++row) {
        const double fromBottom = rows == Rows::BottomUp ? row + 0.5 : height - row - 0.5;
        const double y = fromBottom / height * 2 - 1;
        for (int column = 0; column < width; ++column) {
            const double x = (column + 0.5) / width * 2 - 1;
            const bool inside = insideTriangle(x, y);
            const uint8_t *expected = inside ? kTriangle : kClear;
            const size_t at = (static_cast<size_t>(row) * width + column) * channels;
            bool off = false;
            for (int c = 0; c < 3; ++c) {
                const int got = static_cast<uint8_t>(pixels[at + c]);
                off = off || std::abs(got - expected[c]) > 5;
            }
            if (off) ++result.wrong;
            if (inside) ++result.triangle;
        }
    }
    return result;
}

void expectTheTriangle(const std::string &pixels, int width, int height, int channels, Rows rows) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height * channels);
    const Comparison c = compare(pixels, width, height, channels, rows);
    EXPECT_GT(c.triangle, c.total / 5); // the comparison covers a triangle of some size
    EXPECT_LE(c.wrong * 1000, c.total) << c.wrong << " of " << c.total << " pixels differ";
}

QZ_SHARED_GAME_FIXTURE(GfxTriangleGame, "gfx-triangle");

TEST_F(GfxTriangleGame, TheBytesTheScriptSavedAreTheComputedTriangle) {
    qztest::expectEveryCheckPasses(*run);
    ASSERT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
    EXPECT_TRUE(run->has("NO WINDOW")) << run->output;
    // The markers and the query around the draw are taken without a word.
    for (const char *line : {"Failed to invoke", "jsb: ERROR", "[SE_ERROR]"}) EXPECT_FALSE(run->has(line)) << run->output;
    const std::string saved = qztest::textAfter(run->output, "JS: SAVED ");
    ASSERT_FALSE(saved.empty()) << run->output;
    expectTheTriangle(qztest::readAll(saved), 64, 64, 4, Rows::BottomUp);
}

TEST(GfxTriangleWindow, AScreenshotOfTheGameWindowShowsTheTrianglePresentedFromScript) {
    qztest::XServer server;
    if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
    qztest::GameFolder folder("gfx-triangle");
    qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 30s);
    ASSERT_NO_FATAL_FAILURE(qztest::checkPresentedShot(shot));
    expectTheTriangle(shot.pixels, shot.width, shot.height, 3, Rows::TopDown);
}

} // namespace
