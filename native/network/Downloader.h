#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz::network {

// Settings of one downloader, copied into its implementation when it is made.
struct DownloaderHints {
    uint32_t countOfMaxProcessingTasks{6}; // transfers running at the same time; 0 means no limit
    uint32_t timeoutInSeconds{45};         // connect time-out of every transfer; 0 leaves libcurl's own
    std::string tempFileNameSuffix{".tmp"}; // the file that receives the bytes until the transfer has finished
    // Each file's bytes reach the disk before the file is put in place (the hot update stages its versions so);
    // a plain download leaves that to the system, which is much faster for large files. Not seen by scripts.
    bool syncFiles{false};
};

// The implementation's state of one task.
class IDownloadTask {
public:
    virtual ~IDownloadTask() = default;
};

// One requested transfer. A task whose storage path is empty is a data task (the body arrives in memory), any
// other a file task. Shared by the caller, the callbacks and the implementation.
class DownloadTask {
public:
    DownloadTask() = default;
    virtual ~DownloadTask() = default;
    DownloadTask(const DownloadTask &) = delete;
    DownloadTask &operator=(const DownloadTask &) = delete;

    std::string identifier;
    std::string requestURL;
    std::string storagePath;
    std::map<std::string, std::string> header; // travels with the task; the transfer does not send it
    std::unique_ptr<IDownloadTask> implTask;   // empty when the task was refused
};

// Copies the received bytes of a data task into (destination, size): all of them, or none (0) when they do not
// fit; the bytes copied leave the task's buffer.
using DownloadCopyFunction = std::function<uint32_t(void *destination, uint32_t size)>;

// What a downloader front needs of its implementation. Both callables run on the main thread.
class IDownloaderImpl {
public:
    virtual ~IDownloaderImpl() = default;
    // The returned object belongs to the caller, which keeps it in the task's implTask.
    virtual IDownloadTask *createDownloadTask(const std::shared_ptr<const DownloadTask> &task) = 0;
    virtual void abort(const std::unique_ptr<IDownloadTask> &task) = 0;

    std::function<void(const DownloadTask &task, uint32_t bytesReceived, uint32_t totalBytesReceived,
                       uint32_t totalBytesExpected, const DownloadCopyFunction &copy)>
        onTaskProgress;
    // Once per task; errorCode 0 on success.
    std::function<void(const DownloadTask &task, int32_t errorCode, int32_t errorCodeInternal,
                       const std::string &errorStr, const std::vector<unsigned char> &data)>
        onTaskFinish;
};

// Fetches URLs into memory or into files away from the main thread and reports on the main thread. Every member
// belongs to the main thread; callbacks may make new tasks on the same downloader. An empty callback is skipped.
class Downloader {
public:
    // Error codes of onTaskError.
    static constexpr int32_t ERROR_INVALID_PARAMS = -1;
    static constexpr int32_t ERROR_FILE_OP_FAILED = -2;
    static constexpr int32_t ERROR_IMPL_INTERNAL = -3;

    Downloader();
    explicit Downloader(const DownloaderHints &hints);
    // Tasks still running end without any further callback.
    ~Downloader();
    Downloader(const Downloader &) = delete;
    Downloader &operator=(const Downloader &) = delete;

    // An empty URL is refused at once: onTaskError runs before this returns, and the result is empty. Any other
    // task ends, at a later tick, in exactly one of onDataTaskSuccess or onTaskError.
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string &requestURL,
                                                               const std::string &identifier = "");
    // As the data task, with an empty storage path refused too; success is onFileTaskSuccess, with the file in
    // place at the storage path.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string &requestURL,
                                                               const std::string &storagePath,
                                                               const std::map<std::string, std::string> &header,
                                                               const std::string &identifier = "");
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string &requestURL,
                                                               const std::string &storagePath,
                                                               const std::string &identifier = "");
    // A started task runs to its end: the implementation ignores this.
    void abort(const std::shared_ptr<const DownloadTask> &task);

    using ProgressCallback = std::function<void(const DownloadTask &task, uint32_t bytesReceived,
                                                uint32_t totalBytesReceived, uint32_t totalBytesExpected)>;
    // Stores a copy of `callback` as onTaskProgress.
    void setOnTaskProgress(const ProgressCallback &callback) { onTaskProgress = callback; }

    std::function<void(const DownloadTask &task, const std::vector<unsigned char> &data)> onDataTaskSuccess;
    std::function<void(const DownloadTask &task)> onFileTaskSuccess;
    ProgressCallback onTaskProgress;
    std::function<void(const DownloadTask &task, int32_t errorCode, int32_t errorCodeInternal,
                       const std::string &errorStr)>
        onTaskError;
    // Told once for every task that was accepted, after its success or error callback ran (whoever set those, and
    // also when none is set): for an owner that holds something per task until the task has finished. Refused
    // tasks never reach it. The copy in force when the task finished is called, so it may outlive this downloader.
    std::function<void(const DownloadTask &task)> onTaskDone;

private:
    std::shared_ptr<const DownloadTask> startTask(std::shared_ptr<DownloadTask> task, bool valid,
                                                  const char *refusal);

    // Declared last, destroyed first: its tick and worker are gone before the callbacks.
    std::unique_ptr<IDownloaderImpl> _impl;
};

} // namespace qz::network
