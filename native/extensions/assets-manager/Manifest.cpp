#include "extensions/assets-manager/Manifest.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

#include "base/Log.h"
#include "platform/DurableWrite.h"
#include "platform/FileUtils.h"

namespace qz::extension {

namespace {

constexpr const char *KEY_REMOTE_MANIFEST_URL = "remoteManifestUrl";
constexpr const char *KEY_REMOTE_VERSION_URL = "remoteVersionUrl";
constexpr const char *KEY_VERSION = "version";
constexpr const char *KEY_GROUP_VERSIONS = "groupVersions";
constexpr const char *KEY_ENGINE_VERSION = "engineVersion";
constexpr const char *KEY_UPDATING = "updating";
constexpr const char *KEY_PACKAGE_URL = "packageUrl";
constexpr const char *KEY_ASSETS = "assets";
constexpr const char *KEY_SEARCH_PATHS = "searchPaths";
constexpr const char *KEY_MD5 = "md5";
constexpr const char *KEY_PATH = "path";
constexpr const char *KEY_COMPRESSED = "compressed";
constexpr const char *KEY_SIZE = "size";
constexpr const char *KEY_DOWNLOAD_STATE = "downloadState";

using JsonValue = rapidjson::Value;

std::string textOf(const JsonValue &value) { return std::string(value.GetString(), value.GetStringLength()); }

// The member's value when the object has it with the wanted type, else null.
template <typename IsWanted>
const JsonValue *memberOf(const JsonValue &object, const char *name, IsWanted isWanted) {
    auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !isWanted(found->value)) return nullptr;
    return &found->value;
}

const JsonValue *stringMember(const JsonValue &object, const char *name) {
    return memberOf(object, name, [](const JsonValue &v) { return v.IsString(); });
}

void readString(const JsonValue &object, const char *name, std::string *out) {
    if (const JsonValue *value = stringMember(object, name)) *out = textOf(*value);
}

// Integers only in the signed 32-bit range and written without fraction or exponent.
const JsonValue *intMember(const JsonValue &object, const char *name) {
    return memberOf(object, name, [](const JsonValue &v) { return v.IsInt(); });
}

ManifestAsset readAsset(const JsonValue &key, const JsonValue &object) {
    ManifestAsset asset;
    readString(object, KEY_MD5, &asset.md5);
    if (const JsonValue *path = stringMember(object, KEY_PATH)) {
        asset.path = textOf(*path);
    } else {
        asset.path = textOf(key);
    }
    const JsonValue *compressed = memberOf(object, KEY_COMPRESSED, [](const JsonValue &v) { return v.IsTrue(); });
    asset.compressed = compressed != nullptr;
    const JsonValue *size = intMember(object, KEY_SIZE);
    asset.size = size ? static_cast<float>(size->GetInt()) : 0.F;
    const JsonValue *state = intMember(object, KEY_DOWNLOAD_STATE);
    asset.downloadState = state ? state->GetInt() : Manifest::UNRECORDED;
    return asset;
}

// Reads up to four integers the way "%d.%d.%d.%d" does: the count converted, or -1 when the text ends before
// the first. Numbers beyond the 32-bit range saturate.
int scanVersion(const std::string &text, int numbers[4]) {
    const char *p = text.c_str();
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.') break;
            ++p;
        }
        while (isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0') return count == 0 ? -1 : count;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (!isdigit(static_cast<unsigned char>(*p))) break;
        int64_t value = 0;
        while (isdigit(static_cast<unsigned char>(*p))) {
            value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{INT_MAX} + 1);
            ++p;
        }
        if (negative) value = -value;
        numbers[i] = static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
        ++count;
    }
    return count;
}

} // namespace

int32_t compareVersionStrings(const std::string &a, const std::string &b) {
    int numbersA[4] = {0, 0, 0, 0};
    int numbersB[4] = {0, 0, 0, 0};
    const int readA = scanVersion(a, numbersA);
    const int readB = scanVersion(b, numbersB);
    if (readA != 0 && readB != 0) {
        for (int i = 0; i < 4; ++i) {
            if (numbersA[i] != numbersB[i]) return numbersA[i] > numbersB[i] ? 1 : -1;
        }
        return 0;
    }
    const int byBytes = strcmp(a.c_str(), b.c_str());
    return byBytes > 0 ? 1 : (byBytes < 0 ? -1 : 0);
}

