#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "network/Downloader.h"

namespace qz {
class Scheduler;
}

namespace qz::network {

// One transfer's state. The worker writes the counters, the buffer, the flags and the error under `mutex`; the
// main thread reads them under it while the transfer runs and without it once the transfer has finished.
class DownloadTaskCURL final : public IDownloadTask {
public:
    static constexpr size_t HEADER_TEXT_RESERVE = 384;
    static constexpr size_t DATA_BUFFER_RESERVE = 16384;

    DownloadTaskCURL();
    // Closes a file still open and frees the temporary name this task holds.
    ~DownloadTaskCURL() override;

    // Main thread: names the files of a file task, claims the temporary name, makes the folder and opens the
    // temporary file for appending; failures are recorded in the error fields.
    void prepare(const std::string &storagePath, const std::string &tempFileNameSuffix);
    void setError(int32_t code, int32_t codeInternal, const std::string &description);
    // Flushes (and syncs, when asked) and closes the temporary file; a failure is kept in `writeError`.
    void closeFile();
    // Main thread: the temporary name leaves the set of names in use.
    void releaseTempFileName();

    // Whether a temporary name is in use by a live task; main thread.
    static bool isTempFileNameInUse(const std::string &name);

    std::mutex mutex;
    bool acceptRanges{false};
    bool headerReceived{false};
    int32_t totalBytesExpected{0}; // -1 when the server announced no size
    std::string headerText;        // the header request's answer; used by the worker alone
    uint32_t bytesReceived{0};     // since the last progress report
    uint32_t totalBytesReceived{0}; // in the temporary file or the buffer; the resume offset
    int32_t errorCode{0};
    int32_t errorCodeInternal{0};
    std::string errorDescription;
    std::string fileName;
    std::string tempFileName;
    std::vector<unsigned char> buffer; // the body of a data task
    FILE *file{nullptr};
    int writeError{0};          // the error number of a failed write, flush, sync or close of the file
    bool syncFile{false};       // the file's bytes reach the disk before it is put in place
    size_t unsyncedBytes{0};    // written to the file since the disk was last asked to write it out
    size_t bodyLimit{0};        // the most bytes a data task's buffer takes, read when its transfer starts
    bool bodyTooLarge{false};   // the body of a data task passed the limit and was cut off

private:
    bool _holdsTempFileName{false};
};

// The downloader's implementation: one worker thread per downloader drives all of its transfers through one
// libcurl multi handle, and a main-thread tick every 0.1 s reports progress, moves finished files into place and
// calls the finish callback. The worker never calls back.
class DownloaderCURL final : public IDownloaderImpl {
public:
    explicit DownloaderCURL(const DownloaderHints &hints);
    // Removes the tick and lets the worker go; it ends at its next round, and queued tasks are dropped without
    // callbacks.
    ~DownloaderCURL() override;
    DownloaderCURL(const DownloaderCURL &) = delete;
    DownloaderCURL &operator=(const DownloaderCURL &) = delete;

    IDownloadTask *createDownloadTask(const std::shared_ptr<const DownloadTask> &task) override;
    // A started task always runs to its end.
    void abort(const std::unique_ptr<IDownloadTask> & /*task*/) override {}

    // "DownloaderCURL(<address>)", the key of the tick on the scheduler; the target is this object.
    const std::string &getSchedulerKey() const { return _schedulerKey; }

    // The libcurl calls of the worker that can fail without a way to make them fail from outside. Tests replace
    // them (null restores libcurl's own) while no worker runs.
    struct CurlCalls {
        CURL *(*easyInit)();
        CURLMcode (*multiAddHandle)(CURLM *multi, CURL *easy);
        CURLMcode (*multiPerform)(CURLM *multi, int *runningHandles);
        CURLcode (*responseCode)(CURL *easy, long *status);
        CURLcode (*contentLength)(CURL *easy, curl_off_t *length);
    };
    static const CurlCalls &libcurlCalls();
    static void setCurlCallsForTesting(const CurlCalls *calls);

    class Impl;

private:
    void onTick(float dt);
    void reportProgress(const DownloadTask &task, DownloadTaskCURL &state);

    std::shared_ptr<Impl> _impl;
    std::string _schedulerKey;
    std::weak_ptr<Scheduler> _scheduler;
    DownloadTaskCURL *_currentTask{nullptr}; // during a progress report only; read by the copy function
    DownloadCopyFunction _copyFunction;
    bool *_destroyedDuringTick{nullptr};
};

} // namespace qz::network
