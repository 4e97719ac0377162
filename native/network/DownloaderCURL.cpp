#include "network/DownloaderCURL.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/Scheduler.h"
#include "network/CurlSupport.h"
#include "network/ResponseLimits.h"
#include "platform/DurableWrite.h"
#include "platform/FileUtils.h"

namespace qz::network {

namespace {

constexpr float kTickInterval = 0.1F;
constexpr long kDefaultWaitMilliseconds = 1000;
constexpr long kContentBufferSize = 128 * 1024;
// The answer to a header request is a few hundred bytes; a server that keeps sending header lines is cut off.
constexpr size_t kHeaderTextLimit = size_t{1} << 20;
// How many bytes of a file are written before the disk is asked to start writing them.
constexpr size_t kWritebackStep = size_t{8} << 20;

// Temporary file names of live tasks, so two tasks never write the same file. Claimed and freed on the main
// thread, but a task can also die on a worker (a downloader destroyed mid-transfer drops its tasks there).
std::mutex tempFileNamesMutex;
std::set<std::string> &tempFileNames() {
    static std::set<std::string> names;
    return names;
}

CURL *easyInit() { return curl::easy_init(); }
CURLcode responseCode(CURL *easy, long *status) { return curl::easy_getinfo(easy, CURLINFO_RESPONSE_CODE, status); }
CURLcode contentLength(CURL *easy, curl_off_t *length) {
    return curl::easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, length);
}

const DownloaderCURL::CurlCalls kLibcurlCalls{&easyInit, &curl::multi_add_handle, &curl::multi_perform, &responseCode,
                                              &contentLength};
std::atomic<const DownloaderCURL::CurlCalls *> curlCalls{&kLibcurlCalls};

const DownloaderCURL::CurlCalls &calls() { return *curlCalls.load(); }

std::string escapeSpaces(const std::string &url) {
    std::string escaped;
    escaped.reserve(url.size());
    for (char c : url) {
        if (c == ' ') {
            escaped += "%20";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

size_t appendHeaderText(char *data, size_t size, size_t count, void *userdata) {
    const size_t bytes = size * count;
    std::string &text = static_cast<DownloadTaskCURL *>(userdata)->headerText;
    if (bytes > kHeaderTextLimit - std::min(text.size(), kHeaderTextLimit)) return 0; // fails the transfer
    text.append(data, bytes);
    return bytes;
}

size_t writeContent(char *data, size_t size, size_t count, void *userdata) {
    auto *task = static_cast<DownloadTaskCURL *>(userdata);
    const size_t bytes = size * count;
    std::lock_guard<std::mutex> lock(task->mutex);
    size_t written = 0;
    if (task->file) {
        // A short count fails the transfer; the error number says why (a full disk, mostly).
        errno = 0;
        written = fwrite(data, 1, bytes, task->file);
        if (written != bytes && task->writeError == 0) task->writeError = errno != 0 ? errno : EIO;
        // A synced file is synced when the transfer ends; starting the disk's writes as the bytes come keeps
        // that sync short, so a large file costs about the longer of the transfer and the disk, not their sum.
        task->unsyncedBytes += written;
        if (task->syncFile && task->unsyncedBytes >= kWritebackStep && fflush(task->file) == 0) {
            sync_file_range(fileno(task->file), 0, 0, SYNC_FILE_RANGE_WRITE);
            task->unsyncedBytes = 0;
        }
    } else {
        std::vector<unsigned char> &buffer = task->buffer;
        if (bytes > task->bodyLimit - std::min(buffer.size(), task->bodyLimit)) {
            task->bodyTooLarge = true;
            return 0; // fails the transfer
        }
        if (buffer.capacity() - buffer.size() < bytes && buffer.size() * 2 > buffer.capacity()) {
            buffer.reserve(buffer.size() * 2);
        }
        buffer.insert(buffer.end(), data, data + bytes);
        written = bytes;
    }
    if (written != 0) {
        task->bytesReceived += static_cast<uint32_t>(written);
        task->totalBytesReceived += static_cast<uint32_t>(written);
    }
    return written;
}

} // namespace

// ---- one task ----------------------------------------------------------------------------------------------

DownloadTaskCURL::DownloadTaskCURL() {
    headerText.reserve(HEADER_TEXT_RESERVE);
}

DownloadTaskCURL::~DownloadTaskCURL() {
    if (file) fclose(file);
    releaseTempFileName();
}

bool DownloadTaskCURL::isTempFileNameInUse(const std::string &name) {
    std::lock_guard<std::mutex> lock(tempFileNamesMutex);
    return tempFileNames().count(name) != 0;
}

void DownloadTaskCURL::releaseTempFileName() {
    // Only the task that claimed the name frees it: a task refused for a name in use must not free the name
    // of the task that holds it.
    if (!_holdsTempFileName) return;
    std::lock_guard<std::mutex> lock(tempFileNamesMutex);
    tempFileNames().erase(tempFileName);
    _holdsTempFileName = false;
}

void DownloadTaskCURL::closeFile() {
    if (!file) return;
    const int failure = closeChecked(file, syncFile);
    file = nullptr;
    if (failure != 0 && writeError == 0) writeError = failure;
}

void DownloadTaskCURL::setError(int32_t code, int32_t codeInternal, const std::string &description) {
    errorCode = code;
    errorCodeInternal = codeInternal;
    errorDescription = description;
}

void DownloadTaskCURL::prepare(const std::string &storagePath, const std::string &tempFileNameSuffix) {
    if (storagePath.empty()) {
        buffer.reserve(DATA_BUFFER_RESERVE);
        return;
    }
    fileName = storagePath;
    tempFileName = storagePath + tempFileNameSuffix;
    {
        std::lock_guard<std::mutex> lock(tempFileNamesMutex);
        if (!tempFileNames().insert(tempFileName).second) {
            setError(Downloader::ERROR_FILE_OP_FAILED, 0,
                     "More than one download file task write to same file:" + tempFileName);
            return;
        }
        _holdsTempFileName = true;
    }
    const size_t separator = tempFileName.find_last_of("/\\");
    if (separator == std::string::npos) {
        setError(Downloader::ERROR_INVALID_PARAMS, 0, "Can't find dirname in storagePath.");
        return;
    }
    const std::string folder = tempFileName.substr(0, separator + 1);
    FileUtils *files = FileUtils::getInstance();
    if (files->isDirectoryExist(folder) || files->createDirectory(folder)) {
        file = fopen(files->getSuitableFOpen(tempFileName).c_str(), "ab");
        if (file == nullptr) setError(Downloader::ERROR_FILE_OP_FAILED, 0, "Can't open file:" + tempFileName);
    } else {
        setError(Downloader::ERROR_FILE_OP_FAILED, 0, "Can't create dir:" + folder);
    }
}

// ---- the shared state and the worker -----------------------------------------------------------------------

class DownloaderCURL::Impl : public std::enable_shared_from_this<DownloaderCURL::Impl> {
public:
    using Entry = std::pair<std::shared_ptr<const DownloadTask>, DownloadTaskCURL *>;

    explicit Impl(const DownloaderHints &hints) : hints(hints) {}

    void queueRequest(const Entry &entry) {
        {
            std::lock_guard<std::mutex> lock(requestMutex);
            requestQueue.push_back(entry);
        }
        std::lock_guard<std::mutex> lock(threadMutex);
        if (threadId == std::thread::id()) {
            thread = std::thread(&Impl::transferLoop, this, shared_from_this());
            threadId = thread.get_id();
        } else if (wakeHandle != nullptr) {
            // The worker may be waiting on its transfers; the new task should not wait for them.
            curl::multi_wakeup(wakeHandle);
        }
    }

    void queueFinished(const Entry &entry) {
        std::lock_guard<std::mutex> lock(finishedMutex);
        finishedQueue.push_back(entry);
    }

    // The worker, when one runs, ends at its next round.
    void releaseWorker() {
        std::lock_guard<std::mutex> lock(threadMutex);
        if (threadId != std::thread::id()) {
            thread.detach();
            threadId = std::thread::id();
        }
        if (wakeHandle != nullptr) curl::multi_wakeup(wakeHandle);
    }

    bool hasWorker() {
        std::lock_guard<std::mutex> lock(threadMutex);
        return threadId != std::thread::id();
    }

    const DownloaderHints hints;

    std::thread thread;
    std::thread::id threadId; // no id: no worker runs
    CURLM *wakeHandle{nullptr}; // the running worker's multi handle, for waking it
    std::deque<Entry> requestQueue;
    std::set<Entry> processingSet;
    std::deque<Entry> finishedQueue;
    std::mutex threadMutex;
    std::mutex requestMutex;
    std::mutex processingMutex;
    std::mutex finishedMutex;

private:
    using Transfers = std::map<CURL *, Entry>;

    void transferLoop(std::shared_ptr<Impl> keepAlive);
    bool isCurrentWorker(std::thread::id self) {
        std::lock_guard<std::mutex> lock(threadMutex);
        return threadId == self;
    }
    CURLM *openMulti(std::thread::id self);
    void closeMulti(CURLM *multi, Transfers &transfers);
    void setOptions(CURL *easy, const DownloadTask &task, DownloadTaskCURL &state, bool header) const;
    bool evaluateHeader(CURLM *multi, CURL *easy, const DownloadTask &task, DownloadTaskCURL &state);
    void endTransfer(Transfers &transfers, Transfers::iterator it);
    void fill(CURLM *multi, Transfers &transfers);
};

void DownloaderCURL::Impl::setOptions(CURL *easy, const DownloadTask &task, DownloadTaskCURL &state, bool header) const {
    curl::easy_setopt(easy, CURLOPT_URL, escapeSpaces(task.requestURL).c_str());
    if (header) {
        curl::easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendHeaderText);
    } else {
        curl::easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeContent);
    }
    curl::easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    curl::easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    curl::easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl::easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (header) {
        curl::easy_setopt(easy, CURLOPT_HEADER, 1L);
        curl::easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.acceptRanges && state.totalBytesReceived != 0) {
            curl::easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(state.totalBytesReceived));
        } else if (state.file) {
            // The transfer starts at the beginning of the resource: bytes an earlier attempt left in the
            // temporary file must not end up in front of it. An empty file is left alone: some file systems
            // write a file truncated to zero out in full when it is closed.
            fflush(state.file);
            struct stat info {};
            if (fstat(fileno(state.file), &info) != 0 || (info.st_size != 0 && ftruncate(fileno(state.file), 0) != 0)) {
                state.setError(Downloader::ERROR_FILE_OP_FAILED, 0, "Can't open file:" + state.tempFileName);
            }
        }
    }
    if (hints.timeoutInSeconds != 0) {
        curl::easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(hints.timeoutInSeconds));
    }
    curl::easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl::easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 10L);
    curl::easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl::easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Content arrives in larger pieces than libcurl's default 16 KiB: each piece costs a write of the temporary
    // file, and on a fast link those writes, not the network, set the pace.
    if (!header) curl::easy_setopt(easy, CURLOPT_BUFFERSIZE, kContentBufferSize);
}

