/*
 * Runs a hot update as a state machine: load the local manifest, fetch the remote version file and
 * manifest, work out what differs, download it into a temporary folder and install it. Downloader
 * callbacks and background completions move _state forward, while _updateEntry remembers whether a
 * check or an update was asked for and blocks a second request meanwhile. List building and
 * unzipping run on the hot update queue, and their completions bring the results back to the
 * members. Each settled unit frees a slot and starts the next, until onUnitsSettled installs the
 * version or reports failure.
 */
#include "extensions/assets-manager/AssetsManagerEx.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <set>
#include <system_error>

#include "base/BackgroundTaskQueues.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "extensions/assets-manager/ContainedPath.h"
#include "network/Downloader.h"
#include "platform/DurableWrite.h"
#include "platform/FileUtils.h"

namespace qz::extension {

namespace {

constexpr const char *SOURCE_NAME = "extensions/assets-manager/AssetsManagerEx";
constexpr const char *VERIFICATION_FAILED = "Asset file verification failed after downloaded";
constexpr const char *PATH_REFUSED = "Asset path leaves the update folder";

// The do-while makes the two log calls one statement, so the macro can stand in an unbraced if.
// The line logged is that of the place using the macro.
#define QZ_AM_LOG_ERROR_AT_SOURCE(...)                                   \
    do {                                                                 \
        QZ_LOGE("[ERROR] file %s: line %d ", SOURCE_NAME, __LINE__);     \
        QZ_LOGE(__VA_ARGS__);                                            \
    } while (false)

// The format must take exactly one int. Text beyond 159 characters is cut off by snprintf.
std::string formatCount(const char *format, int32_t count) {
    char text[160];
    snprintf(text, sizeof text, format, count);
    return text;
}

BackgroundTaskQueue &hotUpdateQueue() {
    return BackgroundTaskQueues::getInstance()[BackgroundTaskQueues::HOT_UPDATE];
}

// Shared by the managers in the process; while it is null, installStep does nothing.
AssetsManagerEx::InstallStepHook installStepHook = nullptr;

// Called just before the step it names, so a hook that stops the process there leaves the disk as
// it was before that step.
void installStep(const char *step) {
    if (installStepHook) installStepHook(step);
}

// Keeps the separator: "a/b.txt" gives "a/", and a name without a separator gives an empty string.
std::string folderOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string errorText(int error) { return std::generic_category().message(error); }

} // namespace

// What the background list building hands back to the main thread.
struct AssetsManagerEx::PreparedList {
    DownloadUnits units;
    double totalSize{0.};
    bool resuming{false};
    bool tempIsRemote{false}; // a fresh run records its progress in the remote manifest itself
    bool emptyDiff{false};    // nothing differs: the run only installs the new manifest
};

// The manager configured last. Others are muted: dispatchUpdateEvent drops their events, and
// beginDownloads stops before queueing units.
AssetsManagerEx *AssetsManagerEx::currentManager = nullptr;

AssetsManagerEx::AssetsManagerEx(const std::string &manifestUrl, const std::string &storagePath)
    : AssetsManagerEx(manifestUrl, storagePath, nullptr) {}

AssetsManagerEx::AssetsManagerEx(const std::string &manifestUrl, const std::string &storagePath,
                                 const VersionCompareHandle &handle)
    : _versionCompareHandle(handle), _liveHandle(std::make_shared<AssetsManagerEx *const>(this)) {
    configure(manifestUrl, storagePath);
}

AssetsManagerEx *AssetsManagerEx::create(const std::string &manifestUrl, const std::string &storagePath) {
    auto *manager = new AssetsManagerEx(manifestUrl, storagePath);
    takeReference(manager);
    PendingReleaseList::add(manager);
    return manager;
}

AssetsManagerEx::~AssetsManagerEx() {
    _liveHandle.reset();
    // These callbacks capture a bare this, and the downloader is held by a shared pointer that may
    // have other owners, so they are cut before the members go.
    _downloader->onTaskError = nullptr;
    _downloader->onTaskProgress = nullptr;
    _downloader->onFileTaskSuccess = nullptr;
    _localManifest = nullptr;
    _remoteManifest = nullptr;
    _tempManifest = nullptr;
    currentManager = nullptr;
}

// The order matters: the file utilities and the downloader must exist before the paths are formed,
// and the paths before the local manifest is loaded, since loading may finish an interrupted
// installation in those folders.
void AssetsManagerEx::configure(const std::string &manifestUrl, const std::string &storagePath) {
    currentManager = this;
    char name[64];
    // The address makes the name differ between managers alive at the same time.
    snprintf(name, sizeof name, "__qz_assets_manager_%p", static_cast<void *>(this));
    _eventName = name;
    _fileUtils = FileUtils::getInstance();

    network::DownloaderHints hints;
    hints.countOfMaxProcessingTasks = static_cast<uint32_t>(_maxConcurrentTask);
    hints.timeoutInSeconds = DOWNLOAD_TIMEOUT_SECONDS;
    hints.tempFileNameSuffix = ".tmp";
    hints.syncFiles = true; // the installation relies on every staged file being on the disk
    _downloader = std::make_shared<network::Downloader>(hints);
    _downloader->onTaskError = [this](const network::DownloadTask &task, int32_t errorCode, int32_t errorCodeInternal,
                                      const std::string &errorStr) {
        onDownloadError(task, errorCode, errorCodeInternal, errorStr);
    };
    _downloader->onTaskProgress = [this](const network::DownloadTask &task, uint32_t /*bytesReceived*/,
                                         uint32_t totalBytesReceived, uint32_t totalBytesExpected) {
        onDownloadProgress(static_cast<double>(totalBytesExpected), static_cast<double>(totalBytesReceived),
                           task.requestURL, task.identifier);
    };
    _downloader->onFileTaskSuccess = [this](const network::DownloadTask &task) {
        onDownloadSuccess(task.requestURL, task.storagePath, task.identifier);
    };

    setStoragePath(storagePath);
    formFilePaths();
    // Without an address the state stays NOT_INITIALIZED, which lets either loadLocalManifest be
    // called later.
    if (!manifestUrl.empty()) loadLocalManifest(manifestUrl);
}

void AssetsManagerEx::setStoragePath(const std::string &path) {
    // The temporary folder's name is the storage folder's with "_temp" before its final '/'; without a storage
    // folder there is nowhere to put either, and the manager stays uninitialised.
    if (path.empty()) {
        QZ_LOGE("AssetsManagerEx : the storage path is empty, the manager stays uninitialized.");
        return;
    }
    _storagePath = path;
    if (_storagePath.back() != '/') _storagePath += '/';
    _fileUtils->createDirectory(_storagePath);
    _tempStoragePath = _storagePath;
    // The final '/' is already ensured: "/data/up/" has 9 characters, so inserting at 8 gives
    // "/data/up_temp/". The two folders are siblings, and clearing one leaves the other alone.
    _tempStoragePath.insert(_tempStoragePath.size() - 1, "_temp");
    _fileUtils->createDirectory(_tempStoragePath);
}

// With an empty storage path the file paths stay empty too, instead of pointing at bare names in
// the working directory.
void AssetsManagerEx::formFilePaths() {
    if (_storagePath.empty()) return;
    _tempVersionPath = _tempStoragePath + VERSION_FILENAME;
    _cacheManifestPath = _storagePath + MANIFEST_FILENAME;
    _tempManifestPath = _tempStoragePath + TEMP_MANIFEST_FILENAME;
}

// Returns the manifest left by an earlier installation, or null when there is none. An unreadable
// one is deleted, so later starts fall back to the game's own manifest.
IntrusivePtr<Manifest> AssetsManagerEx::readCachedManifest() {
    if (!_fileUtils->isFileExist(_cacheManifestPath)) return nullptr;
    IntrusivePtr<Manifest> cached(new Manifest());
    cached->parseFile(_cacheManifestPath);
    if (!cached->isLoaded()) {
        _fileUtils->removeFile(_cacheManifestPath);
        return nullptr;
    }
    return cached;
}

// Works once, from NOT_INITIALIZED. The interrupted installation is completed before the cached
// manifest is read, because completing it replaces that very file. On failure the state stays
// NOT_INITIALIZED, so another address can be tried.
bool AssetsManagerEx::loadLocalManifest(const std::string &manifestUrl) {
    if (manifestUrl.empty() || _state != NOT_INITIALIZED || _storagePath.empty()) return false;
    _manifestUrl = manifestUrl;
    completeInterruptedInstall();
    _localManifest = new Manifest();
    IntrusivePtr<Manifest> cached = readCachedManifest();

    // The given path must reach the game's own manifest, not the copy an earlier update cached in the storage
    // folder, which leads the search paths.
    const std::vector<std::string> searchPaths = _fileUtils->getSearchPaths();
    if (cached) {
        std::vector<std::string> trimmed = searchPaths;
        // Takes out one occurrence per cached path, so a path that the game itself also lists
        // remains once.
        for (const std::string &path : cached->getSearchPaths()) {
            auto found = std::find(trimmed.begin(), trimmed.end(), path);
            if (found != trimmed.end()) trimmed.erase(found);
        }
        _fileUtils->setSearchPaths(trimmed);
        _localManifest->parseFile(_manifestUrl);
        // The full list comes back whether or not the parse succeeded, since the trimmed one was
        // meant for this single lookup.
        _fileUtils->setSearchPaths(searchPaths);
    } else {
        _localManifest->parseFile(_manifestUrl);
    }

    if (_localManifest->isLoaded()) {
        settleLocalManifest(cached);
        _state = READY_TO_CHECK;
        return true;
    }
    QZ_LOGD("AssetsManagerEx : No local manifest file found error.\n");
    _updateEntry = UpdateEntry::NONE;
    dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING, "", _localManifest->getReadError());
    return false;
}

