/*
 * Turns a resource name into a full path by trying each search path in turn, then reads, tests or
 * lists what is there. A relative name goes from the cache to resolveInSearchPath and
 * composeExistingPath, where the disk test is left to a subclass; an absolute name is only
 * normalized. The search paths are derived data: _originalSearchPaths keeps the entries as given,
 * and _searchPaths holds them joined to the root, so a change of root rebuilds the second from the
 * first. That change also empties the cache, since its answers depend on both.
 */
#include "platform/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unzip.h>

#include "base/Log.h"
#include "platform/ZipUtils.h"

namespace qz {

namespace {

// Registered by the constructor and cleared by the destructor; it does not own the object.
FileUtils *instance = nullptr;

// Deflate cannot expand one byte into more than 1032; a member claiming more is corrupt.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr int kZipNameBuffer = 260;

} // namespace

FileUtils *FileUtils::getInstance() { return instance; }

FileUtils::FileUtils() { instance = this; }

// Unregisters only itself: if a later object has taken the slot, destroying this one must leave
// that registration alone.
FileUtils::~FileUtils() {
    if (instance == this) instance = nullptr;
}

// Each call with front set goes before the earlier one, so "data" ends up ahead of "Resources".
// The root is added to _searchPaths alone and stays out of the original list; setSearchPaths adds
// it again on each rebuild.
bool FileUtils::init() {
    addSearchPath("Resources", true);
    addSearchPath("data", true);
    _searchPaths.push_back(_defaultResourceRootPath);
    return true;
}

// The mutex is not recursive, so none of the three cache helpers may be called while the lock is
// held.
void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(_cacheMutex);
    _fullPathCache.clear();
}

// On a miss *fullPath stays untouched. A hit is returned as stored, without another look at the
// disk, so an entry holds until the next purge.
bool FileUtils::cachedPath(const std::string &name, std::string *fullPath) const {
    std::lock_guard<std::mutex> lock(_cacheMutex);
    auto found = _fullPathCache.find(name);
    if (found == _fullPathCache.end()) return false;
    *fullPath = found->second;
    return true;
}

void FileUtils::cachePath(const std::string &name, const std::string &fullPath) const {
    std::lock_guard<std::mutex> lock(_cacheMutex);
    _fullPathCache[name] = fullPath;
}

// The read status is dropped here: a missing file gives an empty string, the same as an empty
// file, and a read that breaks off gives the bytes that did arrive. Callers who must tell these
// apart use readFileContents.
std::string FileUtils::getStringFromFile(const std::string &filename) {
    std::string text;
    ResizableBufferAdapter<std::string> adapter(&text);
    readFileContents(filename, &adapter);
    return text;
}

Data FileUtils::getDataFromFile(const std::string &filename) {
    Data data;
    ResizableBufferAdapter<Data> adapter(&data);
    readFileContents(filename, &adapter);
    return data;
}

