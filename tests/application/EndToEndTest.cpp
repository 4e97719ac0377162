// The real executable on small games under a private X server: the window, keys typed with xdotool, ticks,
// script order, compiled scripts, modules, restart and close, termination signals, the sample game, and a
// missing display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Regex.h"
#include "bindings/manual/ScriptFixtures.h"
#include "bindings/manual/XServerSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using qztest::countOf;
using qztest::displayEnvironment;
using qztest::hasTool;
using qztest::readAll;
using qztest::spawn;
using qztest::waitFor;
using qztest::XServer;

XServer server;

class EndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        available = hasTool("Xvfb") && hasTool("xdotool") && hasTool("xwininfo") && server.start();
    }
    static void TearDownTestSuite() { server.stop(); }

    void SetUp() override {
        if (!available) GTEST_SKIP() << "Xvfb, xdotool or xwininfo missing";
        char pattern[] = "/tmp/qz-runtime-XXXXXX";
        root = mkdtemp(pattern);
        qztest::placeExecutable(fs::path(QZ_BINARY_DIR) / "app" / "halvorune", root / "halvorune");
        fs::copy(fs::path(QZ_SOURCE_DIR) / "game" / "jsb-adapter", root / "jsb-adapter", fs::copy_options::recursive);
        fs::create_directories(root / "home");
    }
    void TearDown() override {
        if (game > 0) {
            kill(-game, SIGKILL);
            waitFor(game, 2000ms);
        }
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    void useGame(const std::string &name) {
        fs::copy(fs::path(QZ_SOURCE_DIR) / "tests" / "games" / name, root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The sample game's folder: main.js and the files it loads.
    void useSampleGame() {
        fs::copy(fs::path(QZ_SOURCE_DIR) / "game", root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    void writeFile(const std::string &relative, const std::string &bytes) {
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    std::vector<std::string> environment(bool withDisplay = true) const {
        std::vector<std::string> env{"HOME=" + (root / "home").string(), "PATH=/usr/bin:/bin"};
        if (withDisplay) {
            for (std::string &entry : displayEnvironment(server.display)) env.push_back(std::move(entry));
        }
        return env;
    }
    void launch(const std::vector<std::string> &args = {}, bool withDisplay = true) {
        std::vector<std::string> all{(root / "halvorune").string()};
        all.insert(all.end(), args.begin(), args.end());
        game = spawn(all, environment(withDisplay), root, root / "output.txt");
    }
    std::string output() const { return readAll(root / "output.txt"); }
    // Waits until the output holds `text` `times` times; a failure says what was awaited and how often it came.
    testing::AssertionResult waitForOutput(const std::string &text, size_t times = 1,
                                           std::chrono::milliseconds timeout = 20000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        size_t seen = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            seen = countOf(output(), text);
            if (seen >= times) return testing::AssertionSuccess();
            std::this_thread::sleep_for(20ms);
        }
        return testing::AssertionFailure() << "waited " << timeout.count() << " ms for \"" << text << "\" " << times
                                           << " time(s) in the game's output, saw it " << seen << " time(s)";
    }
    int finish(std::chrono::milliseconds timeout = 20000ms) {
        int code = waitFor(game, timeout);
        if (code != -1) game = -1;
        return code;
    }
    std::string tool(const std::string &command) const { return qztest::runTool(command, environment(), root); }
    void typeKeys(const std::string &keys) const {
        tool("xdotool search --sync --name '^Halvorune$' windowfocus --sync key --delay 30 " + keys);
    }

    static inline bool available = false;
    fs::path root;
    pid_t game{-1};
};

TEST_F(EndToEndTest, WindowGeometryKeysTicksAndScriptOrder) {
    useGame("runtime-input");
    launch();
    ASSERT_TRUE(waitForOutput("READY")) << output();
    const std::string geometry = tool("xwininfo -name Halvorune");
    EXPECT_NE(geometry.find("Absolute upper-left X:  50"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Absolute upper-left Y:  50"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Width: 800"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 600"), std::string::npos) << geometry;

    ASSERT_TRUE(waitForOutput("TICKS whole=")) << output();
    typeKeys("q shift+a F5 KP_7 Escape");
    EXPECT_EQ(finish(), 0);
    const std::string out = output();
    EXPECT_NE(out.find("ORDER adapter before main"), std::string::npos) << out;
    EXPECT_NE(out.find("KEY 81 shift=false repeat=false"), std::string::npos) << out;
    EXPECT_NE(out.find("KEY 65 shift=true"), std::string::npos) << out;
    EXPECT_NE(out.find("KEY 116 "), std::string::npos) << out;
    EXPECT_NE(out.find("KEY 10055 "), std::string::npos) << out;
    EXPECT_NE(out.find("KEY 27 "), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "TICKS whole=true"), 2U) << out;
}

TEST_F(EndToEndTest, CompiledSiblingsRunAndModulesResolveFoldersOnce) {
    useGame("runtime-modules");
    const std::string key(16, '\0'); // the game's empty script key
    writeFile("main.jsc", qz::testing::encipherScript(
                              "console.log('SOURCE main.jsc');\n"
                              "var app = requireModule('app.js');\n"
                              "console.log('MODULE lib=' + app.libName + ' same=' + app.sameExports +\n"
                              "            ' evaluations=' + globalThis.libEvaluations);\n"
                              "console.log('MODULE quoted ' + /\\/it's$/.test(app.quotedDir));\n"
                              "console.log('MODULE util from ' + requireModule('util.js').from);\n"
                              "__exit();\n",
                              key));
    writeFile("util.jsc", qz::testing::encipherScript(qz::testing::gzipBytes("exports.from = 'util.jsc';\n"), key));
    launch();
    EXPECT_EQ(finish(), 0);
    const std::string out = output();
    EXPECT_NE(out.find("SOURCE main.jsc"), std::string::npos) << out;
    EXPECT_EQ(out.find("SOURCE main.js\n"), std::string::npos) << out;
    EXPECT_NE(out.find("MODULE lib=lib same=true evaluations=1"), std::string::npos) << out;
    EXPECT_NE(out.find("MODULE quoted true"), std::string::npos) << out;
    EXPECT_NE(out.find("MODULE util from util.jsc"), std::string::npos) << out;
}

TEST_F(EndToEndTest, RestartRunsTheStartUpAgainAndCloseKeepsTheLoopRunning) {
    useGame("runtime-lifecycle");
    launch();
    ASSERT_TRUE(waitForOutput("READY")) << output();
    const auto restarting = std::chrono::steady_clock::now();
    typeKeys("r");
    ASSERT_TRUE(waitForOutput("READY", 2)) << output();
    const auto restartTook =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - restarting).count();
    typeKeys("c");
    ASSERT_TRUE(waitForOutput("TICKING AFTER CLOSE")) << output();
    typeKeys("Escape");
    EXPECT_EQ(finish(), 0);
    const std::string out = output();
    EXPECT_EQ(countOf(out, "MAIN RUN adapter=true exit=function"), 2U) << out;
    EXPECT_EQ(countOf(out, "onRestartVM"), 1U) << out;
    EXPECT_EQ(countOf(out, "onClose"), 1U) << out;
    // The tick's milliseconds count from each virtual machine's boot.
    std::smatch m;
    std::regex first("READY first tick at (\\d+) ms");
    std::vector<int> firstTicks;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), first); it != std::sregex_iterator(); ++it) {
        firstTicks.push_back(std::stoi((*it)[1]));
    }
    ASSERT_EQ(firstTicks.size(), 2U);
    // The second machine boots after the key was typed, so its first tick comes within the time the restart took,
    // however loaded the machine; counted from the process's start it would hold the whole first run as well.
    EXPECT_LE(firstTicks[1], restartTook) << out;
}

TEST_F(EndToEndTest, TerminationSignalsEndAnIdleGameAndOneStuckInItsFrame) {
    struct Case {
        const char *game;
        const char *ready;
    };
    // The busy game never returns from its third gameTick, so the loop never sees the request by itself.
    const Case cases[] = {{"runtime-lifecycle", "READY"}, {"runtime-busy", "BUSY"}};
    // A requested end is no failure: a script call the termination cuts short, before the loop sees the request,
    // writes no error line. Three rounds, as the moment of the signal within the frame varies.
    for (int round = 0; round < 3; ++round) {
        for (const Case &c : cases) {
            useGame(c.game);
            for (int sig : {SIGTERM, SIGINT}) {
                SCOPED_TRACE(testing::Message() << c.game << ", signal " << sig << ", round " << round);
                launch();
                ASSERT_TRUE(waitForOutput(c.ready)) << output();
                kill(game, sig);
                EXPECT_EQ(finish(5000ms), 128 + sig) << output();
                EXPECT_EQ(output().find("[ERROR]"), std::string::npos) << output();
                if (game > 0) { // still running: not left behind by the next case
                    kill(-game, SIGKILL);
                    finish(2000ms);
                }
            }
        }
    }
}

TEST_F(EndToEndTest, SampleGameEndsAfterTheFramesOnItsCommandLineOrOnEscape) {
    useSampleGame();
    launch({"--frames=30"});
    EXPECT_EQ(finish(), 0) << output();
    std::string out = output();
    EXPECT_NE(out.find("web-adapter ready (800 x 600)"), std::string::npos) << out;
    EXPECT_NE(out.find("ending after 30 frames"), std::string::npos) << out;
    EXPECT_NE(out.find("done after 30 frames"), std::string::npos) << out;

    launch();
    ASSERT_TRUE(waitForOutput("first frame at")) << output();
    tool("xdotool search --sync --name '^Halvorune$' mousemove --window %1 100 120 click 1");
    ASSERT_TRUE(waitForOutput("mouse down button 0 at 100, 120")) << output();
    tool("xdotool search --sync --name '^Halvorune$' windowsize --sync %1 640 480");
    ASSERT_TRUE(waitForOutput("resized to 640 x 480")) << output();
    typeKeys("shift+a Escape");
    EXPECT_EQ(finish(), 0) << output();
    out = output();
    EXPECT_NE(out.find("key down 65 +shift"), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "resized to 640 x 480"), 1U) << out;
    EXPECT_NE(out.find("Escape: leaving after"), std::string::npos) << out;
}