// The header request of a task has ended well: reads its status, size and range support and, unless the
// temporary file already holds the whole resource, starts the content transfer on the same handle. True when
// the content transfer runs.
bool DownloaderCURL::Impl::evaluateHeader(CURLM *multi, CURL *easy, const DownloadTask &task, DownloadTaskCURL &state) {
    long status = 0;
    CURLcode code = calls().responseCode(easy, &status);
    if (code != CURLE_OK) {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.setError(Downloader::ERROR_IMPL_INTERNAL, code, curl::easy_strerror(code));
        return false;
    }
    if (status != 200) {
        // Recorded, but the content is still fetched; the task then ends in this error.
        char text[256];
        snprintf(text, sizeof(text), "When request url(%s) header info, return unexcept http response code(%ld)",
                 task.requestURL.c_str(), status);
        std::lock_guard<std::mutex> lock(state.mutex);
        state.setError(Downloader::ERROR_IMPL_INTERNAL, 0, text);
    }
    curl_off_t length = -1;
    code = calls().contentLength(easy, &length);
    if (code != CURLE_OK) {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.setError(Downloader::ERROR_IMPL_INTERNAL, code, curl::easy_strerror(code));
        return false;
    }
    const bool acceptRanges = state.headerText.find("Accept-Ranges") != std::string::npos;
    int64_t fileSize = 0;
    if (acceptRanges && !state.tempFileName.empty()) fileSize = FileUtils::getInstance()->getFileSize(state.tempFileName);

    bool needsContent = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.totalBytesExpected = static_cast<int32_t>(length);
        state.acceptRanges = acceptRanges;
        // A temporary file longer than the resource is not a part of it: the transfer starts over.
        if (acceptRanges && fileSize != 0 && (length < 0 || fileSize <= length)) {
            state.totalBytesReceived = static_cast<uint32_t>(fileSize);
        }
        state.headerReceived = true;
        needsContent = state.totalBytesReceived == 0 ||
                       state.totalBytesReceived != static_cast<uint32_t>(state.totalBytesExpected);
    }
    if (!needsContent) return false; // the temporary file already holds the whole resource

    curl::easy_reset(easy);
    setOptions(easy, task, state, false);
    const CURLMcode added = calls().multiAddHandle(multi, easy);
    if (added != CURLM_OK) {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.setError(Downloader::ERROR_IMPL_INTERNAL, added, curl::multi_strerror(added));
        return false;
    }
    return true;
}