// Takes a manifest that the caller has already parsed, so no search path trimming is needed. A
// given storage path replaces the present one, and the derived file paths must be formed anew
// before the folders are examined.
bool AssetsManagerEx::loadLocalManifest(Manifest *localManifest, const std::string &storagePath) {
    if (_state != NOT_INITIALIZED || !localManifest || !localManifest->isLoaded()) return false;
    if (storagePath.empty() && _storagePath.empty()) return false;
    _inited = true;
    if (!storagePath.empty()) {
        setStoragePath(storagePath);
        formFilePaths();
    }
    _localManifest = localManifest;
    completeInterruptedInstall();
    settleLocalManifest(readCachedManifest());
    if (!_inited) return false;
    _state = READY_TO_CHECK;
    return true;
}

// Chooses between the game's manifest and the cached one. The cached one wins when versions are
// equal, since its files are already in the storage folder; if the game is newer, the storage
// folder is emptied so that old files don't hide the game's.
void AssetsManagerEx::settleLocalManifest(const IntrusivePtr<Manifest> &cached) {
    if (cached) {
        if (_localManifest->isNewerThan(*cached, _versionCompareHandle)) {
            // The game's own content is newer than what earlier updates installed.
            _fileUtils->removeDirectory(_storagePath);
            _fileUtils->createDirectory(_storagePath);
        } else {
            _localManifest = cached;
        }
    }
    // Done after the choice, so the search paths belong to the manifest that won.
    _localManifest->prependSearchPaths();
    createManifests();
}

// Loads the record of an unfinished run, if one exists, and marks the manager as initialised. With
// no record file the temporary manifest is an object that isn't loaded, not null.
void AssetsManagerEx::createManifests() {
    _inited = true;
    _tempManifest = new Manifest();
    _tempManifest->parseFile(_tempManifestPath);
    // A record that exists but can't be read says nothing about which files are complete, so the
    // whole temporary folder goes and the next run starts afresh.
    if (_fileUtils->isFileExist(_tempManifestPath) && !_tempManifest->isLoaded()) {
        _fileUtils->removeDirectory(_tempStoragePath);
        _tempManifest = nullptr;
    }
    _remoteManifest = new Manifest();
}

// Takes a remote manifest from the caller instead of the network. The state test compares
// enumerators by order, so it accepts READY_TO_CHECK and the states before it; reordering State
// would change what is accepted.
bool AssetsManagerEx::loadRemoteManifest(Manifest *remoteManifest) {
    if (!_inited || _state > READY_TO_CHECK || !remoteManifest || !remoteManifest->isLoaded()) return false;
    _remoteManifest = remoteManifest;
    if (_localManifest->isNotOlderThan(*_remoteManifest, _versionCompareHandle)) {
        _state = NO_UPDATE_NEEDED;
        _fileUtils->removeDirectory(_tempStoragePath);
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::ALREADY_CURRENT);
    } else {
        _state = UPDATE_AVAILABLE;
        if (_updateEntry == UpdateEntry::CHECK_REQUESTED) _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::NEWER_VERSION_FOUND);
    }
    return true;
}

