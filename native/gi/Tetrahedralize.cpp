#include "gi/Tetrahedralize.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <tetgen.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qz::gi {

namespace {

// The library itself, in this process. False when it reports a failure (it throws an int).
bool runLibrary(const std::vector<double> &xyz, TetrahedralizeResult &result) {
    tetgenio in;
    tetgenio out;
    in.firstnumber = 0;
    in.numberofpoints = static_cast<int>(xyz.size() / 3);
    in.pointlist = new REAL[xyz.size()]; // freed by tetgenio
    std::copy(xyz.begin(), xyz.end(), in.pointlist);
    tetgenbehavior behaviour;
    char switches[] = "Qz"; // quiet, indices from 0; neighbour output stays off
    behaviour.parse_commandline(switches);
    try {
        tetrahedralize(&behaviour, &in, &out);
    } catch (...) {
        return false;
    }
    const size_t points = static_cast<size_t>(std::max(out.numberofpoints, 0));
    result.points.assign(out.pointlist, out.pointlist + 3 * points);
    result.tetrahedra.clear();
    result.tetrahedra.reserve(4 * static_cast<size_t>(std::max(out.numberoftetrahedra, 0)));
    for (int t = 0; t < out.numberoftetrahedra; ++t) {
        for (int k = 0; k < 4; ++k) {
            result.tetrahedra.push_back(out.tetrahedronlist[t * out.numberofcorners + k] - out.firstnumber);
        }
    }
    return true;
}

bool writeAll(int fd, const void *data, size_t size) {
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<char> readAll(int fd) {
    std::vector<char> bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

// The child's answer: the two counts, the points, the indices and this closing word, so a child that died while
// writing is told from one that finished.
constexpr uint64_t kEnd = 0x54455452414F4B21ULL;

[[noreturn]] void answerAndExit(int fd, const std::vector<double> &xyz) {
    // A failed assertion must end this child only, without any crash report the parent's handlers would make.
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SIG_DFL);
    TetrahedralizeResult result;
    if (!runLibrary(xyz, result)) _exit(2);
    const uint64_t counts[2] = {result.points.size(), result.tetrahedra.size()};
    const bool written = writeAll(fd, counts, sizeof counts) &&
                         writeAll(fd, result.points.data(), result.points.size() * sizeof(double)) &&
                         writeAll(fd, result.tetrahedra.data(), result.tetrahedra.size() * sizeof(int32_t)) &&
                         writeAll(fd, &kEnd, sizeof kEnd);
    _exit(written ? 0 : 3);
}

bool readAnswer(const std::vector<char> &bytes, TetrahedralizeResult &result) {
    uint64_t counts[2];
    if (bytes.size() < sizeof counts + sizeof kEnd) return false;
    std::memcpy(counts, bytes.data(), sizeof counts);
    if (counts[0] > bytes.size() / sizeof(double) || counts[1] > bytes.size() / sizeof(int32_t) ||
        sizeof counts + counts[0] * sizeof(double) + counts[1] * sizeof(int32_t) + sizeof kEnd != bytes.size()) {
        return false;
    }
    const char *at = bytes.data() + sizeof counts;
    result.points.resize(counts[0]);
    std::memcpy(result.points.data(), at, counts[0] * sizeof(double));
    at += counts[0] * sizeof(double);
    result.tetrahedra.resize(counts[1]);
    std::memcpy(result.tetrahedra.data(), at, counts[1] * sizeof(int32_t));
    at += counts[1] * sizeof(int32_t);
    uint64_t end;
    std::memcpy(&end, at, sizeof end);
    return end == kEnd;
}

} // namespace

bool tetrahedralizePoints(const std::vector<double> &xyz, TetrahedralizeResult &result) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return runLibrary(xyz, result);
    const pid_t child = fork();
    if (child < 0) { // no child to spare: the checked input is almost always fine
        close(fds[0]);
        close(fds[1]);
        return runLibrary(xyz, result);
    }
    if (child == 0) {
        close(fds[0]);
        answerAndExit(fds[1], xyz);
    }
    close(fds[1]);
    const std::vector<char> bytes = readAll(fds[0]);
    close(fds[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Where children are reaped automatically there is no status: the closing word tells.
    if (waited == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return false;
    return readAnswer(bytes, result);
}

} // namespace qz::gi
