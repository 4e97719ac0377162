/*
 * Takes one script request from open to its last event. open records method and URL in _request;
 * send copies that into a fresh HttpRequest, remembers it as _inFlight and queues it with the
 * client, whose callback comes back to onResponse. There the headers are parsed, the body is
 * stored and the handlers run. The identity of _inFlight decides whether a result counts at all,
 * while the time-out and abort flags and the ready state decide which handlers it reaches. The
 * timer or abort can end the request for the script before the transfer itself ends.
 */
#include "network/XMLHttpRequest.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "base/Log.h"
#include "base/Scheduler.h"
#include "network/HttpClient.h"

using qz::network::HttpClient;
using qz::network::HttpRequest;
using qz::network::HttpResponse;

namespace {

constexpr const char *kTimeoutKey = "XMLHttpRequest";

// Matches all-lower and all-upper spellings only; a mixed one such as "Get" gives UNKNOWN.
HttpRequest::Type requestTypeFor(const std::string &method) {
    struct Spelling {
        const char *lower;
        const char *upper;
        HttpRequest::Type type;
    };
    static constexpr Spelling kSpellings[] = {
        {"get", "GET", HttpRequest::Type::GET},          {"post", "POST", HttpRequest::Type::POST},
        {"put", "PUT", HttpRequest::Type::PUT},          {"delete", "DELETE", HttpRequest::Type::DELETE},
        {"head", "HEAD", HttpRequest::Type::HEAD},       {"patch", "PATCH", HttpRequest::Type::PATCH},
    };
    for (const Spelling &spelling : kSpellings) {
        if (method == spelling.lower || method == spelling.upper) return spelling.type;
    }
    return HttpRequest::Type::UNKNOWN;
}

// setRequestBody asks this about _method, which is empty until open, so a body set before open is
// dropped.
bool methodTakesBody(const std::string &method) {
    return method == "post" || method == "POST" || method == "put" || method == "PUT" || method == "patch" ||
           method == "PATCH";
}

// Lowers names the same way the header parser does, so a lookup meets the stored key.
std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

} // namespace

// The request object exists from the start, so the time-out can be set and read before open.
XMLHttpRequest::XMLHttpRequest() : _scheduler(qz::getEngineScheduler()), _request(new HttpRequest()) {}

XMLHttpRequest::~XMLHttpRequest() {
    // The timer's lambda and the in-flight callback both hold a bare `this`; each must be cut off
    // here, or it would call into a destroyed object.
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    // A result still in flight then reaches nobody.
    if (_inFlight) _inFlight->callback = nullptr;
}

void XMLHttpRequest::call(const Handler &handler) {
    // Calling an empty std::function throws, so a handler that was not set is skipped.
    if (!handler) return;
    // A copy: the handler's owner may replace or empty the handlers while one of them runs.
    Handler running = handler;
    running();
}

bool XMLHttpRequest::open(const std::string &method, const std::string &url) {
    if (_readyState != ReadyState::UNSENT) return false;
    _method = method;
    _url = url;
    _request->type = requestTypeFor(method);
    _request->url = url;
    _status = 0;
    // Left set by an earlier abort, this flag would make onResponse drop the new result without
    // any event.
    _isAborted = false;
    _isTimeout = false;
    _readyState = ReadyState::OPENED;
    call(onreadystatechange);
    return true;
}

void XMLHttpRequest::setRequestBody(const char *data, size_t length) {
    if (length == 0 || data == nullptr || !methodTakesBody(_method)) return;
    _request->body.assign(data, data + length);
}

bool XMLHttpRequest::send() {
    if (_isLoading || _readyState == ReadyState::UNSENT) return false;
    _isTimeout = false;
    _isLoading = true;

    // Milliseconds become seconds for the scheduler: 1500 gives 1.5. With 0 no timer is started
    // and only the transfer's own limit applies.
    if (_timeout != 0 && _scheduler) {
        _scheduler->schedule([this](float) { onTimeoutTimer(); }, this, static_cast<float>(_timeout) / 1000.0F, 0, 0.0F,
                             false, kTimeoutKey);
    }

    qz::IntrusivePtr<HttpRequest> request(new HttpRequest());
    request->type = _request->type;
    request->url = _request->url;
    request->body = _request->body;
    request->timeout = _request->timeout;
    request->tag = _request->tag;
    request->headers.reserve(_requestHeaders.size());
    for (const auto &[name, value] : _requestHeaders) request->headers.push_back(name + ": " + value);
    request->callback = [this](HttpClient *client, HttpResponse *response) { onResponse(client, response); };
    // Remembered before the request is handed over, since onResponse accepts only a result that
    // belongs to this very object.
    _inFlight = request;
    HttpClient::getInstance()->send(request.get());

    call(onloadstart);
    _isSent = true;
    return true;
}