void DownloaderCURL::Impl::endTransfer(Transfers &transfers, Transfers::iterator it) {
    Entry entry = it->second;
    curl::easy_cleanup(it->first);
    transfers.erase(it);
    {
        // The file is flushed (and synced) here, on the worker, so that the tick only renames it; a write the
        // disk refused at the end shows up now.
        std::lock_guard<std::mutex> lock(entry.second->mutex);
        entry.second->closeFile();
    }
    {
        std::lock_guard<std::mutex> lock(processingMutex);
        processingSet.erase(entry);
    }
    queueFinished(entry);
}

void DownloaderCURL::Impl::fill(CURLM *multi, Transfers &transfers) {
    const uint32_t limit = hints.countOfMaxProcessingTasks;
    while (limit == 0 || transfers.size() < limit) {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(requestMutex);
            if (requestQueue.empty()) return;
            entry = requestQueue.front();
            requestQueue.pop_front();
        }
        DownloadTaskCURL &state = *entry.second;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.acceptRanges = false;
            state.headerReceived = false;
            state.bytesReceived = 0;
            state.totalBytesReceived = 0;
            state.totalBytesExpected = 0;
            state.errorCode = 0;
            state.errorCodeInternal = 0;
            state.errorDescription.clear();
            state.writeError = 0;
            state.bodyTooLarge = false;
            state.bodyLimit = getResponseBodyLimit();
            state.headerText.clear();
            state.headerText.reserve(DownloadTaskCURL::HEADER_TEXT_RESERVE);
        }
        CURL *easy = calls().easyInit();
        if (easy == nullptr) {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.setError(Downloader::ERROR_IMPL_INTERNAL, 0, "Alloc curl handle failed.");
        } else {
            setOptions(easy, *entry.first, state, true);
            const CURLMcode added = calls().multiAddHandle(multi, easy);
            if (added == CURLM_OK) {
                transfers.emplace(easy, entry);
                std::lock_guard<std::mutex> lock(processingMutex);
                processingSet.insert(entry);
                continue;
            }
            curl::easy_cleanup(easy);
            std::lock_guard<std::mutex> lock(state.mutex);
            state.setError(Downloader::ERROR_IMPL_INTERNAL, added, curl::multi_strerror(added));
        }
        queueFinished(entry);
    }
}

