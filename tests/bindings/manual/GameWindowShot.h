#pragma once

// A screenshot of the real executable's window on a private X server, taken once its script says it has drawn.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "bindings/manual/GameRunner.h"
#include "bindings/manual/SharedGameRun.h"
#include "bindings/manual/XServerSupport.h"

namespace qztest {

// The text after `prefix` on its line of the output; empty when no line holds it.
inline std::string textAfter(const std::string &output, const std::string &prefix) {
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return {};
    const size_t from = at + prefix.size();
    return output.substr(from, output.find('\n', from) - from);
}

// The file each "JS: SAVED <name> <path>" line of the output names, by name.
inline std::map<std::string, std::string> savedFiles(const std::string &output) {
    std::map<std::string, std::string> files;
    const std::regex line(R"(JS: SAVED (\S+) (\S+))");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        files[(*it)[1]] = (*it)[2];
    }
    return files;
}

struct WindowShot {
    std::string output; // what the game printed until the shot
    std::string window; // the X window's id; empty when none was found
    std::string pixels; // 8-bit red, green and blue, the top row first
    int width{0};       // the window's size, as the game printed it; set by checkPresentedShot
    int height{0};
};

// Starts `folder`'s game on `server`, waits until it prints `marker` (or ends, or `wait` has passed), takes a
// screenshot of the game window, then kills the game and stops the server.
inline WindowShot shootGameWindow(const GameFolder &folder, XServer &server, std::chrono::milliseconds wait,
                                  const std::string &marker = "STEP presented") {
    using namespace std::chrono_literals;
    const pid_t game = folder.start(server.display, {}, sanitizerEnvironment());
    auto tool = [&](const std::string &command) {
        return runTool(command, {"DISPLAY=" + server.display, "PATH=/usr/bin:/bin"}, folder.root());
    };
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (folder.output().find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           waitFor(game, 0ms) == -1) {
        std::this_thread::sleep_for(20ms);
    }
    WindowShot shot;
    shot.output = folder.output();
    shot.window = tool("xdotool search --sync --name '^Halvorune$' | head -n 1");
    while (!shot.window.empty() && (shot.window.back() == '\n' || shot.window.back() == ' ')) shot.window.pop_back();
    if (!shot.window.empty()) {
        tool("import -window " + shot.window + " -depth 8 rgb:" + (folder.root() / "shot.rgb").string());
        shot.pixels = readAll(folder.root() / "shot.rgb");
    }
    kill(-game, SIGKILL);
    waitFor(game, 5000ms);
    server.stop();
    return shot;
}

// The size of the shot window, from the game's "JS: WINDOW <width>x<height>" line, into the shot's width and height,
// once it is checked that the game presented a frame, that none of its checks failed and that a window was shot;
// call it inside ASSERT_NO_FATAL_FAILURE.
inline void checkPresentedShot(WindowShot &shot) {
    const std::string &output = shot.output;
    ASSERT_NE(output.find("STEP presented"), std::string::npos) << output;
    for (const std::string &line : GameRun{0, false, output}.failedChecks()) ADD_FAILURE() << line;
    std::smatch m;
    const std::string size = textAfter(output, "JS: WINDOW ");
    ASSERT_TRUE(std::regex_match(size, m, std::regex(R"((\d+)x(\d+))"))) << output;
    ASSERT_FALSE(shot.window.empty());
    shot.width = std::stoi(m[1]);
    shot.height = std::stoi(m[2]);
}

} // namespace qztest