// Returns true when the operation must not go on. A request still in progress is merely logged, as
// its own events will answer; a missing or unloaded local manifest is answered with an event.
bool AssetsManagerEx::refusedBeforeStart(const char *operation) {
    if (_updateEntry != UpdateEntry::NONE) {
        QZ_AM_LOG_ERROR_AT_SOURCE("AssetsManagerEx::%s, updateEntry isn't NONE", operation);
        return true;
    }
    if (!_inited) {
        QZ_LOGD("AssetsManagerEx : Manifests uninited.\n");
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return true;
    }
    if (!_localManifest->isLoaded()) {
        QZ_LOGD("AssetsManagerEx : No local manifest file found error.\n");
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return true;
    }
    return false;
}

// Asks whether a newer version exists without downloading its files. _updateEntry is cleared
// before a known answer is dispatched, so that the callback can call update() straight away.
void AssetsManagerEx::checkUpdate() {
    if (refusedBeforeStart("checkUpdate")) return;
    _updateEntry = UpdateEntry::CHECK_REQUESTED;
    switch (_state) {
        case UPDATE_AVAILABLE:
        case UPDATE_PREPARED: // the check already found it, and nothing would answer this one otherwise
            _updateEntry = UpdateEntry::NONE;
            dispatchUpdateEvent(EventAssetsManagerEx::NEWER_VERSION_FOUND);
            break;
        case NO_UPDATE_NEEDED:
            _updateEntry = UpdateEntry::NONE;
            dispatchUpdateEvent(EventAssetsManagerEx::ALREADY_CURRENT);
            break;
        case UPDATE_INCOMPLETE:
            // fetchVersionFile ignores states past VERSION_FETCH_PENDING, so an incomplete update
            // has to step back before it can be checked again.
            _state = READY_TO_CHECK;
            fetchVersionFile();
            break;
        case READY_TO_CHECK:
        case VERSION_FETCH_PENDING:
            fetchVersionFile();
            break;
        default:
            break;
    }
}

// Picks up the run at whatever state it has reached, so the same call starts a first update,
// continues after a check and resumes after a failure. UPDATE_REQUESTED makes
// onRemoteManifestReady go on to the downloads by itself.
void AssetsManagerEx::update() {
    if (refusedBeforeStart("update")) return;
    _updateEntry = UpdateEntry::UPDATE_REQUESTED;
    switch (_state) {
        case READY_TO_CHECK:
            _state = VERSION_FETCH_PENDING;
            fetchVersionFile();
            break;
        case VERSION_FETCH_PENDING:
            fetchVersionFile();
            break;
        case VERSION_FETCHED:
            onVersionFileReady();
            break;
        case MANIFEST_FETCH_PENDING:
            fetchRemoteManifest();
            break;
        case MANIFEST_FETCHED:
            onRemoteManifestReady();
            break;
        case UPDATE_AVAILABLE:
        case UPDATE_PREPARED:
        case UPDATE_INCOMPLETE:
            // The state can be UPDATE_INCOMPLETE because the manifest download itself failed; then
            // there is nothing to compare with yet and the manifest is fetched first.
            if (_remoteManifest && _remoteManifest->isLoaded()) {
                startUpdate();
            } else {
                _state = MANIFEST_FETCH_PENDING;
                fetchRemoteManifest();
            }
            break;
        case DOWNLOADING_ASSETS:
        case 12:
        case NO_UPDATE_NEEDED:
            _updateEntry = UpdateEntry::NONE;
            break;
        default:
            break;
    }
}

// The state is set before the task is made, because a download refused at once reports its failure
// from inside that call and moves the state on; setting it afterwards would undo that. False means
// there is no address, and the state is unchanged.
bool AssetsManagerEx::startFetch(const std::string &url, const std::string &path, const char *id, State fetching) {
    if (url.empty()) return false;
    _state = fetching;
    _downloader->createDownloadFileTask(url, path, id);
    return true;
}

// The version file is a small first question that can save fetching the manifest. It is optional:
// without an address for it the run goes straight to the manifest.
void AssetsManagerEx::fetchVersionFile() {
    if (_state > VERSION_FETCH_PENDING) return;
    if (startFetch(_localManifest->getVersionFileUrl(), _tempVersionPath, VERSION_ID, FETCHING_VERSION)) return;
    QZ_LOGD("AssetsManagerEx : No version file found, step skipped\n");
    _state = MANIFEST_FETCH_PENDING;
    fetchRemoteManifest();
}

void AssetsManagerEx::onVersionFileReady() {
    if (_state != VERSION_FETCHED) return;
    // A fresh object each time: an unreadable file must not leave an earlier document standing in for it.
    _remoteManifest = new Manifest();
    _remoteManifest->parseVersionOnly(_tempVersionPath);
    // Equal versions count as up to date. An unreadable version file isn't an error, since the
    // full manifest fetched next carries the version as well.
    if (_remoteManifest->isVersionLoaded() && _localManifest->isNotOlderThan(*_remoteManifest, _versionCompareHandle)) {
        _state = NO_UPDATE_NEEDED;
        _fileUtils->removeDirectory(_tempStoragePath);
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::ALREADY_CURRENT);
        return;
    }
    if (!_remoteManifest->isVersionLoaded()) QZ_LOGD("AssetsManagerEx : Fail to parse version file, step skipped\n");
    _state = MANIFEST_FETCH_PENDING;
    fetchRemoteManifest();
}

// Unlike the version file, the manifest is required, so a missing address ends the request with an
// event. The download overwrites the record file of an unfinished run; buildDownloadList restores
// it from memory if that run is resumed.
void AssetsManagerEx::fetchRemoteManifest() {
    if (_state != MANIFEST_FETCH_PENDING) return;
    if (startFetch(_localManifest->getManifestFileUrl(), _tempManifestPath, MANIFEST_ID, FETCHING_MANIFEST)) return;
    QZ_LOGD("AssetsManagerEx : No manifest file found, check update failed\n");
    _updateEntry = UpdateEntry::NONE;
    dispatchUpdateEvent(EventAssetsManagerEx::MANIFEST_DOWNLOAD_FAILED);
    _state = READY_TO_CHECK;
}

