#pragma once

// Runs one test of this executable in a child process, for the tests that must stop a process or fill a disk:
// a SIGKILL at a chosen moment, or a small file system of its own. A disk of its own is a tmpfs mounted in a
// private user and mount namespace ("unshare -Urm"), so filling it touches nothing else on the machine; where
// such namespaces are not allowed the tests that need one are skipped with the reason.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace qz::test {

// What the parent tells the child: where to mount its disk and how large it is.
constexpr const char *PRIVATE_DISK_AT = "QZ_TEST_PRIVATE_DISK_AT";
constexpr const char *PRIVATE_DISK_KIB = "QZ_TEST_PRIVATE_DISK_KIB";
// The child's exit status when its disk could not be mounted.
constexpr int NO_PRIVATE_DISK = 77;

struct ChildOutcome {
    bool started{false};
    int status{0}; // as waitpid reports it
    std::string output; // what the child wrote to stdout and stderr

    bool exitedWith(int code) const { return started && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return started && WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// Runs `argv` with the test process's environment plus `extra`, its output going to `logFile`, and waits for it.
inline ChildOutcome runProcess(std::vector<std::string> argv, const std::vector<std::string> &extra,
                               const std::filesystem::path &logFile) {
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char *> envp;
    for (std::string &entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char *> args;
    for (std::string &arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ChildOutcome outcome;
    pid_t pid = -1;
    outcome.started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (outcome.started) {
        while (waitpid(pid, &outcome.status, 0) < 0 && errno == EINTR) {
        }
    }
    FILE *log = fopen(logFile.c_str(), "rb");
    if (log) {
        char chunk[4096];
        size_t n = 0;
        while ((n = fread(chunk, 1, sizeof chunk, log)) > 0) outcome.output.append(chunk, n);
        fclose(log);
    }
    return outcome;
}

inline std::string thisExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Runs the named test of this executable in a child process with the extra environment entries.
inline ChildOutcome runChildTest(const std::string &test, const std::vector<std::string> &extra,
                                 const std::filesystem::path &logFile) {
    return runProcess({thisExecutable(), "--gtest_filter=" + test}, extra, logFile);
}

// The same with the child's output kept in a file of a temporary folder that is removed after.
inline ChildOutcome runChildTest(const std::string &test, const std::vector<std::string> &extra) {
    char pattern[] = "/tmp/qz-child-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) return {};
    ChildOutcome outcome = runChildTest(test, extra, std::filesystem::path(folder) / "child.log");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return outcome;
}

// Whether this machine lets a process make a private user and mount namespace; the reason when it does not.
inline const std::string &privateDiskUnavailable() {
    static const std::string reason = [] {
        char pattern[] = "/tmp/qz-unshare-XXXXXX";
        const char *folder = mkdtemp(pattern);
        if (!folder) return std::string("no temporary folder for the probe");
        const std::filesystem::path log = std::filesystem::path(folder) / "probe.log";
        const ChildOutcome probe = runProcess({"unshare", "-Urm", "true"}, {}, log);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (probe.exitedWith(0)) return std::string();
        return "a private user and mount namespace is not available here (unshare -Urm: " +
               (probe.started ? probe.output : std::string("not found")) + ")";
    }();
    return reason;
}

// Runs the named test in a child in a private namespace with a tmpfs of `kib` KiB mounted at `mountPoint`, a
// folder that must exist. The child mounts it with mountPrivateDisk().
inline ChildOutcome runChildTestOnPrivateDisk(const std::string &test, const std::filesystem::path &mountPoint, int kib,
                                              const std::filesystem::path &logFile) {
    return runProcess({"unshare", "-Urm", thisExecutable(), "--gtest_filter=" + test},
                      {std::string(PRIVATE_DISK_AT) + "=" + mountPoint.string(),
                       std::string(PRIVATE_DISK_KIB) + "=" + std::to_string(kib)},
                      logFile);
}

// Runs the named test in a child on a private disk of `kib` KiB mounted in `folder`/disk and expects it to pass;
// skips the calling test where no private disk can be made.
inline void expectChildTestPassesOnPrivateDisk(const std::string &test, const std::filesystem::path &folder, int kib) {
    if (!privateDiskUnavailable().empty()) GTEST_SKIP() << privateDiskUnavailable();
    std::filesystem::create_directories(folder / "disk");
    const ChildOutcome child = runChildTestOnPrivateDisk(test, folder / "disk", kib, folder / "child.log");
    if (child.exitedWith(NO_PRIVATE_DISK)) GTEST_SKIP() << child.output;
    EXPECT_TRUE(child.exitedWith(0)) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

// In the child: mounts the disk its parent asked for and returns where; empty when the test was not started by
// a parent (it then skips). A disk that cannot be mounted ends the child with NO_PRIVATE_DISK.
inline std::string mountPrivateDisk() {
    const char *at = getenv(PRIVATE_DISK_AT);
    const char *kib = getenv(PRIVATE_DISK_KIB);
    if (!at || !kib) return {};
    const std::string options = std::string("size=") + kib + "k";
    if (mount("tmpfs", at, "tmpfs", 0, options.c_str()) != 0) {
        fprintf(stderr, "mounting a tmpfs at %s failed: %s\n", at, strerror(errno));
        _exit(NO_PRIVATE_DISK);
    }
    return at;
}

// Fills the file system holding `folder` to its last byte with a file there; returns its path.
inline std::filesystem::path fillDisk(const std::filesystem::path &folder) {
    const std::filesystem::path ballast = folder / "ballast";
    FILE *file = fopen(ballast.c_str(), "wb");
    if (!file) return ballast;
    setvbuf(file, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    while (fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    // The last, partial block: byte by byte until nothing more fits.
    while (fputc('x', file) != EOF) {
    }
    fclose(file);
    return ballast;
}

} // namespace qz::test
