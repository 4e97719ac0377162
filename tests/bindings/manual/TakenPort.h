#pragma once

// A TCP port held by the test, so that what probes for a free port must pass it by.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace qztest {

// Holds a listening TCP socket on an IPv4 address and port until destroyed; `ok` when the port was free.
class TakenPort {
public:
    TakenPort(const char *address, uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        inet_pton(AF_INET, address, &addr.sin_addr);
        ok = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && listen(fd, 1) == 0;
    }
    ~TakenPort() { close(fd); }
    TakenPort(const TakenPort &) = delete;
    TakenPort &operator=(const TakenPort &) = delete;
    int fd{-1};
    bool ok{false};
};

} // namespace qztest