Manifest::Manifest(const std::string &manifestUrl) : _fileUtils(FileUtils::getInstance()) {
    if (!manifestUrl.empty()) parseFile(manifestUrl);
}

Manifest::Manifest(const std::string &content, const std::string &manifestRoot)
    : _fileUtils(FileUtils::getInstance()) {
    if (!content.empty()) parseJSONString(content, manifestRoot);
}

Manifest::~Manifest() = default;

void Manifest::takeRootOf(const std::string &manifestUrl) {
    const size_t slash = manifestUrl.find_last_of("/\\");
    if (slash != std::string::npos) _manifestRoot = manifestUrl.substr(0, slash + 1);
}

void Manifest::parseFile(const std::string &manifestUrl) {
    readJsonFile(manifestUrl);
    if (!documentIsReadable()) return;
    takeRootOf(manifestUrl);
    readManifest();
}

void Manifest::parseJSONString(const std::string &content, const std::string &manifestRoot) {
    readJsonString(content);
    if (!documentIsReadable()) return;
    _manifestRoot = manifestRoot;
    readManifest();
}

void Manifest::parseVersionOnly(const std::string &versionUrl) {
    readJsonFile(versionUrl);
    if (documentIsReadable()) readVersion();
}

void Manifest::readJsonFile(const std::string &url) {
    if (_versionLoaded || _loaded) {
        _groups.clear();
        _groupVersionMap.clear();
        _remoteManifestUrl.clear();
        _remoteVersionUrl.clear();
        _version.clear();
        _engineVersion.clear();
        _versionLoaded = false;
        if (_loaded) {
            _assets.clear();
            _searchPaths.clear();
            _loaded = false;
        }
    }
    _readError.clear();
    FileUtils *files = _fileUtils ? _fileUtils : FileUtils::getInstance();
    if (!files || !files->isFileExist(url)) return;
    const int64_t size = files->getFileSize(files->fullPathForFilename(url));
    if (size > MAX_FILE_BYTES) {
        char text[512];
        snprintf(text, sizeof text, "The manifest %s is %lld bytes, more than the %lld a manifest may have.",
                 url.c_str(), static_cast<long long>(size), static_cast<long long>(MAX_FILE_BYTES));
        _readError = text;
        QZ_LOGE("%s", text);
        // Refused, not missing: a document read earlier must not stand in for it.
        _parseResult.Set(rapidjson::kParseErrorTermination);
        return;
    }
    const std::string content = files->getStringFromFile(url);
    if (content.empty()) {
        QZ_LOGD("Fail to retrieve local file content: %s\n", url.c_str());
        _readError = "The manifest " + url + " is empty.";
        return;
    }
    readJsonString(content);
}

void Manifest::readJsonString(const std::string &content) {
    if (content.empty()) {
        QZ_LOGD("Fail to parse empty json content.");
        _readError = "The manifest is empty.";
        return;
    }
    // Parsed the way the document's own Parse does, with its default flags, through the depth limit.
    _parseResult = qz::json::parse(_json, content.data(), content.size()).result;
    if (_parseResult.IsError()) {
        _readError = "The manifest is not valid JSON (error " + std::to_string(static_cast<int>(_parseResult.Code())) +
                     " at offset " + std::to_string(_parseResult.Offset()) + ").";
    } else if (!_json.IsObject()) {
        _readError = "The manifest is not a JSON object.";
    } else {
        _readError.clear();
    }
    if (_parseResult.IsError() && Log::enabled(LogLevel::LEVEL_DEBUG)) {
        const size_t offset = _parseResult.Offset();
        const size_t from = std::min(offset > 0 ? offset - 1 : 0, content.size());
        const std::string around = content.substr(from, 10);
        QZ_LOGD("File parse error %d at <%s>\n", static_cast<int>(_parseResult.Code()), around.c_str());
    }
}

