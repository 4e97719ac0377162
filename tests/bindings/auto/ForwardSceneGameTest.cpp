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

#include "base/Regex.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/SharedGameRun.h"
#include "bindings/auto/ForwardSceneImage.h"

namespace {

using namespace std::chrono_literals;

using qztest::forwardscene::boxJson;
using qztest::forwardscene::expectedPixel;
using qztest::forwardscene::kClear;
using qztest::forwardscene::kSprite;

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

class ForwardSceneGame : public qztest::forwardscene::BoxGameRun<ForwardSceneGame> {
public:
    static constexpr const char *kGame = "forward-scene";
};

TEST_F(ForwardSceneGame, TheSecondFrameTheScriptSavedIsTheComputedScene) {
    qztest::expectEveryCheckPasses(*run);
    ASSERT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
    const std::string saved = qztest::textAfter(run->output, "JS: SAVED ");
    ASSERT_FALSE(saved.empty()) << run->output;
    expectTheScene(qztest::readAll(saved), 64, 64, 4, Rows::BottomUp);
}

TEST(ForwardSceneWindow, AScreenshotOfTheGameWindowShowsTheComputedScene) {
    qztest::XServer server;
    if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
    qztest::GameFolder folder("forward-scene");
    folder.writeFile("box.json", boxJson());
    qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
    ASSERT_NO_FATAL_FAILURE(qztest::checkPresentedShot(shot));
    expectTheScene(shot.pixels, shot.width, shot.height, 3, Rows::TopDown);
}

} // namespace
