#pragma once

// Runs the real executable on a small game from tests/games, headless, and hands back what it printed. Each run
// gets a folder of its own holding a copy of the executable (the game is data beside it), the script adapter,
// the helpers of tests/games/common and the game's files. The copy has a name of its own, and the writable
// folder is named after the executable, so the writable folder and the local store are the run's own too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bindings/manual/XServerSupport.h"

namespace qztest {

struct GameRun {
    int exitCode{-1};
    bool timedOut{false};
    std::string output;

    bool has(const std::string &text) const { return output.find(text) != std::string::npos; }
    // Lines the game's checks printed as failed.
    std::vector<std::string> failedChecks() const {
        std::vector<std::string> failed;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("CHECK FAIL") != std::string::npos) failed.push_back(line);
        }
        return failed;
    }
    bool finished() const { return has("CHECKS DONE"); }
};

class GameFolder {
public:
    explicit GameFolder(const std::string &game) {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/qz-game-XXXXXX";
        _root = mkdtemp(pattern);
        _exeName = "qzgame-" + _root.filename().string().substr(8);
        const fs::path source = QZ_SOURCE_DIR;
        placeExecutable(fs::path(QZ_BINARY_DIR) / "app" / "halvorune", _root / _exeName);
        fs::copy(source / "game" / "jsb-adapter", _root / "jsb-adapter", fs::copy_options::recursive);
        fs::copy(source / "tests" / "games" / "common", _root, fs::copy_options::recursive);
        fs::copy(source / "tests" / "games" / game, _root, fs::copy_options::recursive);
        fs::create_directories(home());
    }
    ~GameFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
        std::filesystem::remove_all(writable(), ignored);
    }
    GameFolder(const GameFolder &) = delete;
    GameFolder &operator=(const GameFolder &) = delete;

    std::filesystem::path root() const { return _root; }
    std::filesystem::path home() const { return _root / "home"; }
    // The writable folder the executable makes in the user's data folder.
    std::filesystem::path writable() const {
        const passwd *user = getpwuid(getuid());
        return std::filesystem::path(user ? user->pw_dir : "/nonexistent") / ".local" / "share" / _exeName;
    }

    void writeFile(const std::string &relative, const std::string &bytes) const {
        std::filesystem::create_directories((_root / relative).parent_path());
        std::ofstream(_root / relative, std::ios::binary) << bytes;
    }

    // Starts the game on an X display, in its own process group, and goes on; its output collects in
    // output(). The test waits for it with waitFor and kills the group when it has to. `env` adds entries
    // ("NAME=value").
    pid_t start(const std::string &display, const std::vector<std::string> &args = {},
                const std::vector<std::string> &env = {}) const {
        std::vector<std::string> all{(_root / _exeName).string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<std::string> environment{"HOME=" + home().string(), "PATH=/usr/bin:/bin"};
        for (std::string &entry : displayEnvironment(display)) environment.push_back(std::move(entry));
        environment.insert(environment.end(), env.begin(), env.end());
        return spawn(all, environment, _root, _root / "output.txt");
    }
    std::string output() const { return readAll(_root / "output.txt"); }

    // Runs the game with the given arguments and extra environment entries ("NAME=value"); a run that has not
    // ended after `timeout` is killed. `whileRunning`, when given, is called with the game's process id every
    // 10 ms until it ends.
    GameRun run(const std::vector<std::string> &args = {}, const std::vector<std::string> &env = {},
                std::chrono::seconds timeout = std::chrono::seconds(30),
                const std::function<void(pid_t)> &whileRunning = {}) const {
        GameRun result;
        const std::string exe = (_root / _exeName).string();
        const std::string outPath = (_root / "output.txt").string();
        std::vector<std::string> argStore{exe};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<std::string> envStore{"HOME=" + home().string(), "SDL_VIDEODRIVER=dummy",
                                          "SDL_AUDIODRIVER=dummy", std::string("PATH=") + (getenv("PATH") ?: "")};
        for (const auto &e : env) {
            if (e.rfind("PATH=", 0) == 0) envStore[3] = e;
            else envStore.push_back(e);
        }
        std::vector<char *> argv;
        for (auto &a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (auto &e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);

        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            if (chdir(_root.c_str()) != 0) _exit(126);
            execve(exe.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                result.timedOut = true;
                break;
            }
            if (whileRunning) whileRunning(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream in(outPath, std::ios::binary);
        result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return result;
    }

private:
    std::filesystem::path _root;
    std::string _exeName;
};

// A figure in kB of a running process's status, the line that starts with `field` ("VmRSS:", "RssAnon:"); 0 when
// it cannot be read.
inline long processStatusKilobytes(pid_t pid, const std::string &field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return 0;
}

// The resident set size of a running process in kB, 0 when it cannot be read.
inline long residentSetKilobytes(pid_t pid) { return processStatusKilobytes(pid, "VmRSS:"); }

// The lines a running game writes that start with `mark` ("JS: ROUND "), read as they come: each look at the
// output so far hands the rest of every whole marked line not read before to `read`; a line not yet ended waits
// for the next look.
class MarkedLines {
public:
    explicit MarkedLines(std::string mark) : _mark(std::move(mark)) {}

    template <typename Read>
    void readNew(const std::string &output, Read read) {
        for (size_t at = output.find(_mark, _seen); at != std::string::npos; at = output.find(_mark, _seen)) {
            const size_t end = output.find('\n', at);
            if (end == std::string::npos) break;
            _seen = end;
            std::istringstream line(output.substr(at + _mark.size(), end - at - _mark.size()));
            read(line);
        }
    }

private:
    std::string _mark;
    size_t _seen{0};
};

} // namespace qztest

namespace qztest {

// What the run printed between the game's "MARK <name>" line and the next mark.
inline std::string section(const GameRun &run, const std::string &name) {
    const std::string start = "JS: MARK " + name + "\n";
    const size_t from = run.output.find(start);
    if (from == std::string::npos) return {};
    const size_t body = from + start.size();
    const size_t to = run.output.find("JS: MARK ", body);
    return run.output.substr(body, to == std::string::npos ? std::string::npos : to - body);
}

// The first of `lines` that `text` does not hold after the ones before it; empty when all are there in order.
inline std::string missingInOrder(const std::string &text, const std::vector<std::string> &lines) {
    size_t at = 0;
    for (const std::string &line : lines) {
        const size_t found = text.find(line, at);
        if (found == std::string::npos) return line;
        at = found + line.size();
    }
    return {};
}

// The game ended by itself, in time and with exit code 0, and every check it printed passed.
inline void expectEveryCheckPasses(const GameRun &run) {
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.finished()) << run.output;
    for (const std::string &line : run.failedChecks()) ADD_FAILURE() << line;
}

// A bad call the game makes in its own section: a piece of the message it must write, and the bound name of the
// call that fails.
struct MessageCase {
    const char *mark;
    const char *message;
    const char *function;
};
// The case's section holds its message and a "Failed to invoke" line of its function; the section's text.
inline std::string expectMessageAndFailedCall(const GameRun &run, const MessageCase &c) {
    const std::string text = section(run, c.mark);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.mark << ":\n" << text;
    EXPECT_NE(text.find(std::string("Failed to invoke ") + c.function), std::string::npos) << c.mark;
    return text;
}

// A bad call the game makes in its own section: the lines it must write in this order, and the bound name of the
// "Failed to invoke" line (empty: the section holds no such line).
struct FailureCase {
    const char *mark;
    std::vector<std::string> lines;
    const char *invoked;
};
template <size_t N>
void expectFailureLines(const GameRun &run, const FailureCase (&cases)[N]) {
    for (const FailureCase &c : cases) {
        const std::string text = section(run, c.mark);
        ASSERT_FALSE(text.empty()) << "no section " << c.mark;
        EXPECT_EQ(qztest::missingInOrder(text, c.lines), "") << c.mark << ": missing or out of order\n" << text;
        if (*c.invoked) {
            EXPECT_NE(text.find(std::string("[ERROR] Failed to invoke ") + c.invoked + "\n"), std::string::npos)
                << c.mark << "\n" << text;
        } else {
            EXPECT_EQ(text.find("Failed to invoke"), std::string::npos) << c.mark << "\n" << text;
        }
    }
}

// A call refused while its arguments were converted: its section holds the lines `before`, `file` (where the
// generated binding file writes its line; none when empty), "Function: <function>" and "Error processing
// arguments" in this order, and the "Failed to invoke" line names the function.
inline FailureCase refusedArguments(const char *mark, const char *function, const std::string &file = {},
                                    std::vector<std::string> before = {}) {
    std::vector<std::string> lines = std::move(before);
    if (!file.empty()) lines.push_back(file);
    lines.push_back(std::string("Function: ") + function + "\n");
    lines.push_back("Error processing arguments");
    return {mark, std::move(lines), function};
}

// Every call of a member on a receiver of another class fails, and for each member one of the calls (the one with
// its count) fails at the receiver with the member's argument-error lines. `sections` pairs each section's mark
// with the bound-name prefix of its members.
template <size_t N>
void expectMembersFailAtTheReceiver(const GameRun &run, const std::pair<const char *, const char *> (&sections)[N]) {
    for (const auto &[mark, prefix] : sections) {
        const std::string text = section(run, mark);
        ASSERT_FALSE(text.empty()) << mark;
        std::map<std::string, bool> refusedAtReceiver; // member -> one call named it in its argument-error lines
        size_t calls = 0;
        for (size_t at = text.find("JS: CALL "); at != std::string::npos;) {
            const size_t next = text.find("JS: CALL ", at + 1);
            const std::string chunk = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
            const std::string head = chunk.substr(0, chunk.find('\n'));
            const std::string member = head.substr(head.rfind(' ') + 1);
            ++calls;
            EXPECT_NE(chunk.find("[ERROR] Failed to invoke " + std::string(prefix) + member), std::string::npos)
                << mark << "\n" << chunk;
            if (chunk.find("Function: " + std::string(prefix) + member) != std::string::npos &&
                chunk.find("Error processing arguments") != std::string::npos) {
                refusedAtReceiver[member] = true;
            } else {
                refusedAtReceiver.try_emplace(member, false);
            }
            at = next;
        }
        EXPECT_GT(calls, 0U) << mark;
        for (const auto &[member, refused] : refusedAtReceiver) EXPECT_TRUE(refused) << mark << ": " << member;
    }
}

// Each of the sections `marks` is there and holds none of the lines a failed binding call writes ("Failed to
// invoke", "jsb: ERROR", "[SE_ERROR]"), nor any of `alsoAbsent`.
inline void expectQuietSections(const GameRun &run, std::initializer_list<const char *> marks,
                                std::initializer_list<const char *> alsoAbsent = {}) {
    for (const char *mark : marks) {
        const std::string text = section(run, mark);
        if (text.empty()) {
            ADD_FAILURE() << "no section " << mark;
            continue;
        }
        for (const auto &lines : {std::initializer_list<const char *>{"Failed to invoke", "jsb: ERROR", "[SE_ERROR]"},
                                  alsoAbsent}) {
            for (const char *line : lines) EXPECT_EQ(text.find(line), std::string::npos) << mark << "\n" << text;
        }
    }
}

// The starts of the lines a binding source file (its path under native/, or the start of the path of the files
// it is split into) writes: where a call was refused ("[SE_ERROR]  (<file>, ", before the line number) and where an
// argument was not converted ("jsb: ERROR: File <file>: Line: ", before the line number).
struct BoundFileLines {
    std::string place;
    std::string file;
};
inline BoundFileLines sourceFileLines(const std::string &path) {
    return {"[SE_ERROR]  (" + path + ", ", "jsb: ERROR: File " + path + ": Line: "};
}
// The same of the generated binding file bindings/auto/jsb_<unit>_auto.cpp.
inline BoundFileLines boundFileLines(const std::string &unit) {
    return sourceFileLines("bindings/auto/jsb_" + unit + "_auto.cpp");
}

} // namespace qztest