// Repeats the version comparison on the full manifest, since the version file may have been
// skipped or unreadable.
void AssetsManagerEx::onRemoteManifestReady() {
    if (_state != MANIFEST_FETCHED) return;
    _remoteManifest = new Manifest();
    _remoteManifest->parseFile(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        QZ_LOGD("AssetsManagerEx : Error parsing manifest file, %s", _tempManifestPath.c_str());
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::MANIFEST_PARSE_FAILED, "", _remoteManifest->getReadError());
        _state = READY_TO_CHECK;
        return;
    }
    if (_localManifest->isNotOlderThan(*_remoteManifest, _versionCompareHandle)) {
        _state = NO_UPDATE_NEEDED;
        _fileUtils->removeDirectory(_tempStoragePath);
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::ALREADY_CURRENT);
        return;
    }
    _state = UPDATE_AVAILABLE;
    // An update goes on to the downloads; a check prepares the list first and reports afterwards,
    // so its listener finds the state UPDATE_PREPARED and update() can begin downloading without
    // another preparation.
    if (_updateEntry == UpdateEntry::UPDATE_REQUESTED) {
        startUpdate();
        dispatchUpdateEvent(EventAssetsManagerEx::NEWER_VERSION_FOUND);
    } else if (_updateEntry == UpdateEntry::CHECK_REQUESTED) {
        prepareUpdate([this]() {
            // Cleared before the event, or refusedBeforeStart would turn away an update() called
            // from the callback.
            if (_updateEntry == UpdateEntry::CHECK_REQUESTED) _updateEntry = UpdateEntry::NONE;
            dispatchUpdateEvent(EventAssetsManagerEx::NEWER_VERSION_FOUND);
        });
    }
}

void AssetsManagerEx::prepareUpdate() { prepareUpdate(nullptr); }

// Accepted in UPDATE_AVAILABLE only; in other states the completion isn't run. It resets the
// counters of the previous run, then hands the comparison and the file work to the background
// queue.
void AssetsManagerEx::prepareUpdate(const std::function<void()> &completion) {
    if (_state != UPDATE_AVAILABLE) {
        QZ_LOGW("The current state does not need to be updated or is being executed.");
        return;
    }
    // Set before the task is queued, so that runDownloadUnits keeps away from the lists and
    // counters while the background step works.
    _state = PREPARING_UPDATE;
    _installFailed = false;
    _failedUnits.clear();
    _downloadUnits.clear();
    _totalToDownload = _totalWaitToDownload = 0;
    _nextSavePoint = 0.F;
    _percent = _percentByFile = 0.F;
    _sizeCollected = 0;
    _totalSize = _totalDownloaded = 0.;
    _isResuming = false;
    _totalEnabled = false;
    _downloadedSizes.clear();
    _downloadedSizesSum = 0.;

    // The background step works on the manifests and the temporary folder only, which nothing on the main thread
    // touches while the state is PREPARING_UPDATE; its results reach the members in the completion.
    takeReference(this);
    // Shared by both lambdas: the background one fills it, and the completion reads it after that
    // has ended. The reference taken above is dropped last in the completion, as it may be the one
    // keeping the manager alive.
    auto prepared = std::make_shared<PreparedList>();
    hotUpdateQueue().addTask([this, prepared]() { buildDownloadList(*prepared); },
                             [this, prepared, completion](void *) {
                                 onPrepared(*prepared, completion);
                                 dropReference(this);
                             },
                             nullptr);
}

// Builds the units of a run in one of two ways: a recorded run of the same version continues with
// its unfinished files, otherwise the local and remote manifests are compared. Results for the
// members go into the prepared list, because this runs off the main thread.
void AssetsManagerEx::buildDownloadList(PreparedList &prepared) const {
    Manifest *temp = _tempManifest.get();
    Manifest *remote = _remoteManifest.get();
    // The record must be loaded, marked as updating and of the remote's version. If one of these
    // fails, files in the temporary folder may belong to other content and aren't reused.
    if (temp && temp->isLoaded() && temp->isUpdating() && temp->sameVersionAs(*remote)) {
        // The "@manifest" download has just replaced the file with the remote manifest: write the recorded
        // progress back.
        temp->saveToFile(_tempManifestPath);
        temp->collectUnfinishedUnits(&prepared.units);
        prepared.resuming = true;
        for (const auto &[id, unit] : prepared.units) {
            if (unit.size > 0) prepared.totalSize += unit.size;
        }
        return;
    }
    // With no record object the temporary folder isn't cleared here: createManifests removed it
    // when it dropped the record.
    if (temp) {
        // Files of another version go; the version file fetched by this check stays for the installation.
        Data versionFile = _fileUtils->getDataFromFile(_tempVersionPath);
        _fileUtils->removeDirectory(_tempStoragePath);
        _fileUtils->createDirectory(_tempStoragePath);
        if (!versionFile.isNull()) _fileUtils->writeDataToFile(versionFile, _tempVersionPath);
        remote->saveToFile(_tempManifestPath);
    }
    prepared.tempIsRemote = true;

    const auto diff = _localManifest->diffWith(*remote);
    prepared.emptyDiff = diff.empty();
    for (const auto &[key, entry] : diff) {
        // Files that vanish from the new version need no download; applyStagedInstall deletes
        // them.
        if (entry.type == Manifest::AssetDiff::REMOVED_ASSET) continue;
        const ManifestAsset &asset = entry.asset;
        DownloadUnit unit;
        unit.customId = key;
        // The checksum in the query gives changed content a different address, so a cache keyed by
        // address won't answer with the older file.
        unit.srcUrl = remote->getPackageUrl() + asset.path + "?md5=" + asset.md5;
        unit.storagePath = _tempStoragePath + asset.path;
        unit.size = asset.size;
        prepared.units.emplace(key, std::move(unit));
        // The remote manifest doubles as the progress record of a fresh run, so the states are set
        // on it.
        remote->setAssetDownloadState(key, Manifest::QUEUED);
        prepared.totalSize += asset.size;
    }
    // Marks the record as an unfinished run, which the resume test above looks for. It is saved
    // before the first download so that a stop at any later point can be resumed.
    remote->setUpdating(true);
    remote->saveToFile(_tempManifestPath);
}

// Moves the background results into the members. The state must be UPDATE_PREPARED before the
// completion runs, because that may be beginDownloads, which refuses other states.
void AssetsManagerEx::onPrepared(PreparedList &prepared, const std::function<void()> &completion) {
    _downloadUnits = std::move(prepared.units);
    _totalToDownload = _totalWaitToDownload = static_cast<int32_t>(_downloadUnits.size());
    _totalSize = prepared.totalSize;
    _isResuming = prepared.resuming;
    if (prepared.tempIsRemote) _tempManifest = _remoteManifest;
    _state = UPDATE_PREPARED;
    if (completion) completion();
    // With nothing to fetch the update is installed here, on the main thread, once whatever the preparation
    // was for has run; a run begun by it has installed it already.
    if (prepared.emptyDiff && _state == UPDATE_PREPARED) finishUpdate();
}

