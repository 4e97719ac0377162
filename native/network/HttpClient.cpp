#include "network/HttpClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/ThreadPool.h"
#include "network/CurlSupport.h"
#include "network/ResponseLimits.h"

// Failed checks name this file the way every engine message names its source: from the engine folder on,
// without extension.
#define QZ_HTTP_CLIENT_SOURCE "network/HttpClient"

namespace qz::network {

namespace {

constexpr size_t kErrorBufferSize = 256;

HttpClient *singleton = nullptr;

// Made by the first client, never destroyed: it outlives every client and a restart of the engine.
ThreadPool *requestPool = nullptr;

// The header lines of a response and its redirects are a few kilobytes; a server that keeps sending them is cut
// off like an endless body.
constexpr size_t kHeaderBytesLimit = size_t{1} << 20;
// Blocks of this size and more come from the system itself, not from a thread's heap.
constexpr size_t kMappedBlock = size_t{32} << 20;

// Where the writer puts one stream of the response (the body, after content decoding, or the header lines) and
// how much of it may be kept. Going past the limit fails the transfer at once.
struct Sink {
    std::vector<char> *out;
    size_t limit;
    bool overflowed{false};
};

// Both bodies and both header streams of a request go through this one writer.
size_t appendBytes(char *data, size_t size, size_t count, void *userdata) {
    const size_t bytes = size * count;
    auto *sink = static_cast<Sink *>(userdata);
    std::vector<char> &out = *sink->out;
    if (bytes > sink->limit - std::min(out.size(), sink->limit)) {
        sink->overflowed = true;
        return 0; // libcurl ends the transfer with a write error
    }
    // Grows by doubling, never past the limit. Past a few megabytes the blocks are taken large enough that the
    // allocator maps them from the system and gives them back when freed: smaller freed blocks would stay in the
    // heap of each pool thread, and a few large bodies on different threads would keep gigabytes between them.
    if (out.capacity() - out.size() < bytes) {
        size_t wanted = std::max(out.size() + bytes, out.capacity() * 2);
        if (wanted > kMappedBlock / 8) wanted = std::max(wanted, kMappedBlock);
        out.reserve(std::min(wanted, sink->limit));
    }
    out.insert(out.end(), data, data + bytes);
    return bytes;
}

// The easy handle of one running request with its header list; both freed together.
class EasyHandle {
public:
    EasyHandle() : _curl(curl::easy_init()) {}
    ~EasyHandle() {
        if (_curl) curl::easy_cleanup(_curl);
        if (_headers) curl::slist_free_all(_headers);
    }
    EasyHandle(const EasyHandle &) = delete;
    EasyHandle &operator=(const EasyHandle &) = delete;

    CURL *get() const { return _curl; }

    template <typename T>
    bool set(CURLoption option, T value) {
        return curl::easy_setopt(_curl, option, value) == CURLE_OK;
    }

