#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"
#include "extensions/assets-manager/ArchiveExtraction.h"
#include "extensions/assets-manager/EventAssetsManagerEx.h"
#include "extensions/assets-manager/Manifest.h"

namespace qz {
class FileUtils;
}

namespace qz::network {
class Downloader;
class DownloadTask;
} // namespace qz::network

namespace qz::extension {

// Keeps the game's downloadable content up to date: compares the local manifest with the one its URLs name,
// downloads the changed files into a temporary folder beside the storage folder, verifies and extracts them,
// records each file's progress so an interrupted update resumes, and installs everything into the storage folder,
// which then leads the search paths. Every outcome reaches the event callback. Main thread only; the list
// building and the extraction run on the hot-update background queue and report back to the main thread.
// Managers are counted: made with new and held through references, since a background step holds one of its own
// until its completion has run.
class AssetsManagerEx : public RefCounted {
public:
    enum State : int32_t {
        NOT_INITIALIZED = 0,
        READY_TO_CHECK = 1,
        VERSION_FETCH_PENDING = 2,
        FETCHING_VERSION = 3,
        VERSION_FETCHED = 4,
        MANIFEST_FETCH_PENDING = 5,
        FETCHING_MANIFEST = 6,
        MANIFEST_FETCHED = 7,
        UPDATE_AVAILABLE = 8,
        PREPARING_UPDATE = 9,
        UPDATE_PREPARED = 10,
        DOWNLOADING_ASSETS = 11,
        NO_UPDATE_NEEDED = 13,
        UPDATE_INCOMPLETE = 14,
    };
    enum class UpdateEntry : uint8_t {
        NONE = 0,
        CHECK_REQUESTED = 1,
        UPDATE_REQUESTED = 2,
    };

    using EventCallback = std::function<void(EventAssetsManagerEx *event)>;
    // False fails the asset.
    using VerifyCallback = std::function<bool(const std::string &path, ManifestAsset asset)>;

    static constexpr const char *VERSION_ID = "@version";
    static constexpr const char *MANIFEST_ID = "@manifest";
    static constexpr const char *VERSION_FILENAME = "version.manifest";
    static constexpr const char *TEMP_MANIFEST_FILENAME = "project.manifest.temp";
    static constexpr const char *MANIFEST_FILENAME = "project.manifest";
    static constexpr int32_t DEFAULT_MAX_CONCURRENT_TASK = 32;
    static constexpr uint32_t DOWNLOAD_TIMEOUT_SECONDS = 45;

    AssetsManagerEx(const std::string &manifestUrl, const std::string &storagePath);
    AssetsManagerEx(const std::string &manifestUrl, const std::string &storagePath,
                    const VersionCompareHandle &handle);
    // A new manager whose creation reference ends with the current tick unless a holder takes one.
    static AssetsManagerEx *create(const std::string &manifestUrl, const std::string &storagePath);
    ~AssetsManagerEx() override;
    AssetsManagerEx(const AssetsManagerEx &) = delete;
    AssetsManagerEx &operator=(const AssetsManagerEx &) = delete;

    void checkUpdate();
    void prepareUpdate();
    void update();
    void downloadFailedAssets();
    void cancelUpdate();

    bool loadLocalManifest(const std::string &manifestUrl);
    bool loadLocalManifest(Manifest *localManifest, const std::string &storagePath);
    bool loadRemoteManifest(Manifest *remoteManifest);

    int32_t getState() const { return _state; }
    const std::string &getStoragePath() const { return _storagePath; }
    Manifest *getLocalManifest() const { return _localManifest.get(); }
    Manifest *getRemoteManifest() const { return _remoteManifest.get(); }
    bool isResuming() const { return _isResuming; }
    double getTotalBytes() const { return _totalSize; }
    double getDownloadedBytes() const { return _totalDownloaded; }
    int32_t getTotalFiles() const { return _totalToDownload; }
    int32_t getDownloadedFiles() const { return _totalToDownload - _totalWaitToDownload; }
    int32_t getMaxConcurrentTask() const { return _maxConcurrentTask; }
    // The manager's own limit; the downloader keeps the one it was made with.
    void setMaxConcurrentTask(int32_t max) { _maxConcurrentTask = max; }
    void setVersionCompareHandle(const VersionCompareHandle &handle) { _versionCompareHandle = handle; }
    void setVerifyCallback(const VerifyCallback &callback) { _verifyCallback = callback; }
    void setEventCallback(const EventCallback &callback) { _eventCallback = callback; }

    // What the events of this manager hold on to: it expires with the manager.
    std::weak_ptr<AssetsManagerEx *const> getLiveHandle() const { return _liveHandle; }
    // The most recently configured manager, or none once any manager has been destroyed.
    static AssetsManagerEx *getCurrentManager() { return currentManager; }

