#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/RefCounted.h"

namespace qz::network {

class HttpClient;
class HttpResponse;

// One HTTP request for the client. The requester fills the fields directly; the client only reads them, on a
// pool thread, while the request is in flight.
class HttpRequest : public RefCounted {
public:
    enum class Type : int32_t {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        HEAD = 4,
        PATCH = 5,
        UNKNOWN = 6,
    };
    // Main thread, when the request has run.
    using Callback = std::function<void(HttpClient *client, HttpResponse *response)>;

    Type type{Type::UNKNOWN};
    std::string url;        // handed to libcurl unchanged
    std::vector<char> body; // sent for POST, PUT, HEAD and PATCH
    std::string tag;
    Callback callback;
    std::vector<std::string> headers; // complete lines: name, ": ", value
    float timeout{10.0F};             // seconds, for the connection and the whole transfer; whole seconds are used
};

// The result of one run of a request. Written by the client's task only, read-only once it reaches the main
// thread.
class HttpResponse : public RefCounted {
public:
    explicit HttpResponse(HttpRequest *request) : request(request) {}

    IntrusivePtr<HttpRequest> request;
    bool succeeded{false};        // the transfer ran and the final status is in 200..299
    std::vector<char> body;       // after libcurl's content decoding
    std::vector<char> headerBytes; // every response's header lines, redirects included, with their line endings
    int32_t code{-1};             // the final HTTP status; -1 when none was read
    std::string errorText;        // libcurl's error text when the request failed
};

} // namespace qz::network