// A list that a check has already prepared is used as it is; otherwise it is prepared first and
// the downloads begin in the completion.
void AssetsManagerEx::startUpdate() {
    if (_state == UPDATE_AVAILABLE) {
        prepareUpdate([this]() { beginDownloads(); });
    } else {
        beginDownloads();
    }
}

void AssetsManagerEx::beginDownloads() {
    if (_state != UPDATE_PREPARED) return;
    // Reset because queueAllUnits adds up the unit sizes again; keeping the prepared total would
    // count them twice.
    _totalSize = 0.;
    _emptyRetry = false;
    _state = DOWNLOADING_ASSETS;
    const std::string message =
        formatCount(_isResuming ? "Resuming from previous unfinished update, %d files remains to be finished."
                                : "Start to update %d files from remote package.",
                    _totalToDownload);
    if (currentManager != this) return;
    dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS, "", message);
    queueAllUnits();
}

// Fills the queue and the size total. Units are later taken from the back, so the last one queued
// starts first.
void AssetsManagerEx::queueAllUnits() {
    _unitQueue.clear();
    for (const auto &[id, unit] : _downloadUnits) {
        if (unit.size > 0) {
            ++_sizeCollected;
            _totalSize += unit.size;
        }
        _unitQueue.push_back(id);
    }
    // Percentages by bytes need the size of the full set. With three units of which two declare a
    // size, the count stops at 2 here, and onDownloadProgress enables the total when the third
    // one's size becomes known.
    if (_sizeCollected == _totalToDownload) _totalEnabled = true;
    startQueuedDownloads();
}

// Fills the free download slots, and ends the run when nothing is left to wait for. It is called
// at the start of a run and again by onAssetDone and onAssetFailed, whose slots have just been
// freed.
void AssetsManagerEx::startQueuedDownloads() {
    // A unit can settle while others are being started (a refused path, a download refused at once); it asks
    // for another round instead of starting units from inside this one.
    if (_startingDownloads) {
        _startAgain = true;
        return;
    }
    _startingDownloads = true;
    do {
        _startAgain = false;
        if (_totalWaitToDownload == 0 || (_canceled && _currConcurrentTask == 0)) {
            // Cleared before settling: a failure callback may start a retry at once, and with the
            // flag still set that retry would merely ask for another round, which this return
            // would skip.
            _startingDownloads = false;
            onUnitsSettled();
            return;
        }
        while (_currConcurrentTask < _maxConcurrentTask && !_unitQueue.empty() && !_canceled) {
            // Copied, since pop_back destroys the string in the queue.
            const std::string id = _unitQueue.back();
            _unitQueue.pop_back();
            auto found = _downloadUnits.find(id);
            if (found == _downloadUnits.end()) continue;
            const DownloadUnit unit = found->second;
            ++_currConcurrentTask;
            // The prefix test guards the substr, which throws if the path is shorter than the
            // temporary folder's. The prefix alone isn't enough: with the folder "/data/up_temp/",
            // the path "/data/up_temp/../x" begins correctly, so the rest is tested as well.
            const bool inFolder = unit.storagePath.compare(0, _tempStoragePath.size(), _tempStoragePath) == 0 &&
                                  isContainedRelativePath(std::string_view(unit.storagePath).substr(_tempStoragePath.size()));
            if (!inFolder) {
                // This gives back the slot taken above and calls startQueuedDownloads again, which
                // notes the request in _startAgain and returns.
                onAssetFailed(id, PATH_REFUSED, 0, 0);
                continue;
            }
            const size_t slash = unit.storagePath.find_last_of("/\\");
            if (slash != std::string::npos) _fileUtils->createDirectory(unit.storagePath.substr(0, slash));
            auto task = _downloader->createDownloadFileTask(unit.srcUrl, unit.storagePath, unit.customId);
            if (!task) continue; // refused at once, and already counted as failed
            _downloadingTasks[id] = task;
            if (_tempManifest) _tempManifest->setAssetDownloadState(id, Manifest::IN_TRANSFER);
        }
        // Saves progress about every tenth of the files rather than after each one. With 20 units
        // the first one done (0.05) passes 0 and moves the point to 0.1; the next save comes with
        // the third (0.15).
        if (_nextSavePoint < _percentByFile / 100.F) {
            saveTempManifest();
            _nextSavePoint += 0.1F;
        }
    } while (_startAgain);
    _startingDownloads = false;
}

// For the version file and the manifest the percentage is that of the single file. For units it is
// taken over the bytes of the whole run, once the sizes of the units are known.
void AssetsManagerEx::onDownloadProgress(double totalExpected, double totalReceived, const std::string & /*requestUrl*/,
                                         const std::string &customId) {
    if (customId == VERSION_ID || customId == MANIFEST_ID) {
        _percent = static_cast<float>(totalReceived * 100. / totalExpected);
        dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS, customId);
        return;
    }
    auto entry = _downloadedSizes.find(customId);
    if (entry != _downloadedSizes.end()) {
        // Reports carry the running total of one download, so only the growth is added: 300 bytes
        // followed by 500 adds 200.
        _downloadedSizesSum += totalReceived - entry->second;
        entry->second = totalReceived;
    }
    _totalDownloaded = _downloadedSizesSum;
    if (entry == _downloadedSizes.end()) {
        if (_tempManifest) _tempManifest->setAssetDownloadState(customId, Manifest::IN_TRANSFER);
        _downloadedSizes.emplace(customId, totalReceived);
        _downloadedSizesSum += totalReceived;
        auto unit = _downloadUnits.find(customId);
        // A unit without a declared size takes the one the server announces, on its first report.
        // Later reports find the entry and don't add it again.
        if (unit != _downloadUnits.end() && unit->second.size == 0.F) {
            _totalSize += totalExpected;
            ++_sizeCollected;
            if (_sizeCollected == _totalToDownload) _totalEnabled = true;
        }
    }
    if (_totalEnabled && _state == DOWNLOADING_ASSETS) {
        const auto now = static_cast<float>(_totalDownloaded * 100. / _totalSize);
        // Compares whole percents to keep events few: going from 41.2 to 41.9 sends nothing, and
        // reaching 42.0 sends one.
        if (std::trunc(now) != std::trunc(_percent)) {
            _percent = now;
            dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS, customId);
        }
    }
}