    // Called before each step of an installation that changes the disk (also of one completed at start-up), with
    // the step's kind; tests stop the process there to prove that any stop leaves one whole version. Null
    // removes it.
    using InstallStepHook = void (*)(const char *step);
    static void setInstallStepHookForTesting(InstallStepHook hook);

protected:
    virtual void onDownloadError(const network::DownloadTask &task, int32_t errorCode, int32_t errorCodeInternal,
                                 const std::string &errorStr);
    virtual void onDownloadProgress(double totalExpected, double totalReceived, const std::string &requestUrl,
                                    const std::string &customId);
    virtual void onDownloadSuccess(const std::string &requestUrl, const std::string &storagePath,
                                   const std::string &customId);

private:
    struct PreparedList;

    void configure(const std::string &manifestUrl, const std::string &storagePath);
    void setStoragePath(const std::string &path);
    void formFilePaths();
    IntrusivePtr<Manifest> readCachedManifest();
    // The cached manifest is the local one unless the given one is newer, which empties the storage folder.
    void settleLocalManifest(const IntrusivePtr<Manifest> &cached);
    void createManifests();
    bool refusedBeforeStart(const char *operation);

    // Starts downloading `url` into `path` under the task id, in the state `fetching`; false for an empty url.
    bool startFetch(const std::string &url, const std::string &path, const char *id, State fetching);
    void fetchVersionFile();
    void onVersionFileReady();
    void fetchRemoteManifest();
    void onRemoteManifestReady();

    void prepareUpdate(const std::function<void()> &completion);
    void buildDownloadList(PreparedList &prepared) const;
    void onPrepared(PreparedList &prepared, const std::function<void()> &completion);
    void startUpdate();
    void beginDownloads();
    void queueAllUnits();
    void startQueuedDownloads();
    void runDownloadUnits(const DownloadUnits &units);
    void onAssetDone(const std::string &customId);
    void onAssetFailed(const std::string &customId, const std::string &message, int32_t curleCode,
                       int32_t curlmCode);
    void onUnitsSettled();
    void saveTempManifest() const;
    void finishUpdate();
    std::string stageInstall();
    std::string applyStagedInstall(const Manifest *previous, const Manifest &staged);
    void completeInterruptedInstall();
    void installFailed(const std::string &why);
    void queueExtraction(const std::string &customId, const std::string &archivePath);
    bool unzip(const std::string &archivePath) const;

    void dispatchUpdateEvent(int32_t code, const std::string &assetId = "", const std::string &message = "",
                             int32_t curleCode = 0, int32_t curlmCode = 0);

    static AssetsManagerEx *currentManager;

    std::string _eventName;
    FileUtils *_fileUtils{nullptr};
    int32_t _state{NOT_INITIALIZED};
    std::shared_ptr<network::Downloader> _downloader;
    std::string _storagePath;
    std::string _tempStoragePath;
    std::string _tempVersionPath;
    std::string _cacheManifestPath;
    std::string _tempManifestPath;
    std::string _manifestUrl;
    IntrusivePtr<Manifest> _localManifest;
    IntrusivePtr<Manifest> _tempManifest; // the remote manifest itself during a fresh run
    IntrusivePtr<Manifest> _remoteManifest;
    UpdateEntry _updateEntry{UpdateEntry::NONE};
    DownloadUnits _downloadUnits;
    DownloadUnits _failedUnits;
    std::vector<std::string> _unitQueue;
    bool _isResuming{false};
    int32_t _maxConcurrentTask{DEFAULT_MAX_CONCURRENT_TASK};
    int32_t _currConcurrentTask{0};
    float _percent{0.F};
    float _percentByFile{0.F};
    bool _totalEnabled{false};
    int32_t _sizeCollected{0};
    double _totalSize{0.};
    double _totalDownloaded{0.};
    std::unordered_map<std::string, double> _downloadedSizes;
    double _downloadedSizesSum{0.}; // of every value in _downloadedSizes
    int32_t _totalToDownload{0};
    int32_t _totalWaitToDownload{0};
    float _nextSavePoint{0.F};
    VersionCompareHandle _versionCompareHandle;
    VerifyCallback _verifyCallback;
    EventCallback _eventCallback;
    bool _inited{false};
    bool _canceled{false};
    std::unordered_map<std::string, std::shared_ptr<const network::DownloadTask>> _downloadingTasks;

    bool _emptyRetry{false};       // the run retries no unit at all, so it fetched nothing
    bool _installFailed{false};     // every unit was fetched, and only the installation failed
    bool _startingDownloads{false}; // inside startQueuedDownloads
    bool _startAgain{false};        // a unit settled while starting others
    ExtractionLimits _extractionLimits;
    std::shared_ptr<AssetsManagerEx *const> _liveHandle;
};

} // namespace qz::extension
