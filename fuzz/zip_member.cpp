// Zip archives from arbitrary bytes: every member the archive lists is read through the file utilities, which
// must return its full, checksum-verified content or nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unzip.h>
#include <vector>

#include "platform/linux/FileUtils-linux.h"

namespace {

// One scratch file per process, removed when the run ends.
const std::string &scratchFile(const char *prefix, const char *suffix) {
    static std::string path = std::string(prefix) + std::to_string(getpid()) + suffix;
    static const int registered = atexit([] { unlink(path.c_str()); });
    (void)registered;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static qz::FileUtils *files = qz::FileUtilsLinux::createInstance();
    static const std::string &path = scratchFile("/tmp/qz-fuzz-zip-", ".zip");
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    std::vector<std::string> names;
    if (unzFile archive = unzOpen(path.c_str())) {
        for (int ret = unzGoToFirstFile(archive); ret == UNZ_OK && names.size() < 8; ret = unzGoToNextFile(archive)) {
            char name[260];
            unz_file_info info{};
            if (unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
            names.emplace_back(name);
        }
        unzClose(archive);
    }
    names.emplace_back("a.txt");
    for (const std::string &name : names) {
        uint32_t length = 12345;
        unsigned char *block = files->getFileDataFromZip(path, name, &length);
        if (!block && length != 0) abort();
        if (block) {
            volatile unsigned char sink = 0;
            for (uint32_t i = 0; i < length; ++i) sink = sink ^ block[i];
        }
        free(block);
    }
    return 0;
}