// Moves the state machine on for the two control files. An asset passes through verification, then
// extraction if it is compressed, before it counts as done; the slot stays taken until then.
void AssetsManagerEx::onDownloadSuccess(const std::string & /*requestUrl*/, const std::string &storagePath,
                                        const std::string &customId) {
    if (customId == VERSION_ID) {
        _state = VERSION_FETCHED;
        onVersionFileReady();
        return;
    }
    if (customId == MANIFEST_ID) {
        _state = MANIFEST_FETCHED;
        onRemoteManifestReady();
        return;
    }
    _downloadingTasks.erase(customId);
    const ManifestAsset *asset = nullptr;
    if (_remoteManifest) {
        auto found = _remoteManifest->getAssets().find(customId);
        if (found != _remoteManifest->getAssets().end()) asset = &found->second;
    }
    // There is no entry to verify against or to tell whether the file is compressed, so it counts
    // as done.
    if (!asset) {
        onAssetDone(customId);
        return;
    }
    if (_verifyCallback) {
        // A copy keeps the function alive if the callback replaces itself while running.
        const VerifyCallback verify = _verifyCallback;
        if (!verify(storagePath, *asset)) {
            onAssetFailed(customId, VERIFICATION_FAILED, 0, 0);
            return;
        }
    }
    if (asset->compressed) {
        // The slot is released by onAssetDone or onAssetFailed after unpacking, so waiting
        // extractions also limit how many downloads run.
        queueExtraction(customId, storagePath);
    } else {
        onAssetDone(customId);
    }
}

// A lost version file is skipped over, a lost manifest ends the request, and a lost asset fails
// just its own unit while the others go on.
void AssetsManagerEx::onDownloadError(const network::DownloadTask &task, int32_t errorCode, int32_t errorCodeInternal,
                                      const std::string &errorStr) {
    if (task.identifier == VERSION_ID) {
        QZ_LOGD("AssetsManagerEx : Fail to download version file, step skipped\n");
        _state = MANIFEST_FETCH_PENDING;
        fetchRemoteManifest();
        return;
    }
    if (task.identifier == MANIFEST_ID) {
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::MANIFEST_DOWNLOAD_FAILED, task.identifier, errorStr, errorCode,
                            errorCodeInternal);
        _state = UPDATE_INCOMPLETE;
        return;
    }
    // Copied before the erase, which gives up one reference to the task that owns the string.
    const std::string id = task.identifier;
    _downloadingTasks.erase(id);
    onAssetFailed(id, errorStr, errorCode, errorCodeInternal);
}

// Counts the unit as finished and starts the next. The record and the counters are changed before
// the events go out, so a callback sees the new progress; the slot is freed after them. The last
// unit ends the run through startQueuedDownloads.
void AssetsManagerEx::onAssetDone(const std::string &customId) {
    if (_tempManifest) _tempManifest->setAssetDownloadState(customId, Manifest::FINISHED);
    _failedUnits.erase(customId);
    if (_downloadUnits.find(customId) != _downloadUnits.end()) {
        --_totalWaitToDownload;
        // With 8 units of which 6 are still waiting this gives 2 * 100 / 8 = 25 percent. Failed
        // units leave the waiting count too, so they enter the percentage at the next success.
        _percentByFile = static_cast<float>(static_cast<double>(_totalToDownload - _totalWaitToDownload) * 100. /
                                            static_cast<double>(_totalToDownload));
        dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS);
    }
    dispatchUpdateEvent(EventAssetsManagerEx::ASSET_DONE, customId);
    _currConcurrentTask = std::max(_currConcurrentTask - 1, 0);
    startQueuedDownloads();
}

// Settles a unit as failed, whether the cause was the path, the download, verification or
// unpacking. The unit is copied into _failedUnits, from which downloadFailedAssets retries it, and
// the rest of the run continues.
void AssetsManagerEx::onAssetFailed(const std::string &customId, const std::string &message, int32_t curleCode,
                                    int32_t curlmCode) {
    auto unit = _downloadUnits.find(customId);
    if (unit != _downloadUnits.end()) {
        --_totalWaitToDownload;
        _failedUnits.emplace(customId, unit->second);
    }
    _updateEntry = UpdateEntry::NONE;
    dispatchUpdateEvent(EventAssetsManagerEx::ASSET_FAILED, customId, message, curleCode, curlmCode);
    // Back to the state of a unit not yet begun, so the saved record shows it as still to be
    // fetched.
    if (_tempManifest) _tempManifest->setAssetDownloadState(customId, Manifest::QUEUED);
    _currConcurrentTask = std::max(_currConcurrentTask - 1, 0);
    startQueuedDownloads();
}

void AssetsManagerEx::saveTempManifest() const {
    // A lost save only costs a resumed run the progress since the last one; the installation writes it again.
    if (_tempManifest && !_tempManifest->saveToFile(_tempManifestPath)) {
        QZ_LOGW("AssetsManagerEx : can not save the progress of the update to %s", _tempManifestPath.c_str());
    }
}

// Ends a run, with the progress saved first whatever the outcome. One failed unit is enough to
// keep the version from being installed.
void AssetsManagerEx::onUnitsSettled() {
    saveTempManifest();
    // A run that fetched nothing (an empty retry) or left units unstarted (cancelled) has not got every file of
    // the update, whatever failed or not: installing it would make the new manifest describe files never fetched.
    const bool incomplete = _emptyRetry || !_unitQueue.empty();
    if (!_failedUnits.empty() || (incomplete && _state == DOWNLOADING_ASSETS)) {
        _state = UPDATE_INCOMPLETE;
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::UPDATE_HAD_FAILURES);
    } else if (_state == DOWNLOADING_ASSETS) {
        finishUpdate();
    }
}

// With an empty list this either repeats a failed installation or ends as incomplete;
// runDownloadUnits decides which.
void AssetsManagerEx::downloadFailedAssets() {
    QZ_LOGD("AssetsManagerEx : Start update %lu failed assets.\n", static_cast<unsigned long>(_failedUnits.size()));
    runDownloadUnits(_failedUnits);
}

