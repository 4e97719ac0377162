// The sample game (game/) on a private X server, as a player sees it: screenshots of its window show the turning
// box in the middle, the sprite in the bottom-left corner and the frames-per-second label in the top-left corner,
// before and after the window is resized, and the window's close button ends the game with status 0. The colours
// and places are the game's own (game/main.js); llvmpipe may round each channel by a few steps.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bindings/manual/SharedGameRun.h"
#include "bindings/manual/XServerSupport.h"

// Last: its macros (Status, True, None, ...) would reach the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Rgb = std::array<int, 3>;

// game/main.js: the clear colour, the box's albedo and its least light, the sprite's tint, size and margin, the
// label's size and background.
const Rgb kClear = {26, 31, 46}; // (0.1, 0.12, 0.18) of 255
constexpr std::array<double, 3> kBoxAlbedo = {0.95, 0.55, 0.15};
constexpr double kBoxAmbient = 0.3;
const Rgb kSprite = {60, 200, 140};
constexpr int kSpriteSize = 96;
constexpr int kMargin = 16;
constexpr int kLabelWidth = 160;
constexpr int kLabelHeight = 40;
const Rgb kLabelBackground = {20, 20, 28};
constexpr int kTolerance = 4; // per channel

// An RGB screenshot, the top row first.
struct Picture {
    int width{0};
    int height{0};
    std::string bytes;

    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]), static_cast<uint8_t>(bytes[i + 2])};
    }
};

std::string show(const Rgb &c) {
    std::ostringstream out;
    out << c[0] << " " << c[1] << " " << c[2];
    return out.str();
}

bool near(const Rgb &a, const Rgb &b, int tolerance = kTolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    }
    return true;
}

// The box's colour is its albedo times its light, which lies between the ambient part and 1 whatever face the
// turn shows: the channels keep the albedo's proportions.
bool boxColoured(const Rgb &c) {
    const double light = c[0] / (kBoxAlbedo[0] * 255);
    if (light < kBoxAmbient - 0.02 || light > 1.02) return false;
    for (int k = 1; k < 3; ++k) {
        if (std::abs(c[k] - kBoxAlbedo[k] * 255 * light) > kTolerance) return false;
    }
    return true;
}

// Every pixel of the square of `half` pixels around (x, y) meets `test`; a failure names the first that does not.
template <typename Test>
testing::AssertionResult everyPixel(const Picture &p, int x, int y, int half, Test test, const char *what) {
    for (int row = y - half; row <= y + half; ++row) {
        for (int column = x - half; column <= x + half; ++column) {
            const Rgb c = p.at(column, row);
            if (!test(c)) {
                return testing::AssertionFailure() << what << ": (" << column << ", " << row << ") is " << show(c);
            }
        }
    }
    return testing::AssertionSuccess();
}

// What the game draws in a window of the picture's size, wherever the box has turned to.
void expectTheSampleScene(const Picture &p) {
    const int w = p.width;
    const int h = p.height;
    auto clear = [](const Rgb &c) { return near(c, kClear); };
    // The corners show the clear colour: the picture fills the window.
    for (const auto &[x, y] : {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}}) {
        EXPECT_TRUE(everyPixel(p, x, y, 2, clear, "a corner")) << w << " x " << h;
    }
    // The box covers the middle: its nearest face is never farther than half its size from the centre, which
    // at the camera's distance and angle of view is a disc of about a sixth of the window's height.
    EXPECT_TRUE(everyPixel(p, w / 2, h / 2, h / 20, boxColoured, "the middle of the box")) << w << " x " << h;
    // The sprite: its disc in its tint, the corners of its square see through to the clear colour.
    const int spriteLeft = kMargin;
    const int spriteTop = h - kMargin - kSpriteSize;
    EXPECT_TRUE(everyPixel(p, spriteLeft + kSpriteSize / 2, spriteTop + kSpriteSize / 2, kSpriteSize / 4,
                           [](const Rgb &c) { return near(c, kSprite); }, "the sprite's disc"));
    EXPECT_TRUE(everyPixel(p, spriteLeft + 3, spriteTop + 3, 2, clear, "outside the sprite's disc"));
    // The label: its panel, white text on it, and the clear colour beside it.
    EXPECT_TRUE(everyPixel(p, kMargin + 3, kMargin + 3, 2, [](const Rgb &c) { return near(c, kLabelBackground); },
                           "the label's panel"));
    int textPixels = 0;
    for (int y = kMargin; y < kMargin + kLabelHeight; ++y) {
        for (int x = kMargin; x < kMargin + kLabelWidth; ++x) {
            const Rgb c = p.at(x, y);
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++textPixels;
        }
    }
    EXPECT_GT(textPixels, 100) << "the label's text";
    EXPECT_TRUE(everyPixel(p, kMargin + kLabelWidth + 10, kMargin + kLabelHeight / 2, 4, clear, "beside the label"));
}

