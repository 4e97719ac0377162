/*
 * Finds, reads, creates, renames and removes files for the engine through direct system calls. The
 * helpers in the unnamed namespace ask the kernel for the executable's path and the user database
 * for the home folder; the resource root and the default writable folder are derived from these.
 * init() stores the resource root before the base class initialises, and relative file checks are
 * later joined to it. Reading and renaming resolve relative names through fullPathForFilename,
 * while removal and size queries use the path as given. Failures come back as return values, some
 * with a log line.
 */
#include "platform/linux/FileUtils-linux.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <dirent.h>

#include "base/Log.h"

namespace qz {

namespace {

constexpr const char *kSourceName = "platform/linux/FileUtils-linux.cpp";
// The largest size still accepted is 4294967295 bytes; one byte more gives TooLarge.
constexpr uint64_t kLargestReadableFile = 0xFFFFFFFFull;

// Error-location form: the source position, then the message.
#define QZ_FILES_LOG_ERROR(...)                                          \
    do {                                                                 \
        QZ_LOGE("[ERROR] file %s: line %d ", kSourceName, __LINE__);     \
        QZ_LOGE(__VA_ARGS__);                                            \
    } while (false)

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long path silently and adds no terminating zero, so only a result
        // shorter than the buffer is known to be complete. One that fills all 4096 bytes is read
        // again with 8192.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

// The home folder from the user database; the environment is not consulted.
std::string homeFolder() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    for (;;) {
        const int ret = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // The doubling stops at 1 MiB: from 16384 the buffer grows six times to 1048576, and a
        // further ERANGE ends in the empty result below.
        if (ret == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A user without an entry gives ret 0 with found null, so both are tested. A relative home
        // counts as none.
        if (ret != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return {};
        // pw_dir points into the local buffer; the returned string copies it before the buffer
        // goes.
        return found->pw_dir;
    }
}

bool isFolder(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and every missing parent.
void makeFolderTree(const std::string &path) {
    // The search starts at 1 so that a leading '/' yields no empty part. "/home/u/x" gives
    // "/home", "/home/u" and, when no slash is left, the whole path.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // The result of mkdir is not looked at here; getWritablePath tests the finished folder
        // instead.
        if (!part.empty() && !isFolder(part)) mkdir(part.c_str(), 0777);
        if (slash == std::string::npos) break;
    }
}

} // namespace

FileUtils *FileUtilsLinux::createInstance() {
    if (FileUtils *existing = FileUtils::getInstance()) return existing;
    auto *files = new FileUtilsLinux();
    files->init();
    return files;
}

const std::string &FileUtilsLinux::computeResourceRoot() {
    static std::string root;
    static std::once_flag once;
    // Threads arriving during the first call wait for it, and the string never changes afterwards,
    // so handing out a reference is sound. If the executable's path can't be read, the root stays
    // empty for the whole process.
    std::call_once(once, [] {
        const std::string exe = executablePath();
        const size_t slash = exe.rfind('/');
        if (slash != std::string::npos) root = exe.substr(0, slash + 1);
    });
    return root;
}

std::string FileUtilsLinux::writableFolderFor(const std::string &appDataFolder, const std::string &executablePath) {
    // Only the file name loses its extension: a '.' in a folder name above it must not cut the path.
    std::string name = executablePath.substr(executablePath.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // A dot in first place is part of the name: ".game" stays whole, while "/opt/v1.2/game.bin"
    // gives "game" and, with "/home/u/.local/share", the result "/home/u/.local/share/game/".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    std::string folder = appDataFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + name + "/";
}

FileUtilsLinux::~FileUtilsLinux() = default;

bool FileUtilsLinux::init() {
    _defaultResourceRootPath = computeResourceRoot();
    return FileUtils::init();
}

FileUtils::ReadStatus FileUtilsLinux::readFileContents(const std::string &filename, ResizableBuffer *buffer) {
    if (filename.empty()) return ReadStatus::NotFound;
    const std::string full = fullPathForFilename(filename);
    const int fd = full.empty() ? -1 : open(full.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadStatus::OpenFailed;

    struct stat info {};
    // Opening a folder read-only succeeds on Linux, so folders have to be turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return ReadStatus::OpenFailed;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > kLargestReadableFile) {
        close(fd);
        return ReadStatus::TooLarge;
    }
    if (size == 0) {
        close(fd);
        return ReadStatus::Ok;
    }

    buffer->resize(size);
    auto *bytes = static_cast<char *>(buffer->buffer());
    if (!bytes) {
        close(fd);
        return ReadStatus::ReadFailed;
    }
    uint64_t total = 0;
    int error = 0;
    // One read may deliver less than asked, so the loop goes on until the size taken from fstat is
    // reached. A signal's interruption is retried, and end of file leaves error at 0, which skips
    // the log line below.
    while (total < size) {
        const ssize_t n = read(fd, bytes + total, static_cast<size_t>(size - total));
        if (n < 0 && errno == EINTR) continue;
        // errno is saved at once because close() may overwrite it.
        if (n < 0) error = errno;
        if (n <= 0) break;
        total += static_cast<uint64_t>(n);
    }
    close(fd);
    if (total < size) {
        // A failed or short read (the file shrank meanwhile) keeps only the bytes that really came.
        if (error != 0) QZ_LOGD("Get data from file(%s) failed, error code is %s", filename.c_str(), std::to_string(error).c_str());
        buffer->resize(total);
        return ReadStatus::ReadFailed;
    }
    return ReadStatus::Ok;
}

std::string FileUtilsLinux::getWritablePath() const {
    // A path that was set wins. Otherwise the folder is worked out, and created if need be, on
    // each call; without a home or a usable folder the executable's own folder is returned, or an
    // empty string if that is unknown too.
    if (!_writablePath.empty()) return _writablePath;

    const std::string exe = executablePath();
    const size_t slash = exe.rfind('/');
    const std::string home = homeFolder();
    if (slash != std::string::npos && !home.empty()) {
        const std::string candidate = writableFolderFor(home + "/.local/share", exe);
        makeFolderTree(candidate);
        if (isFolder(candidate)) return candidate;
    }
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

bool FileUtilsLinux::createDirectory(const std::string &dirPath) {
    if (isDirectoryExist(dirPath)) return true;

    std::vector<std::string> components;
    size_t start = 0;
    for (size_t slash = dirPath.find('/'); slash != std::string::npos; slash = dirPath.find('/', start)) {
        // Each component keeps its slash, so joining them rebuilds the path: "a/b/c" splits into
        // "a/", "b/" and "c", and the loop below tries "a/", "a/b/" and "a/b/c".
        components.push_back(dirPath.substr(start, slash + 1 - start));
        start = slash + 1;
    }
    if (start < dirPath.size()) components.push_back(dirPath.substr(start));

    struct stat info {};
    if (lstat(dirPath.c_str(), &info) == 0) return true; // exists as something else: nothing to create

    std::string joined;
    for (const auto &component : components) {
        joined += component;
        if (isDirectoryExist(joined)) continue;
        // EEXIST is tolerated because another process may create the folder between the check and
        // this call.
        if (mkdir(joined.c_str(), 0777) != 0 && errno != EEXIST) {
            const auto code = static_cast<unsigned>(errno);
            QZ_FILES_LOG_ERROR("Fail create directory %s !Error code is 0x%x", joined.c_str(), code);
            return false;
        }
    }
    return true;
}

bool FileUtilsLinux::removeDirectory(const std::string &dirPath) {
    if (dirPath.empty()) return false;
    // Entries are named folder + name, so the folder must end in '/'; without it the names would run into a
    // sibling's ("a" + "b" is the neighbour "ab").
    std::string folder = dirPath;
    if (folder.back() != '/') folder += '/';

    // A link given as the folder is removed itself; what it points at is left alone.
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat info {};
    // The path is tested without its final '/', since lstat on "link/" would follow the link and
    // report the target.
    if (lstat(bare.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return unlink(bare.c_str()) == 0;

    bool failed = false;
    if (DIR *entries = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // After the first failure the remaining entries are left in place, and the result is
            // false.
            if (failed) continue;
            const std::string path = folder + name;
            // lstat: a link inside the tree is an entry of its own, never a way out of it.
            if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                failed = !removeDirectory(path + "/");
            } else {
                failed = unlink(path.c_str()) != 0;
            }
        }
        closedir(entries);
    }
    if (failed) return false;
    // rmdir takes only an empty folder, so it comes after the entries. It also decides the result
    // when opendir failed, for example on a missing folder.
    return rmdir(folder.c_str()) == 0;
}

bool FileUtilsLinux::removeFile(const std::string &filepath) {
    if (unlink(filepath.c_str()) != 0) {
        const auto code = static_cast<unsigned>(errno);
        QZ_FILES_LOG_ERROR("Fail remove file %s !Error code is 0x%x", filepath.c_str(), code);
        return false;
    }
    return true;
}

std::string FileUtilsLinux::resolvedForRename(const std::string &path) const {
    if (path.empty() || isAbsolutePath(path)) return path;
    const std::string full = fullPathForFilename(path);
    // A target that doesn't exist yet is normally not found, so its name stays as given and
    // rename() takes it relative to the working directory.
    return full.empty() ? path : full;
}

bool FileUtilsLinux::renameFile(const std::string &oldFullPath, const std::string &newFullPath) {
    // Both names are taken where the search paths find them, so the file that is replaced is the one that was
    // found. rename() replaces an existing target in one step: there is no moment without either file.
    const std::string from = resolvedForRename(oldFullPath);
    const std::string to = resolvedForRename(newFullPath);
    if (rename(from.c_str(), to.c_str()) != 0) {
        const auto code = static_cast<unsigned>(errno);
        QZ_FILES_LOG_ERROR("Fail to rename file %s to %s !Error code is 0x%x", from.c_str(), to.c_str(), code);
        return false;
    }
    return true;
}

bool FileUtilsLinux::renameFile(const std::string &path, const std::string &oldName, const std::string &newName) {
    // The parts are joined without a separator, so path must bring its own '/': "save/" and
    // "a.txt" give "save/a.txt".
    return renameFile(path + oldName, path + newName);
}

int64_t FileUtilsLinux::getFileSize(const std::string &filepath) {
    struct stat info {};
    // A failed stat also gives 0, so callers can't tell a missing file from an empty one.
    if (stat(filepath.c_str(), &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

bool FileUtilsLinux::fileExistsOnDisk(const std::string &filePath) const {
    if (filePath.empty()) return false;
    const std::string path = isAbsolutePath(filePath) ? filePath : _defaultResourceRootPath + filePath;
    struct stat info {};
    // stat follows links: a link to a file counts as existing, a dangling one does not.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Unlike the file check, a relative folder is not joined to the resource root but taken from the
// working directory.
bool FileUtilsLinux::directoryExistsOnDisk(const std::string &dirPath) const { return !dirPath.empty() && isFolder(dirPath); }

} // namespace qz