// Starts a run over the given units, using the manifests already loaded and skipping the
// comparison. It does nothing while another run is preparing or downloading.
void AssetsManagerEx::runDownloadUnits(const DownloadUnits &units) {
    if (!_inited) {
        QZ_LOGD("AssetsManagerEx : Manifests uninited.\n");
        _updateEntry = UpdateEntry::NONE;
        dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return;
    }
    // The background preparation owns the unit lists and counters until its completion has run.
    if (_state == PREPARING_UPDATE) return;
    if (_state == DOWNLOADING_ASSETS || !_localManifest || !_localManifest->isLoaded() || !_remoteManifest ||
        !_remoteManifest->isLoaded()) {
        return;
    }
    const DownloadUnits retried = units; // the failed list changes while the run goes on
    _state = DOWNLOADING_ASSETS;
    _downloadUnits.clear();
    _downloadedSizes.clear();
    _downloadedSizesSum = 0.;
    _percent = _percentByFile = 0.F;
    _sizeCollected = 0;
    _totalSize = _totalDownloaded = 0.;
    _nextSavePoint = 0.F;
    _totalEnabled = false;
    // Both counters cover the retried units alone, so the percentages start from zero for this
    // run.
    _totalToDownload = _totalWaitToDownload = static_cast<int32_t>(retried.size());
    // With every unit fetched and only the installation failed, a retry without units is the installation again.
    _emptyRetry = retried.empty() && !_installFailed;
    // No download would report back to end an empty run, so it is settled directly.
    if (retried.empty()) {
        _unitQueue.clear();
        onUnitsSettled();
        return;
    }
    _downloadUnits = retried;
    queueAllUnits();
}

// The installation runs in two halves around one rename. Staging touches nothing of the installed version: every
// downloaded file is already written and synced in the temporary folder (the downloader and the extraction
// sync what they write); the temporary manifest is written once more and synced, and so is every folder of the
// temporary tree; then the temporary manifest is renamed to "project.manifest" inside the temporary folder. That
// rename decides: before it, the installed version is untouched and the next update() resumes the recorded run
// (every file finished, so it only installs); after it, the temporary folder holds a complete version that is
// installed by moving its files into the storage folder, the manifest last. A process stopped in that second
// half finishes it when its next manager is made (completeInterruptedInstall), before anything reads the
// storage folder, so a start always finds one whole version, old or new.
void AssetsManagerEx::finishUpdate() {
    _installFailed = false;
    const std::string staging = stageInstall();
    if (!staging.empty()) {
        installFailed(staging);
        return;
    }
    // In a fresh run this is the same object as the remote manifest, which becomes the local one
    // below and must not look like an unfinished run.
    if (_tempManifest) _tempManifest->setUpdating(false);
    // The local manifest tells which installed files the new version has dropped.
    const std::string applying = applyStagedInstall(_localManifest.get(), *_remoteManifest);
    if (!applying.empty()) {
        // The next manager made on this storage folder completes what is left.
        installFailed(applying);
        return;
    }
    _localManifest = std::move(_remoteManifest);
    // Wherever the manifest was read from, its files now lie in the storage folder, so the root is
    // changed before the search paths are added.
    _localManifest->setManifestRoot(_storagePath);
    _localManifest->prependSearchPaths();
    _state = NO_UPDATE_NEEDED;
    _updateEntry = UpdateEntry::NONE;
    dispatchUpdateEvent(EventAssetsManagerEx::UPDATE_DONE);
    installStep("remove the temporary folder");
    // Comes last because nothing depends on it: the committed manifest has already been moved out,
    // so a stop before this line doesn't make the next start install again.
    _fileUtils->removeDirectory(_tempStoragePath);
}

void AssetsManagerEx::setInstallStepHookForTesting(InstallStepHook hook) { installStepHook = hook; }

// Makes the downloaded version durable and commits it. Returns an empty string on success and the
// reason on failure, as applyStagedInstall does.
std::string AssetsManagerEx::stageInstall() {
    Manifest *record = _tempManifest ? _tempManifest.get() : _remoteManifest.get();
    installStep("write the temporary manifest");
    if (!record || !record->saveToFile(_tempManifestPath)) return "Can't write " + _tempManifestPath;
    std::vector<std::string> entries;
    _fileUtils->listFilesRecursively(_tempStoragePath, &entries);
    // The folder itself is added to the listing of its contents, so that its own entries are
    // synced too.
    entries.push_back(_tempStoragePath);
    for (const std::string &entry : entries) {
        // Folders are listed with a trailing '/'. Files are passed over, having been synced when
        // they were written.
        if (entry.empty() || entry.back() != '/') continue;
        installStep("sync a temporary folder");
        if (const int error = syncFolder(entry)) return "Can't sync " + entry + " (" + errorText(error) + ")";
    }
    installStep("commit the staged version");
    const std::string committed = _tempStoragePath + MANIFEST_FILENAME;
    if (!_fileUtils->renameFile(_tempManifestPath, committed)) return "Can't rename " + _tempManifestPath;
    // A rename is an entry in the folder, so the folder has to be synced before the commit can be
    // relied on after a power loss.
    if (const int error = syncFolder(_tempStoragePath)) {
        return "Can't sync " + _tempStoragePath + " (" + errorText(error) + ")";
    }
    return {};
}

// Moves the staged files over the installed ones, deletes what the new version dropped, and moves
// the manifest last. Stopped halfway, it can be run again: files already moved are no longer
// listed, existing folders are accepted, and the committed manifest is still in the temporary
// folder.
std::string AssetsManagerEx::applyStagedInstall(const Manifest *previous, const Manifest &staged) {
    std::vector<std::string> entries;
    _fileUtils->listFilesRecursively(_tempStoragePath, &entries);
    std::sort(entries.begin(), entries.end()); // a folder comes before what it holds
    std::set<std::string> moved;
    // Starts with the storage folder, so that it is synced even if the version changes no file
    // directly in it.
    std::set<std::string> touchedFolders{_storagePath};
    for (const std::string &entry : entries) {
        // The min keeps substr from throwing on an entry shorter than the folder's path.
        const std::string relative = entry.substr(std::min(entry.size(), _tempStoragePath.size()));
        // The manifest goes last; a temporary manifest left beside it, or one a save left half written, is not
        // part of the version.
        if (relative == MANIFEST_FILENAME || relative == TEMP_MANIFEST_FILENAME ||
            relative == Manifest::savingPathOf(TEMP_MANIFEST_FILENAME)) {
            continue;
        }
        const std::string destination = _storagePath + relative;
        if (!entry.empty() && entry.back() == '/') {
            installStep("make a folder");
            if (!_fileUtils->isDirectoryExist(destination) && !_fileUtils->createDirectory(destination)) {
                return "Can't create " + destination;
            }
            // The new entry is in the parent folder, so that is what needs syncing. The trailing
            // '/' is cut first: "/s/a/b/" becomes "/s/a/b", whose folder is "/s/a/".
            touchedFolders.insert(folderOf(destination.substr(0, destination.size() - 1)));
            continue;
        }
        installStep("move a file");
        // The rename replaces an older file in one step.
        if (!_fileUtils->renameFile(entry, destination)) return "Can't move " + entry + " to " + destination;
        moved.insert(relative);
        touchedFolders.insert(folderOf(destination));
    }
    // Without a previous manifest nothing is known to have been dropped, and no file is deleted.
    if (previous) {
        for (const auto &[key, entry] : previous->diffWith(staged)) {
            if (entry.type != Manifest::AssetDiff::REMOVED_ASSET) continue;
            // A path that would leave the storage folder names nothing this manager installed; a path that the new
            // version has just filled is no longer the old file.
            if (!isContainedRelativePath(entry.asset.path) || moved.count(key) || moved.count(entry.asset.path)) continue;
            const std::string path = _storagePath + entry.asset.path;
            if (!_fileUtils->isFileExist(path)) continue;
            installStep("remove a file");
            _fileUtils->removeFile(path);
            touchedFolders.insert(folderOf(path));
        }
    }
    // Has to precede the manifest's move: otherwise a power loss could leave the new manifest on
    // the disk describing files whose moves were lost.
    for (const std::string &folder : touchedFolders) {
        installStep("sync a storage folder");
        if (const int error = syncFolder(folder)) return "Can't sync " + folder + " (" + errorText(error) + ")";
    }
    installStep("move the manifest");
    // Ends the installation. Until this rename the committed manifest marks it as unfinished, and
    // afterwards readCachedManifest finds the new version.
    if (!_fileUtils->renameFile(_tempStoragePath + MANIFEST_FILENAME, _cacheManifestPath)) {
        return "Can't move " + _tempStoragePath + MANIFEST_FILENAME + " to " + _cacheManifestPath;
    }
    if (const int error = syncFolder(_storagePath)) return "Can't sync " + _storagePath + " (" + errorText(error) + ")";
    return {};
}