    bool setHeaders(const std::vector<std::string> &lines) {
        for (const std::string &line : lines) {
            curl_slist *grown = curl::slist_append(_headers, line.c_str());
            if (!grown) return false;
            _headers = grown;
        }
        return set(CURLOPT_HTTPHEADER, _headers);
    }

private:
    CURL *_curl{nullptr};
    curl_slist *_headers{nullptr};
};

// A time-out in whole seconds, truncated; values a long cannot hold (NaN, negative, huge) give no limit.
long wholeSeconds(float seconds) {
    if (!(seconds >= 0.0F) || seconds >= 2147483648.0F) return 0;
    return static_cast<long>(seconds);
}

bool isTransferType(HttpRequest::Type type) {
    const auto value = static_cast<int32_t>(type);
    return value >= static_cast<int32_t>(HttpRequest::Type::GET) && value <= static_cast<int32_t>(HttpRequest::Type::PATCH);
}

// The body goes into libcurl as a copy, so nothing the requester does afterwards can pull the bytes away from
// the transfer. libcurl takes a copied body's size from the size option, which must therefore come first.
bool setBody(EasyHandle &handle, const std::vector<char> &body) {
    return handle.set(CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size())) &&
           handle.set(CURLOPT_COPYPOSTFIELDS, body.empty() ? nullptr : body.data());
}

bool setTypeOptions(EasyHandle &handle, const HttpRequest &request) {
    switch (request.type) {
        case HttpRequest::Type::GET: return handle.set(CURLOPT_FOLLOWLOCATION, 1L);
        case HttpRequest::Type::POST: return handle.set(CURLOPT_POST, 1L) && setBody(handle, request.body);
        case HttpRequest::Type::PUT: return handle.set(CURLOPT_CUSTOMREQUEST, "PUT") && setBody(handle, request.body);
        case HttpRequest::Type::DELETE:
            return handle.set(CURLOPT_CUSTOMREQUEST, "DELETE") && handle.set(CURLOPT_FOLLOWLOCATION, 1L);
        case HttpRequest::Type::HEAD: return handle.set(CURLOPT_NOBODY, 1L) && setBody(handle, request.body);
        case HttpRequest::Type::PATCH: return handle.set(CURLOPT_CUSTOMREQUEST, "PATCH") && setBody(handle, request.body);
        case HttpRequest::Type::UNKNOWN: break;
    }
    return false;
}

// Runs one request into its response on a pool thread. An unknown type makes no transfer and fails: it has no
// status, so requesters see a network error. A body larger than the limit fails the request the same way, as soon
// as it is known: at the headers when it announces its size, else when the bytes kept (inflated ones, for a
// compressed body) would pass it.
void performRequest(const HttpRequest &request, HttpResponse &response, char *errorBuffer, const std::string &caPath,
                    const std::string &cookiePath) {
    long status = -1;
    bool succeeded = false;
    const size_t limit = getResponseBodyLimit();
    Sink body{&response.body, limit};
    Sink headers{&response.headerBytes, kHeaderBytesLimit};
    bool tooLarge = false;
    if (isTransferType(request.type)) {
        EasyHandle handle;
        const long seconds = wholeSeconds(request.timeout);
        bool configured = handle.get() != nullptr && handle.set(CURLOPT_ERRORBUFFER, errorBuffer) &&
                          handle.set(CURLOPT_TIMEOUT, seconds) && handle.set(CURLOPT_CONNECTTIMEOUT, seconds) &&
                          handle.set(CURLOPT_SSL_VERIFYPEER, 1L) && handle.set(CURLOPT_SSL_VERIFYHOST, 2L) &&
                          (caPath.empty() || handle.set(CURLOPT_CAINFO, caPath.c_str())) &&
                          handle.set(CURLOPT_NOSIGNAL, 1L) && handle.set(CURLOPT_ACCEPT_ENCODING, "") &&
                          (request.headers.empty() || handle.setHeaders(request.headers)) &&
                          (cookiePath.empty() || (handle.set(CURLOPT_COOKIEFILE, cookiePath.c_str()) &&
                                                  handle.set(CURLOPT_COOKIEJAR, cookiePath.c_str()))) &&
                          handle.set(CURLOPT_URL, request.url.c_str()) &&
                          handle.set(CURLOPT_WRITEFUNCTION, &appendBytes) && handle.set(CURLOPT_WRITEDATA, &body) &&
                          handle.set(CURLOPT_HEADERFUNCTION, &appendBytes) && handle.set(CURLOPT_HEADERDATA, &headers) &&
                          // A HEAD answer keeps no body, whatever size it announces.
                          (request.type == HttpRequest::Type::HEAD ||
                           handle.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit))) &&
                          setTypeOptions(handle, request);
        const CURLcode performed = configured ? curl::easy_perform(handle.get()) : CURLE_FAILED_INIT;
        tooLarge = performed == CURLE_FILESIZE_EXCEEDED || body.overflowed || headers.overflowed;
        if (configured && performed == CURLE_OK) {
            long read = 0;
            const CURLcode info = curl::easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &read);
            if (info == CURLE_OK) status = read;
            if (info == CURLE_OK && read >= 200 && read <= 299) {
                succeeded = true;
            } else {
                QZ_LOGE("[ERROR] file %s: line %d ", QZ_HTTP_CLIENT_SOURCE, __LINE__);
                QZ_LOGE("Curl curl_easy_getinfo failed: %s", curl::easy_strerror(info));
            }
        }
    }
    response.code = static_cast<int32_t>(status);
    response.succeeded = succeeded;
    if (succeeded) {
        response.errorText.clear();
    } else if (tooLarge) {
        // A game sees only a network error: the line says what happened.
        const bool inHeaders = headers.overflowed;
        char text[160];
        snprintf(text, sizeof text, "The response %s larger than the limit of %zu bytes.",
                 inHeaders ? "headers are" : "body is", inHeaders ? kHeaderBytesLimit : limit);
        response.errorText = text;
        QZ_LOGE("HttpClient: %s %s", request.url.c_str(), text);
        std::vector<char>().swap(response.body);
        std::vector<char>().swap(response.headerBytes);
    } else {
        response.errorText.assign(errorBuffer, strnlen(errorBuffer, kErrorBufferSize));
    }
}

