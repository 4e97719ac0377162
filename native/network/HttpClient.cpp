#include "network/HttpClient.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>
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
constexpr int32_t kPoolThreads = 4;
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
        case HttpRequest::Type::GET: return handle.set(CURLOPT_FOLLOWLOCATION, 1L) && handle.set(CURLOPT_MAXREDIRS, MAX_REDIRECTS);
        case HttpRequest::Type::POST: return handle.set(CURLOPT_POST, 1L) && setBody(handle, request.body);
        case HttpRequest::Type::PUT: return handle.set(CURLOPT_CUSTOMREQUEST, "PUT") && setBody(handle, request.body);
        case HttpRequest::Type::DELETE:
            return handle.set(CURLOPT_CUSTOMREQUEST, "DELETE") && handle.set(CURLOPT_FOLLOWLOCATION, 1L) &&
                   handle.set(CURLOPT_MAXREDIRS, MAX_REDIRECTS);
        case HttpRequest::Type::HEAD: return handle.set(CURLOPT_NOBODY, 1L) && setBody(handle, request.body);
        case HttpRequest::Type::PATCH: return handle.set(CURLOPT_CUSTOMREQUEST, "PATCH") && setBody(handle, request.body);
        case HttpRequest::Type::UNKNOWN: break;
    }
    return false;
}

// Bounds one pool thread's share of the transfers running at once; the four threads together run this many
// times four, and further requests wait in the client's queue.
constexpr size_t kTransfersPerThread = 64;

} // namespace

// One request on its way: the easy handle with everything libcurl writes into while the transfer runs.
struct HttpClient::Transfer {
    Transfer(HttpClient *client, IntrusivePtr<HttpRequest> request, IntrusivePtr<HttpResponse> response)
        : client(client), request(std::move(request)), response(std::move(response)) {}

    HttpClient *client; // holds one use, given back with the delivery
    IntrusivePtr<HttpRequest> request;
    IntrusivePtr<HttpResponse> response;
    EasyHandle handle;
    Sink body{&response->body, getResponseBodyLimit()};
    Sink headers{&response->headerBytes, kHeaderBytesLimit};
    char errorBuffer[kErrorBufferSize] = {};
};

namespace {

// Gives a transfer its options; false when it makes no transfer (an unknown type) or libcurl refused one. A body
// larger than the limit fails the request as soon as it is known: at the headers when it announces its size, else
// when the bytes kept (inflated ones, for a compressed body) would pass it.
bool configure(HttpClient::Transfer &transfer, const std::string &caPath, const std::string &cookiePath) {
    const HttpRequest &request = *transfer.request;
    if (!isTransferType(request.type)) return false;
    EasyHandle &handle = transfer.handle;
    const long seconds = wholeSeconds(request.timeout);
    const StallLimit stall = getStallLimit();
    return handle.get() != nullptr && handle.set(CURLOPT_ERRORBUFFER, transfer.errorBuffer) &&
           handle.set(CURLOPT_TIMEOUT, seconds) && handle.set(CURLOPT_CONNECTTIMEOUT, seconds) &&
           handle.set(CURLOPT_LOW_SPEED_LIMIT, stall.bytesPerSecond) && handle.set(CURLOPT_LOW_SPEED_TIME, stall.seconds) &&
           handle.set(CURLOPT_SSL_VERIFYPEER, 1L) && handle.set(CURLOPT_SSL_VERIFYHOST, 2L) &&
           (caPath.empty() || handle.set(CURLOPT_CAINFO, caPath.c_str())) && handle.set(CURLOPT_NOSIGNAL, 1L) &&
           handle.set(CURLOPT_ACCEPT_ENCODING, "") && (request.headers.empty() || handle.setHeaders(request.headers)) &&
           (cookiePath.empty() ||
            (handle.set(CURLOPT_COOKIEFILE, cookiePath.c_str()) && handle.set(CURLOPT_COOKIEJAR, cookiePath.c_str()))) &&
           handle.set(CURLOPT_URL, request.url.c_str()) && handle.set(CURLOPT_WRITEFUNCTION, &appendBytes) &&
           handle.set(CURLOPT_WRITEDATA, &transfer.body) && handle.set(CURLOPT_HEADERFUNCTION, &appendBytes) &&
           handle.set(CURLOPT_HEADERDATA, &transfer.headers) &&
           // A HEAD answer keeps no body, whatever size it announces.
           (request.type == HttpRequest::Type::HEAD ||
            handle.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.body.limit))) &&
           setTypeOptions(handle, request);
}

// Fills the response from the transfer's result (CURLE_FAILED_INIT for one that never ran). An unknown type has
// no status, so requesters see a network error.
void finish(HttpClient::Transfer &transfer, CURLcode performed) {
    const HttpRequest &request = *transfer.request;
    HttpResponse &response = *transfer.response;
    long status = -1;
    bool succeeded = false;
    const bool tooLarge = performed == CURLE_FILESIZE_EXCEEDED || transfer.body.overflowed || transfer.headers.overflowed;
    if (performed == CURLE_OK) {
        long read = 0;
        const CURLcode info = curl::easy_getinfo(transfer.handle.get(), CURLINFO_RESPONSE_CODE, &read);
        if (info == CURLE_OK) status = read;
        if (info == CURLE_OK && read >= 200 && read <= 299) {
            succeeded = true;
        } else {
            QZ_LOGE("[ERROR] file %s: line %d ", QZ_HTTP_CLIENT_SOURCE, __LINE__);
            QZ_LOGE("Curl curl_easy_getinfo failed: %s", curl::easy_strerror(info));
        }
    }
    response.code = static_cast<int32_t>(status);
    response.succeeded = succeeded;
    if (succeeded) {
        response.errorText.clear();
    } else if (tooLarge) {
        // A game sees only a network error: the line says what happened.
        const bool inHeaders = transfer.headers.overflowed;
        char text[160];
        snprintf(text, sizeof text, "The response %s larger than the limit of %zu bytes.",
                 inHeaders ? "headers are" : "body is", inHeaders ? kHeaderBytesLimit : transfer.body.limit);
        response.errorText = text;
        QZ_LOGE("HttpClient: %s %s", request.url.c_str(), text);
        std::vector<char>().swap(response.body);
        std::vector<char>().swap(response.headerBytes);
    } else {
        response.errorText.assign(transfer.errorBuffer, strnlen(transfer.errorBuffer, kErrorBufferSize));
    }
}