// Must run before the cached manifest is read and before a new run writes to the temporary folder.
// The manifest under its final name in that folder is the mark that staging was complete; without
// it there is nothing to do.
void AssetsManagerEx::completeInterruptedInstall() {
    if (_tempStoragePath.empty()) return;
    const std::string committed = _tempStoragePath + MANIFEST_FILENAME;
    if (!_fileUtils->isFileExist(committed)) return;
    IntrusivePtr<Manifest> staged(new Manifest());
    staged->parseFile(committed);
    if (!staged->isLoaded()) {
        // Not something this manager committed: the temporary folder is left to the next run to resume or clear.
        _fileUtils->removeFile(committed);
        return;
    }
    QZ_LOGI("AssetsManagerEx : completing the installation of version %s that was interrupted",
            staged->getVersion().c_str());
    // The manifest cached in the storage folder describes what was installed there, so it is the
    // one compared for dropped files. It may be null if no update was installed before.
    const IntrusivePtr<Manifest> previous = readCachedManifest();
    const std::string failure = applyStagedInstall(previous.get(), *staged);
    // The temporary folder is kept, since it still holds what has not been moved.
    if (!failure.empty()) {
        QZ_LOGE("AssetsManagerEx : the interrupted installation could not be completed: %s", failure.c_str());
        return;
    }
    installStep("remove the temporary folder");
    _fileUtils->removeDirectory(_tempStoragePath);
    // Made again at once because the downloads of this manager go there.
    _fileUtils->createDirectory(_tempStoragePath);
}

// Leaves the run in UPDATE_INCOMPLETE with _installFailed set, by which an empty retry is taken as
// a request to install again and not as a run that fetched nothing.
void AssetsManagerEx::installFailed(const std::string &why) {
    QZ_LOGE("AssetsManagerEx : the update could not be installed: %s", why.c_str());
    _installFailed = true;
    _state = UPDATE_INCOMPLETE;
    _updateEntry = UpdateEntry::NONE;
    dispatchUpdateEvent(EventAssetsManagerEx::UPDATE_HAD_FAILURES, "", "The update could not be installed: " + why);
}

// Unpacks on the background queue and settles the unit in the completion. The archive lies in the
// temporary folder and is unpacked beside itself, so its contents are staged for the installation
// like plain downloads.
void AssetsManagerEx::queueExtraction(const std::string &customId, const std::string &archivePath) {
    struct Extraction {
        std::string customId;
        std::string archivePath;
        bool succeeded{false};
    };
    auto record = std::make_shared<Extraction>(Extraction{customId, archivePath, false});
    // Keeps the manager alive until the completion has run, as both lambdas use a bare this.
    takeReference(this);
    hotUpdateQueue().addTask(
        [this, record]() {
            record->succeeded = unzip(record->archivePath);
            // Removed whether or not it unpacked, or the installation would move the archive into
            // the storage folder with the files.
            _fileUtils->removeFile(record->archivePath);
        },
        [this, record](void *) {
            if (record->succeeded) {
                onAssetDone(record->customId);
            } else {
                const std::string message = "Unable to decompress file " + record->archivePath;
                _fileUtils->removeFile(record->archivePath);
                _updateEntry = UpdateEntry::NONE;
                // A failed extraction sends two events: this one with the message and no asset id,
                // then ASSET_FAILED with the id from onAssetFailed.
                dispatchUpdateEvent(EventAssetsManagerEx::UNZIP_FAILED, "", message);
                onAssetFailed(record->customId, message, 0, 0);
            }
            // Last, because it may destroy the manager.
            dropReference(this);
        },
        nullptr);
}

bool AssetsManagerEx::unzip(const std::string &archivePath) const {
    return extractArchive(*_fileUtils, archivePath, _extractionLimits);
}

// The flag is set before the aborts, so that a unit settling meanwhile doesn't start another.
// Extractions already queued are not interrupted. Units left in the queue make onUnitsSettled
// report the run as incomplete.
void AssetsManagerEx::cancelUpdate() {
    if (_canceled) return;
    _canceled = true;
    for (const auto &[id, task] : _downloadingTasks) _downloader->abort(task);
    _downloadingTasks.clear();
}

// Calls the listener directly, so it runs inside the method that reports. Callers must expect it
// to call back into the manager, which is why states and counters are mostly settled before an
// event goes out.
void AssetsManagerEx::dispatchUpdateEvent(int32_t code, const std::string &assetId, const std::string &message,
                                          int32_t curleCode, int32_t curlmCode) {
    if (!_eventCallback || currentManager != this) return;
    IntrusivePtr<EventAssetsManagerEx> event(
        new EventAssetsManagerEx(_eventName, this, code, assetId, message, curleCode, curlmCode));
    // A copy: the callback may replace itself.
    const EventCallback callback = _eventCallback;
    callback(event.get());
}

} // namespace qz::extension
