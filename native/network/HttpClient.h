#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "network/HttpRequest.h"

namespace qz {
class Scheduler;
}

namespace qz::network {

// Runs HTTP requests with libcurl on a process-wide pool of four threads, each of which drives many transfers at
// once through a multi handle, and hands each result to the main thread through the engine's scheduler, where the
// request's callback runs.
// A process-wide singleton; the engine destroys it during shutdown. Tasks still running keep the client alive
// (its use count) and deliver nothing once it was destroyed.
class HttpClient {
public:
    static HttpClient *getInstance();
    static void destroyInstance();

    // Main thread. Queues the request; a null request is ignored.
    void send(HttpRequest *request);

    // Both empty unless set; read for every request.
    void setCertificateAuthorityPath(const std::string &path);
    void setCookieFilePath(const std::string &path);

    // One request on its way (defined with the client).
    struct Transfer;

    virtual ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

private:
    HttpClient();

    void retainUse();
    void releaseUse();
    static void driveTransfers();
    static void deliver(std::unique_ptr<Transfer> transfer);
    std::string certificateAuthorityPath() const;
    std::string cookieFilePath() const;

    int32_t _useCount{1};
    std::mutex _useCountMutex;

    std::weak_ptr<Scheduler> _scheduler;
    std::mutex _schedulerMutex;

    std::string _caPath;
    mutable std::mutex _caPathMutex;
    std::string _cookieFilePath;
    mutable std::mutex _cookieFilePathMutex;
};

} // namespace qz::network