void Manifest::readVersion() {
    readString(_json, KEY_REMOTE_MANIFEST_URL, &_remoteManifestUrl);
    readString(_json, KEY_REMOTE_VERSION_URL, &_remoteVersionUrl);
    readString(_json, KEY_VERSION, &_version);
    if (const JsonValue *groups = memberOf(_json, KEY_GROUP_VERSIONS, [](const JsonValue &v) { return v.IsObject(); })) {
        for (const auto &member : groups->GetObject()) {
            std::string key = textOf(member.name);
            std::string version = member.value.IsString() ? textOf(member.value) : std::string("0");
            _groups.push_back(key);
            _groupVersionMap.emplace(std::move(key), std::move(version));
        }
    }
    readString(_json, KEY_ENGINE_VERSION, &_engineVersion);
    if (const JsonValue *updating = memberOf(_json, KEY_UPDATING, [](const JsonValue &v) { return v.IsBool(); })) {
        _updating = updating->GetBool();
    }
    _versionLoaded = true;
}

void Manifest::readManifest() {
    readVersion();
    if (const JsonValue *url = stringMember(_json, KEY_PACKAGE_URL)) {
        _packageUrl = textOf(*url);
        if (!_packageUrl.empty() && _packageUrl.back() != '/') _packageUrl += '/';
    }
    if (const JsonValue *assets = memberOf(_json, KEY_ASSETS, [](const JsonValue &v) { return v.IsObject(); })) {
        _assets.reserve(_assets.size() + assets->MemberCount());
        for (const auto &member : assets->GetObject()) {
            // An entry that is no object describes no file.
            if (!member.value.IsObject()) continue;
            auto [entry, inserted] = _assets.try_emplace(textOf(member.name));
            if (inserted) entry->second = readAsset(member.name, member.value);
        }
    }
    if (const JsonValue *paths = memberOf(_json, KEY_SEARCH_PATHS, [](const JsonValue &v) { return v.IsArray(); })) {
        for (const auto &entry : paths->GetArray()) {
            if (entry.IsString()) _searchPaths.push_back(textOf(entry));
        }
    }
    _loaded = true;
}

std::vector<std::string> Manifest::getSearchPaths() const {
    std::vector<std::string> paths;
    paths.reserve(_searchPaths.size() + 1);
    paths.push_back(_manifestRoot);
    for (auto entry = _searchPaths.rbegin(); entry != _searchPaths.rend(); ++entry) {
        std::string path = *entry;
        if (!path.empty() && path.back() != '/') path += '/';
        paths.push_back(_manifestRoot + path);
    }
    return paths;
}

bool Manifest::isNewerThan(const Manifest &other, const VersionCompareHandle &handle) const {
    const int32_t result = handle ? handle(_version, other._version) : compareVersionStrings(_version, other._version);
    return result > 0;
}

bool Manifest::isNotOlderThan(const Manifest &other, const VersionCompareHandle &handle) const {
    const int32_t result = handle ? handle(_version, other._version) : compareVersionStrings(_version, other._version);
    return result >= 0;
}

bool Manifest::sameVersionAs(const Manifest &other) const {
    if (_version != other._version || _groups.size() != other._groups.size()) return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string &key = _groups[i];
        if (key != other._groups[i]) return false;
        auto mine = _groupVersionMap.find(key);
        auto theirs = other._groupVersionMap.find(key);
        const bool mineFound = mine != _groupVersionMap.end();
        const bool theirsFound = theirs != other._groupVersionMap.end();
        if (mineFound != theirsFound || (mineFound && mine->second != theirs->second)) return false;
    }
    return true;
}

std::unordered_map<std::string, Manifest::AssetDiff> Manifest::diffWith(const Manifest &other) const {
    std::unordered_map<std::string, AssetDiff> diff;
    for (const auto &[key, asset] : _assets) {
        auto found = other._assets.find(key);
        if (found == other._assets.end()) {
            diff.emplace(key, AssetDiff{asset, AssetDiff::REMOVED_ASSET});
        } else if (found->second.md5 != asset.md5) {
            diff.emplace(key, AssetDiff{found->second, AssetDiff::CHANGED_ASSET});
        }
    }
    for (const auto &[key, asset] : other._assets) {
        if (_assets.find(key) == _assets.end()) diff.emplace(key, AssetDiff{asset, AssetDiff::NEW_ASSET});
    }
    return diff;
}

