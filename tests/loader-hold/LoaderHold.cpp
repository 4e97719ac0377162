// A library whose constructor, which the dynamic loader runs with its lock held, reports that it started and then
// waits until told to go on. The descriptors to report on and to wait on come in QZ_LOADER_HOLD_FDS ("write read").
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void holdTheLoader() {
    const char *fds = std::getenv("QZ_LOADER_HOLD_FDS");
    int started = -1;
    int goOn = -1;
    if (fds == nullptr || std::sscanf(fds, "%d %d", &started, &goOn) != 2) return;
    const char byte = 1;
    if (write(started, &byte, 1) != 1) return;
    // Never longer than a minute, should the test fail to let go.
    pollfd readable{goOn, POLLIN, 0};
    poll(&readable, 1, 60000);
}

} // namespace