// The requests waiting for a pool thread, and the threads' multi handles, woken when a request is queued.
struct TransferQueue {
    std::mutex mutex;
    std::deque<std::unique_ptr<HttpClient::Transfer>> waiting;
    std::vector<CURLM *> multis; // of the threads driving transfers now
    int32_t drivers{0};          // threads given a driving task, at most the pool's four
};

// Made with the pool, never destroyed.
TransferQueue *transferQueue = nullptr;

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
    if (requestPool == nullptr) {
        requestPool = ThreadPool::newFixedPool(kPoolThreads);
        transferQueue = new TransferQueue();
    }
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
    // The transfer's use is taken here, not when it starts: a client destroyed while the request still waits in
    // the queue must stay alive for it.
    retainUse();
    auto transfer = std::make_unique<Transfer>(this, IntrusivePtr<HttpRequest>(request),
                                               IntrusivePtr<HttpResponse>(new HttpResponse(request)));
    std::lock_guard<std::mutex> lock(transferQueue->mutex);
    transferQueue->waiting.push_back(std::move(transfer));
    if (transferQueue->drivers < kPoolThreads) {
        ++transferQueue->drivers;
        requestPool->pushTask([](int32_t) { driveTransfers(); });
    } else {
        for (CURLM *multi : transferQueue->multis) curl::multi_wakeup(multi);
    }
}

// Each pool thread given this task runs many transfers at once on one multi handle, taking requests from the
// queue while it has room, and ends once it has none left and none waits: a slow server then holds back only the
// requests to itself, not all those queued behind the first four.
void HttpClient::driveTransfers() {
    CURLM *multi = curl::multi_init();
    std::unordered_map<CURL *, std::unique_ptr<Transfer>> running;
    std::vector<std::unique_ptr<Transfer>> failed;
    bool registered = false;
    while (true) {
        std::vector<std::unique_ptr<Transfer>> taken;
        {
            std::lock_guard<std::mutex> lock(transferQueue->mutex);
            if (!registered && multi != nullptr) transferQueue->multis.push_back(multi);
            registered = true;
            auto &waiting = transferQueue->waiting;
            while (!waiting.empty() && running.size() + taken.size() < kTransfersPerThread) {
                taken.push_back(std::move(waiting.front()));
                waiting.pop_front();
            }
            if (taken.empty() && running.empty()) {
                auto &multis = transferQueue->multis;
                multis.erase(std::remove(multis.begin(), multis.end(), multi), multis.end());
                --transferQueue->drivers;
                break;
            }
        }
        for (auto &transfer : taken) {
            Transfer &t = *transfer;
            const bool started = multi != nullptr &&
                                 configure(t, t.client->certificateAuthorityPath(), t.client->cookieFilePath()) &&
                                 curl::multi_add_handle(multi, t.handle.get()) == CURLM_OK;
            if (started) {
                running.emplace(t.handle.get(), std::move(transfer));
            } else {
                finish(t, CURLE_FAILED_INIT);
                deliver(std::move(transfer));
            }
        }
        if (running.empty()) continue;
        int stillRunning = 0;
        curl::multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg *message = curl::multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const auto it = running.find(message->easy_handle);
            if (it == running.end()) continue;
            std::unique_ptr<Transfer> done = std::move(it->second);
            running.erase(it);
            curl::multi_remove_handle(multi, done->handle.get());
            finish(*done, message->data.result);
            deliver(std::move(done));
        }
        if (!running.empty()) curl::multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    if (multi != nullptr) curl::multi_cleanup(multi);
}

void HttpClient::deliver(std::unique_ptr<Transfer> transfer) {
    HttpClient *client = transfer->client;
    const IntrusivePtr<HttpRequest> request = transfer->request;
    const IntrusivePtr<HttpResponse> response = transfer->response;
    transfer.reset(); // the easy handle goes now, on this thread
    std::shared_ptr<Scheduler> scheduler;
    {
        std::lock_guard<std::mutex> lock(client->_schedulerMutex);
        scheduler = client->_scheduler.lock();
    }
    if (!scheduler) {
        client->releaseUse();
        return;
    }
    // The delivery carries the transfer's use, so the client it hands to the callback is alive when it runs; a
    // delivery the scheduler drops gives the use back the same way.
    auto use = std::make_shared<ClientUse>(client, [](HttpClient *c) { c->releaseUse(); });
    scheduler->postToEngineThread([use, request, response]() {
        if (request->callback) {
            // A copy: the callback may empty the request's own.
            HttpRequest::Callback callback = request->callback;
            callback(use->client, response.get());
        }
    });
}

} // namespace qz::network