// The click that gives the window the focus reaches the game: the focus and the click land in the same pump of
// the window system's events, as they do when a player clicks an inactive window (or clicks during a slow start).
TEST_F(EndToEndTest, AClickThatFocusesTheWindowReachesTheGame) {
    useSampleGame();
    launch();
    ASSERT_TRUE(waitForOutput("first frame at")) << output();
    const std::string rootWindow = tool("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
    ASSERT_FALSE(rootWindow.empty());
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        tool("xdotool windowfocus --sync " + rootWindow);
        tool("xdotool search --sync --name '^Halvorune$' windowfocus %1 mousemove --window %1 " +
             std::to_string(100 + round) + " 120 click 1");
        ASSERT_TRUE(waitForOutput("mouse down button 0 at " + std::to_string(100 + round) + ", 120"))
            << "waited for the click of round " << round << " to reach the game:\n"
            << output();
    }
    typeKeys("Escape");
    EXPECT_EQ(finish(), 0) << output();
}

// A game folder without one of its start-up scripts ends at once and says which file it looked for and where.
TEST_F(EndToEndTest, AMissingStartUpScriptEndsTheStartWith255AndNamesTheFile) {
    const struct {
        const char *removed;
        const char *line;
    } cases[] = {{"main.js", "[FATAL]: Start-up script \"main.js\" not found; looked in: "},
                 {"jsb-adapter", "[FATAL]: Start-up script \"jsb-adapter/web-adapter.js\" not found; looked in: "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removed);
        fs::copy_file(fs::path(QZ_SOURCE_DIR) / "game" / "main.js", root / "main.js",
                      fs::copy_options::overwrite_existing);
        if (!fs::exists(root / "jsb-adapter")) {
            fs::copy(fs::path(QZ_SOURCE_DIR) / "game" / "jsb-adapter", root / "jsb-adapter", fs::copy_options::recursive);
        }
        fs::remove_all(root / c.removed);
        launch();
        EXPECT_EQ(finish(10000ms), 255) << output();
        const std::string out = output();
        EXPECT_NE(out.find(std::string(c.line) + root.string() + "/"), std::string::npos) << out;
        EXPECT_EQ(out.find("Uncaught Exception"), std::string::npos) << out;
    }
}

TEST_F(EndToEndTest, NoDisplayFailsThePlatformWith255) {
    useGame("runtime-input");
    launch({}, false);
    EXPECT_EQ(finish(), 255);
    const std::string out = output();
    EXPECT_NE(out.find("[FATAL]: Platform initialization failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("ORDER"), std::string::npos) << "no application may start: " << out;
}

} // namespace
