/*
 * Reads, writes and probes files, choosing its route anew on each call: the file service if its
 * singleton exists at that moment, the standard library if not. Script text comes from the
 * delegate when one is set and otherwise through the whole-file reader. Nothing is kept between
 * calls.
 */
#include "bindings/jswrapper/v8/ScriptFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/Data.h"
#include "platform/FileUtils.h"

// The file service once the platform made it; direct file access otherwise (an engine run without a platform,
// as in tools and tests).
namespace se::internal {

bool fileExists(const std::string &path) {
    if (qz::FileUtils *files = qz::FileUtils::getInstance()) return files->isFileExist(path);
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception; a
    // directory does not count.
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

std::string readScriptText(const std::function<std::string(const std::string &)> &delegateReader,
                           const std::string &path) {
    if (delegateReader) return delegateReader(path);
    std::vector<uint8_t> bytes;
    readWholeFile(path, &bytes);
    return std::string(bytes.begin(), bytes.end());
}

bool readWholeFile(const std::string &path, std::vector<uint8_t> *out) {
    // Cleared first, so a failed open cannot leave an earlier file's bytes behind.
    out->clear();
    if (qz::FileUtils *files = qz::FileUtils::getInstance()) {
        qz::Data data;
        qz::ResizableBufferAdapter<qz::Data> sink(&data);
        files->readFileContents(path, &sink);
        if (!data.isNull()) out->assign(data.getBytes(), data.getBytes() + data.getSize());
        return !data.isNull();
    }
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) out->insert(out->end(), chunk, chunk + n);
    // fread gives 0 at the end and on an error alike; the stream must be asked before it is
    // closed.
    const bool ok = ferror(f) == 0;
    fclose(f);
    return ok;
}

bool createDirectories(const std::string &path) {
    if (qz::FileUtils *files = qz::FileUtils::getInstance()) return files->createDirectory(path);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(path), ec);
    // Looks at the result because create_directories also returns false for a directory that
    // already existed.
    return std::filesystem::is_directory(std::filesystem::u8path(path), ec);
}

bool writeWholeFile(const std::string &path, const uint8_t *data, size_t size) {
    if (qz::FileUtils *files = qz::FileUtils::getInstance()) {
        qz::Data bytes;
        bytes.copy(data, static_cast<uint32_t>(size));
        return files->writeDataToFile(bytes, path);
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = (size == 0 || fwrite(data, 1, size, f) == size);
    // fclose stands first so that it runs after a short write too; it flushes buffered bytes, so
    // its failure means a failed write.
    return fclose(f) == 0 && ok;
}

} // namespace se::internal