// The buffer is left alone until the file is open and its size known, so NotFound and OpenFailed
// do not change it. An empty file is Ok with a buffer resized to 0.
FileUtils::ReadStatus FileUtils::readFileContents(const std::string &filename, ResizableBuffer *buffer) {
    if (filename.empty()) return ReadStatus::NotFound;
    // Names are resolved by the registered service, with its search paths and cache; this object
    // stands in only when none is registered.
    FileUtils *files = getInstance() ? getInstance() : this;
    const std::string full = files->fullPathForFilename(filename);
    if (full.empty()) return ReadStatus::NotFound;

    FILE *file = fopen(getSuitableFOpen(full).c_str(), "rb");
    if (!file) return ReadStatus::OpenFailed;
    struct stat info {};
    // The size is taken from the open handle, not from the path, so it belongs to the very file
    // being read even if the name is replaced meanwhile.
    if (fstat(fileno(file), &info) != 0) {
        fclose(file);
        return ReadStatus::ReadFailed;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    buffer->resize(size);
    // A null block after the resize means that there is no memory to read into; for size 0 a null
    // block is fine, as nothing is read.
    if (size > 0 && buffer->buffer() == nullptr) {
        fclose(file);
        return ReadStatus::ReadFailed;
    }
    const size_t got = size > 0 ? fread(buffer->buffer(), 1, static_cast<size_t>(size), file) : 0;
    fclose(file);
    if (got < size) {
        // Cut back to what was read, so that the buffer does not end in bytes that never came from
        // the file.
        buffer->resize(got);
        return ReadStatus::ReadFailed;
    }
    return ReadStatus::Ok;
}

unsigned char *FileUtils::getFileDataFromZip(const std::string &zipFilePath, const std::string &filename, uint32_t *size) {
    if (size) *size = 0;
    if (zipFilePath.empty()) return nullptr;
    unzFile archive = unzOpen(getSuitableFOpen(zipFilePath).c_str());
    if (!archive) return nullptr;

    unsigned char *block = nullptr;
    // The loop runs once; each break is a jump to unzClose, so the archive is closed on success
    // and failure alike. *size was zeroed at the top and is set only on success.
    do {
        // Member names compare case-sensitively, as names on this platform's file systems do.
        if (unzLocateFile(archive, filename.c_str(), 1) != UNZ_OK) break;
        char name[kZipNameBuffer];
        unz_file_info info{};
        if (unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // Sizes that no stored or deflated member can have are refused before anything is allocated for them.
        const uint64_t expected = info.uncompressed_size;
        if (expected > ZipUtils::kMaxInflatedSize) break;
        if (info.compression_method == 0 && expected != info.compressed_size) break;
        // The limit is taken on one byte more than the compressed size, in 64 bits so the product
        // cannot wrap: 10 compressed bytes allow up to 11 * 1032 = 11352.
        if (info.compression_method != 0 && expected > (uint64_t{info.compressed_size} + 1) * kMaxDeflateRatio) break;
        if (unzOpenCurrentFile(archive) != UNZ_OK) break;

        // An empty member still gets a one-byte block, because a null result means failure.
        block = static_cast<unsigned char *>(malloc(expected == 0 ? 1 : expected));
        // A failed allocation becomes -1 and takes the same path as a read error: the member is
        // closed first, and free accepts the null block.
        int got = block ? unzReadCurrentFile(archive, block, static_cast<unsigned>(expected)) : -1;
        // Closing the member checks its CRC once all of it has been read.
        const int closed = unzCloseCurrentFile(archive);
        if (got < 0 || static_cast<uint64_t>(got) != expected || closed != UNZ_OK) {
            free(block);
            block = nullptr;
            break;
        }
        if (size) *size = static_cast<uint32_t>(expected);
    } while (false);

    unzClose(archive);
    return block;
}

// An absolute name comes back normalized without a disk test, so a non-empty result does not prove
// that the file exists. For a relative name the first search path with a match wins. Misses are
// not cached, so a file created later is found on the next call. The lock is not held while
// searching: two threads may resolve the same name at once, and each stores its answer.
std::string FileUtils::fullPathForFilename(const std::string &filename) const {
    if (filename.empty()) return {};
    if (isAbsolutePath(filename)) return normalizePath(filename);

    std::string full;
    if (cachedPath(filename, &full)) return full;
    for (const auto &searchPath : _searchPaths) {
        full = resolveInSearchPath(filename, searchPath);
        if (!full.empty()) {
            cachePath(filename, full);
            return full;
        }
    }
    return {};
}

void FileUtils::reportNotFound(const char *what, const std::string &filename, const std::string &firstFolder) const {
    std::string looked;
    if (isAbsolutePath(filename)) {
        looked = "the path itself";
    } else {
        looked = firstFolder;
        // The separator is added only once there is text before it, so without a first folder the
        // list does not begin with a comma.
        for (const auto &searchPath : _searchPaths) looked += (looked.empty() ? "" : ", ") + searchPath;
        if (looked.empty()) looked = "no search path";
    }
    Log::writeTagged(LogLevel::LEVEL_ERROR, QZ_TAG_E, "%s: file '%s' not found; looked in: %s", what, filename.c_str(),
                     looked.c_str());
}

// Swaps the last component: "a.png" relative to "ui/main.json" gives "ui/a.png". The result is
// neither normalized nor looked up.
std::string FileUtils::fullPathFromRelativeFile(const std::string &filename, const std::string &relativeFile) const {
    const size_t slash = relativeFile.rfind('/');
    if (slash == std::string::npos) return filename;
    return relativeFile.substr(0, slash + 1) + filename;
}

std::string FileUtils::makeSearchPath(const std::string &path) const {
    std::string made = isAbsolutePath(path) ? path : _defaultResourceRootPath + path;
    // A non-empty path guarantees that made is non-empty, which back() needs. An empty path stands
    // for the root as it is.
    if (!path.empty() && made.back() != '/') made += '/';
    return made;
}

void FileUtils::setSearchPaths(const std::vector<std::string> &searchPaths) {
    // setDefaultResourceRootPath passes the member itself to have the paths rebuilt; there is
    // nothing to copy then.
    if (&searchPaths != &_originalSearchPaths) _originalSearchPaths = searchPaths;
    purgeCachedEntries();
    _searchPaths.clear();
    bool rootListed = false;
    for (const auto &path : _originalSearchPaths) {
        if (path == _defaultResourceRootPath) rootListed = true;
        _searchPaths.push_back(makeSearchPath(path));
    }
    // The root remains the last resort unless the caller placed it in the list. With root "/app/",
    // the list {"data"} becomes "/app/data/", "/app/".
    if (!rootListed) _searchPaths.push_back(_defaultResourceRootPath);
}

// Both lists are changed at the same end, the entry as given in one and the joined path in the
// other, so that a later rebuild keeps the order.
void FileUtils::addSearchPath(const std::string &path, bool front) {
    std::string made = isAbsolutePath(path) ? path : _defaultResourceRootPath + path;
    if (!made.empty() && made.back() != '/') made += '/';
    if (front) {
        _originalSearchPaths.insert(_originalSearchPaths.begin(), path);
        _searchPaths.insert(_searchPaths.begin(), made);
    } else {
        _originalSearchPaths.push_back(path);
        _searchPaths.push_back(made);
    }
}

void FileUtils::setDefaultResourceRootPath(const std::string &path) {
    if (path == _defaultResourceRootPath) return;
    purgeCachedEntries();
    _defaultResourceRootPath = path;
    if (!_defaultResourceRootPath.empty() && _defaultResourceRootPath.back() != '/') _defaultResourceRootPath += '/';
    // Must come after the new root has its final '/', because the rebuild joins the entries
    // directly onto it.
    setSearchPaths(_originalSearchPaths);
}

const std::vector<std::string> &FileUtils::getSearchPaths() const { return _searchPaths; }
const std::vector<std::string> &FileUtils::getOriginalSearchPaths() const { return _originalSearchPaths; }

void FileUtils::setWritablePath(const std::string &writablePath) { _writablePath = writablePath; }

bool FileUtils::writeStringToFile(const std::string &dataStr, const std::string &fullPath) {
    // The string's bytes are lent to a Data for the write and taken back before it could free them.
    Data data;
    data.adoptBuffer(reinterpret_cast<unsigned char *>(const_cast<char *>(dataStr.data())),
                     static_cast<uint32_t>(dataStr.size()));
    const bool written = writeDataToFile(data, fullPath);
    // Needed whether the write succeeded or not, which is why the result is held in a variable
    // instead of being returned directly.
    data.takeBuffer(nullptr);
    return written;
}

// Opening with "wb" empties an existing file at once. Empty data skips fwrite and leaves an empty
// file, which counts as success.
bool FileUtils::writeDataToFile(const Data &data, const std::string &fullPath) {
    FILE *file = fopen(getSuitableFOpen(fullPath).c_str(), "wb");
    if (!file) return false;
    const size_t size = data.getSize();
    const size_t written = size > 0 ? fwrite(data.getBytes(), 1, size, file) : 0;
    // A full disk must not pass for a saved file.
    const bool closed = fclose(file) == 0;
    return written == size && closed;
}

std::string FileUtils::getSuitableFOpen(const std::string &filenameUtf8) const { return filenameUtf8; }

bool FileUtils::isFileExist(const std::string &filename) const {
    if (isAbsolutePath(filename)) return fileExistsOnDisk(normalizePath(filename));
    return !fullPathForFilename(filename).empty();
}

// The result keeps its dot and is lowered for ASCII letters only: "Icon.PNG" gives ".png". A path
// without a dot gives an empty string.
std::string FileUtils::getFileExtension(const std::string &filePath) const {
    const size_t dot = filePath.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = filePath.substr(dot);
    for (char &c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool FileUtils::isAbsolutePath(const std::string &path) const { return !path.empty() && path[0] == '/'; }

// Found folders go into the same cache as files, under the name as given. Unlike a cached file, a
// cached folder is tested on disk again each time.
bool FileUtils::isDirectoryExist(const std::string &dirPath) const {
    if (isAbsolutePath(dirPath)) return directoryExistsOnDisk(normalizePath(dirPath));
    std::string cached;
    if (cachedPath(dirPath, &cached)) return directoryExistsOnDisk(cached);
    for (const auto &searchPath : _searchPaths) {
        const std::string candidate = fullPathForFilename(searchPath + dirPath);
        if (directoryExistsOnDisk(candidate)) {
            cachePath(dirPath, candidate);
            return true;
        }
    }
    return false;
}

namespace {

// The type from readdir settles most entries without a system call. Only an unknown type, which
// some file systems report, or a link needs stat; with followLinks false, lstat sees the link
// itself and the answer is no.
bool isFolderEntry(const std::string &path, const dirent *entry, bool followLinks) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat info {};
    const int ret = followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    return ret == 0 && S_ISDIR(info.st_mode);
}

// Appends the folder's entries to out. The recursive form skips dot names and descends into real folders only: a
// link to a folder is listed but not entered, so a link loop cannot recurse without end.
void listFolder(const std::string &full, std::vector<std::string> *out, bool recursive) {
    DIR *folder = opendir(full.c_str());
    if (!folder) return;
    std::string base = full;
    // Avoids a double slash when joining; for "/" the base becomes empty and entries still come
    // out as "/name".
    if (!base.empty() && base.back() == '/') base.pop_back();
    while (const dirent *entry = readdir(folder)) {
        if (recursive && entry->d_name[0] == '.') continue;
        std::string path = base + "/" + entry->d_name;
        // Links are followed for this test, so a link to a folder gets the trailing '/' that marks
        // folders in the list. The flat form also lists "." and ".." when readdir returns them.
        const bool isFolder = isFolderEntry(path, entry, true);
        if (!isFolder) {
            out->push_back(path);
            continue;
        }
        out->push_back(path + "/");
        if (recursive && isFolderEntry(path, entry, false)) listFolder(path + "/", out, true);
    }
    closedir(folder);
}

} // namespace

std::vector<std::string> FileUtils::listFiles(const std::string &dirPath) const {
    std::vector<std::string> files;
    const std::string full = fullPathForFilename(dirPath);
    if (full.empty() || !isDirectoryExist(full)) return files;
    listFolder(full, &files, false);
    return files;
}

void FileUtils::listFilesRecursively(const std::string &dirPath, std::vector<std::string> *files) const {
    const std::string full = fullPathForFilename(dirPath);
    if (full.empty() || !isDirectoryExist(full)) return;
    listFolder(full, files, true);
}

// These base versions touch nothing on disk and answer false, or 0 for the size, until a subclass
// overrides them.
bool FileUtils::createDirectory(const std::string &) { return false; }
bool FileUtils::removeDirectory(const std::string &) { return false; }
bool FileUtils::removeFile(const std::string &) { return false; }
bool FileUtils::renameFile(const std::string &, const std::string &) { return false; }
bool FileUtils::renameFile(const std::string &, const std::string &, const std::string &) { return false; }
int64_t FileUtils::getFileSize(const std::string &) { return 0; }
// isDirectoryExist rests on this answer, so without an override both listing methods give nothing.
bool FileUtils::directoryExistsOnDisk(const std::string &) const { return false; }

std::string FileUtils::normalizePath(const std::string &path) const {
    // 1. Every "/./" becomes "/", one left-to-right pass over non-overlapping occurrences.
    std::string ret;
    ret.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        if (path.compare(i, 3, "/./") == 0) {
            ret += '/';
            i += 3;
        } else {
            ret += path[i++];
        }
    }
    // 2. A trailing "/." goes.
    if (ret.size() >= 2 && ret.compare(ret.size() - 2, 2, "/.") == 0) ret.erase(ret.size() - 2);

    // 3. Collapse "x/.." pairs, always the first parent reference, until one cannot be collapsed.
    for (;;) {
        size_t pos = std::string::npos;
        // Only a whole component counts, so names such as "a..b" or "..." are passed over. Taking
        // the leftmost match means that the component before it is not itself "..".
        for (size_t at = ret.find(".."); at != std::string::npos; at = ret.find("..", at + 1)) {
            const bool startsComponent = at == 0 || ret[at - 1] == '/';
            const bool endsComponent = at + 2 == ret.size() || ret[at + 2] == '/';
            if (startsComponent && endsComponent) {
                pos = at;
                break;
            }
        }
        // A reference this near the start is left in place: "/../x" has no parent to remove, and
        // "a/../b" also stays as it is.
        if (pos == std::string::npos || pos <= 2) break;
        const size_t slash = ret.rfind('/', pos - 2);
        if (slash == std::string::npos) break;
        // Removes the slash, the name and the reference together: in "/a/b/../c" pos is 5 and
        // slash is 2, so five characters go and "/a/c" remains.
        ret.erase(slash, pos + 2 - slash);
    }
    return ret;
}

// The folder comes back without a trailing '/': "/a/b/c.png" gives "/a/b". Both "c.png" and
// "/c.png" give an empty string.
std::string FileUtils::getFileDir(const std::string &path) const {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return normalizePath(path.substr(0, slash));
}

// Moves the name's own folders over to the directory side: "ui/a.png" in "/app/data/" is tested as
// "a.png" in "/app/data/ui/".
std::string FileUtils::resolveInSearchPath(const std::string &filename, const std::string &searchPath) const {
    std::string file = filename;
    std::string folder;
    const size_t slash = filename.rfind('/');
    if (slash != std::string::npos) {
        folder = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return composeExistingPath(searchPath + folder, file);
}

std::string FileUtils::composeExistingPath(const std::string &directory, const std::string &filename) const {
    std::string path = directory;
    // An empty directory gets no slash, which would turn a relative name into an absolute one.
    if (!directory.empty() && directory.back() != '/') path += '/';
    // Normalized before the test, so the path returned, and later cached, is exactly the one found
    // on disk.
    path = normalizePath(path + filename);
    return fileExistsOnDisk(path) ? path : std::string();
}

} // namespace qz