class SampleGameWindow : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
        char pattern[] = "/tmp/qz-sample-XXXXXX";
        root = mkdtemp(pattern);
        // The shipped layout: the executable with the sample game's folder beside it.
        fs::copy(fs::path(QZ_SOURCE_DIR) / "game", root, fs::copy_options::recursive);
        // A link where the file system allows one: the executable is large.
        std::error_code linked;
        fs::create_hard_link(fs::path(QZ_BINARY_DIR) / "app" / "halvorune", root / "halvorune", linked);
        if (linked) fs::copy_file(fs::path(QZ_BINARY_DIR) / "app" / "halvorune", root / "halvorune");
        fs::create_directories(root / "home");
        // No sound card: OpenAL mixes into nothing. An instrumented build gets the sanitizer options of the run.
        std::vector<std::string> env{"HOME=" + (root / "home").string(), "PATH=/usr/bin:/bin", "ALSOFT_DRIVERS=null"};
        for (std::string &entry : qztest::displayEnvironment(server.display)) env.push_back(std::move(entry));
        for (std::string &option : qztest::sanitizerEnvironment()) env.push_back(std::move(option));
        game = qztest::spawn({(root / "halvorune").string()}, env, root, root / "output.txt");
    }
    void TearDown() override {
        if (game > 0) {
            kill(-game, SIGKILL);
            qztest::waitFor(game, 2000ms);
        }
        server.stop();
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    std::string output() const { return qztest::readAll(root / "output.txt"); }
    std::vector<std::string> environment() const { return {"DISPLAY=" + server.display, "PATH=/usr/bin:/bin"}; }
    std::string tool(const std::string &command) const { return qztest::runTool(command, environment(), root); }

    // Waits until the output holds `text` `times` times; a failure says what was awaited and how often it came.
    testing::AssertionResult waitForOutput(const std::string &text, size_t times = 1,
                                           std::chrono::milliseconds timeout = 30000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        size_t seen = 0;
        while (std::chrono::steady_clock::now() < deadline && qztest::waitFor(game, 0ms) == -1) {
            seen = qztest::countOf(output(), text);
            if (seen >= times) return testing::AssertionSuccess();
            std::this_thread::sleep_for(20ms);
        }
        seen = qztest::countOf(output(), text);
        if (seen >= times) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "waited " << timeout.count() << " ms for \"" << text << "\" " << times
                                           << " time(s) in the game's output, saw it " << seen << " time(s)";
    }

    // The number in the last line of the output that starts with `prefix` and goes on with a number; 0 when none.
    int lastNumberAfter(const std::string &prefix) const {
        const std::string out = output();
        int number = 0;
        for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
            const size_t digits = at + prefix.size();
            if (digits < out.size() && std::isdigit(static_cast<unsigned char>(out[digits]))) {
                number = std::stoi(out.substr(digits));
            }
        }
        return number;
    }

    // The game reports "frame N at M ms" once a second, at the start of frame N. By then frame N - 2 has been
    // presented: the device's render thread is at most one frame behind the script, and the script records
    // frame N - 1 before the report of frame N. Waits for a report of frame `atLeast` or later.
    testing::AssertionResult waitForFrameReport(int atLeast, std::chrono::milliseconds timeout = 30000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (lastNumberAfter("JS: frame ") < atLeast && std::chrono::steady_clock::now() < deadline &&
               qztest::waitFor(game, 0ms) == -1) {
            std::this_thread::sleep_for(20ms);
        }
        const int last = lastNumberAfter("JS: frame ");
        if (last >= atLeast) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "waited " << timeout.count() << " ms for the report of frame " << atLeast
                                           << " or later, the last report was of frame " << last;
    }

    // The game window's id, as xdotool gives it (decimal).
    std::string windowId() const {
        std::string id = tool("xdotool search --sync --name '^Halvorune$' | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        return id;
    }

    Picture shoot(const std::string &window) const {
        Picture p;
        const std::string geometry = tool("xwininfo -id " + window);
        const size_t w = geometry.find("Width: ");
        const size_t h = geometry.find("Height: ");
        if (w == std::string::npos || h == std::string::npos) {
            ADD_FAILURE() << "no geometry of window " << window << ": " << geometry;
            return p;
        }
        p.width = std::stoi(geometry.substr(w + 7));
        p.height = std::stoi(geometry.substr(h + 8));
        const fs::path file = root / "shot.rgb";
        tool("import -window " + window + " -depth 8 rgb:" + file.string());
        p.bytes = qztest::readAll(file);
        EXPECT_EQ(p.bytes.size(), static_cast<size_t>(p.width) * p.height * 3) << "the screenshot of " << window;
        return p;
    }

    qztest::XServer server;
    fs::path root;
    pid_t game{-1};
};

