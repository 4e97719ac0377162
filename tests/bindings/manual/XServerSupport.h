#pragma once

// What tests of the real executable under a private X server share: starting processes with their output in a
// file, waiting for them, the X server itself, and the tools the tests drive it with.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qztest {

inline std::string readAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts the engine's executable into a test's game folder under its own name. A hard link costs no disk: dozens of
// game folders live at once when the suite runs in parallel, and a copy of a sanitizer build is several hundred
// megabytes. The build's later relinks write a new file, so the link keeps the executable the test started with.
inline void placeExecutable(const std::filesystem::path &from, const std::filesystem::path &to) {
    std::error_code linkError;
    std::filesystem::create_hard_link(from, to, linkError);
    if (linkError) std::filesystem::copy_file(from, to);
}

inline size_t countOf(const std::string &text, const std::string &needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// Starts a process in its own process group with standard output and error going to `output`.
inline pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   const std::filesystem::path &cwd, const std::filesystem::path &output) {
    std::vector<std::string> a = args;
    std::vector<std::string> e = env;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (auto &s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (auto &s : e) envp.push_back(s.data());
        envp.push_back(nullptr);
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        setpgid(0, 0);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for the process; -1 when it is still running at the deadline. A signal death gives 128 + signal.
inline int waitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a shell command (an X tool such as xdotool or xwininfo) to its end and gives its output. One still running
// after ten seconds is killed and fails the test, naming what it waited for.
inline std::string runTool(const std::string &command, const std::vector<std::string> &env,
                           const std::filesystem::path &cwd) {
    const std::filesystem::path out = cwd / "tool.txt";
    const pid_t pid = spawn({"/bin/sh", "-c", command}, env, cwd, out);
    if (waitFor(pid, std::chrono::milliseconds(10000)) == -1) {
        kill(-pid, SIGKILL);
        waitFor(pid, std::chrono::milliseconds(2000));
        ADD_FAILURE() << "waited 10 s for the tool to end: " << command;
    }
    return readAll(out);
}

inline bool hasTool(const char *name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// One private X server. Xvfb picks a free display itself and reports its number, so parallel test processes
// never share one. It never resets: by default an X server resets when its last client leaves, which drops a key
// map a test set up with a client of its own, and refuses the clients that connect while it resets (a game
// started just then finds no display). A test of how a program copes with that starts one with `resets`. Keys do
// not repeat: xdotool types a key as a press and a release, and on a loaded machine the release can come later
// than the repeat delay (660 ms), so that a game would see the key pressed again (a restart or a close run twice).
class XServer {
public:
    bool start(bool resets = false) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            dup2(fds[1], 3);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-r",
                   resets ? static_cast<char *>(nullptr) : "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitFor(pid, std::chrono::milliseconds(5000));
        }
    }
    std::string display;
    pid_t pid{-1};
};

// What a game on a private X server runs with, beside its own entries: the display, and a session bus address that
// reaches nothing. No session bus runs here, and without an address the bus library the window system's start
// opens forks a launcher for one while the game's threads already run. The child lists its open files before it
// runs the launcher, which allocates; under AddressSanitizer, whose allocator (GCC 12's) takes no care of a fork,
// it can wait forever on a lock another thread held at that moment, and the game never gets past its start.
inline std::vector<std::string> displayEnvironment(const std::string &display) {
    return {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus"};
}

// Why a test that shoots a game window cannot run here: the first of `tools` missing, or the private X server
// not starting; empty when it can run, with `server` started.
inline std::string windowShotsUnavailable(XServer &server,
                                          std::initializer_list<const char *> tools = {"Xvfb", "xdotool", "import"}) {
    for (const char *tool : tools) {
        if (!hasTool(tool)) return std::string(tool) + " missing";
    }
    if (!server.start()) return "Xvfb did not start";
    return {};
}

} // namespace qztest