CURLM *DownloaderCURL::Impl::openMulti(std::thread::id self) {
    CURLM *multi = curl::multi_init();
    std::lock_guard<std::mutex> lock(threadMutex);
    if (threadId == self) wakeHandle = multi;
    return multi;
}

void DownloaderCURL::Impl::closeMulti(CURLM *multi, Transfers &transfers) {
    {
        std::lock_guard<std::mutex> lock(threadMutex);
        if (wakeHandle == multi) wakeHandle = nullptr;
    }
    for (auto &[easy, entry] : transfers) {
        curl::multi_remove_handle(multi, easy);
        curl::easy_cleanup(easy);
    }
    transfers.clear();
    if (multi != nullptr) curl::multi_cleanup(multi);
}

void DownloaderCURL::Impl::transferLoop(std::shared_ptr<Impl> keepAlive) {
    (void)keepAlive; // holds the shared state until this worker ends
    const std::thread::id self = std::this_thread::get_id();
    CURLM *multi = openMulti(self);
    Transfers transfers;
    int running = 0;

    while (isCurrentWorker(self)) {
        CURLMcode failure = CURLM_OK;
        if (running != 0) {
            long wait = -1;
            curl::multi_timeout(multi, &wait);
            if (wait < 0) wait = kDefaultWaitMilliseconds;
            failure = curl::multi_poll(multi, nullptr, 0, static_cast<int>(wait > INT_MAX ? INT_MAX : wait), nullptr);
        }
        if (failure == CURLM_OK && !transfers.empty()) {
            do {
                failure = calls().multiPerform(multi, &running);
            } while (failure == CURLM_CALL_MULTI_PERFORM);
        }
        if (failure != CURLM_OK) {
            // The multi handle is of no further use, and its transfers would never finish: each ends in the
            // failure, and the worker goes on with a fresh handle for the tasks still queued.
            for (auto &[easy, entry] : transfers) {
                curl::multi_remove_handle(multi, easy);
                std::lock_guard<std::mutex> lock(entry.second->mutex);
                entry.second->setError(Downloader::ERROR_IMPL_INTERNAL, failure, curl::multi_strerror(failure));
            }
            while (!transfers.empty()) endTransfer(transfers, transfers.begin());
            closeMulti(multi, transfers);
            multi = openMulti(self);
            running = 0;
        } else if (!transfers.empty()) {
            int left = 0;
            while (CURLMsg *message = curl::multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                auto it = transfers.find(message->easy_handle);
                if (it == transfers.end()) continue;
                CURL *easy = it->first;
                const CURLcode result = message->data.result;
                const Entry entry = it->second;
                DownloadTaskCURL &state = *entry.second;
                curl::multi_remove_handle(multi, easy);
                bool headerReceived = false;
                {
                    std::lock_guard<std::mutex> lock(state.mutex);
                    headerReceived = state.headerReceived;
                    if (result != CURLE_OK) state.setError(Downloader::ERROR_IMPL_INTERNAL, result, curl::easy_strerror(result));
                }
                if (result == CURLE_OK && !headerReceived && evaluateHeader(multi, easy, *entry.first, state)) continue;
                endTransfer(transfers, it);
            }
        }

        fill(multi, transfers);
        if (transfers.empty()) {
            running = 0;
            // The end is decided under the thread mutex with the queue looked at once more: a task queued after
            // the fill above either is seen here or finds no worker and starts one.
            std::lock_guard<std::mutex> lock(threadMutex);
            bool queued = false;
            {
                std::lock_guard<std::mutex> requests(requestMutex);
                queued = !requestQueue.empty();
            }
            if (queued) continue;
            if (threadId == self) {
                thread.detach();
                threadId = std::thread::id();
            }
            break;
        }
    }
    closeMulti(multi, transfers);
}

