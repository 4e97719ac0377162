#include "storage/local-storage/PendingLog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace qz::storage {

namespace {

constexpr const char *kInfix = ".pending-";
constexpr size_t kHeaderSize = 9;  // kind, key length, value length
constexpr size_t kTrailerSize = 4; // CRC-32

void putU32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t getU32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t crcOf(const char *bytes, size_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes 32-bit lengths.
    while (length > 0) {
        const auto chunk = static_cast<uInt>(length > (1u << 30) ? (1u << 30) : length);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes), chunk);
        bytes += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

void encodeInto(const StoreChange &change, std::string &out) {
    out.clear();
    out.reserve(kHeaderSize + change.key.size() + change.value.size() + kTrailerSize);
    out += static_cast<char>(change.kind);
    putU32(out, static_cast<uint32_t>(change.key.size()));
    putU32(out, static_cast<uint32_t>(change.value.size()));
    out += change.key;
    out += change.value;
    putU32(out, crcOf(out.data(), out.size()));
}

bool validKind(unsigned char kind) {
    return kind == static_cast<unsigned char>(StoreChange::Kind::Set) ||
           kind == static_cast<unsigned char>(StoreChange::Kind::Remove) ||
           kind == static_cast<unsigned char>(StoreChange::Kind::Clear);
}

bool writeWhole(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readWhole(int fd, std::string &out) {
    out.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<size_t>(n));
    }
}

// True when `path` still names the file open at `fd`: a file another store replayed and removed meanwhile does
// not.
bool stillNamed(int fd, const std::string &path) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

std::string PendingLog::encode(const StoreChange &change) {
    std::string out;
    encodeInto(change, out);
    return out;
}

std::vector<StoreChange> PendingLog::parse(const std::string &bytes) {
    std::vector<StoreChange> changes;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t at = 0;
    while (bytes.size() - at >= kHeaderSize + kTrailerSize) {
        const unsigned char *record = data + at;
        const uint64_t keyLength = getU32(record + 1);
        const uint64_t valueLength = getU32(record + 5);
        const uint64_t bodyEnd = at + kHeaderSize + keyLength + valueLength;
        if (!validKind(record[0]) || bodyEnd + kTrailerSize > bytes.size()) break;
        const size_t recordLength = static_cast<size_t>(bodyEnd - at);
        if (crcOf(bytes.data() + at, recordLength) != getU32(data + bodyEnd)) break;
        StoreChange change;
        change.kind = static_cast<StoreChange::Kind>(record[0]);
        change.key.assign(bytes.data() + at + kHeaderSize, static_cast<size_t>(keyLength));
        change.value.assign(bytes.data() + at + kHeaderSize + keyLength, static_cast<size_t>(valueLength));
        changes.push_back(std::move(change));
        at = static_cast<size_t>(bodyEnd + kTrailerSize);
    }
    return changes;
}

bool PendingLog::create(const std::string &databasePath) {
    close();
    // A store that opens at the same moment may take the new file for an abandoned one before it is locked and
    // remove it: the name is checked once the lock is held, and a lost file is made again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = databasePath + kInfix + "XXXXXX";
        const int fd = mkostemp(path.data(), O_APPEND | O_CLOEXEC);
        if (fd < 0) return false;
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK) {
            unlink(path.c_str()); // no locks on this file system: no log at all
            ::close(fd);
            return false;
        }
        if (locked && stillNamed(fd, path)) {
            _fd = fd;
            _path = std::move(path);
            _size = 0;
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool PendingLog::append(const StoreChange &change) {
    if (_fd < 0) return false;
    if (change.key.size() > UINT32_MAX || change.value.size() > UINT32_MAX) return false;
    encodeInto(change, _record);
    if (writeWhole(_fd, _record)) {
        _size += _record.size();
        return true;
    }
    // A full disk may take part of a record: without it, the records appended later stay readable.
    if (ftruncate(_fd, static_cast<off_t>(_size)) != 0) discard();
    return false;
}

bool PendingLog::clear() {
    if (_fd < 0 || ftruncate(_fd, 0) != 0) return false;
    _size = 0;
    return true;
}

void PendingLog::discard() {
    if (_fd < 0) return;
    // Removed while still locked, so no other store replays what is already in the database.
    unlink(_path.c_str());
    ::close(_fd);
    _fd = -1;
    _path.clear();
}

void PendingLog::close() {
    for (const Adopted &file : _adopted) ::close(file.fd);
    _adopted.clear();
    if (_fd < 0) return;
    ::close(_fd); // releases the lock
    _fd = -1;
    _path.clear();
}

void PendingLog::releaseAdopted() {
    for (const Adopted &file : _adopted) {
        unlink(file.path.c_str()); // still locked: no other store replays it meanwhile
        ::close(file.fd);
    }
    _adopted.clear();
}

void PendingLog::recoverAbandoned(const std::string &databasePath, const Replay &replay, const Adopt &adopt) {
    const size_t slash = databasePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : databasePath.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? databasePath : databasePath.substr(slash + 1)) + kInfix;
    std::vector<std::string> candidates;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
                candidates.push_back(slash == std::string::npos ? std::string(entry->d_name)
                                                                : folder + entry->d_name);
            }
        }
        closedir(dir);
    }
    for (const std::string &path : candidates) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // A lock held means a live owner; a file no longer named was replayed by another store meanwhile.
        std::string bytes;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path) && readWhole(fd, bytes)) {
            std::vector<StoreChange> changes = parse(bytes);
            if (changes.empty() || replay(changes)) {
                unlink(path.c_str());
            } else {
                // The lock goes with the descriptor: kept open, the file stays this log's until written.
                _adopted.push_back({fd, path});
                adopt(std::move(changes));
                continue;
            }
        }
        ::close(fd);
    }
}

} // namespace qz::storage
