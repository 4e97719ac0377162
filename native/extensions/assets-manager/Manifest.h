#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "base/JsonDepthLimit.h"
#include "base/RefCounted.h"

namespace qz {
class FileUtils;
}

namespace qz::extension {

// One file of a manifest. downloadState follows Manifest::DownloadState.
struct ManifestAsset {
    std::string md5; // as written in the manifest; compared as text, never computed
    std::string path;
    bool compressed{false};
    float size{0.F};
    int32_t downloadState{0};
};

// One file to fetch in an update run, keyed by customId (the asset key).
struct DownloadUnit {
    std::string srcUrl;
    std::string storagePath;
    std::string customId;
    float size{0.F};
};

using DownloadUnits = std::unordered_map<std::string, DownloadUnit>;

// Version comparison given by the scripts: a positive result means the first version is the newer one.
using VersionCompareHandle = std::function<int32_t(const std::string &versionA, const std::string &versionB)>;

// 1, 0 or -1. Up to four dot-separated integers are compared ("1.10" > "1.9", "2" == "2.0.0.0", "" == "0");
// when either text does not start with a number the texts are compared byte by byte.
int32_t compareVersionStrings(const std::string &a, const std::string &b);

// One version of the game's downloadable content, read from JSON. The parsed document is kept next to the
// fields read from it: saving writes the document back, with the download states recorded in it.
class Manifest : public RefCounted {
public:
    enum DownloadState : int32_t {
        QUEUED = 0,
        IN_TRANSFER = 1,
        FINISHED = 2,
        UNRECORDED = 3,
    };

    struct AssetDiff {
        enum DiffType : int32_t {
            NEW_ASSET = 0,     // only in the other manifest
            REMOVED_ASSET = 1, // only in this one
            CHANGED_ASSET = 2, // in both, with another md5
        };
        ManifestAsset asset;
        int32_t type{NEW_ASSET};
    };

    // Documents nested deeper than this are refused as malformed: the reader descends once per level on the
    // calling thread's stack.
    static constexpr uint32_t MAX_NESTING_DEPTH = qz::json::MAX_NESTING_DEPTH;
    // Files larger than this are refused before anything is read: a manifest of a hundred thousand assets is a
    // few tens of megabytes, and a file of gigabytes would be read whole only to fail.
    static constexpr int64_t MAX_FILE_BYTES = int64_t{64} << 20;

    Manifest() : Manifest(std::string()) {}
    // Reads the file when the path is not empty; the manifest root becomes the file's folder.
    explicit Manifest(const std::string &manifestUrl);
    Manifest(const std::string &content, const std::string &manifestRoot);
    ~Manifest() override;
    Manifest(const Manifest &) = delete;
    Manifest &operator=(const Manifest &) = delete;

    void parseFile(const std::string &manifestUrl);
    void parseJSONString(const std::string &content, const std::string &manifestRoot);
    // Only the version keys.
    void parseVersionOnly(const std::string &versionUrl);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    bool isUpdating() const { return _updating; }
    const std::string &getPackageUrl() const { return _packageUrl; }
    const std::string &getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string &getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string &getVersion() const { return _version; }
    const std::string &getManifestRoot() const { return _manifestRoot; }
    void setManifestRoot(const std::string &root) { _manifestRoot = root; }
    const std::string &getEngineVersion() const { return _engineVersion; }
    const std::vector<std::string> &getGroups() const { return _groups; }
    const std::unordered_map<std::string, std::string> &getGroupVersions() const { return _groupVersionMap; }
    const std::unordered_map<std::string, ManifestAsset> &getAssets() const { return _assets; }
    // Why the last read found nothing to use (a file too large, empty or not JSON), or empty.
    const std::string &getReadError() const { return _readError; }
    // The manifest root, then the root joined to each "searchPaths" entry from the last to the first.
    std::vector<std::string> getSearchPaths() const;

    bool isNewerThan(const Manifest &other, const VersionCompareHandle &handle) const;
    bool isNotOlderThan(const Manifest &other, const VersionCompareHandle &handle) const;
    bool sameVersionAs(const Manifest &other) const;
    // Keyed by asset key; this manifest is the local one, `other` the remote one.
    std::unordered_map<std::string, AssetDiff> diffWith(const Manifest &other) const;

    // One unit per asset still QUEUED or IN_TRANSFER; keys already in `units` are kept.
    void collectUnfinishedUnits(DownloadUnits *units) const;
    void setAssetDownloadState(const std::string &key, int32_t state);
    void setUpdating(bool isUpdating);
    // The document in four-space pretty JSON followed by a new line.
    std::string serialize() const;
    // Writes the document and commits it to the disk; false when any of it failed or the file could not be
    // opened. A regular file is written beside itself (at savingPathOf) and renamed over the old one, so that a
    // save that fails (a full disk) leaves the file as the last save that succeeded wrote it.
    bool saveToFile(const std::string &path) const;
    // Where saveToFile writes the file of `path` before it takes the file's place.
    static std::string savingPathOf(const std::string &path) { return path + ".saving"; }
    // Puts this manifest's folders in front of the file utilities' search paths.
    void prependSearchPaths();

private:
    void readJsonFile(const std::string &url);
    void readJsonString(const std::string &content);
    bool documentIsReadable() const { return !_parseResult.IsError() && _json.IsObject(); }
    void readVersion();
    void readManifest();
    void takeRootOf(const std::string &manifestUrl);

    bool _versionLoaded{false};
    bool _loaded{false};
    bool _updating{false};
    FileUtils *_fileUtils{nullptr};
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVersionMap;
    std::string _engineVersion;
    std::unordered_map<std::string, ManifestAsset> _assets;
    std::vector<std::string> _searchPaths;
    rapidjson::Document _json;
    // Of the last parse; a failed parse leaves the document as it was.
    rapidjson::ParseResult _parseResult;
    std::string _readError;
};

} // namespace qz::extension
