/*
 * Checks each download request, hands it to the implementation and attaches the state object it
 * returns to the task. Results of accepted tasks come back on a later scheduler tick through the
 * two functions wired up in the constructor. These read the owner's callbacks at that moment, so
 * callbacks set after a task was made still take effect.
 */
#include "network/Downloader.h"

#include <utility>

#include "network/DownloaderCURL.h"

namespace qz::network {

Downloader::Downloader() : Downloader(DownloaderHints{}) {}

Downloader::Downloader(const DownloaderHints &hints) : _impl(std::make_unique<DownloaderCURL>(hints)) {
    // The copy function is not passed on, so nothing drains a data task's buffer early and the
    // finish report carries the whole body.
    _impl->onTaskProgress = [this](const DownloadTask &task, uint32_t bytesReceived, uint32_t totalBytesReceived,
                                   uint32_t totalBytesExpected, const DownloadCopyFunction & /*copy*/) {
        if (onTaskProgress) onTaskProgress(task, bytesReceived, totalBytesReceived, totalBytesExpected);
    };
    _impl->onTaskFinish = [this](const DownloadTask &task, int32_t errorCode, int32_t errorCodeInternal,
                                 const std::string &errorStr, const std::vector<unsigned char> &data) {
        // A callback may replace it, or destroy this downloader.
        const std::function<void(const DownloadTask &)> done = onTaskDone;
        // The error is tested before the kind of task: a file task that ends with -2 goes to
        // onTaskError, never to onFileTaskSuccess.
        if (errorCode != 0) {
            if (onTaskError) onTaskError(task, errorCode, errorCodeInternal, errorStr);
        } else if (!task.storagePath.empty()) {
            if (onFileTaskSuccess) onFileTaskSuccess(task);
        } else if (onDataTaskSuccess) {
            onDataTaskSuccess(task, data);
        }
        // Touches only the local copy and the task, since `this` may be gone by now.
        if (done) done(task);
    };
}

Downloader::~Downloader() {
    // Removes the tick and lets the worker go without waiting for it.
    _impl.reset();
}

std::shared_ptr<const DownloadTask> Downloader::startTask(std::shared_ptr<DownloadTask> task, bool valid,
                                                          const char *refusal) {
    if (valid) {
        // The worker may start before implTask is set, so it uses the pointer in its queue entry.
        // That entry also shares the task, which keeps the state alive if the caller drops the
        // result.
        task->implTask.reset(_impl->createDownloadTask(task));
        return task;
    }
    if (onTaskError) onTaskError(*task, ERROR_INVALID_PARAMS, 0, refusal);
    return nullptr;
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string &requestURL,
                                                                       const std::string &identifier) {
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = requestURL;
    task->identifier = identifier;
    return startTask(std::move(task), !requestURL.empty(), "URL or is empty.");
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string &requestURL,
                                                                       const std::string &storagePath,
                                                                       const std::map<std::string, std::string> &header,
                                                                       const std::string &identifier) {
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = requestURL;
    task->storagePath = storagePath;
    task->header = header;
    task->identifier = identifier;
    return startTask(std::move(task), !requestURL.empty() && !storagePath.empty(), "URL or storage path is empty.");
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string &requestURL,
                                                                       const std::string &storagePath,
                                                                       const std::string &identifier) {
    // Four arguments select the overload above, so this does not call itself.
    return createDownloadFileTask(requestURL, storagePath, {}, identifier);
}

void Downloader::abort(const std::shared_ptr<const DownloadTask> &task) {
    // A refused task is a null pointer and is skipped here.
    if (task) _impl->abort(task->implTask);
}

} // namespace qz::network