// ---- the front's side --------------------------------------------------------------------------------------

const DownloaderCURL::CurlCalls &DownloaderCURL::libcurlCalls() { return kLibcurlCalls; }

void DownloaderCURL::setCurlCallsForTesting(const CurlCalls *replacement) {
    curlCalls.store(replacement ? replacement : &kLibcurlCalls);
}

DownloaderCURL::DownloaderCURL(const DownloaderHints &hints) : _impl(std::make_shared<Impl>(hints)) {
    ensureCurlInitialised();
    char key[64];
    snprintf(key, sizeof(key), "DownloaderCURL(%p)", static_cast<void *>(this));
    _schedulerKey = key;
    _copyFunction = [this](void *destination, uint32_t size) -> uint32_t {
        if (_currentTask == nullptr) return 0;
        std::vector<unsigned char> &buffer = _currentTask->buffer;
        if (buffer.size() > size) return 0;
        const auto copied = static_cast<uint32_t>(buffer.size());
        if (copied != 0) memcpy(destination, buffer.data(), copied);
        buffer.clear();
        return copied;
    };
    std::shared_ptr<Scheduler> scheduler = getEngineScheduler();
    _scheduler = scheduler;
    if (scheduler) scheduler->schedule([this](float dt) { onTick(dt); }, this, kTickInterval, true, _schedulerKey);
}

DownloaderCURL::~DownloaderCURL() {
    if (_destroyedDuringTick) *_destroyedDuringTick = true;
    if (std::shared_ptr<Scheduler> scheduler = _scheduler.lock()) scheduler->unschedule(_schedulerKey, this);
    _impl->releaseWorker();
    _impl.reset();
}

