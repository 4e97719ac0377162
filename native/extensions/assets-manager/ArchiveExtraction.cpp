/*
 * Unpacks a zip archive next to itself in two passes over its entries. The first pass reads names
 * and declared sizes and refuses the archive before the disk is touched; the second creates
 * folders and writes files, counting the bytes really produced. The second pass uses the names as
 * plain C strings, which holds because the first has shown that they fit the buffer and are
 * terminated. Failures are logged or simply returned as false, and what was already written is
 * left in place.
 */
#include "extensions/assets-manager/ArchiveExtraction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unzip.h>

#include "base/Log.h"
#include "extensions/assets-manager/ContainedPath.h"
#include "platform/DurableWrite.h"
#include "platform/FileUtils.h"

namespace qz::extension {

namespace {

// Includes the terminating zero, so the longest accepted entry name has 511 bytes.
constexpr size_t NAME_BUFFER_SIZE = 512;
constexpr size_t COPY_BUFFER_SIZE = 8192;

// Closes the archive on every way out.
class OpenArchive {
public:
    explicit OpenArchive(unzFile archive) : _archive(archive) {}
    ~OpenArchive() {
        if (_archive) unzClose(_archive);
    }
    // A copy would close the same handle a second time.
    OpenArchive(const OpenArchive &) = delete;
    OpenArchive &operator=(const OpenArchive &) = delete;
    unzFile get() const { return _archive; }

private:
    unzFile _archive;
};

bool readEntryInfo(unzFile archive, unz_file_info64 *info, char name[NAME_BUFFER_SIZE]) {
    if (unzGetCurrentFileInfo64(archive, info, name, NAME_BUFFER_SIZE, nullptr, 0, nullptr, 0) != UNZ_OK) {
        QZ_LOGD("AssetsManagerEx : can not read compressed file info\n");
        return false;
    }
    return true;
}

// Walks the central directory once: every name must fit the buffer whole and stay inside the folder, and the
// declared sizes must keep within the limits.
bool entriesAcceptable(unzFile archive, const unz_global_info64 &global, const std::string &archivePath,
                       const ExtractionLimits &limits) {
    // Moving to the first entry fails on an archive without entries, which is acceptable, so the
    // declared count tells that case from a damaged directory.
    if (unzGoToFirstFile(archive) != UNZ_OK) return global.number_entry == 0;
    uint64_t total = 0;
    for (uint64_t i = 0; i < global.number_entry; ++i) {
        unz_file_info64 info{};
        char name[NAME_BUFFER_SIZE];
        if (!readEntryInfo(archive, &info, name)) return false;
        // The size test has to come first: minizip terminates the name only when it fits, so
        // strlen on a longer one could run past the buffer. Comparing the lengths then refuses
        // names with a zero byte inside, such as three bytes "a", zero, "b", where strlen gives 1.
        const bool nameFits = info.size_filename < NAME_BUFFER_SIZE && strlen(name) == info.size_filename;
        if (!nameFits || !isContainedRelativePath(std::string_view(name, info.size_filename))) {
            QZ_LOGD("AssetsManagerEx : refused entry name in zip file %s\n", archivePath.c_str());
            return false;
        }
        total += info.uncompressed_size;
        // With the default limits of 1 GiB and 4 GiB, five entries of 0.9 GiB pass the first test
        // one by one, but the fifth brings the total to 4.5 GiB and the archive is refused.
        if (info.uncompressed_size > limits.maxEntryBytes || total > limits.maxTotalBytes) {
            QZ_LOGD("AssetsManagerEx : zip file %s unpacks beyond the size limits\n", archivePath.c_str());
            return false;
        }
        // Stepping past the last entry reports an error, so the step is taken only while another
        // entry is due.
        if (i + 1 < global.number_entry && unzGoToNextFile(archive) != UNZ_OK) {
            QZ_LOGD("AssetsManagerEx : can not read next file for decompressing\n");
            return false;
        }
    }
    return true;
}

// Copies the current entry into the file; false on a read or write failure, a failed checksum, or more bytes
// than the limits allow.
bool copyEntry(unzFile archive, FILE *out, const char *name, uint64_t entryLimit, uint64_t *totalLeft) {
    char buffer[COPY_BUFFER_SIZE];
    uint64_t written = 0;
    for (;;) {
        const int got = unzReadCurrentFile(archive, buffer, sizeof buffer);
        if (got < 0) {
            QZ_LOGD("AssetsManagerEx : can not read zip file %s, error code is %d\n", name, got);
            return false;
        }
        if (got == 0) break;
        written += static_cast<uint64_t>(got);
        // Declared sizes need not match the data, so the real bytes are counted again. The test
        // precedes both the subtraction, which would otherwise wrap the unsigned remainder, and
        // the write.
        if (written > entryLimit || static_cast<uint64_t>(got) > *totalLeft) return false;
        *totalLeft -= static_cast<uint64_t>(got);
        if (fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) return false;
    }
    return true;
}

} // namespace

bool extractArchive(FileUtils &files, const std::string &archivePath, const ExtractionLimits &limits) {
    const size_t slash = archivePath.find_last_of("/\\");
    if (slash == std::string::npos) {
        QZ_LOGD("AssetsManagerEx : no root path specified for zip file %s\n", archivePath.c_str());
        return false;
    }
    // Keeps the separator: "/x/a.zip" gives "/x/", to which entry names are appended directly.
    const std::string root = archivePath.substr(0, slash + 1);

    OpenArchive archive(unzOpen64(files.getSuitableFOpen(archivePath).c_str()));
    if (!archive.get()) {
        QZ_LOGD("AssetsManagerEx : can not open downloaded zip file %s\n", archivePath.c_str());
        return false;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        QZ_LOGD("AssetsManagerEx : can not read file global info of %s\n", archivePath.c_str());
        return false;
    }
    if (!entriesAcceptable(archive.get(), global, archivePath, limits)) return false;
    if (global.number_entry == 0) return true;
    if (unzGoToFirstFile(archive.get()) != UNZ_OK) return false;

    // One budget shared by the whole archive; copyEntry lowers it as bytes arrive.
    uint64_t totalLeft = limits.maxTotalBytes;
    for (uint64_t i = 0; i < global.number_entry; ++i) {
        unz_file_info64 info{};
        char name[NAME_BUFFER_SIZE];
        if (!readEntryInfo(archive.get(), &info, name)) return false;
        const std::string fullPath = root + name;
        // Zip marks a folder entry by a trailing '/', which is cut off before the folder is
        // created.
        if (!fullPath.empty() && fullPath.back() == '/') {
            if (!files.createDirectory(fullPath.substr(0, fullPath.size() - 1))) {
                QZ_LOGD("AssetsManagerEx : can not create directory %s\n", fullPath.c_str());
                return false;
            }
        } else {
            // A separator is found in any case because root ends with one. The folder is made here
            // since an archive may list a file without listing its folder.
            const size_t folderEnd = fullPath.find_last_of("/\\");
            const std::string folder = fullPath.substr(0, folderEnd);
            if (!files.isDirectoryExist(folder) && !files.createDirectory(folder)) {
                QZ_LOGD("AssetsManagerEx : can not create directory %s\n", fullPath.c_str());
                return false;
            }
            if (unzOpenCurrentFile(archive.get()) != UNZ_OK) {
                QZ_LOGD("AssetsManagerEx : can not extract file %s\n", name);
                return false;
            }
            FILE *out = fopen(files.getSuitableFOpen(fullPath).c_str(), "wb");
            if (!out) {
                QZ_LOGD("AssetsManagerEx : can not create decompress destination file %s (errno: %d)\n",
                        fullPath.c_str(), errno);
                // OpenArchive closes the archive but not the entry opened in it.
                unzCloseCurrentFile(archive.get());
                return false;
            }
            // The three results are kept and tested together at the end, so that the file and the
            // entry are both closed even when copying failed.
            const bool copied = copyEntry(archive.get(), out, name, limits.maxEntryBytes, &totalLeft);
            // Synced as well: the installation relies on every staged file being on the disk.
            const bool closed = closeChecked(out, true) == 0;
            // Closing the entry checks its CRC once all of it has been read.
            const bool verified = unzCloseCurrentFile(archive.get()) == UNZ_OK;
            if (!copied || !closed || !verified) return false;
        }
        if (i + 1 < global.number_entry && unzGoToNextFile(archive.get()) != UNZ_OK) {
            QZ_LOGD("AssetsManagerEx : can not read next file for decompressing\n");
            return false;
        }
    }
    return true;
}

} // namespace qz::extension