// One use of the client, handed from a finished task to the main-thread delivery of its result and given back
// when that delivery ran or was dropped.
class ClientUse {
public:
    using Release = void (*)(HttpClient *);
    ClientUse(HttpClient *client, Release release) : client(client), _release(release) {}
    ~ClientUse() { _release(client); }
    ClientUse(const ClientUse &) = delete;
    ClientUse &operator=(const ClientUse &) = delete;

    HttpClient *const client;

private:
    Release _release;
};

} // namespace

HttpClient *HttpClient::getInstance() {
    if (singleton == nullptr) singleton = new HttpClient();
    return singleton;
}

void HttpClient::destroyInstance() {
    if (singleton == nullptr) {
        QZ_LOGD("HttpClient singleton is nullptr");
        return;
    }
    QZ_LOGD("HttpClient::destroyInstance begin");
    HttpClient *client = std::exchange(singleton, nullptr);
    std::shared_ptr<Scheduler> scheduler;
    {
        std::lock_guard<std::mutex> lock(client->_schedulerMutex);
        scheduler = client->_scheduler.lock();
    }
    if (scheduler) scheduler->unscheduleAllForTarget(client);
    {
        std::lock_guard<std::mutex> lock(client->_schedulerMutex);
        client->_scheduler.reset();
    }
    client->releaseUse();
    QZ_LOGD("HttpClient::destroyInstance() finished!");
}

HttpClient::HttpClient() {
    QZ_LOGD("In the constructor of HttpClient!");
    ensureCurlInitialised();
    if (requestPool == nullptr) requestPool = ThreadPool::newFixedPool(4);
    _scheduler = getEngineScheduler();
}

HttpClient::~HttpClient() {
    QZ_LOGD("HttpClient destructor");
}

void HttpClient::retainUse() {
    std::lock_guard<std::mutex> lock(_useCountMutex);
    ++_useCount;
}

void HttpClient::releaseUse() {
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(_useCountMutex);
        last = --_useCount == 0;
    }
    if (last) delete this;
}

void HttpClient::setCertificateAuthorityPath(const std::string &path) {
    std::lock_guard<std::mutex> lock(_caPathMutex);
    _caPath = path;
}

void HttpClient::setCookieFilePath(const std::string &path) {
    std::lock_guard<std::mutex> lock(_cookieFilePathMutex);
    _cookieFilePath = path;
}

std::string HttpClient::certificateAuthorityPath() const {
    std::lock_guard<std::mutex> lock(_caPathMutex);
    return _caPath;
}

std::string HttpClient::cookieFilePath() const {
    std::lock_guard<std::mutex> lock(_cookieFilePathMutex);
    return _cookieFilePath;
}

void HttpClient::send(HttpRequest *request) {
    if (request == nullptr) return;
    IntrusivePtr<HttpRequest> heldRequest(request);
    IntrusivePtr<HttpResponse> response(new HttpResponse(request));
    // The task's use is taken here, not when the task starts: a client destroyed while the task still waits in
    // the pool's queue must stay alive for it.
    retainUse();
    requestPool->pushTask([this, heldRequest, response](int32_t) { runTask(heldRequest, response); });
}

void HttpClient::runTask(const IntrusivePtr<HttpRequest> &request, const IntrusivePtr<HttpResponse> &response) {
    char errorBuffer[kErrorBufferSize] = {};
    performRequest(*request, *response, errorBuffer, certificateAuthorityPath(), cookieFilePath());

    std::shared_ptr<Scheduler> scheduler;
    {
        std::lock_guard<std::mutex> lock(_schedulerMutex);
        scheduler = _scheduler.lock();
    }
    if (!scheduler) {
        releaseUse();
        return;
    }
    // The delivery carries the task's use, so the client it hands to the callback is alive when it runs; a
    // delivery the scheduler drops gives the use back the same way.
    auto use = std::make_shared<ClientUse>(this, [](HttpClient *client) { client->releaseUse(); });
    scheduler->postToEngineThread([use, request, response]() {
        if (request->callback) {
            // A copy: the callback may empty the request's own.
            HttpRequest::Callback callback = request->callback;
            callback(use->client, response.get());
        }
    });
}

} // namespace qz::network
