#pragma once

// A TCP port held by the test, so that what probes for a free port must pass it by.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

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

// The first of three consecutive ports on 127.0.0.1 free now, tried from `from` up in steps of three while below
// `below`, whose first port is free on each address of `alsoFreeOn` as well; 0 when there is none. Another process
// may take them at any time after.
inline uint16_t threeFreePorts(uint16_t from, uint16_t below, std::initializer_list<const char *> alsoFreeOn = {}) {
    for (uint16_t candidate = from; candidate < below; candidate += 3) {
        bool free = true;
        for (uint16_t i = 0; i < 3 && free; ++i) free = TakenPort("127.0.0.1", static_cast<uint16_t>(candidate + i)).ok;
        for (const char *address : alsoFreeOn) free = free && TakenPort(address, candidate).ok;
        if (free) return candidate;
    }
    return 0;
}

} // namespace qztest
