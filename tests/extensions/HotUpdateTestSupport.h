#pragma once

// What the hot-update tests share: a content server over a folder the test fills, manifests written as JSON text,
// zip archives made with minizip's writer, an event recorder, and a snapshot of a file tree to prove that nothing
// outside the storage folders was touched.

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "extensions/assets-manager/AssetsManagerEx.h"
#include "network/LoopbackServer.h"
#include "network/NetworkTestSupport.h"
#include "platform/FileUtilsTestSupport.h"

namespace qz::test {

namespace fs = std::filesystem;

// Serves the files below a folder over HTTP (HEAD and GET, ranges offered); the query string is ignored for the
// look-up and kept in the record of requests. Per path it can answer 404, stall a GET after its headers until
// released, cut a GET after half of the body, or answer with an empty body.
class CdnServer {
public:
    enum class Mode { Serve, Fail, Stall, Cut, Empty };

    explicit CdnServer(fs::path folder)
        : _folder(std::move(folder)), _server([this](const HttpExchange &request, Reply &reply) { handle(request, reply); }) {}
    ~CdnServer() {
        release();
        _server.stop();
    }
    CdnServer(const CdnServer &) = delete;
    CdnServer &operator=(const CdnServer &) = delete;

    std::string url(const std::string &path) const { return _server.url("/" + path); }
    void setMode(const std::string &path, Mode mode) {
        std::lock_guard<std::mutex> lock(_mutex);
        _modes[path] = mode;
    }
    // Every stalled GET goes on, and later ones are no longer stalled.
    void release() { _released = true; }
    // The same for one path.
    void release(const std::string &path) { setMode(path, Mode::Serve); }
    // The paths whose GETs are being held, sorted.
    std::vector<std::string> stalledPaths() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return {_stalledPaths.begin(), _stalledPaths.end()};
    }
    // GET targets (path and query, without the leading '/') in arrival order.
    std::vector<std::string> gets() const {
        std::vector<std::string> targets;
        for (const HttpExchange &request : _server.requests()) {
            if (request.method == "GET") targets.push_back(request.target.substr(1));
        }
        return targets;
    }
    std::vector<std::string> getsOf(const std::string &path) const {
        std::vector<std::string> matching;
        for (const std::string &target : gets()) {
            if (target.substr(0, target.find('?')) == path) matching.push_back(target);
        }
        return matching;
    }
    int stalledNow() const { return _stalled.load(); }
    int highestConcurrentGets() const { return _gauge.highest(); }

private:
    void handle(const HttpExchange &request, Reply &reply) {
        const std::string path = request.target.substr(1, request.target.find('?') - 1);
        const Mode mode = modeOf(path);
        const fs::path file = _folder / path;
        std::error_code error;
        if (mode == Mode::Fail || !fs::is_regular_file(file, error)) {
            reply.respond(404, "Not Found", {}, "");
            return;
        }
        const std::string body = mode == Mode::Empty ? std::string() : readAll(file);
        if (request.method != "GET") {
            serveResource(request, reply, body, true);
            return;
        }
        _gauge.enter();
        if (mode == Mode::Stall && !_released) {
            ++_stalled;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _stalledPaths.insert(path);
            }
            const std::string head = "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
            reply.send(head);
            while (!_released && modeOf(path) == Mode::Stall && reply.stall(10)) {
            }
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _stalledPaths.erase(_stalledPaths.find(path));
            }
            --_stalled;
            _gauge.leave();
            reply.send(body);
            return;
        }
        if (mode == Mode::Cut) {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n";
            _gauge.leave();
            reply.send(head);
            reply.send(std::string_view(body).substr(0, body.size() / 2));
            return;
        }
        _gauge.leave();
        serveResource(request, reply, body, true);
    }

    Mode modeOf(const std::string &path) const {
        std::lock_guard<std::mutex> lock(_mutex);
        auto found = _modes.find(path);
        return found == _modes.end() ? Mode::Serve : found->second;
    }

    fs::path _folder;
    mutable std::mutex _mutex;
    std::map<std::string, Mode> _modes;
    std::multiset<std::string> _stalledPaths;
    std::atomic<bool> _released{false};
    std::atomic<int> _stalled{0};
    ConcurrencyGauge _gauge;
    LoopbackServer _server; // last: its threads stop before the rest goes
};

// One asset entry of a manifest written by the tests.
struct AssetEntry {
    AssetEntry(std::string key, std::string md5, int size, bool compressed = false, std::string path = "")
        : key(std::move(key)), md5(std::move(md5)), size(size), compressed(compressed), path(std::move(path)) {}
    std::string key;
    std::string md5;
    int size{0};
    bool compressed{false};
    std::string path; // the key when empty
};