void XMLHttpRequest::abort() {
    // send sets _isSent and nothing clears it, so abort also works after a request has finished.
    // That is how a DONE object gets back to UNSENT, the one state open accepts.
    if (!_isSent) return;
    _isAborted = true;
    _isLoading = false;
    // The handlers run in the order onreadystatechange, onabort, onloadend and see DONE; the
    // return to UNSENT comes after them and is not announced.
    if (_readyState != ReadyState::DONE) setReadyStateDone();
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    call(onabort);
    call(onloadend);
    _readyState = ReadyState::UNSENT;
    // The transfer runs on to its end; its result reaches nobody.
    if (_inFlight) {
        _inFlight->callback = nullptr;
        _inFlight.reset();
    }
}

void XMLHttpRequest::setRequestHeader(const std::string &name, const std::string &value) {
    auto it = _requestHeaders.find(name);
    if (it != _requestHeaders.end()) {
        it->second += "," + value;
    } else {
        _requestHeaders.emplace(name, value);
    }
}

std::string XMLHttpRequest::getResponseHeader(const std::string &name) const {
    auto it = _responseHeaders.find(lowerAscii(name));
    // A missing header and one with an empty value both give an empty string.
    return it == _responseHeaders.end() ? std::string() : it->second;
}

std::string XMLHttpRequest::getAllResponseHeaders() const {
    std::string all;
    // The map is ordered, so the lines come out sorted by lower-case name, each ending in a line
    // feed.
    for (const auto &[name, value] : _responseHeaders) {
        all += name;
        all += ": ";
        all += value;
        all += '\n';
    }
    return all;
}

std::string XMLHttpRequest::getMIMEType() const {
    if (!_overrideMimeType.empty()) return _overrideMimeType;
    std::string contentType = getResponseHeader("Content-Type");
    return contentType.empty() ? std::string("text") : contentType;
}

void XMLHttpRequest::setTimeout(uint32_t milliseconds) {
    // The message refuses nothing: a value such as 20 is logged and then stored as given.
    if (milliseconds < 50 && qz::Log::enabled(qz::LogLevel::LEVEL_ERROR)) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E,
                             "The timeout value (%u ms) is too small, please note that timeout unit is milliseconds!",
                             milliseconds);
    }
    _timeout = milliseconds;
    // 1500 ms gives a transfer limit of 3.5 seconds, which getTimeout reports as 3500.
    _request->timeout = static_cast<float>(milliseconds) / 1000.0F + 2.0F;
}

uint32_t XMLHttpRequest::getTimeout() const {
    const float milliseconds = _request->timeout * 1000.0F;
    // Written as a negated comparison so that a NaN gives 0 as well.
    if (!(milliseconds >= 0.0F)) return 0;
    // This is 2 to the power of 32; converting a float that large to uint32_t is undefined. The
    // largest settable time-out plus the 2 extra seconds gets here.
    if (milliseconds >= 4294967296.0F) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(milliseconds);
}

void XMLHttpRequest::onTimeoutTimer() {
    call(ontimeout);
    // The transfer runs on. While this flag stands, its result brings onloadend alone, and send
    // stays refused until that result clears _isLoading.
    _isTimeout = true;
    _readyState = ReadyState::UNSENT;
}

void XMLHttpRequest::setReadyStateDone() {
    _readyState = ReadyState::DONE;
    call(onreadystatechange);
}

void XMLHttpRequest::onResponse(HttpClient * /*client*/, HttpResponse *response) {
    // Only the result of the request now in flight counts; an earlier one was cut off by abort.
    if (response == nullptr || response->request.get() != _inFlight.get()) return;
    // Stops the timer first, so no ontimeout follows a result that has arrived.
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    _isLoading = false;
    // Released before any handler runs: a handler may send again, and clearing this later would
    // cut off the new request.
    _inFlight.reset();

    if (_isTimeout) {
        call(onloadend);
        return;
    }
    if (_isAborted || _readyState == ReadyState::UNSENT) return;

    _responseText.clear();
    _responseData.clear();

    // Without an HTTP status this is a network error, and the ready state stays as it is. A 404
    // also has `succeeded` false but carries a code, so it goes on to onload.
    if (!response->succeeded && (response->code == 0 || response->code == -1)) {
        _status = 0;
        _statusText.clear();
        call(onerror);
        call(onloadend);
        return;
    }

    qz::network::parseResponseHeaders(std::string_view(response->headerBytes.data(), response->headerBytes.size()), response->code,
                         _responseHeaders, _statusText);

    if (_responseType == ResponseType::STRING || _responseType == ResponseType::JSON) {
        _responseText.append(response->body.data(), response->body.size());
    } else {
        _responseData.copy(reinterpret_cast<const unsigned char *>(response->body.data()),
                           static_cast<uint32_t>(response->body.size()));
    }
    _status = static_cast<uint16_t>(response->code);

    // Status, headers and body are in place before the first handler runs, because handlers get no
    // arguments and read them through the accessors.
    if (_readyState != ReadyState::DONE) setReadyStateDone();
    call(onload);
    call(onloadend);
}