void Manifest::collectUnfinishedUnits(DownloadUnits *units) const {
    for (const auto &[key, asset] : _assets) {
        if (asset.downloadState == FINISHED || asset.downloadState == UNRECORDED) continue;
        if (units->find(key) != units->end()) continue;
        DownloadUnit unit;
        unit.srcUrl = _packageUrl + asset.path;
        unit.storagePath = _manifestRoot + asset.path;
        unit.customId = key;
        unit.size = asset.size;
        units->emplace(key, std::move(unit));
    }
}

void Manifest::setAssetDownloadState(const std::string &key, int32_t state) {
    auto found = _assets.find(key);
    if (found == _assets.end()) return;
    found->second.downloadState = state;
    // Members are reached through HasMember and operator[] (both take the first of a name) and by index: the
    // library's mutable iterators compare ambiguously under C++20.
    if (!_json.IsObject() || !_json.HasMember(KEY_ASSETS)) return;
    JsonValue &assets = _json[KEY_ASSETS];
    if (!assets.IsObject()) return;
    // The entry read into the map is the first object under the key.
    JsonValue *entry = nullptr;
    const auto members = assets.MemberBegin();
    for (rapidjson::SizeType i = 0; i < assets.MemberCount(); ++i) {
        auto &member = members[i];
        if (member.value.IsObject() && member.name.GetStringLength() == key.size() &&
            memcmp(member.name.GetString(), key.data(), key.size()) == 0) {
            entry = &member.value;
            break;
        }
    }
    if (!entry) return;
    if (entry->HasMember(KEY_DOWNLOAD_STATE) && (*entry)[KEY_DOWNLOAD_STATE].IsInt()) {
        (*entry)[KEY_DOWNLOAD_STATE].SetInt(state);
    } else {
        entry->AddMember(JsonValue(KEY_DOWNLOAD_STATE, _json.GetAllocator()), JsonValue(state), _json.GetAllocator());
    }
}

void Manifest::setUpdating(bool isUpdating) {
    if (!_loaded || !_json.IsObject()) return;
    if (_json.HasMember(KEY_UPDATING) && _json[KEY_UPDATING].IsBool()) {
        _json[KEY_UPDATING].SetBool(isUpdating);
    } else {
        _json.AddMember(JsonValue(KEY_UPDATING, _json.GetAllocator()), JsonValue(isUpdating), _json.GetAllocator());
    }
    _updating = isUpdating;
}

std::string Manifest::serialize() const {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    _json.Accept(writer);
    std::string text(buffer.GetString(), buffer.GetSize());
    text += '\n';
    return text;
}

bool Manifest::saveToFile(const std::string &path) const {
    FileUtils *files = _fileUtils ? _fileUtils : FileUtils::getInstance();
    const std::string openPath = files ? files->getSuitableFOpen(path) : path;
    // What is not a regular file (a device) is written in place: nothing beside it could take its place.
    struct stat info {};
    const bool inPlace = ::stat(openPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    const std::string writePath = inPlace ? openPath : savingPathOf(openPath);
    FILE *file = fopen(writePath.c_str(), "wb");
    if (!file) return false;
    const std::string text = serialize();
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool saved = closeChecked(file, true) == 0 && written;
    if (inPlace) return saved;
    if (saved && std::rename(writePath.c_str(), openPath.c_str()) == 0) return true;
    std::remove(writePath.c_str());
    return false;
}

void Manifest::prependSearchPaths() {
    FileUtils *files = _fileUtils ? _fileUtils : FileUtils::getInstance();
    if (!files) return;
    std::vector<std::string> paths = files->getSearchPaths();
    bool changed = false;
    if (std::find(paths.begin(), paths.end(), _manifestRoot) == paths.end()) {
        paths.insert(paths.begin(), _manifestRoot);
        changed = true;
    }
    for (auto entry = _searchPaths.rbegin(); entry != _searchPaths.rend(); ++entry) {
        std::string path = *entry;
        if (!path.empty() && path.back() != '/') path += '/';
        paths.insert(paths.begin(), _manifestRoot + path);
        changed = true;
    }
    if (changed) files->setSearchPaths(paths);
}

} // namespace qz::extension