// A manifest as JSON text. Empty URLs and versions are left out.
struct ManifestText {
    std::string packageUrl;
    std::string remoteManifestUrl;
    std::string remoteVersionUrl;
    std::string version;
    std::vector<AssetEntry> assets;
    std::vector<std::string> searchPaths;
    std::vector<std::pair<std::string, std::string>> groupVersions;

    static std::string quoted(const std::string &text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }

    std::string versionOnly() const { return text(false); }
    std::string full() const { return text(true); }

private:
    std::string text(bool withAssets) const {
        std::vector<std::string> members;
        if (!packageUrl.empty() && withAssets) members.push_back("\"packageUrl\": " + quoted(packageUrl));
        if (!remoteManifestUrl.empty()) members.push_back("\"remoteManifestUrl\": " + quoted(remoteManifestUrl));
        if (!remoteVersionUrl.empty()) members.push_back("\"remoteVersionUrl\": " + quoted(remoteVersionUrl));
        members.push_back("\"version\": " + quoted(version));
        if (!groupVersions.empty()) {
            std::string groups = "\"groupVersions\": {";
            for (size_t i = 0; i < groupVersions.size(); ++i) {
                groups += (i ? ", " : "") + quoted(groupVersions[i].first) + ": " + quoted(groupVersions[i].second);
            }
            members.push_back(groups + "}");
        }
        if (withAssets) {
            std::string assetsText = "\"assets\": {";
            for (size_t i = 0; i < assets.size(); ++i) {
                const AssetEntry &a = assets[i];
                assetsText += (i ? ", " : "") + quoted(a.key) + ": {\"md5\": " + quoted(a.md5) +
                              ", \"size\": " + std::to_string(a.size);
                if (!a.path.empty()) assetsText += ", \"path\": " + quoted(a.path);
                if (a.compressed) assetsText += ", \"compressed\": true";
                assetsText += "}";
            }
            members.push_back(assetsText + "}");
            std::string paths = "\"searchPaths\": [";
            for (size_t i = 0; i < searchPaths.size(); ++i) paths += (i ? ", " : "") + quoted(searchPaths[i]);
            members.push_back(paths + "]");
        }
        std::string out = "{";
        for (size_t i = 0; i < members.size(); ++i) out += (i ? ", " : "") + members[i];
        return out + "}";
    }
};

