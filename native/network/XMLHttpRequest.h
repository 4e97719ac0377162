#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/Data.h"
#include "base/RefCounted.h"
#include "network/HttpHeaders.h"
#include "network/HttpRequest.h"

namespace qz {
class Scheduler;
}

// The native side of one script request object: method and URL, request headers, ready state, time-out, and the
// response's status, headers and body. It sends through the HTTP client and tells its owner what happened through
// seven handlers without arguments; the script class sets them and reads everything else through the plain
// accessors below. Main thread only.
class XMLHttpRequest : public qz::RefCounted {
public:
    enum class ResponseType : uint8_t {
        STRING = 0, // "text"
        ARRAY_BUFFER = 1,
        BLOB = 2,
        DOCUMENT = 3,
        JSON = 4,
    };
    enum class ReadyState : uint8_t {
        UNSENT = 0,
        OPENED = 1,
        DONE = 4,
    };
    using Handler = std::function<void()>;

    Handler onloadstart;
    Handler onload;
    Handler onloadend;
    Handler onreadystatechange;
    Handler onabort;
    Handler onerror;
    Handler ontimeout;

    XMLHttpRequest();
    ~XMLHttpRequest() override;
    XMLHttpRequest(const XMLHttpRequest &) = delete;
    XMLHttpRequest &operator=(const XMLHttpRequest &) = delete;

    // False, changing nothing, unless the object is unsent (never opened, aborted or timed out).
    bool open(const std::string &method, const std::string &url);
    // Sends the request as it stands. Refused (false) while a request is in flight and when the object is not
    // opened: a request without open would never finish, and its owner keeps the object alive until it does.
    bool send();
    // Kept only for POST, PUT and PATCH; an empty body changes nothing.
    void setRequestBody(const char *data, size_t length);
    void abort();
    // A second value for the same (case-sensitive) name is joined to the first with ",".
    void setRequestHeader(const std::string &name, const std::string &value);

    std::string getResponseHeader(const std::string &name) const;
    std::string getAllResponseHeaders() const;
    std::string getMIMEType() const;
    void overrideMimeType(const std::string &type) { _overrideMimeType = type; }

    // Milliseconds; 0 means no timer. The transfer itself is limited to 2 seconds more, so the timer fires first.
    void setTimeout(uint32_t milliseconds);
    // The transfer limit in milliseconds: 10000 for a new object, the set value plus 2000 after a set.
    uint32_t getTimeout() const;

    ReadyState getReadyState() const { return _readyState; }
    uint16_t getStatus() const { return _status; }
    const std::string &getStatusText() const { return _statusText; }
    const std::string &getUrl() const { return _url; }
    const std::string &getMethod() const { return _method; }
    // The body of a text or JSON response.
    const std::string &getResponseText() const { return _responseText; }
    // The body of an array-buffer, blob or document response.
    const qz::Data &getResponseData() const { return _responseData; }
    ResponseType getResponseType() const { return _responseType; }
    void setResponseType(ResponseType type) { _responseType = type; }

    // The client's delivery of a result, main thread.
    void onResponse(qz::network::HttpClient *client, qz::network::HttpResponse *response);

private:
    void onTimeoutTimer();
    void setReadyStateDone();
    static void call(const Handler &handler);

    std::shared_ptr<qz::Scheduler> _scheduler;
    qz::network::ResponseHeaderMap _responseHeaders;
    std::map<std::string, std::string> _requestHeaders;
    std::string _url;
    std::string _method;
    std::string _responseText;
    std::string _statusText;
    std::string _overrideMimeType;
    qz::Data _responseData;
    // What the next send asks for. Each send runs a copy of it, so a later send, body or abort never touches a
    // transfer still running.
    qz::IntrusivePtr<qz::network::HttpRequest> _request;
    qz::IntrusivePtr<qz::network::HttpRequest> _inFlight;
    uint32_t _timeout{0};
    uint16_t _status{0};
    ResponseType _responseType{ResponseType::STRING};
    ReadyState _readyState{ReadyState::UNSENT};
    bool _isAborted{false};
    bool _isSent{false};
    bool _isTimeout{false};
    bool _isLoading{false};
};
