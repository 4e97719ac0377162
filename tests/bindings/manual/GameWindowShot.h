#pragma once

// A screenshot of the real executable's window on a private X server, taken once its script says it has drawn.
#include <signal.h>

#include <chrono>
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

struct WindowShot {
    std::string output; // what the game printed until the shot
    std::string window; // the X window's id; empty when none was found
    std::string pixels; // 8-bit red, green and blue, the top row first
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

} // namespace qztest