// A zip archive written with minizip; entries are (name, bytes), folder names end in '/'; deflated unless the
// method is 0 (stored).
inline void writeZip(const fs::path &path, const std::vector<std::pair<std::string, std::string>> &entries,
                     int method = Z_DEFLATED) {
    fs::create_directories(path.parent_path());
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const auto &[name, bytes] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                        method == 0 ? 0 : Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        if (!bytes.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

// Rewrites the uncompressed size every central-directory entry of the archive declares.
inline void declareUncompressedSize(const fs::path &path, uint32_t size) {
    std::string bytes = readAll(path);
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
        for (int i = 0; i < 4; ++i) bytes[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    writeAll(path, bytes);
}

// What an event callback saw.
struct RecordedEvent {
    int32_t code;
    std::string assetId;
    std::string message;
    int32_t curle;
    int32_t curlm;
    int32_t state; // the manager's state at that moment
    std::thread::id thread;
};

class EventRecorder {
public:
    void attach(extension::AssetsManagerEx &manager) {
        manager.setEventCallback([this, &manager](extension::EventAssetsManagerEx *event) {
            events.push_back({event->getEventCode(), event->getAssetId(), event->getMessage(), event->getCURLECode(),
                              event->getCURLMCode(), manager.getState(), std::this_thread::get_id()});
            if (onEvent) onEvent(*event);
        });
    }
    bool has(int32_t code) const { return count(code) > 0; }
    size_t count(int32_t code) const {
        return static_cast<size_t>(std::count_if(events.begin(), events.end(), [code](const RecordedEvent &e) { return e.code == code; }));
    }
    // The events other than byte and file progress, in order.
    std::vector<int32_t> milestones() const {
        std::vector<int32_t> codes;
        for (const RecordedEvent &e : events) {
            if (e.code != extension::EventAssetsManagerEx::PROGRESS) codes.push_back(e.code);
        }
        return codes;
    }
    std::vector<std::string> idsOf(int32_t code) const {
        std::vector<std::string> ids;
        for (const RecordedEvent &e : events) {
            if (e.code == code) ids.push_back(e.assetId);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    const RecordedEvent *first(int32_t code) const {
        for (const RecordedEvent &e : events) {
            if (e.code == code) return &e;
        }
        return nullptr;
    }
    // An event that ends a check or a run.
    bool settled() const {
        using E = extension::EventAssetsManagerEx;
        for (const RecordedEvent &e : events) {
            switch (e.code) {
                case E::LOCAL_MANIFEST_MISSING:
                case E::MANIFEST_DOWNLOAD_FAILED:
                case E::MANIFEST_PARSE_FAILED:
                case E::ALREADY_CURRENT:
                case E::UPDATE_DONE:
                case E::UPDATE_HAD_FAILURES:
                    return true;
                default:
                    break;
            }
        }
        return false;
    }

    std::vector<RecordedEvent> events;
    std::function<void(extension::EventAssetsManagerEx &)> onEvent;
};

// Every file and folder below a root with its size and modification time, so that a later walk shows what was
// written, replaced or removed.
using TreeSnapshot = std::map<std::string, std::pair<uintmax_t, int64_t>>;

inline TreeSnapshot snapshotTree(const fs::path &root, const std::vector<fs::path> &skipped) {
    TreeSnapshot snapshot;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path &path = it->path();
        if (std::find(skipped.begin(), skipped.end(), path) != skipped.end()) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat info {};
        lstat(path.c_str(), &info);
        const int64_t modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        snapshot[path.string()] = {it->is_directory() ? 0 : static_cast<uintmax_t>(info.st_size), modified};
    }
    return snapshot;
}

// The relative paths of the regular files below a folder, sorted.
inline std::vector<std::string> filesBelow(const fs::path &folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A sandbox for one hot-update scenario: the game's data folder (the resource root, holding the game's own
// "project.manifest"), the content server's folder, the storage folder "hot" and a folder "outside" that nothing
// may touch; the engine's scheduler is installed and ticked by the test.
class HotUpdateSandbox : public BasicFilesFixture<TestFileUtils> {
public:
    HotUpdateSandbox() : game(folder / "game"), cdnFolder(folder / "cdn"), storage(folder / "hot"), temp(folder / "hot_temp") {
        fs::create_directories(game);
        fs::create_directories(cdnFolder);
        fs::create_directories(folder / "outside");
        writeAll(folder / "outside" / "keep.txt", "keep");
        files->setDefaultResourceRootPath(game.string() + "/");
        cdn = std::make_unique<CdnServer>(cdnFolder);
    }
    ~HotUpdateSandbox() { cdn.reset(); }

    std::string storagePath() const { return storage.string() + "/"; }

    // The content at the server: its "version.manifest", "project.manifest" and files.
    void publish(const ManifestText &manifest, const std::map<std::string, std::string> &fileBytes) {
        writeAll(cdnFolder / "version.manifest", manifest.versionOnly());
        writeAll(cdnFolder / "project.manifest", manifest.full());
        for (const auto &[name, bytes] : fileBytes) writeAll(cdnFolder / "files" / name, bytes);
    }

    // A manifest whose URLs point at the server.
    ManifestText manifest(const std::string &version, std::vector<AssetEntry> assets = {}) const {
        ManifestText text;
        text.packageUrl = cdn->url("files/");
        text.remoteManifestUrl = cdn->url("project.manifest");
        text.remoteVersionUrl = cdn->url("version.manifest");
        text.version = version;
        text.assets = std::move(assets);
        return text;
    }

    void installGameManifest(const ManifestText &manifest) { writeAll(game / "project.manifest", manifest.full()); }

    // Ticks until the recorder has seen an ending event.
    bool runUntilSettled(const EventRecorder &recorder, double seconds = 10.0) {
        return loop.runUntil([&]() { return recorder.settled(); }, seconds);
    }

    EngineLoop loop;
    fs::path game;
    fs::path cdnFolder;
    fs::path storage;
    fs::path temp;
    std::unique_ptr<CdnServer> cdn;
};

} // namespace qz::test

namespace qz::extension {

// The names every hot-update test uses, declared once for the tests, which live in this namespace.
namespace fs = std::filesystem;
using E = EventAssetsManagerEx;
using qz::test::AssetEntry;
using qz::test::CdnServer;
using qz::test::EventRecorder;
using qz::test::FilesFixture;
using qz::test::HotUpdateSandbox;
using qz::test::ManifestText;
using qz::test::readAll;
using qz::test::writeAll;
using qz::test::writeZip;
using Codes = std::vector<int32_t>;
using Names = std::vector<std::string>;

} // namespace qz::extension