TEST_F(SampleGameWindow, DrawsTheBoxTheSpriteAndTheLabelAndFollowsAResize) {
    // Frame 1 is on the screen by the report of frame 3.
    ASSERT_TRUE(waitForFrameReport(3)) << output();
    const std::string window = windowId();
    ASSERT_FALSE(window.empty()) << output();
    const Picture first = shoot(window);
    ASSERT_EQ(first.width, 800);
    ASSERT_EQ(first.height, 600);
    {
        SCOPED_TRACE("800 x 600");
        expectTheSampleScene(first);
    }

    tool("xdotool windowsize --sync " + window + " 640 480");
    ASSERT_TRUE(waitForOutput("resized to 640 x 480 after frame ")) << output();
    // The next frame draws at the new size and is on the screen two frames later; one more frame lets the
    // window system's surface take the new size at its first swap.
    const int resizedAfter = lastNumberAfter("resized to 640 x 480 after frame ");
    ASSERT_TRUE(waitForFrameReport(resizedAfter + 4)) << output();
    const Picture resized = shoot(window);
    ASSERT_EQ(resized.width, 640);
    ASSERT_EQ(resized.height, 480);
    {
        SCOPED_TRACE("640 x 480");
        expectTheSampleScene(resized);
    }
    EXPECT_EQ(output().find("[ERROR]"), std::string::npos) << output();
}

// Without a window manager nothing sends the close request but the test: the message a window manager sends
// when the close button is pressed.
TEST_F(SampleGameWindow, TheCloseButtonEndsTheGameWithStatus0) {
    ASSERT_TRUE(waitForOutput("first frame at")) << output();
    const std::string window = windowId();
    ASSERT_FALSE(window.empty()) << output();

    Display *display = XOpenDisplay(server.display.c_str());
    ASSERT_NE(display, nullptr) << server.display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::stoul(window));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    EXPECT_NE(XSendEvent(display, event.xclient.window, False, NoEventMask, &event), 0);
    XFlush(display);
    XCloseDisplay(display);

    const int status = qztest::waitFor(game, 10000ms);
    EXPECT_EQ(status, 0) << "waited 10 s for the game to end after the close request:\n" << output();
    if (status != -1) game = -1;
    const std::string out = output();
    EXPECT_NE(out.find("window closed: leaving after"), std::string::npos) << out;
    EXPECT_EQ(out.find("[ERROR]"), std::string::npos) << out;
}

} // namespace