IDownloadTask *DownloaderCURL::createDownloadTask(const std::shared_ptr<const DownloadTask> &task) {
    auto *state = new DownloadTaskCURL();
    state->syncFile = _impl->hints.syncFiles;
    state->prepare(task->storagePath, _impl->hints.tempFileNameSuffix);
    const Impl::Entry entry{task, state};
    if (state->errorCode != 0) {
        _impl->queueFinished(entry);
    } else {
        _impl->queueRequest(entry);
    }
    if (std::shared_ptr<Scheduler> scheduler = _scheduler.lock()) scheduler->resumeTarget(this);
    return state;
}

void DownloaderCURL::reportProgress(const DownloadTask &task, DownloadTaskCURL &state) {
    // The worker's writes to this task wait while its progress is reported.
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.bytesReceived == 0) return;
    _currentTask = &state;
    if (onTaskProgress) {
        auto progress = onTaskProgress;
        progress(task, state.bytesReceived, state.totalBytesReceived, static_cast<uint32_t>(state.totalBytesExpected),
                 _copyFunction);
    }
    _currentTask = nullptr;
    state.bytesReceived = 0;
}

void DownloaderCURL::onTick(float /*dt*/) {
    // A callback may destroy this downloader; the tick then stops at once.
    bool destroyed = false;
    _destroyedDuringTick = &destroyed;
    std::shared_ptr<Impl> impl = _impl;

    std::vector<Impl::Entry> processing;
    {
        std::lock_guard<std::mutex> lock(impl->processingMutex);
        processing.assign(impl->processingSet.begin(), impl->processingSet.end());
    }
    for (const Impl::Entry &entry : processing) {
        reportProgress(*entry.first, *entry.second);
        if (destroyed) return;
    }

    // Whether a worker runs is read before the finished queue is taken: a worker that ends after this read has
    // queued its last task before it ended, so that task is in the queue taken below.
    const bool workerRunning = impl->hasWorker();
    std::deque<Impl::Entry> finished;
    {
        std::lock_guard<std::mutex> lock(impl->finishedMutex);
        finished.swap(impl->finishedQueue);
    }
    if (!workerRunning) {
        if (std::shared_ptr<Scheduler> scheduler = _scheduler.lock()) scheduler->pauseTarget(this);
    }

    FileUtils *files = FileUtils::getInstance();
    for (const Impl::Entry &entry : finished) {
        DownloadTaskCURL &state = *entry.second;
        reportProgress(*entry.first, state);
        if (destroyed) return;
        state.closeFile(); // a task that never had a transfer
        if (!state.fileName.empty() && state.writeError != 0) {
            // Whatever the temporary file holds is not the resource: it goes, and the task fails, whatever the
            // transfer reported.
            state.setError(Downloader::ERROR_FILE_OP_FAILED, 0,
                           "Can't write file:" + state.tempFileName + " (" +
                               std::generic_category().message(state.writeError) + ")");
            files->removeFile(state.tempFileName);
        } else if (state.bodyTooLarge) {
            state.setError(Downloader::ERROR_IMPL_INTERNAL, CURLE_WRITE_ERROR,
                           "The response body is larger than the limit of " + std::to_string(state.bodyLimit) +
                               " bytes.");
            std::vector<unsigned char>().swap(state.buffer);
        }
        if (!state.fileName.empty() && state.errorCode == 0) {
            if (files->isFileExist(state.fileName) && !files->removeFile(state.fileName)) {
                state.setError(Downloader::ERROR_FILE_OP_FAILED, 0, "Can't remove old file: " + state.fileName);
            } else if (files->renameFile(state.tempFileName, state.fileName)) {
                state.releaseTempFileName();
            } else {
                state.setError(Downloader::ERROR_FILE_OP_FAILED, 0,
                               "Can't renamefile from: " + state.tempFileName + " to: " + state.fileName);
            }
        }
        if (onTaskFinish) {
            auto finish = onTaskFinish;
            finish(*entry.first, state.errorCode, state.errorCodeInternal, state.errorDescription, state.buffer);
            if (destroyed) return;
        }
    }
    _destroyedDuringTick = nullptr;
}

} // namespace qz::network
